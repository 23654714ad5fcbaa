// kova-convert: a whole database into a new SQLite file or a new PostgreSQL schema, its structure
// and every record, verified by reading it back.
//
//   kova-convert [--to sqlite] [--password-stdin] [--tables NAME,...] [--no-verify] [--report FILE]
//                [--quiet] [--salvage] DATABASE TARGET
//   kova-convert --to postgresql [--schema NAME] [--password-stdin] [--server-password-stdin]
//                [--tables NAME,...] [--no-verify] [--report FILE] [--quiet] [--salvage]
//                DATABASE CONNECTION
//
// TARGET is a new file: an existing one is an error. The file is written beside TARGET and takes
// its name only when complete and verified, so that a failure, a difference found when reading
// back, or a signal leaves no file (convert/sqlite_target.h). CONNECTION is a libpq connection
// string; the schema (by default the database file's name without its extension) is new, made in
// one transaction that is committed only when complete and verified (convert/postgres_target.h).
// The server's password comes from ~/.pgpass or PGPASSWORD as libpq reads them, or with
// --server-password-stdin from a line of standard input (the second, after the database's, with
// --password-stdin too). One inside CONNECTION, which every user of the machine can read in the
// process list, is overwritten there before anything else is done, with a warning.
// The report (per table the records written and verified, renames, what could not be kept) goes
// to standard error, and with --report also into FILE as JSON. --tables takes a list of names as
// app/command_line.h's splitNameList reads it. Exit status as every program's
// (app/command_line.h): 0 when every table verified, 1 with the reason when the conversion failed
// or a table read back differently (named), 2 on a wrong command line, 3 on a fault of this
// program.
//
// With --salvage the records are those that a salvage read finds in a damaged database
// (platform/jet/salvage.h), the verification compares the target with them, and what was lost is
// said after the report (app/salvage_report.h) and held in the JSON report by table; exits with 0
// when nothing was lost, 4 when records were written but something was lost, 1 when nothing could
// be read or a table read back differently. Without it, a file whose damage stops the conversion
// says that --salvage exists.
//
// While it works, a line of progress (tables and records loaded or verified, the share done and
// the pace) is kept on standard error when that is a terminal and the run lasts over a second; it
// is erased before the report. --quiet leaves it out.

#include "app/command_line.h"
#include "app/progress_line.h"
#include "app/salvage_report.h"
#include "app/terminal_text.h"
#include "convert/conversion.h"
#include "convert/pg_connection.h"
#include "convert/postgres_target.h"
#include "convert/report_text.h"
#include "convert/sqlite_target.h"
#include "export/output.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/password_store.h"
#include "platform/dao/salvage_database.h"
#include "platform/dao/workspace.h"
#include "platform/failure/failure.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using namespace kova;
using app::terminalSafe;

constexpr app::ProgramText kProgram{
    "kova-convert",
    "usage: kova-convert [--to sqlite] [--password-stdin] [--tables NAME,...] [--no-verify] [--report FILE]\n"
    "                    [--quiet] [--salvage] DATABASE TARGET\n"
    "       kova-convert --to postgresql [--schema NAME] [--password-stdin] [--server-password-stdin]\n"
    "                    [--tables NAME,...] [--no-verify] [--report FILE] [--quiet] [--salvage]\n"
    "                    DATABASE CONNECTION\n",
    "Converts every user table of the Access database DATABASE, its structure and its records, into\n"
    "the new SQLite file TARGET or a new schema of the PostgreSQL database of the libpq connection\n"
    "string CONNECTION, and verifies it by reading it back. A report goes to standard error.\n"
    "\n"
    "  --to TARGET        sqlite (the default) or postgresql\n"
    "  --schema NAME      the new PostgreSQL schema; by default DATABASE's file name without its\n"
    "                     extension\n"
    "  --tables NAME,...  these tables only; a name with a comma, a quote or a blank at either end\n"
    "                     in double quotes, as in CSV: '\"a,b\",c'\n"
    "  --no-verify        no reading back\n"
    "  --report FILE      the report also into FILE, as JSON\n"
    "  --password-stdin   the database password from the first line of standard input\n"
    "  --server-password-stdin the PostgreSQL server's password from a line of standard input\n"
    "                     (the second with --password-stdin); else libpq reads ~/.pgpass or\n"
    "                     PGPASSWORD. A password in CONNECTION is seen by every user in the\n"
    "                     process list\n"
    "  --quiet            no line of progress on standard error\n"
    "  --salvage          convert the records that can still be read from a damaged database, and\n"
    "                     say what was lost; exit status 0 when nothing was lost, 4 when something\n"
    "                     was lost but records were written, 1 when nothing could be read\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --                 end the options: DATABASE or TARGET may start with -- after it\n",
};

struct Options {
    bool postgres = false;
    std::optional<std::string> schema;
    bool passwordFromStdin = false;
    bool serverPasswordFromStdin = false;
    jet::SecretString serverPassword; // read from standard input after the command line
    bool verify = true;
    bool quiet = false;
    bool salvage = false;
    std::optional<std::vector<std::string>> tables;
    std::optional<std::string> report;
    std::string database;
    std::string target;
};

