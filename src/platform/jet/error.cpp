/*
 * Gives each error kind a fixed English text and builds the exceptions that carry a kind, a
 * message and, where known, a page.
 */
#include "platform/jet/error.h"

namespace kova::jet {

const char* kindName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Io: return "cannot read file";
    case ErrorKind::NotADatabase: return "not a database";
    case ErrorKind::UnknownVersion: return "unknown database version";
    case ErrorKind::Password: return "the database needs a password";
    case ErrorKind::WrongPassword: return "wrong password";
    case ErrorKind::Encrypted: return "database is encrypted";
    case ErrorKind::Damaged: return "database is damaged";
    case ErrorKind::NotFound: return "not found";
    case ErrorKind::LinkUnavailable: return "linked table unavailable";
    }
    // Reached only for a value outside the enumerators; with no default case, compilers can warn
    // about a kind added without its text.
    return "error";
}

Error::Error(ErrorKind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind)
{
}

void damaged(std::uint32_t page, const std::string& what)
{
    Error error(ErrorKind::Damaged, "The database is damaged: " + what + " (page " + std::to_string(page) + ").");
    // The constructor takes no page, so it is set before the throw.
    error.page = page;
    throw error;
}

} // namespace kova::jet
