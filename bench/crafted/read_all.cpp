// kova-read-all DATABASE: reads every record of every table and the value text of every field,
// as the record viewer moves through them, and prints how many tables opened and were refused,
// and how many records were read and failed. The crafted benchmark times it.

#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/record_count.h"
#include "platform/dao/workspace.h"
#include "viewer/value_text.h"

#include <clocale>
#include <exception>
#include <iostream>

namespace {

using namespace kova;

struct Counts {
    std::int64_t tables = 0, refused = 0, read = 0, failed = 0;
};

void readRecords(dao::Recordset& records, Counts& counts)
{
    if (dao::countRecords(records) == 0)
        return;
    for (; !records.eof(); records.move(1)) {
        try {
            for (int f = 0; f < records.fieldCount(); ++f) {
                const dao::Field field = records.field(f);
                viewer::valueText(field.type, field.value);
            }
            ++counts.read;
        } catch (const dao::DaoError&) {
            ++counts.failed;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, ""); // dates follow the user's locale, as in kova-list
    if (argc != 2) {
        std::cerr << "usage: kova-read-all DATABASE\n";
        return 2;
    }
    try {
        std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(argv[1]);
        dao::DataControl data;
        data.bind(database, argv[1]);
        Counts counts;
        for (int i = 0; i < database->tableDefCount(); ++i) {
            ++counts.tables;
            try {
                data.recordSource = database->tableDef(i).name();
                data.refreshOpen();
                readRecords(data.recordset(), counts);
            } catch (const dao::DaoError&) {
                ++counts.refused;
            }
        }
        std::cout << counts.tables << " tables, " << counts.refused << " refused; " << counts.read
                  << " records read, " << counts.failed << " failed\n";
    } catch (const dao::DaoError& e) {
        std::cerr << "kova-read-all: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
