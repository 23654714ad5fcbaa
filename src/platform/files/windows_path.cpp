#include "platform/files/windows_path.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <system_error>
#include <vector>

namespace kova::files {
namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The folder named by environment variable `name`; std::nullopt when it is unset or empty.
std::optional<std::filesystem::path> envFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::filesystem::path(value);
}

// The components of a path below its drive root, with empty and `.` components dropped and `..`
// applied; a `..` at the root is ignored, so the path never leaves the drive.
std::vector<std::string> components(std::string_view rest)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find_first_of("\\/", start), rest.size());
        const std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

} // namespace

// A byte that does not decode (any byte above 0x7F in the "C" locale) stands for itself as
// U+DC00 + byte, a range no decoded character uses, so it only ever equals the same byte.
std::wstring foldedName(std::string_view name)
{
    std::wstring out;
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < name.size()) {
        wchar_t wc = 0;
        std::size_t length = std::mbrtowc(&wc, name.data() + i, name.size() - i, &state);
        if (length == 0 || length == static_cast<std::size_t>(-1)
            || length == static_cast<std::size_t>(-2)) {
            wc = static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(name[i]));
            length = 1;
            state = {};
        }
        out.push_back(static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(wc))));
        i += length;
    }
    return out;
}

namespace {

bool entryExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The name of the single entry of `folder` that equals `name` case-insensitively; std::nullopt
// when none or several do, or the folder cannot be read.
std::optional<std::string> caseInsensitiveMatch(const std::filesystem::path& folder,
                                                const std::string& name)
{
    const std::wstring wanted = foldedName(name);
    std::optional<std::string> match;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string entry = it->path().filename().string();
        if (foldedName(entry) != wanted)
            continue;
        if (match)
            return std::nullopt;
        match = std::move(entry);
    }
    if (error)
        return std::nullopt;
    return match;
}

// The entry of `folder` named `name`: that name when it exists, else the single entry that
// matches it case-insensitively; std::nullopt when none or several do, or the folder cannot be
// read.
std::optional<std::filesystem::path> findEntry(const std::filesystem::path& folder, const std::string& name)
{
    std::filesystem::path exact = folder / name;
    if (entryExists(exact))
        return exact;
    const std::optional<std::string> match = caseInsensitiveMatch(folder, name);
    if (!match)
        return std::nullopt;
    return folder / *match;
}

} // namespace

std::optional<DrivePath> splitDrivePath(std::string_view path)
{
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':')
        return DrivePath{asciiUpper(path[0]), components(path.substr(2))};
    if (path.starts_with('\\')) // a leading `\` alone means the root of drive C
        return DrivePath{'C', components(path)};
    return std::nullopt;
}

std::filesystem::path resolveWindowsPath(std::string_view path)
{
    if (path.starts_with('/'))
        return std::filesystem::path(path);

    const std::optional<DrivePath> onDrive = splitDrivePath(path);
    if (!onDrive) {
        std::string native(path);
        std::replace(native.begin(), native.end(), '\\', '/');
        return std::filesystem::current_path() / native;
    }

    const std::optional<std::filesystem::path> root = driveFolder(onDrive->letter);
    if (!root) {
        const std::string variable = std::string("KOVA_DRIVE_") + onDrive->letter;
        throw PathError("Cannot find the path \"" + std::string(path) + "\": drive " + onDrive->letter
                        + ": is not mapped (set " + variable + (onDrive->letter == 'C' ? " or HOME" : "")
                        + ").");
    }

    std::filesystem::path result = *root;
    bool lookUp = true; // `result` exists, so its entries can be searched for another case
    for (const std::string& name : onDrive->names) {
        std::optional<std::filesystem::path> found;
        if (lookUp)
            found = findEntry(result, name);
        lookUp = found.has_value();
        result = found ? std::move(*found) : result / name;
    }
    return result;
}

std::optional<std::filesystem::path> driveFolder(char letter)
{
    if (!isAsciiLetter(letter))
        return std::nullopt;
    const char upper = asciiUpper(letter);
    std::optional<std::filesystem::path> folder
        = envFolder((std::string("KOVA_DRIVE_") + upper).c_str());
    if (!folder && upper == 'C')
        folder = envFolder("HOME");
    return folder;
}

std::string trimTrailingBlanks(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1));
}

} // namespace kova::files
