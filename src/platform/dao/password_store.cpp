#include "platform/dao/password_store.h"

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

void rememberPasswordLine(std::istream& in, std::string_view path)
{
    jet::SecretString line;
    line.reserve(256);
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!line.empty())
        PasswordStore::instance().remember(databaseFile(path), line);
}

} // namespace kova::dao
