// What the table grid costs, for bench/grid/run:
//
//   kova-grid-bench open-end DATABASE TABLE
//     opens a grid window on the table (offscreen unless a platform is set), presses Ctrl+End and
//     paints the last rows; prints the milliseconds from opening the table to that paint, and the
//     pages the grid's handle read. The count that the window starts on a thread of its own is
//     left running: the process ends at once.
//   kova-grid-bench sort DATABASE TABLE COLUMN
//     sorts the table's records by field COLUMN (0-based) as the grid does; prints the process's
//     peak memory after opening and counting the table and after the sort, in kB, and the sort's
//     milliseconds.

#include "grid/grid_window.h"
#include "grid/sort_order.h"
#include "grid/table_reader.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int openEnd(const std::string& database, const std::string& table)
{
    using namespace kova::grid;
    const auto start = std::chrono::steady_clock::now();
    auto* window = new GridWindow(database, table, std::make_unique<TableReader>(database, table));
    window->show();
    GridView* view = window->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(view, &press);
    view->viewport()->repaint();
    const double ms = msSince(start);
    const QString last = view->currentIndex().siblingAtColumn(0).data().toString();
    std::printf("%.3f ms, %llu pages, record %d, first field %s\n", ms,
                static_cast<unsigned long long>(window->model()->reader().pagesRead()), static_cast<int>(view->currentPlace() + 1),
                last.toUtf8().constData());
    std::fflush(stdout);
    std::_Exit(0); // the count goes on on its thread; the measurement is done
}

int sort(const std::string& database, const std::string& table, int column)
{
    using namespace kova::grid;
    TableReader reader(database, table);
    const std::int64_t count = reader.count();
    const long before = peakKb();
    std::atomic<bool> cancelled{false};
    std::atomic<std::int64_t> done{0}, total{0};
    const auto start = std::chrono::steady_clock::now();
    const SortResult result = sortOrder(reader, column, false, cancelled, done, total);
    const double ms = msSince(start);
    std::printf("%lld records, peak %ld kB before the sort, %ld kB after, %.0f ms%s%s\n", static_cast<long long>(count),
                before, peakKb(), ms, result.refusal.isEmpty() ? "" : ", refused: ", result.refusal.toUtf8().constData());
    return result.order.size() == static_cast<std::size_t>(count) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "open-end" && argc == 4)
            return openEnd(argv[2], argv[3]);
        if (mode == "sort" && argc == 5)
            return sort(argv[2], argv[3], std::atoi(argv[4]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kova-grid-bench: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: kova-grid-bench open-end DATABASE TABLE | sort DATABASE TABLE COLUMN\n");
    return 2;
}
