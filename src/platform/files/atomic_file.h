#pragma once
// A file replaced whole: the new content goes into a new file beside it that takes its name only
// when complete, so that a reader sees the previous file or the complete new one, never half of
// it, and a failure or a signal leaves the previous file as it was and no temporary file.
//
// The temporary file is named ".kova-" and eight random letters, in the target's folder. It is
// created with O_EXCL and O_NOFOLLOW (always a new file, never through a link that someone put at
// its name), readable by its owner only while it is written, registered for removal when a signal
// ends the program (temporary_files.h) and removed when the AtomicFile goes without commit().
// commit() gives it its mode, writes it to the disk when asked to (fsync, then the folder's
// entry), and renames it onto the target; a rename never follows a link at the target either.
//
// The mode: an existing target's permission bits carry over, so a file its owner made private
// stays private. When the file's owner or group is not the target's (another user replaces a
// file in a folder shared with them), the target's owner and group are given to it where the
// system allows; a group that cannot be given takes the group's bits away, which would apply to
// another group. A new file gets 0666 less the umask, or 0600 when its content is private
// (keepPrivate: the records of a database that needed a password).

#include <filesystem>
#include <string>

namespace kova::files {

class AtomicFile {
public:
    // A new file that will replace `name` in the open folder `folder` (the descriptor is
    // duplicated; the caller's stays its own). `durable`: commit() waits until the file and its
    // name are on the disk, for files that must survive a crash.
    AtomicFile(int folder, const std::string& name, bool durable);
    // The same for the file at path `target`, whose folder is opened here.
    AtomicFile(const std::filesystem::path& target, bool durable);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The error number when the file could not be created, else 0.
    int error() const { return error_; }
    // The file to write to; -1 when it could not be created or after commit().
    int fd() const { return fd_; }

    // A new file (no target there) is readable by its owner only.
    void keepPrivate() { private_ = true; }
    // commit() fails with EEXIST instead of replacing a file that is at the target by then.
    void keepExisting() { keepExisting_ = true; }
    // The name of the new file in the target's folder, for a writer that opens it by name itself
    // (a database library); empty when it could not be created or after commit().
    const std::string& temporaryName() const { return temporary_; }

    // Gives the file its mode, writes it out (when durable) and moves it onto the target. Returns
    // 0, or the error number of the step that failed; the temporary file is then removed.
    int commit();

private:
    void create();
    int finish();
    void discard();

    int folder_ = -1;
    int fd_ = -1;
    int slot_ = -1; // in the registry of temporary files
    std::string name_;
    std::string temporary_;
    bool durable_;
    bool private_ = false;
    bool keepExisting_ = false;
    int error_ = 0;
};

} // namespace kova::files
