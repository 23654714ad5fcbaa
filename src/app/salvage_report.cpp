/*
 * Collects the losses of a salvage part by part, writes a line for each part that has something to
 * tell, and turns the sums into a summary and an exit status. database(), table() and orphans()
 * feed the same counters, mostly through account(), so finish() has to come after them.
 */
#include "app/salvage_report.h"

#include "app/terminal_text.h"
#include "platform/dao/salvage_account.h"

#include <iostream>
#include <optional>

namespace kova::app {

// In one write: standard error is unbuffered, and a report of many tables would otherwise cost a
// system call per piece.
void SalvageReport::line(const std::string& text) const
{
    const std::string whole = program_ + ": salvage: " + text + '\n';
    std::cerr.write(whole.data(), static_cast<std::streamsize>(whole.size()));
}

void SalvageReport::account(const std::string& what, const jet::TableAccount& account)
{
    // Added before the text is tested: an account without a line still counts in the summary.
    lost_ += account.lost;
    damagedPages_ += account.damagedPages.count;
    damaged_ = damaged_ || account.damaged();
    if (const std::string text = dao::accountText(account); !text.empty())
        line(what + ": " + terminalSafe(text));
}

void SalvageReport::database(dao::SalvageDatabase& database, bool whole)
{
    if (const std::optional<std::string> error = database.catalogError())
        line("the database does not open normally: " + terminalSafe(*error));
    if (database.cutShort()) {
        damaged_ = damaged_ || whole;
        line("the file ends within a page: it was cut short");
    }
    if (whole) {
        account("the catalog", database.catalog());
    } else if (const std::string text = dao::accountText(database.catalog()); !text.empty()) {
        // Bypasses account(), so that catalog losses are told but leave the sums and the exit
        // status alone.
        line("the catalog: " + terminalSafe(text));
    }
}

void SalvageReport::table(const std::string& name, const jet::TableAccount& account, bool recovered)
{
    ++tables_;
    recovered_ += recovered ? 1 : 0;
    read_ += account.read;
    // `this->` is needed because the parameter `account` hides the method.
    this->account("table '" + terminalSafe(name) + "'", account);
    if (account.linked)
        line("table '" + terminalSafe(name) + "': linked to another database, not read");
}

void SalvageReport::orphans(dao::SalvageDatabase& database)
{
    // Orphan rows raise the lost count but never read_, so they cannot turn exit status 1 into
    // kSomethingLost.
    for (const jet::OrphanRows& orphan : database.orphans())
        account("data pages of no table (owner page " + std::to_string(orphan.owner) + ")", orphan.account);
}

int SalvageReport::finish()
{
    if (recovered_ > 0)
        line(std::to_string(recovered_)
             + (recovered_ == 1 ? " table was found by its definition page alone, its name lost"
                                : " tables were found by their definition pages alone, their names lost")
             + ": \"Recovered table N\", N the page");
    const auto counted = [](std::uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    line(counted(tables_, "table", "tables") + ", " + counted(read_, "record", "records") + " read, "
         + counted(lost_, "row", "rows") + " lost, " + counted(damagedPages_, "page that cannot", "pages that cannot")
         + " be read" + (damaged_ ? "" : ": nothing lost"));
    // Follows damaged_, not lost_: a whole file cut short with 50 records read and 0 rows lost
    // gives kSomethingLost, and with none read gives 1. An undamaged database without records
    // gives 0.
    if (!damaged_)
        return 0;
    return read_ > 0 ? kSomethingLost : 1;
}

} // namespace kova::app
