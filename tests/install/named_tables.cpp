// kova-named-tables OUTPUT.mdb NAME...: writes a Jet 4 database with one table per NAME, for the
// tests of the completion. The names come from the arguments, so that a name can hold what a
// kova-gen description cannot: a double quote, a line break. Table N (from 1) has one Long field
// named FN and N records, so that what a program writes of it tells which table it read.
//
// Exit status 0 when the file was written, 1 on an error (on standard error), 2 for a wrong
// command line.

#include "generator.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: kova-named-tables OUTPUT.mdb NAME...\n", stderr);
        return 2;
    }
    using namespace kova::generator;
    DatabaseDescription database;
    for (int i = 2; i < argc; ++i) {
        const std::string number = std::to_string(i - 1);
        database.tables.push_back(
            {.name = argv[i], .columns = {{"F" + number, ColumnKind::Long}}, .rows = static_cast<std::uint64_t>(i - 1)});
    }
    try {
        writeDatabase(database, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kova-named-tables: %s\n", e.what());
        return 1;
    }
    return 0;
}
