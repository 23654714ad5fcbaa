#pragma once
// The passwords given for protected database files during this run, one per file, so that a file
// opened again (the record viewer's data control, a linked table into it) opens without asking.
// They live in memory only: never written to a file, never shown. A password is wiped from memory
// when it is replaced or the store goes away.

#include "platform/jet/secret.h"

#include <cstddef>
#include <filesystem>
#include <istream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace kova::dao {

class PasswordStore {
public:
    // The store of this run.
    static PasswordStore& instance();

    // Keeps `password` for the file at native path `file` (the same file under another spelling of
    // its path finds it too).
    void remember(const std::filesystem::path& file, std::string_view password);
    // The password kept for `file`; empty when there is none.
    jet::SecretString find(const std::filesystem::path& file) const;
    bool has(const std::filesystem::path& file) const { return !find(file).empty(); }

private:
    static std::string key(const std::filesystem::path& file);

    mutable std::mutex mutex_;
    std::map<std::string, jet::SecretString> passwords_;
};

// The longest password line read, the LF that ends it not counted: far above any password a database
// holds (20 characters for a Jet file, 255 for Office encryption, up to 4 bytes each in UTF-8).
inline constexpr std::size_t kMaxPasswordLine = 1024;

// Reads the password of the database at `path` (as a user gives it) from the first line of `in`,
// a CR before its end dropped, and keeps it for that file for the opens that follow. An empty line
// is no password. This is how the command-line programs take a password: never from an argument
// or the environment, where other users and logs could see it. Reads no more than the line, and
// not past kMaxPasswordLine bytes: a longer line raises DaoError (kNotAValidPassword) at once,
// whatever is behind it (/dev/zero).
void rememberPasswordLine(std::istream& in, std::string_view path);

// The first line of `in` as rememberPasswordLine reads it, for a password that is not a
// database's (a server's): a CR before its end dropped, no more than the line, and a line longer
// than kMaxPasswordLine bytes raises DaoError (kNotAValidPassword).
jet::SecretString readPasswordLine(std::istream& in);

} // namespace kova::dao
