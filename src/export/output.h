#pragma once
// Where exported records go: a buffer in front of a file descriptor, and the export's target file,
// which appears only once it is complete.

#include "platform/files/own_file.h"

#include <filesystem>
#include <string>
#include <string_view>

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
        if (text.size() >= kFlushAt)
            send(false);
    }
    // Writes every byte of `text`.
    void flush() { send(true); }

    // Writes control characters that a terminal takes as commands (C0 but TAB, CR and LF; DEL;
    // C1 as UTF-8) as "\xHH" and "\u00HH": for a person's terminal, never for a file.
    void escapeControls() { escapeControls_ = true; }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    void send(bool whole);
    void writeAll(std::string_view bytes);

    int fd_;
    std::filesystem::path name_;
    bool escapeControls_ = false;
};

// The export's target: a new file beside `target`, of a name no other file has, that commit()
// moves into place. Until then the target is untouched; a TargetFile that goes without commit()
// removes its file, so a failed or cancelled export leaves nothing behind.
class TargetFile {
public:
    // Raises files::FileError when the folder takes no new file, something other than a regular
    // file is at `target`, or `target` is the file `kept` (the database being exported), which
    // the export must never replace.
    TargetFile(std::filesystem::path target, const std::filesystem::path& kept);
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    Output& output() { return output_; }
    // Writes what is buffered, closes the file and renames it to the target; raises
    // files::FileError (and removes the file) when one of them fails.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    files::OwnFile file_;
    Output output_;
    bool committed_ = false;
};

} // namespace kova::exporting
