/*
 * Maps the path text of a batch line to a drive's folder and a list of component names, and opens
 * such a list as a folder. onDrive produces the names, openFolder walks them, and windowsText
 * writes them back in Windows form. Root and names are kept apart so that the walk can treat the
 * part below the root more strictly than the root itself.
 */
#include "platform/shell/drive_path.h"

#include "platform/files/windows_path.h"

#include <fcntl.h>

namespace kova::shell {

std::string DrivePath::windowsText() const
{
    std::string text{drive, ':', '\\'};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += '\\';
        text += names[i];
    }
    return text;
}

std::size_t drivePrefixLength(std::string_view text)
{
    const bool letter = !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    return letter && text.size() >= 2 && text[1] == ':' ? 2 : 0;
}

DrivePath onDrive(std::string_view text, char currentDrive)
{
    DrivePath path;
    path.drive = currentDrive;
    if (drivePrefixLength(text) == 2) {
        path.drive = text[0] >= 'a' ? static_cast<char>(text[0] - 'a' + 'A') : text[0];
        text.remove_prefix(2);
    }

    // The drive letter and a `\` in front make the resolver stay on the drive, whatever `text` is.
    const std::filesystem::path native
        = files::resolveWindowsPath(std::string{path.drive, ':', '\\'} + std::string(text));
    // An unmapped drive has already made the resolver throw, so the result is dereferenced
    // directly.
    path.root = *files::driveFolder(path.drive);
    // A path equal to the root gives ".", and a trailing separator gives an empty component;
    // neither is a name.
    for (const std::filesystem::path& name : native.lexically_relative(path.root))
        if (!name.empty() && name != ".")
            path.names.push_back(name.string());
    return path;
}

files::OwnFile openFolder(const std::filesystem::path& root, std::span<const std::string> names)
{
    files::OwnFile folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& name : names) {
        // c_str() would end at a NUL and open a different, shorter name.
        if (!folder || name.find('\0') != std::string::npos)
            return {};
        // O_NOFOLLOW covers just the last component of a path, so the names are opened singly,
        // relative to the folder before.
        folder = files::OwnFile(::openat(folder.get(), name.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

} // namespace kova::shell
