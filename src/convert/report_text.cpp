#include "convert/report_text.h"

#include <nlohmann/json.hpp>

namespace kova::convert {

std::string reportText(const Report& report, const std::function<std::string(std::string_view)>& safe)
{
    std::string text;
    for (const TableResult& table : report.tables) {
        text += safe(table.name) + ": " + std::to_string(table.written) + " records written";
        if (table.verified)
            text += ", " + std::to_string(*table.verified) + " verified";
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
    using Json = nlohmann::ordered_json;
    Json tables = Json::array();
    for (const TableResult& table : report.tables)
        tables.push_back({{"name", table.name},
                          {"source", table.sourceName},
                          {"written", table.written},
                          {"verified", table.verified ? Json(*table.verified) : Json(nullptr)},
                          {"digest", table.digest},
                          {"matches", table.matches}});
    Json renames = Json::array();
    for (const Rename& rename : report.renames)
        renames.push_back({{"what", rename.what}, {"from", rename.from}, {"to", rename.to}, {"reason", rename.reason}});
    Json notKept = Json::array();
    for (const NotKept& item : report.notKept)
        notKept.push_back({{"what", item.what}, {"reason", item.reason}});
    const Json document = {{"verified", report.verification && report.verified()},
                           {"tables", tables},
                           {"renames", renames},
                           {"not_kept", notKept}};
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

} // namespace kova::convert
