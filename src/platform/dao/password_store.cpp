/*
 * Keeps passwords in one process-wide map keyed by resolved file path, and fills it from a line of
 * input. Storing and finding build the key the same way, and both hold the mutex while they touch
 * the map.
 */
#include "platform/dao/password_store.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/workspace.h"

#include <string>

namespace kova::dao {

PasswordStore& PasswordStore::instance()
{
    static PasswordStore store;
    return store;
}

std::string PasswordStore::key(const std::filesystem::path& file)
{
    std::error_code ec;
    // A path that cannot be resolved is used as given, so it still has a key.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    return (ec ? file : canonical).string();
}

void PasswordStore::remember(const std::filesystem::path& file, std::string_view password)
{
    const std::lock_guard lock(mutex_);
    jet::SecretString& kept = passwords_[key(file)];
    kept.assign(password.begin(), password.end());
}

jet::SecretString PasswordStore::find(const std::filesystem::path& file) const
{
    const std::lock_guard lock(mutex_);
    const auto it = passwords_.find(key(file));
    return it == passwords_.end() ? jet::SecretString() : it->second;
}

jet::SecretString readPasswordLine(std::istream& in)
{
    jet::SecretString line;
    // Room for the longest line is taken at once, so the buffer never moves while the password
    // grows.
    line.reserve(kMaxPasswordLine + 1);
    for (int c; (c = in.get()) != std::char_traits<char>::eof() && c != '\n';) {
        // With 1024 bytes held, any further byte but LF raises, even a CR.
        if (line.size() == kMaxPasswordLine)
            throw DaoError(kNotAValidPassword, "The password line on standard input is longer than "
                                                   + std::to_string(kMaxPasswordLine) + " bytes.");
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

void rememberPasswordLine(std::istream& in, std::string_view path)
{
    const jet::SecretString line = readPasswordLine(in);
    // An empty line leaves a password already kept for the file as it is.
    if (!line.empty())
        PasswordStore::instance().remember(databaseFile(path), line);
}

} // namespace kova::dao
