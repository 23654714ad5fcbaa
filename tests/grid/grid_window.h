#pragma once
// What the grid window tests share: a generated table opened in a grid, and waiting for the
// window's work.

#include "grid/grid_window.h"
#include "grid/table_reader.h"

#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

namespace kova::grid::test {

// A grid on `table` of `database`, shown, its count done when `waitForCount`.
inline std::unique_ptr<GridWindow> openGrid(const std::filesystem::path& database, const std::string& table,
                                            bool waitForCount = true)
{
    auto window = std::make_unique<GridWindow>(database, table, std::make_unique<TableReader>(database, table));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // Its shortcuts act while it is the active window.
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get());
    if (waitForCount)
        (void)QTest::qWaitFor([&] { return window->model()->counted(); }, 120000);
    return window;
}

// Waits until the running find or sort has ended.
inline bool waitForWork(GridWindow& window)
{
    return QTest::qWaitFor([&] { return !window.work().running(); }, 300000);
}

} // namespace kova::grid::test
