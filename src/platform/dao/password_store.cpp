#include "platform/dao/password_store.h"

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

} // namespace kova::dao
