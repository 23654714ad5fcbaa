/*
 * Turns the argument of DIR into a listing. parseDirArguments separates switches from the pattern;
 * runDir has searchStart make an opened folder and a file pattern of it, then hands both to
 * searchFolder, whose callback formats one folder's files at a time and adds up the totals. A
 * start folder that cannot be opened is no error: the search is left out and the listing says that
 * no file was found.
 */
#include "platform/shell/dir_command.h"

#include "platform/files/ansi_text.h"
#include "platform/shell/command_error.h"
#include "platform/shell/drive_path.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace kova::shell {
namespace {

constexpr std::string_view kBlanks = " \t";

// The folder to search and the pattern its file names must match.
struct SearchStart {
    DrivePath folder;
    files::OwnFile handle; // empty when the folder does not exist or cannot be read
    std::string filePattern;
};

// The token must begin with `/`, as the character at `at` is skipped as the slash of a switch.
// "/s/o-d" is read as "s" and then "o-d", compared in upper case, while the error keeps the
// letters as written. A lone `/` gives an empty name and is refused.
void applySwitches(std::string_view token, DirArguments& arguments)
{
    std::size_t at = 0;
    while (at < token.size()) {
        const std::size_t end = std::min(token.find('/', at + 1), token.size());
        const std::string_view written = token.substr(at + 1, end - at - 1);
        std::string name(written);
        for (char& c : name)
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (name == "S")
            arguments.subfolders = true;
        else if (name == "O-D")
            arguments.newestFirst = true;
        else if (name != "V")
            throw CommandError("Invalid switch - /" + std::string(written));
        at = end;
    }
}

SearchStart searchStart(std::string_view pattern, char currentDrive)
{
    const std::size_t driveLength = drivePrefixLength(pattern);
    const std::size_t separator = pattern.find_last_of("\\/");
    // The folder part ends after the last separator, or after the drive prefix when there is none:
    // "C:\a\b*" splits at 5 into "C:\a\" and "b*", and "C:x" splits at 2.
    const std::size_t split
        = separator == std::string_view::npos || separator < driveLength ? driveLength : separator + 1;
    const std::string_view last = pattern.substr(split);

    const bool folderOnly = last.empty() || last == "." || last == "..";
    // A last component without wildcards is tried as a folder first. If "Data" does not open, it
    // is searched for as a file name in the folder before it, which also finds a link of that
    // name, since openFolder does not follow it. An empty ending, "." or ".." cannot name a file,
    // so it returns even with an empty handle.
    if (folderOnly || last.find_first_of("*?") == std::string_view::npos) {
        DrivePath whole = onDrive(pattern, currentDrive);
        files::OwnFile handle = openFolder(whole.root, whole.names);
        if (handle || folderOnly)
            return {std::move(whole), std::move(handle), "*"};
    }
    DrivePath folder = onDrive(pattern.substr(0, split), currentDrive);
    files::OwnFile handle = openFolder(folder.root, folder.names);
    return {std::move(folder), std::move(handle), std::string(last)};
}

} // namespace

DirArguments parseDirArguments(std::string_view text)
{
    DirArguments arguments;
    std::vector<std::string_view> tokens;
    for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
        tokens.push_back(text.substr(at, end - at));
        at = text.find_first_not_of(kBlanks, end);
    }
    auto first = tokens.begin();
    auto last = tokens.end();
    while (first != last && first->starts_with('/'))
        applySwitches(*first++, arguments);
    // The loop above stopped at a token without a leading `/`, or at the end, so this one cannot
    // run past the pattern. A `/` token between two pattern words stays pattern text.
    while (first != last && std::prev(last)->starts_with('/'))
        applySwitches(*--last, arguments);
    if (first != last) {
        // The tokens are views into the same text, so the range from first to last keeps the
        // blanks between them: `/s "My Files\*.txt" /v` gives `My Files\*.txt`.
        const char* begin = first->data();
        const char* end = std::prev(last)->data() + std::prev(last)->size();
        for (const char* c = begin; c != end; ++c)
            if (*c != '"')
                arguments.pattern += *c;
    }
    return arguments;
}

void runDir(const DirArguments& arguments, char currentDrive, std::optional<FileId> skip, const ListingSink& sink)
{
    SearchStart start = searchStart(arguments.pattern, currentDrive);

    // The listing goes to the sink in pieces of whole lines of some 64 KiB, each converted to the
    // locale's character set at once: few writes and few conversions for a search of many folders.
    std::string pending = std::string(" Volume in drive ") + start.folder.drive + " has no label.\r\n\r\n";
    const auto flush = [&] {
        sink(files::toAnsi(pending));
        pending.clear();
    };
    std::uint64_t fileCount = 0;
    std::uint64_t byteCount = 0;
    if (start.handle) {
        // A copy, because the search changes it while start.folder must stay as it is.
        std::vector<std::string> names = start.folder.names;
        const SearchOptions options{arguments.subfolders, arguments.newestFirst, skip};
        searchFolder(std::move(start.handle), names, Wildcard(start.filePattern), options,
                     [&](const std::vector<std::string>& folder, const std::vector<ListedFile>& files) {
                         const DrivePath path{start.folder.drive, start.folder.root, folder};
                         pending += headerLine(path.windowsText()) + "\r\n";
                         std::uint64_t bytes = 0;
                         for (const ListedFile& file : files) {
                             pending += fileLine(file);
                             // A link counts as a file but adds no bytes, here and in the total.
                             bytes += file.link ? 0 : file.size;
                         }
                         pending += summaryLine(files.size(), bytes) + "\r\n";
                         fileCount += files.size();
                         byteCount += bytes;
                         // Tested after a whole folder, so a piece can grow beyond the limit.
                         if (pending.size() >= 64 * 1024)
                             flush();
                     });
    }
    if (fileCount == 0)
        pending += "File Not Found\r\n";
    else if (arguments.subfolders)
        pending += "     Total Files Listed:\r\n" + summaryLine(fileCount, byteCount);
    flush();
}

} // namespace kova::shell
