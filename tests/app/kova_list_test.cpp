// kova-list through the real executable: the table list entries of real files against their
// expectation files, the field text box against recordText, exit codes and messages, a Windows
// path through a mapped drive, and names and values that would drive a terminal.

#include "generator.h"
#include "platform/dao/workspace.h"
#include "tables/table_list_entry.h"
#include "support/fixtures.h"
#include "viewer/record_text.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kova;

// A global std::string that other globals in this file are built from while the program
// initialises. Such objects are initialised in the order of their definitions here, so this one
// has to stay above kTestV2000.
const std::string kFixtures = KOVA_FIXTURES;

// Takes a path relative to the fixtures' "real" folder, such as "jet4/jackcess-testV2000.mdb". The
// case tables below hold paths in this form, and expectedListing gets the same form.
std::string realFile(const std::string& file)
{
    return kFixtures + "/real/" + file;
}

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the executable to its end and collects both output streams separately. The checks inside
// are EXPECT, since a function that returns a value cannot use ASSERT; after a failed check the
// caller still gets an Outcome and goes on with its own comparisons.
Outcome kovaList(const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    // The environment goes to the child alone, so a test can change locale or drive mapping
    // without touching its own process or the tests after it.
    process.setProcessEnvironment(environment);
    process.start(KOVA_LIST, arguments);
    // The limit is 60 seconds. While it waits, QProcess also takes in what the child writes, so a
    // long listing cannot block on a full pipe. A child still running at the limit is killed when
    // `process` is destroyed.
    EXPECT_TRUE(process.waitForFinished(60000)) << "kova-list did not finish";
    // The exit code means something only after a normal exit, so a crash is reported here before
    // any caller compares the code.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

std::string folded(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for the bytes of a non-ASCII name.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The listing that the expectation file gives: its user tables with their record counts, in the
// table list's order (by name, without regard to case).
std::string expectedListing(const std::string& file)
{
    // The expectation file's name is the database's whole name with ".json" added, extension
    // included: "jet4/jackcess-testV2000.mdb" gives "jet4/jackcess-testV2000.mdb.json".
    const nlohmann::json expected = kova::test::readExpectation(file + ".json");
    EXPECT_TRUE(expected.is_object()) << file;
    std::vector<std::pair<std::string, std::int64_t>> userTables;
    // An expectation object without a "tables" key counts as a database with no user tables, and
    // the expected listing is then empty.
    for (const nlohmann::json& table : expected.value("tables", nlohmann::json::array()))
        userTables.emplace_back(table.at("name").get<std::string>(), table.at("rows").get<std::int64_t>());
    // Names that differ only in case compare equal here; the stable sort keeps them in the
    // expectation file's order, so the expected text is the same on every run.
    std::stable_sort(userTables.begin(), userTables.end(),
                     [](const auto& a, const auto& b) { return folded(a.first) < folded(b.first); });
    std::string listing;
    for (const auto& [name, rows] : userTables)
        listing += tables::tableListEntry(rows, name) + '\n';
    return listing;
}

// `name` becomes the last part of the test's name through the lambda at the instantiation, so it
// must be unique within the suite and made of letters and digits only. `file` is relative to the
// "real" folder.
struct ListingCase {
    const char* name;
    const char* file;
};

class Listing : public ::testing::TestWithParam<ListingCase> {};

// Standard error must be empty as well: for these files even a warning beside a right listing
// fails the test.
TEST_P(Listing, EqualsExpectedUserTables)
{
    const Outcome run = kovaList({QString::fromStdString(realFile(GetParam().file))});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expectedListing(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, Listing,
    ::testing::Values(ListingCase{"Jet3ManyTables", "jet3/jackcess-testIndexCodesV1997.mdb"},
                      ListingCase{"Jet4EmptyTables", "jet4/jackcess-testV2000.mdb"},
                      ListingCase{"AceSystemTableWithoutFlags", "ace/jackcess-indexTestV2007.accdb"},
                      ListingCase{"AceTemporaryTables", "ace/mdbreader-V2016-withdeletedcol.accdb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListingGoesOn, UncountedTableGetsQuestionMarkAndMessage)
{
    // "Ordrar" is linked to an ODBC data source, whose records cannot be read.
    const Outcome run = kovaList({QString::fromStdString(realFile("ace/jackcess-odbcLinkerTestV2007.accdb"))});
    // One table that cannot be counted does not make the run fail: the exit code stays 0, the
    // other table keeps its count, and the reason goes to standard error only.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, tables::tableListEntry(1, "Lokal") + '\n' + tables::uncountedTableListEntry("Ordrar") + '\n');
    EXPECT_NE(run.err.find("Ordrar"), std::string::npos) << run.err;
}

// The record number appears twice and both forms must agree: `recordNumber` is the text given on
// the command line, `r` the number given to recordText. "2.5" goes with 2.5 and "1e9" with 1e9, so
// the program's reading of the text is tested too.
struct RecordCase {
    const char* name;
    const char* file;
    const char* table;
    const char* recordNumber;
    double r;
};

class Record : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Record, PrintsFieldTextBox)
{
    const RecordCase& c = GetParam();
    const std::string path = realFile(c.file);
    // The expected text is built in this process with the same library functions, so the test
    // shows that the program prints what recordText gives, not that this text is right in itself.
    std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(path);
    dao::DataControl data;
    data.databaseName = path;
    data.recordSource = c.table;
    data.refresh();
    // recordText ends without a line break after the last field; the program adds a single '\n',
    // which is added here to match.
    const std::string expected = viewer::recordText(database->tableDef(c.table).fields(), data, c.r).text + '\n';

    const Outcome run = kovaList({QString::fromStdString(path), c.table, c.recordNumber});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, Record,
    ::testing::Values(RecordCase{"SecondWithHeading", "jet4/jackcess-testV2000.mdb", "Table1", "2", 2},
                      RecordCase{"NegativeShowsFirst", "jet4/jackcess-testV2000.mdb", "Table1", "-1", -1},
                      RecordCase{"EmptyTable", "jet4/jackcess-testV2000.mdb", "Table2", "1", 1},
                      RecordCase{"FractionAndNameCase", "jet4/jackcess-indexTestV2000.mdb", "table1", "2.5", 2.5},
                      RecordCase{"MemoOleAndPound", "jet4/jackcess-test2V2000.mdb", "MSP_PROJECTS", "1", 1},
                      RecordCase{"Jet3BeyondCount", "jet3/jackcess-testV1997.mdb", "Table1", "1e9", 1e9}),
    [](const auto& info) { return std::string(info.param.name); });

// kova-list writes a date in the locale its environment names, as the window does: LC_ALL,
// else LC_TIME, else LANG.
TEST(DateTexts, FollowTheLocaleOfTheEnvironment)
{
    const QString path = QString::fromStdString(realFile("jet4/jackcess-testV2000.mdb"));
    // Each case sets a stronger and a weaker variable to different locales, or the weakest alone,
    // so the date's form shows which one was followed. In the first, LC_ALL and LC_TIME disagree
    // and the German 12.12.1981 must win over the Japanese 1981/12/12.
    const struct {
        std::vector<std::pair<QString, QString>> variables;
        std::string line;
    } cases[] = {
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_TIME", "ja_JP.UTF-8"}}, "G                   12.12.1981"},
        {{{"LC_TIME", "ja_JP.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "G                   1981/12/12"},
        {{{"LANG", "C.UTF-8"}}, "G                   12 Dec 1981"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All three are removed first. Otherwise an LC_ALL set on the machine that runs the test
        // would override the LC_TIME or LANG that a case is about.
        for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
            environment.remove(variable);
        for (const auto& [name, value] : c.variables)
            environment.insert(name, value);
        const Outcome dated = kovaList({path, "Table1", "2"}, environment);
        EXPECT_EQ(dated.exitCode, 0) << dated.err;
        // The line end is part of the search, so a date followed by more text, such as a time of
        // day, does not match.
        EXPECT_NE(dated.out.find(c.line + "\r\n"), std::string::npos) << dated.out;
    }
}

// The expected exit codes fall into two groups: 1 when the database or the table cannot be read, 2
// when the command line itself is wrong, by the number of arguments or by a record number that is
// not a number.
struct FailureCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    std::string message; // found in standard error
};

class Failure : public ::testing::TestWithParam<FailureCase> {};

// Standard output must stay empty on failure, so that a script reading it never takes an error
// message for data.
TEST_P(Failure, ExitCodeAndReason)
{
    const Outcome run = kovaList(GetParam().arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

// Built from kFixtures through realFile, so it must stay below that definition.
const QString kTestV2000 = QString::fromStdString(realFile("jet4/jackcess-testV2000.mdb"));

INSTANTIATE_TEST_SUITE_P(
    Arguments, Failure,
    ::testing::Values(FailureCase{"MissingDatabase", {"/nonexistent/none.mdb"}, 1, "/nonexistent/none.mdb"},
                      FailureCase{"NotADatabase", {QString::fromStdString(kFixtures + "/README.md")}, 1, "README.md"},
                      FailureCase{"MissingTable", {kTestV2000, "NoSuchTable", "1"}, 1, "NoSuchTable"},
                      FailureCase{"RecordNumberNotANumber", {kTestV2000, "Table1", "Text2"}, 2, "Text2"},
                      FailureCase{"NoArguments", {}, 2, "usage"},
                      FailureCase{"TwoArguments", {kTestV2000, "Table1"}, 2, "usage"}),
    [](const auto& info) { return std::string(info.param.name); });

// A Windows path, of another case than the files, under drive C mapped to a temporary folder;
// the run leaves that folder as it was (no usage counter file, no other file).
TEST(MappedDrive, WindowsPathReadsTheCopyAndWritesNothing)
{
    QTemporaryDir drive;
    ASSERT_TRUE(drive.isValid());
    ASSERT_TRUE(QDir(drive.path()).mkpath("Data/Pellun"));
    const QString copy = drive.filePath("Data/Pellun/Current.mdb");
    ASSERT_TRUE(QFile::copy(kTestV2000, copy));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Maps drive C for the child: "C:\DATA\Pellun\current.MDB" then has to lead to
    // Data/Pellun/Current.mdb in the temporary folder. A folder name and the file name differ in
    // case, so both have to be found without regard to it.
    environment.insert("KOVA_DRIVE_C", drive.path());

    const Outcome listing = kovaList({"C:\\DATA\\Pellun\\current.MDB"}, environment);
    EXPECT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_EQ(listing.out, expectedListing("jet4/jackcess-testV2000.mdb"));

    const Outcome record = kovaList({"C:\\DATA\\Pellun\\current.MDB", "Table1", "2"}, environment);
    EXPECT_EQ(record.exitCode, 0) << record.err;
    // The reference is a run on the original by its native path, so only the way to the file
    // differs between the two outputs.
    EXPECT_EQ(record.out, kovaList({kTestV2000, "Table1", "2"}).out);

    QStringList files;
    // QDir::Hidden is needed so that a file whose name begins with a dot is found too; without it
    // such a leftover would pass unnoticed.
    for (QDirIterator it(drive.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(drive.path()).relativeFilePath(it.next());
    EXPECT_EQ(files, QStringList{"Data/Pellun/Current.mdb"});
    // The list of names cannot show a write into the database itself, so the copy is also compared
    // byte for byte with the original.
    QFile original(kTestV2000), read(copy);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), original.readAll());
}

// A FIFO given as the database is refused at once with the reason; kova-list does not wait for a
// writer. (A kova-list that hangs is ended by kovaList's time limit and fails the test.)
TEST(NotARegularFile, AFifoAsTheDatabaseIsRefusedAtOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string fifo = folder.filePath("fifo.mdb").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const Outcome run = kovaList({QString::fromStdString(fifo)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("it is a FIFO, not a regular file"), std::string::npos) << run.err;
}

// A database whose names and values hold control characters, as a crafted file may: a line break
// that would forge a list entry, the sequences that retitle the terminal, clear it or set the
// clipboard, a C1 control, the override that shows a name backwards, a line separator, and
// backslashes, alone and before what reads as an escape. Nothing but TAB and the line ends
// kova-list writes itself reaches standard output; every other control character comes out
// escaped.
TEST(TerminalText, ControlCharactersFromTheFileAreEscaped)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string database = folder.filePath("crafted.mdb").toStdString();
    generator::ColumnDescription memo{"Memo\x1b", generator::ColumnKind::Memo};
    memo.choices = {"line one\r\nline two\x1b[2J\x1b]52;c;cm0gLXJm\x07\\x41\t. C:\\Data\\x.mdb \\\\server\\share\\\x1b"};
    generator::ColumnDescription id{"Id", generator::ColumnKind::Long};
    id.counter = true;
    generator::writeDatabase(
        {{
            {.name = "Forged\n      123:   Entry\x1b]0;title\x07", .columns = {id}, .rows = 2},
            {.name = "Text \\x0a\tand \xC2\x9B" "31m", .columns = {memo, id}, .rows = 1},
            {.name = "invoice\xE2\x80\xAEtxt.exe\xE2\x80\xA8", .columns = {id}, .rows = 3},
        }},
        database);

    const Outcome listing = kovaList({QString::fromStdString(database)});
    EXPECT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_EQ(listing.out, tables::tableListEntry(2, "Forged\\x0a      123:   Entry\\x1b]0;title\\x07") + '\n'
                               + tables::tableListEntry(3, "invoice\\u202etxt.exe\\u2028") + '\n'
                               + tables::tableListEntry(1, "Text \\\\x0a\tand \\u009b31m") + '\n');

    const Outcome record = kovaList({QString::fromStdString(database), "Text \\x0a\tand \xC2\x9B" "31m", "1"});
    EXPECT_EQ(record.exitCode, 0) << record.err;
    EXPECT_EQ(record.out, "Memo\\x1b" + std::string(15, ' ')
                              + "line one\\x0d\\x0aline two\\x1b[2J\\x1b]52;c;cm0gLXJm\\x07\\\\x41\t."
                              + " C:\\Data\\\\x.mdb \\\\server\\share\\\\\\x1b\r\n" // a path stays as it is
                              + "Id" + std::string(18, ' ') + "1\n");

    const Outcome missing = kovaList({QString::fromStdString(database), "No\x1b]0;title\x07", "1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("No\\x1b]0;title\\x07"), std::string::npos) << missing.err;

    for (const std::string& text : {listing.out, listing.err, record.out, record.err, missing.err}) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            const bool control = (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F
                || (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
                || (byte == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80'
                    && static_cast<unsigned char>(text[i + 2]) >= 0xA8 && static_cast<unsigned char>(text[i + 2]) <= 0xAE);
            EXPECT_FALSE(control) << "a control character at " << i << " of: " << text;
        }
    }
}

} // namespace

namespace {

// As kovaList, but with `input` on the child's standard input and in the environment of the test
// itself.
Outcome kovaListWithInput(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(KOVA_LIST, arguments);
    process.write(input);
    // Closing the channel gives the child an end of file once the input is written. Without it, a
    // child that reads input with no line end would wait for more until the time limit.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000)) << "kova-list did not finish";
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// A protected database lists with the password from the first line of standard input only;
// without it, or with a wrong one, kova-list exits 1 with the reason.
TEST(ProtectedDatabase, ThePasswordComesFromStandardInput)
{
    for (const char* file : {"protected/mdbreader-password-V2000_with-password.mdb",
                             "protected/mdbreader-password-V2003_with-password.mdb",
                             "protected/mdbreader-password-V2010_with-password.accdb"}) {
        SCOPED_TRACE(file);
        const QString path = QString::fromStdString(realFile(file));
        // The cases fix how the input is read: a line may end in LF, CR LF or the end of the
        // input, a later line is ignored after a right password and does not help after a wrong
        // one, and without the option the input does not count at all.
        const struct {
            QStringList arguments;
            QByteArray input;
            int exitCode;
            // Used only where the exit code is not 0; a successful run must leave standard error
            // empty.
            const char* err; // part of standard error
        } cases[] = {
            {{"--password-stdin", path}, "password\n", 0, ""},
            {{"--password-stdin", path}, "password\r\nsecond line\n", 0, ""},
            {{"--password-stdin", path}, "password", 0, ""},
            {{"--password-stdin", path}, "wrong\npassword\n", 1, "wrong password"},
            {{"--password-stdin", path}, "", 1, "the database needs a password"},
            {{path}, "password\n", 1, "the database needs a password"},
        };
        for (const auto& c : cases) {
            const Outcome run = kovaListWithInput(c.arguments, c.input);
            EXPECT_EQ(run.exitCode, c.exitCode) << c.input.toStdString() << ": " << run.err;
            if (c.exitCode == 0) {
                EXPECT_EQ(run.out, expectedListing(file));
                EXPECT_EQ(run.err, "");
            } else {
                EXPECT_EQ(run.out, "");
                EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
            }
        }
        const std::string native = realFile(file);
        std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(native, "password");
        dao::DataControl data;
        data.databaseName = native;
        data.recordSource = "Table1";
        data.refresh();
        const std::string expected = viewer::recordText(database->tableDef("Table1").fields(), data, 2).text + '\n';
        // The option comes before the database, and the table and record number follow as in a run
        // without a password.
        const Outcome record = kovaListWithInput({"--password-stdin", path, "Table1", "2"}, "password\n");
        EXPECT_EQ(record.exitCode, 0) << record.err;
        EXPECT_EQ(record.out, expected);
    }
}

} // namespace
