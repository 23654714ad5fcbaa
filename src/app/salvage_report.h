#pragma once
// What a salvage read lost, on standard error, as the command-line programs give it: a line when
// the database does not open normally or was cut short, a line for each table or run of data pages
// of no table that lost something (dao/salvage_account.h), a summary, and the exit status that
// follows from it. Every text from the file goes through terminalSafe.

#include "platform/dao/salvage_database.h"
#include "platform/jet/salvage.h"

#include <cstdint>
#include <string>

namespace kova::app {

// Exit status of a salvage that read records but lost some.
inline constexpr int kSomethingLost = 4;

class SalvageReport {
public:
    // `program` begins every line: "kova-list".
    explicit SalvageReport(std::string program) : program_(std::move(program)) {}

    // The lines for the file as a whole: why it does not open normally, that it was cut short,
    // what the catalog lost. With `whole` (the whole database is read) a file cut short or a
    // catalog that lost rows counts as something lost; else only the tables read count.
    void database(dao::SalvageDatabase& database, bool whole);
    // The line for table `name` (as the file names it), when its account has something to say,
    // and the table counted: `read` records read.
    void table(const std::string& name, const jet::TableAccount& account, bool recovered);
    // The lines for rows on data pages whose table definition is gone (counted as lost).
    void orphans(dao::SalvageDatabase& database);
    // The summary line. Returns the exit status: 0 when nothing was lost, kSomethingLost when
    // records were read but something was lost, 1 when nothing could be read.
    int finish();

    bool damaged() const { return damaged_; }
    std::uint64_t read() const { return read_; }

private:
    void line(const std::string& text) const;
    void account(const std::string& what, const jet::TableAccount& account);

    std::string program_;
    std::uint64_t read_ = 0, lost_ = 0, damagedPages_ = 0, tables_ = 0, recovered_ = 0;
    bool damaged_ = false;
};

} // namespace kova::app