// The options, or the status to end with.
std::variant<Options, int> parse(int argc, char** argv)
{
    const std::variant<app::CommandLine, int> read =
        app::readCommandLine(argc, argv, kProgram, {"--no-verify", "--password-stdin", "--server-password-stdin", "--quiet", "--salvage"},
                             {"--to", "--schema", "--tables", "--report"});
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const app::CommandLine& line = std::get<app::CommandLine>(read);
    Options options;
    for (const auto& [name, value] : line.options) {
        if (name == "--to" && value != "sqlite" && value != "postgresql")
            return app::usageError(kProgram, "unknown target '" + terminalSafe(value) + "': sqlite or postgresql");
        if (name == "--to") {
            options.postgres = value == "postgresql";
        } else if (name == "--schema") {
            options.schema = value;
        } else if (name == "--tables") {
            options.tables = app::splitNameList(value);
            if (!options.tables)
                return app::usageError(kProgram, "--tables '" + terminalSafe(value) +
                                                      "': a name in double quotes is closed by a quote and "
                                                      "followed by a comma or the end");
        } else if (name == "--report") {
            options.report = value;
        } else if (name == "--no-verify") {
            options.verify = false;
        } else if (name == "--password-stdin") {
            options.passwordFromStdin = true;
        } else if (name == "--server-password-stdin") {
            options.serverPasswordFromStdin = true;
        } else if (name == "--quiet") {
            options.quiet = true;
        } else if (name == "--salvage") {
            options.salvage = true;
        }
    }
    if (line.operands.size() != 2)
        return app::operandError(kProgram, line.operands,
                                 {"DATABASE", options.postgres ? "CONNECTION" : "TARGET"});
    options.database = line.operands[0];
    options.target = line.operands[1];
    if (options.schema && !options.postgres)
        return app::usageError(kProgram, "--schema is for --to postgresql only");
    if (options.serverPasswordFromStdin && !options.postgres)
        return app::usageError(kProgram, "--server-password-stdin is for --to postgresql only");
    if (options.postgres && !options.schema)
        options.schema = std::filesystem::path(options.database).stem().string();
    if (!options.postgres && options.report && std::filesystem::absolute(*options.report).lexically_normal() == std::filesystem::absolute(options.target).lexically_normal())
        return app::usageError(kProgram, "--report names the target itself");
    return options;
}

void writeReport(const std::string& path, const std::string& json, const std::filesystem::path& database)
{
    exporting::TargetFile file(path, database);
    file.output().text = json;
    file.commit();
}

// The line of progress of a conversion: where it is and at what pace. Holds no table name, so no
// text from the file.
class ConversionProgress {
public:
    ConversionProgress(bool quiet, std::size_t tables) : line_(!quiet), tables_(tables) {}

    bool operator()(const convert::Progress& progress)
    {
        if (progress.phase != phase_) {
            phase_ = progress.phase;
            phaseStarted_ = Clock::now();
        }
        if (line_.due())
            line_.show(text(progress));
        return true;
    }

    void clear() { line_.clear(); }

private:
    using Clock = app::ProgressLine::Clock;

    std::string text(const convert::Progress& progress) const
    {
        const std::size_t done = progress.table + (progress.tableDone ? 1 : 0);
        std::string text = progress.phase == convert::Progress::Phase::Loading ? "loading: " : "verifying: ";
        text += std::to_string(done) + "/" + std::to_string(tables_) + " tables, ";
        text += app::groupedNumber(progress.records) + " of " + app::groupedNumber(progress.totalRecords) + " records";
        if (progress.totalRecords > 0)
            text += " (" + std::to_string(progress.records * 100 / progress.totalRecords) + "%)";
        const double seconds = std::chrono::duration<double>(Clock::now() - phaseStarted_).count();
        if (seconds >= 0.5)
            text += ", " + app::groupedNumber(static_cast<std::int64_t>(static_cast<double>(progress.records) / seconds)) +
                    " records/s";
        return text;
    }

    app::ProgressLine line_;
    std::size_t tables_;
    convert::Progress::Phase phase_ = convert::Progress::Phase::Loading;
    Clock::time_point phaseStarted_ = Clock::now();
};

// Says which tables read back differently from what was written.
void reportMismatches(const convert::Report& report, bool postgres)
{
    for (const convert::TableResult& table : report.tables)
        if (!table.matches)
            std::cerr << "kova-convert: table '" << terminalSafe(table.name)
                      << (postgres ? "' reads back from PostgreSQL differently from the database; "
                                     "nothing was committed\n"
                                   : "' reads back from the SQLite file differently from the database; "
                                     "no file was made\n");
}

