#include "finder/search_batch.h"

#include "platform/files/ansi_text.h"
#include "platform/files/text_file.h"
#include "platform/files/windows_path.h"

namespace kova::finder {

std::string searchBatchText(std::string_view pattern)
{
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
