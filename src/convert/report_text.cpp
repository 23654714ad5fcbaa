/*
 * Turns one conversion report into two strings, and the caller decides where they go. Both forms
 * walk the tables, then the renames, then what was not kept, in the order the report holds them.
 * The text form adds a clause only where there is something to say, while the JSON form keeps its
 * keys and writes null for a missing value; only the salvage parts are left out when there was no
 * salvage. The account of a salvaged table is built by the helpers above the two functions.
 */
#include "convert/report_text.h"

#include "export/json_text.h"
#include "platform/dao/salvage_account.h"

#include <nlohmann/json.hpp>

namespace kova::convert {
namespace {

using Json = nlohmann::ordered_json;

Json pagesJson(const jet::PageList& pages)
{
    return {{"count", pages.count}, {"first", pages.first}};
}

// What a salvage read found of a table, its numbers and the account in words.
Json accountJson(const jet::TableAccount& account)
{
    // An absent error becomes null rather than a missing key, so a reader can tell "no error" from
    // an error with empty text.
    const auto text = [](const std::optional<std::string>& t) { return t ? Json(*t) : Json(nullptr); };
    return {{"read", account.read},
            {"lost", account.lost},
            {"lost_pages", pagesJson(account.lostPages)},
            {"damaged_pages", pagesJson(account.damagedPages)},
            {"pages_past_end", account.pastEnd},
            {"stored_count", account.storedCount},
            {"found", account.found()},
            {"usage_map_read", account.mapRead},
            {"unlisted_pages", account.unlistedPages},
            {"unlisted_rows", account.unlistedRows},
            {"linked", account.linked},
            {"definition_error", text(account.definitionError)},
            {"normal_error", text(account.normalError)},
            {"damaged", account.damaged()},
            {"account", dao::accountText(account)}};
}

} // namespace

std::string reportText(const Report& report, const std::function<std::string(std::string_view)>& safe)
{
    std::string text;
    for (const TableResult& table : report.tables) {
        // Counts skip `safe` because std::to_string yields only digits and a sign.
        text += safe(table.name) + ": " + std::to_string(table.written) + " records written";
        if (table.verified)
            text += ", " + std::to_string(*table.verified) + " verified";
        // Tested apart from the count: 830 written, 829 verified and no match gives "830 records
        // written, 829 verified, DIFFERENT when read back".
        if (!table.matches)
            text += ", DIFFERENT when read back";
        text += '\n';
    }
    for (const Rename& rename : report.renames)
        text += "renamed " + safe(rename.what) + " '" + safe(rename.from) + "' to '" + safe(rename.to) + "': " +
                safe(rename.reason) + '\n';
    for (const NotKept& item : report.notKept)
        text += "not kept: " + safe(item.what) + ": " + safe(item.reason) + '\n';
    return text;
}

std::string reportJson(const Report& report)
{
    Json tables = Json::array();
    for (const TableResult& table : report.tables) {
        tables.push_back({{"name", table.name},
                          {"source", table.sourceName},
                          {"written", table.written},
                          {"verified", table.verified ? Json(*table.verified) : Json(nullptr)},
                          {"digest", table.digest},
                          {"matches", table.matches}});
        // back() is the entry just pushed, and ordered_json keeps insertion order, so "salvage"
        // comes after "matches".
        if (table.account)
            tables.back()["salvage"] = accountJson(*table.account);
    }
    Json renames = Json::array();
    for (const Rename& rename : report.renames)
        renames.push_back({{"what", rename.what}, {"from", rename.from}, {"to", rename.to}, {"reason", rename.reason}});
    Json notKept = Json::array();
    for (const NotKept& item : report.notKept)
        notKept.push_back({{"what", item.what}, {"reason", item.reason}});
    // Without verification this is false, not null as it is for a table.
    Json document = {{"verified", report.verification && report.verified()}};
    if (report.salvage)
        document["salvage"] = true;
    document["tables"] = tables;
    document["renames"] = renames;
    document["not_kept"] = notKept;
    std::string text;
    exporting::appendJson(text, document, 0);
    return text + '\n';
}

} // namespace kova::convert
