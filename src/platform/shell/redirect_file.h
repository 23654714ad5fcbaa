#pragma once
// The file that a line's `>` sends a command's output to.
//
// The output is written through an AtomicFile (platform/files/atomic_file.h) in the target's
// folder, which takes the target's name only when the command has finished. A reader of the
// target therefore sees either the previous file or the complete new one, never half a listing;
// a command that is cut short (the console window closed, Ctrl+C) leaves the previous file as it
// was and removes its temporary file. The target's folder is reached from the drive's folder
// without following symbolic links, and a target that exists as anything but a regular file (a
// symbolic link, a FIFO, a device, a folder) is refused before anything is written: the only file
// written is the one the path names below the drive's folder.

#include "platform/files/atomic_file.h"
#include "platform/shell/drive_path.h"
#include "platform/shell/folder_search.h"
#include "platform/files/own_file.h"

#include <memory>
#include <string>
#include <string_view>

namespace kova::shell {

class RedirectFile {
public:
    // Throws CommandError when the target's folder is missing or reached through a link, when
    // the target exists and is not a regular file, or when the file cannot be created.
    explicit RedirectFile(const DrivePath& target);
    // Removes the temporary file unless commit() has run.
    ~RedirectFile() = default;
    RedirectFile(const RedirectFile&) = delete;
    RedirectFile& operator=(const RedirectFile&) = delete;

    // Appends `bytes`. After a failed write the rest is dropped and commit() reports it.
    void write(std::string_view bytes);
    // Gives the written file the target's name, replacing the previous file. Throws CommandError
    // when a write failed or the file cannot be renamed; the previous file then stays.
    void commit();
    // The file being written, so that a listing of its own folder can leave it out.
    FileId id() const { return id_; }

private:
    std::string shown_; // the target's Windows path, for messages
    std::unique_ptr<files::AtomicFile> file_;
    FileId id_;
    int writeError_ = 0; // errno of the first failed write
};

} // namespace kova::shell
