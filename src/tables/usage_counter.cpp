/*
 * Keeps a running total and the last path in one fixed-size record. An update reads the record
 * again, changes its bytes in place and writes it back whole; the caller's earlier copy serves
 * only when that read fails.
 */
#include "tables/usage_counter.h"

#include "platform/files/ansi_text.h"
#include "platform/files/record_file.h"
#include "platform/files/windows_path.h"

#include <limits>

namespace kova::tables {

CounterRec decodeCounter(std::span<const std::uint8_t, kCounterRecordSize> record)
{
    CounterRec rec;
    // Low byte first; the cast restores the sign, so FF FF gives -1.
    rec.tableTotal = static_cast<std::int16_t>(record[0] | (record[1] << 8));
    rec.lastDbName = files::fromAnsi(
        std::string_view(reinterpret_cast<const char*>(record.data()) + 2, kLastDbNameSize));
    return rec;
}

std::filesystem::path counterFile()
{
    return files::resolveWindowsPath(kCounterFile);
}

CounterRec readCounter()
{
    const std::vector<std::uint8_t> record = files::readRecord(counterFile(), kCounterRecordSize, 1);
    return decodeCounter(std::span<const std::uint8_t, kCounterRecordSize>(record));
}

std::int64_t updateCounter(const CounterRec& fallback, std::int64_t tablesListed, const std::string& path)
{
    const std::filesystem::path file = counterFile();
    std::vector<std::uint8_t> record;
    CounterRec rec;
    try {
        record = files::readRecord(file, kCounterRecordSize, 1);
        rec = decodeCounter(std::span<const std::uint8_t, kCounterRecordSize>(record));
    } catch (const files::FileError&) {
        record.assign(kCounterRecordSize, 0);
        rec = fallback;
        // The fallback total goes into the bytes too, so that it is what gets stored if the new
        // total does not fit.
        record[0] = static_cast<std::uint8_t>(rec.tableTotal);
        record[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(rec.tableTotal) >> 8);
    }

    const std::int64_t total = std::int64_t{rec.tableTotal} + tablesListed;
    // From 32760, 10 more tables return 32770, but the bytes keep 32760.
    if (total >= std::numeric_limits<std::int16_t>::min() && total <= std::numeric_limits<std::int16_t>::max()) {
        record[0] = static_cast<std::uint8_t>(total & 0xFF);
        record[1] = static_cast<std::uint8_t>((total >> 8) & 0xFF);
    }
    // Converted before the cut, because the limit counts ANSI bytes, not UTF-8 ones.
    std::string name = files::cutToBytes(files::toAnsi(path), kLastDbNameSize);
    // The blanks overwrite what a longer earlier path left.
    name.resize(kLastDbNameSize, ' ');
    std::copy(name.begin(), name.end(), record.begin() + 2);

    files::writeRecord(file, 1, record);
    return total;
}

} // namespace kova::tables
