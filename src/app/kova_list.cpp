// kova-list: the table list of a database, or the field text box for one record, on standard
// output, for use without a display and in scripts.
//
//   kova-list DATABASE               the table list entries, one a line, in the table list's order
//   kova-list DATABASE TABLE RECNO   the field text box for record RECNO of TABLE, then a newline
//
// DATABASE is a path as a user gives it: a Windows path under a mapped drive, or a native path.
// It only reads the database; it never touches the usage counter file or any other file.

#include "platform/dao/data_control.h"
#include "platform/dao/workspace.h"
#include "tables/table_list_entry.h"
#include "viewer/record_text.h"

#include <QCoreApplication>

#include <charconv>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

namespace {

using namespace kova;

constexpr const char* kUsage = "usage: kova-list DATABASE\n"
                               "       kova-list DATABASE TABLE RECNO\n";

// One table list entry for each table that is not a system object, in TableDefs order. A table
// whose records cannot be opened or counted gets "?" as its count and a message on standard
// error, and the listing goes on. Raises DaoError when the database does not open.
void listTables(const std::string& path)
{
    std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(path);
    dao::DataControl data;
    for (int i = 0; i < database->tableDefCount(); ++i) {
        dao::TableDef& table = database->tableDef(i);
        if ((table.attributes() & dao::kSystemObject) != 0)
            continue;
        try {
            data.databaseName = path;
            data.recordSource = table.name();
            data.refresh();
            dao::Recordset& records = data.recordset();
            if (!(records.bof() && records.eof())) {
                records.moveLast();
                records.moveFirst();
            }
            std::cout << tables::tableListEntry(records.recordCount(), table.name()) << '\n';
        } catch (const std::exception& e) {
            std::cout << tables::uncountedTableListEntry(table.name()) << '\n';
            std::cerr << "kova-list: table '" << table.name() << "': " << e.what() << '\n';
        }
    }
}

// The field text box for record `recordNumber` of `tableName`: field names from the table
// definition, values through the data control, as the viewer shows them.
void showRecord(const std::string& path, const std::string& tableName, double recordNumber)
{
    std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(path);
    const std::vector<dao::FieldDef> fields = database->tableDef(tableName).fields();
    dao::DataControl data;
    data.databaseName = path;
    data.recordSource = tableName;
    data.refresh();
    std::cout << viewer::recordText(fields, data, recordNumber).text << '\n';
}

// The record number as the record number box holds it: a floating-point number, nothing else.
std::optional<double> parseRecordNumber(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    // Dates in the field text box follow QLocale::system(), the user's locale.
    QCoreApplication application(argc, argv);
    if (argc != 2 && argc != 4) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        if (argc == 2) {
            listTables(argv[1]);
        } else {
            const std::optional<double> recordNumber = parseRecordNumber(argv[3]);
            if (!recordNumber) {
                std::cerr << "kova-list: '" << argv[3] << "' is not a record number.\n";
                return 1;
            }
            showRecord(argv[1], argv[2], *recordNumber);
        }
    } catch (const std::exception& e) {
        std::cerr << "kova-list: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
