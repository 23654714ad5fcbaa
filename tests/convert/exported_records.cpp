/*
 * Runs the exporter on one table and parses its output line by line into JSON records; a second
 * function searches a target's rows for each record, by a test the caller gives.
 */
#include "exported_records.h"

#include "export_run.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kova::convert::test {

using nlohmann::json;
using namespace exporting::test;

std::vector<json> exportedRecords(const std::filesystem::path& database, const std::string& table)
{
    const Outcome outcome = run({.arguments = {"--format", "jsonl", database.string(), table}});
    // A function that returns a value cannot use ASSERT, so a failed export is recorded and
    // reading goes on with whatever was printed.
    EXPECT_EQ(exitCode(outcome), 0) << outcome.err;
    std::vector<json> records;
    std::istringstream lines(outcome.out);
    // A line that is not JSON makes parse throw.
    for (std::string line; std::getline(lines, line);)
        records.push_back(json::parse(line));
    return records;
}

std::vector<json> recordsWithoutRow(const std::vector<json>& records, std::size_t rows,
                                    const std::function<bool(std::size_t row, const json& record)>& holds)
{
    std::vector<json> unmatched;
    std::vector<bool> used(rows);
    for (const json& record : records) {
        bool found = false;
        for (std::size_t r = 0; r < rows && !found; ++r)
            found = used[r] = !used[r] && holds(r, record);
        if (!found)
            unmatched.push_back(record);
    }
    return unmatched;
}

} // namespace kova::convert::test
