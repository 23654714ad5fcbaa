#pragma once
// The one error type of the engine: a kind that says why reading failed, a message that names
// the file part (page, table) where it was found, and that page and table as fields when known.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace kova::jet {

enum class ErrorKind {
    Io,             // the file cannot be opened or read
    NotADatabase,   // not a Jet/ACE file at all
    UnknownVersion, // a Jet/ACE file of a version this engine does not know
    Password,       // protected by a password that was not given
    WrongPassword,  // protected by a password other than the one given
    Encrypted,      // encrypted in a way this engine does not read, or its encryption header is damaged
    Damaged,        // truncated or inconsistent structures
    NotFound,       // a table or column that does not exist
    LinkUnavailable // a linked table whose source cannot be read
};

// Short English name of a kind, for messages and tests.
const char* kindName(ErrorKind kind);

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& message);
    ErrorKind kind() const { return kind_; }

    // The page where the failure was found, and the table being read, when known.
    std::optional<std::uint32_t> page;
    std::optional<std::string> table;

private:
    ErrorKind kind_;
};

// A damaged-file error that names the page where the damage was found, in its text and its field.
[[noreturn]] void damaged(std::uint32_t page, const std::string& what);

} // namespace kova::jet
