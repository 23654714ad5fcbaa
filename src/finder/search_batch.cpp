#include "finder/search_batch.h"

#include "platform/files/ansi_text.h"
#include "platform/files/text_file.h"
#include "platform/files/windows_path.h"

namespace kova::finder {
namespace {

// Refuses a pattern that holds a control character: C0 and DEL as single bytes, C1 as the two
// UTF-8 bytes C2 80 to C2 9F. Characters count from 1, as the pattern box shows them.
void checkPattern(std::string_view pattern)
{
    std::size_t character = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto byte = static_cast<unsigned char>(pattern[i]);
        if ((byte & 0xC0) != 0x80)
            ++character;
        const bool c1 = byte == 0xC2 && i + 1 < pattern.size()
                        && static_cast<unsigned char>(pattern[i + 1]) >= 0x80
                        && static_cast<unsigned char>(pattern[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1)
            throw PatternError("The file pattern holds a control character (a line break, tab or the "
                                        "like) at character " + std::to_string(character)
                                        + "; a pattern must be one line of plain text. Nothing was written.");
    }
}

} // namespace

std::string searchBatchText(std::string_view pattern)
{
    checkPattern(pattern);
    const std::string lines[] = {
        "@echo on",
        "rem KOVA_DIR.BAT",
        "C:",
        "DIR " + std::string(pattern) + " /S/V/O-D >" + kListingFile,
        "EXIT",
    };
    std::string text;
    for (const std::string& line : lines)
        text += files::toAnsi(line) + "\r\n";
    return text;
}

void writeSearchBatch(std::string_view pattern)
{
    files::writeWholeFile(files::resolveWindowsPath(kSearchBatch), searchBatchText(pattern));
}

} // namespace kova::finder
