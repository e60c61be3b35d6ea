// The INI store reader against a model of the file: lines end at LF with one
// CR before it dropped; "[name]" opens a section; "key=value" inside a
// section is an entry whose value unescapes "\\", "\n" and "\r"; names match
// without regard to letter case, the first section and the first key of a
// name winning. Every value read must then survive a write of another value
// and a reopening, and the written value must read back exactly.
#include "core/IniFileSettingsStore.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {
namespace fs = std::filesystem;

struct ModelEntry {
    std::string section;
    std::string key;
    std::string value;
};

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string modelUnescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Every entry that a lookup can reach: the first of each section name, the
// first of each key name in it.
std::vector<ModelEntry> modelRead(std::string_view file) {
    std::vector<ModelEntry> all;
    std::vector<std::string> sectionsSeen;
    std::optional<std::string> section;
    bool firstOfItsName = false;
    while (!file.empty()) {
        const auto end = file.find('\n');
        std::string line(file.substr(0, end));
        file = end == std::string_view::npos ? std::string_view() : file.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            firstOfItsName = std::find(sectionsSeen.begin(), sectionsSeen.end(), lower(*section)) == sectionsSeen.end();
            sectionsSeen.push_back(lower(*section));
            continue;
        }
        const auto equals = line.find('=');
        if (!section || equals == std::string::npos || !firstOfItsName) continue;
        const std::string key = line.substr(0, equals);
        const bool known = std::any_of(all.begin(), all.end(), [&](const ModelEntry& e) {
            return lower(e.section) == lower(*section) && lower(e.key) == lower(key);
        });
        if (!known) all.push_back({*section, key, modelUnescape(line.substr(equals + 1))});
    }
    return all;
}

using arvenhold::core::IniFileSettingsStore;

// What a lookup finds: the value, or nothing when two different defaults
// both come back.
std::optional<std::string> lookup(IniFileSettingsStore& store, const std::string& section, const std::string& key) {
    std::string found = store.ReadString(section, key, "a");
    if (found == "a" && store.ReadString(section, key, "b") == "b") return std::nullopt;
    return found;
}

const fs::path& scratchFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "arvenhold-fuzz-ini-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte says how much of the rest is the file; what follows is
    // the value written afterwards.
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t fileSize = std::min<std::size_t>(rest.size(), data[0] * 4u);
    const std::string_view fileText = rest.substr(0, fileSize);
    const std::string value(rest.substr(fileSize));

    const fs::path file = scratchFolder() / "store.ini";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(fileText.data(), fileText.size());
    const std::vector<ModelEntry> expected = modelRead(fileText);
    {
        IniFileSettingsStore store(file);
        for (const auto& entry : expected) FUZZ_CHECK(lookup(store, entry.section, entry.key) == entry.value);
        store.WriteString("Fuzz", "Value", value);
    }
    IniFileSettingsStore reopened(file);
    FUZZ_CHECK(lookup(reopened, "fUZZ", "vALUE") == value);
    for (const auto& entry : expected)
        if (lower(entry.section) != "fuzz" || lower(entry.key) != "value")
            FUZZ_CHECK(lookup(reopened, entry.section, entry.key) == entry.value);
    fs::remove(file);
    return 0;
}
