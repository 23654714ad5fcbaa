#pragma once
// Where exported records go: a buffer in front of a file descriptor, and the export's target file,
// which appears only once it is complete.

#include "platform/files/atomic_file.h"
#include "platform/files/own_file.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova::exporting {

// Buffered writing to a file descriptor it does not own. The writers append to `text` and call
// `written` after each record; the bytes reach the file once a good amount has gathered.
// Raises files::FileError "Cannot write '<name>': <reason>." when the descriptor refuses them
// (a full disk, a closed pipe).
class Output {
public:
    Output(int fd, std::filesystem::path name) : fd_(fd), name_(std::move(name)) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::string text;

    void written()
    {
        if (escape_)
            escapeRecord();
        if (text.size() >= kFlushAt)
            flush();
    }
    // Writes every byte of `text`.
    void flush();

    // Text made safe for a terminal (app/terminal_text.h).
    using Escape = std::string (*)(std::string_view);
    // Writes what comes between two calls of written() (a record, or the CSV header) through
    // `escape`, but for the line end that ends it ("\r\n" or "\n"), which stays: a CR or LF
    // inside a value is escaped like every other control, the records' own line ends are kept.
    // For a person's terminal, never for a file.
    void escapeControls(Escape escape) { escape_ = escape; }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    void escapeRecord();
    void writeAll(std::string_view bytes);

    int fd_;
    std::filesystem::path name_;
    Escape escape_ = nullptr;
    std::size_t escapedUpTo_ = 0; // bytes of `text` already escaped
};

// The identity of a file: its device and inode.
using FileIdentity = std::pair<unsigned long long, unsigned long long>;

// The export's target: an AtomicFile beside `target` (platform/files/atomic_file.h) that commit()
// moves into place, on the disk. Until then the target is untouched; a TargetFile that goes
// without commit(), or a signal that ends the program, removes its file, so a failed or cancelled
// export leaves nothing behind. The new file keeps the mode of the file it replaces; a new one is
// private when keepPrivate() was called.
class TargetFile {
public:
    // Raises files::FileError when the folder takes no new file, something other than a regular
    // file is at `target`, or `target` is the file `kept` (the database being exported), which
    // the export must never replace.
    TargetFile(std::filesystem::path target, const std::filesystem::path& kept);

    // Raises files::FileError when the target is one of the files `read` (the database and the
    // files its linked tables opened): the export must never replace what it reads.
    void refuseOnto(const std::vector<FileIdentity>& read) const;
    // A target that does not exist yet becomes a file for its owner only.
    void keepPrivate() { file_.keepPrivate(); }

    Output& output() { return output_; }
    // Writes what is buffered and moves the file to the target; raises files::FileError (and
    // removes the file) when that fails.
    void commit();

private:
    std::filesystem::path target_;
    files::AtomicFile file_;
    Output output_;
};

} // namespace kova::exporting
