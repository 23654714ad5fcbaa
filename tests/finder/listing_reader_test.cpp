// The listing reader by its columns: headers at the first character, names from character 81 of
// lines of 82 characters or more.

#include "finder/listing_reader.h"

#include "support/recorders.h"

#include <gtest/gtest.h>

namespace kova::finder {
namespace {

// A file line: 80 characters of date, time and size, then the name.
QString fileLine(const QString& name)
{
    // The sample text is shorter than 80 characters and is padded to exactly 80, so the name
    // starts at character 81. A one-letter name makes a line of 81 characters, which is too short
    // to count.
    return QString("12/01/2026  10:00 AM         1,234 SHORT~1.MDB").leftJustified(80, ' ') + name;
}

TEST(ListingReader, FollowsTheColumnsOfTheListing)
{
    // A header replaces the folder for the file lines after it; before the first one the folder is
    // C:\. The folder and the name are joined by a backslash unless the folder already ends in
    // one, so "Directory of C:\" gives C:\b.mdb and an empty header gives \d.mdb.
    const struct {
        const char* what;
        QStringList lines;
        QStringList found;
    } cases[] = {
        {"files before the first header", {fileLine("a.mdb")}, {"C:\\a.mdb"}},
        {"a root header takes no second backslash",
         {"Directory of C:\\", fileLine("b.mdb")}, {"C:\\b.mdb"}},
        {"nested folders",
         {" Volume in drive C has no label", "", "Directory of C:\\Data", "", fileLine("x.mdb"), fileLine("y.MDB"),
          "       2 File(s)          2,468 bytes", "Directory of C:\\Data\\Old", fileLine("z.mdb")},
         {"C:\\Data\\x.mdb", "C:\\Data\\y.MDB", "C:\\Data\\Old\\z.mdb"}},
        {"81 characters name nothing, 82 name two", {fileLine("a"), fileLine("ab")}, {"C:\\ab"}},
        {"a blank before the header makes it an ordinary line",
         {"Directory of C:\\Data", " Directory of C:\\Other", fileLine("c.mdb")}, {"C:\\Data\\c.mdb"}},
        {"an empty header", {"Directory of ", fileLine("d.mdb")}, {"\\d.mdb"}},
        {"blanks at the ends stay", {"Directory of C:\\Data  ", fileLine("e.mdb  ")}, {"C:\\Data  \\e.mdb  "}},
        {"the header is compared with its case", {"directory of C:\\Data", fileLine("f.mdb")}, {"C:\\f.mdb"}},
        {"non-ASCII names", {"Directory of C:\\Données", fileLine("Ärger.mdb")}, {"C:\\Données\\Ärger.mdb"}},
    };
    for (const auto& c : cases) {
        // Read with and without a final line end, because the last file line has to count either
        // way.
        EXPECT_EQ(foundPaths(c.lines.join("\r\n") + "\r\n"), c.found) << c.what;
        EXPECT_EQ(foundPaths(c.lines.join("\r\n")), c.found) << c.what << " (no line end at the end)";
    }
    // An empty listing is no error and gives no paths.
    EXPECT_TRUE(foundPaths("").isEmpty());
}

} // namespace
} // namespace kova::finder