// A password in the connection string shows in the process list (/proc/PID/cmdline) for the whole
// run: its argument is overwritten in this process's memory, which the list reads, as other
// database clients do, and a warning says where a password belongs.
void hideServerPassword(int argc, char** argv, const Options& options)
{
    if (!options.postgres || !convert::holdsPassword(options.target))
        return;
    for (int i = 1; i < argc; ++i)
        if (options.target == argv[i])
            std::fill_n(argv[i], std::strlen(argv[i]), 'x');
    std::cerr << "kova-convert: warning: the connection string holds a password, which every user of this machine "
                 "can read in the process list; give it in ~/.pgpass, PGPASSWORD or with --server-password-stdin\n";
}

std::unique_ptr<convert::Target> newTarget(const Options& options, bool needsPassword)
{
    if (options.postgres)
        return std::make_unique<convert::PostgresTarget>(options.target, *options.schema,
                                                         options.serverPasswordFromStdin ? options.serverPassword.c_str() : nullptr);
    return std::make_unique<convert::SqliteTarget>(options.target, needsPassword);
}

// The conversion of what a salvage read finds (dao/salvage_database.h), the report, then what was
// lost. Returns the exit status.
int convertSalvaged(const Options& options)
{
    dao::SalvageDatabase salvage(dao::databaseFile(options.database));
    const convert::Plan plan = convert::planConversion(
        salvage.design(), options.tables, options.postgres ? convert::Dialect::Postgres : convert::Dialect::Sqlite, true);
    const std::unique_ptr<convert::Target> target = newTarget(options, salvage.needsPassword());
    ConversionProgress progress(options.quiet, plan.tables.size());
    const convert::Report report = convert::convertSalvaged(
        salvage, plan, *target, options.verify, [&progress](const convert::Progress& p) { return progress(p); });
    progress.clear();

    std::cerr << convert::reportText(report, terminalSafe);
    if (options.report)
        writeReport(*options.report, convert::reportJson(report), salvage.design().path());
    app::SalvageReport lost("kova-convert");
    lost.database(salvage, !options.tables);
    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
        const convert::TableResult& result = report.tables[t];
        // A table of elements reads its record's table again: that table's account says it.
        if (result.account && !plan.tables[t].elementsOf) {
            dao::TableDef& table = *plan.tables[t].definition;
            lost.table(table.name(), *result.account, salvage.recovered(salvage.indexOf(table)));
        }
    }
    // The tables the plan left out (a definition that cannot be read, a link) have their account too.
    std::set<const dao::TableDef*> chosen, planned;
    if (options.tables)
        for (const std::string& name : *options.tables)
            chosen.insert(&salvage.design().tableDef(name));
    for (const convert::Table& table : plan.tables)
        if (!table.elementsOf)
            planned.insert(table.definition);
    for (int i = 0; i < salvage.tableDefCount(); ++i) {
        dao::TableDef& table = salvage.tableDef(i);
        if (planned.contains(&table) || (options.tables ? !chosen.contains(&table) : (table.attributes() & dao::kSystemObject) != 0))
            continue;
        lost.table(table.name(), salvage.readRecords(i, [](std::vector<dao::Variant>&) {}), salvage.recovered(i));
    }
    if (!options.tables)
        lost.orphans(salvage);
    const int status = lost.finish();
    if (!report.verified()) {
        reportMismatches(report, options.postgres);
        return app::kFailed;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::variant<Options, int> parsed = parse(argc, argv);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    Options* options = &std::get<Options>(parsed);
    hideServerPassword(argc, argv, *options);
    try {
        if (options->passwordFromStdin)
            dao::rememberPasswordLine(std::cin, options->database);
        if (options->serverPasswordFromStdin)
            options->serverPassword = dao::readPasswordLine(std::cin);
        if (options->salvage)
            return convertSalvaged(*options);
        std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(options->database);
        const convert::Plan plan = convert::planConversion(
            *database, options->tables, options->postgres ? convert::Dialect::Postgres : convert::Dialect::Sqlite);
        const std::unique_ptr<convert::Target> target = newTarget(*options, database->needsPassword());
        ConversionProgress progress(options->quiet, plan.tables.size());
        const convert::Report report = convert::convertDatabase(
            plan, *target, options->verify, [&progress](const convert::Progress& p) { return progress(p); });
        progress.clear();

        std::cerr << convert::reportText(report, terminalSafe);
        if (options->report)
            writeReport(*options->report, convert::reportJson(report), database->path());
        if (!report.verified()) {
            reportMismatches(report, options->postgres);
            return app::kFailed;
        }
    } catch (const Failure& e) {
        std::cerr << "kova-convert: " << terminalSafe(e.message()) << '\n';
        if (const auto* error = dynamic_cast<const dao::DaoError*>(&e); error && error->damaged() && !options->salvage)
            std::cerr << "kova-convert: the file may be damaged; --salvage reads what can still be read\n";
        return app::kFailed;
    } catch (const std::exception& e) {
        std::cerr << "kova-convert: internal error: " << terminalSafe(e.what()) << '\n';
        return app::kFault;
    }
    return app::kSuccess;
}
