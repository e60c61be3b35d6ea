/*
 * Puts one lock around every access to the settings and converts between integers and their stored
 * text. The public methods take the lock and then call the virtual read or write of the derived
 * store. The mutex is not recursive, so those overrides must not call the public methods.
 */
#include "core/SettingsStore.h"

#include <charconv>

namespace arvenhold::core {

std::optional<std::int32_t> parseStoredInteger(const std::string& text) {
    std::int32_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [next, error] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "12a"; "+5" and " 5" fail at once, and 2147483648 is out of range.
    if (text.empty() || error != std::errc() || next != end) return std::nullopt;
    return value;
}

std::string SettingsStore::ReadString(const std::string& section, const std::string& key, const std::string& def) {
    std::lock_guard guard(lock_);
    return read(section, key).value_or(def);
}

bool SettingsStore::ValueExists(const std::string& section, const std::string& key) {
    std::lock_guard guard(lock_);
    return read(section, key).has_value();
}

std::int32_t SettingsStore::ReadInteger(const std::string& section, const std::string& key, std::int32_t def) {
    std::lock_guard guard(lock_);
    // A missing key and a text that is no integer both give the default.
    return parseStoredInteger(read(section, key).value_or("")).value_or(def);
}

void SettingsStore::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::lock_guard guard(lock_);
    write(section, key, value);
}

void SettingsStore::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    std::lock_guard guard(lock_);
    write(section, key, std::to_string(value));
}

}  // namespace arvenhold::core
