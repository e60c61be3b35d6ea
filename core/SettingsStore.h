#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace arvenhold::core {

// The per-user settings store: sections of named text values. Key names match
// without regard to letter case. Integers are stored as decimal text. Every
// operation is indivisible: one lock serialises the main thread and the update
// worker. A read never creates anything; defaults are never written back.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def);
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t def);
    // Whether the key holds a value (an empty one included).
    bool ValueExists(const std::string& section, const std::string& key);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);

protected:
    // Called with the lock held. `read` gives nothing when the section or the
    // key is missing; an existing empty value is an empty text.
    virtual std::optional<std::string> read(const std::string& section, const std::string& key) = 0;
    // Called with the lock held; must reach the disk before returning.
    virtual void write(const std::string& section, const std::string& key, const std::string& value) = 0;

private:
    std::mutex lock_;
};

// Decimal text of a 32-bit signed integer as the store understands it: an
// optional minus sign and digits, nothing else, in range. Anything else is
// not an integer.
std::optional<std::int32_t> parseStoredInteger(const std::string& text);

}  // namespace arvenhold::core
