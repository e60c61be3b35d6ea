#pragma once

#include "core/SettingsStore.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace arvenhold::core {

// A settings store kept in one INI-style text file, for the headless tools.
// The whole file is read at open and rewritten on every write through a
// temporary file that is flushed and renamed over the old one, so a crash at
// any moment leaves either the old or the new content. Section and key names
// match without regard to ASCII letter case and keep the spelling of their
// first write. Line breaks and backslashes inside values are escaped.
class IniFileSettingsStore final : public SettingsStore {
public:
    explicit IniFileSettingsStore(std::filesystem::path file);

protected:
    std::optional<std::string> read(const std::string& section, const std::string& key) override;
    void write(const std::string& section, const std::string& key, const std::string& value) override;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    void load();
    void save() const;
    Section* findSection(const std::string& name);

    std::filesystem::path file_;
    std::vector<Section> sections_;
};

}  // namespace arvenhold::core
