#pragma once
// The one kind of failure that the program's layers raise when something cannot be done: the
// message a person reads (what failed, on which file, table or value) and what kind of thing
// failed. A caller that only reports a failure catches Failure; one that acts on a kind asks for
// it, or catches the derived type of that kind (dao::DaoError, files::FileError ...).
//
// The engine below keeps its own error (jet::Error); the data access objects turn it into theirs.

#include <stdexcept>
#include <string>

namespace kova {

enum class FailureKind {
    Database, // a database, table or record cannot be opened or read (dao::DaoError)
    Path,     // a path cannot be mapped to a file of this system (files::PathError)
    File,     // a file cannot be read or written (files::FileError)
    Start,    // a program cannot be started (gui::StartError)
    Command,  // a command of the finder's batch cannot run (shell::CommandError)
    Pattern,  // a file pattern cannot go into the finder's batch (finder::PatternError)
    Target,   // a conversion's target database cannot be reached or written (convert::PostgresError)
};

class Failure : public std::runtime_error {
public:
    Failure(FailureKind kind, const std::string& message) : std::runtime_error(message), kind_(kind), message_(message) {}
    FailureKind kind() const { return kind_; }
    // The whole message: a name from a file may hold a zero character, where what() ends.
    const std::string& message() const { return message_; }

private:
    FailureKind kind_;
    std::string message_;
};

} // namespace kova
