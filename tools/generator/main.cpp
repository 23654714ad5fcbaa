// kova-gen: writes a Jet 4 test database (.mdb).
//
//   kova-gen OUTPUT.mdb DESCRIPTION    tables as a description file lists them
//   kova-gen --demo OUTPUT.mdb         the demo database (customers, products, orders)
//
// A description file has one table per line (see description_file.h and README.md):
//
//   # comment
//   table "Customer Orders" rows=1000 seed=7 nulls=0.1 deleted=0.05 flags=0 memo=5000 columns=Id:long,Name:text(40),Paid:yesno,Amount:currency,Notes:memo
//
// Settings (all optional): rows= live records, seed=, nulls= share of Null values, deleted=
// share of rows written and then deleted, flags= catalog flags (decimal or 0x hex), memo=
// bytes of a Memo/OLE value (0: short values). columns= comes last: NAME:KIND, comma-separated,
// KIND one of yesno byte integer long currency single double datetime text text(N) memo ole guid.
// A line `link "NAME" database="FILE" table="NAME THERE"` adds a table linked to another file.
//
// Exit status 0 when the file was written, 1 on an error (reported on standard error), 2 for a
// wrong command line.

#include "demo_database.h"
#include "description_file.h"
#include "generator.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <string_view>

namespace {

int usage()
{
    std::fputs("usage: kova-gen OUTPUT.mdb DESCRIPTION\n"
               "       kova-gen --demo OUTPUT.mdb\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return usage();
    using namespace kova::generator;
    try {
        const bool demo = std::string_view(argv[1]) == "--demo";
        const char* output = demo ? argv[2] : argv[1];
        DatabaseDescription database;
        if (demo) {
            database = demoDatabase();
        } else {
            std::ifstream in(argv[2]);
            if (!in) {
                std::fprintf(stderr, "kova-gen: cannot read %s\n", argv[2]);
                return 1;
            }
            database = readDescription(in);
        }
        writeDatabase(database, output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kova-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
