/*
 * Keeps the whole settings file in memory as an ordered list of sections with their entries. The
 * constructor loads it once; reads are then answered from memory, and a write that changes
 * something saves the full list again. Escaping on save and unescaping on load keep each value on
 * one line. Lookups scan from the front, so of duplicate names the first one counts.
 */
#include "core/IniFileSettingsStore.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace arvenhold::core {
namespace {

// The unsigned char parameters matter: std::tolower is undefined for negative values, which a
// plain char above 127 can be. Names of different length compare unequal.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The backslash itself is doubled so that a value holding a backslash followed by the letter n
// does not come back as a line break.
std::string escapeValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescapeValue(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end is kept as it stands. Before a character other than n
        // or r the backslash is dropped, which also turns a doubled one back into one.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

}  // namespace

IniFileSettingsStore::IniFileSettingsStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

void IniFileSettingsStore::load() {
    // A file that cannot be opened yields no lines, so the store simply starts empty.
    std::ifstream in(file_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Accepts CR LF files. No saved value loses a character here, because a carriage return
        // inside a value is stored escaped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections_.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        auto equals = line.find('=');
        // Lines without "=" and entries ahead of the first section are not kept, so the next save
        // drops them from the file. Only the first "=" splits: "a=b=c" is the key "a" with the
        // value "b=c".
        if (equals == std::string::npos || sections_.empty()) continue;
        sections_.back().entries.push_back({line.substr(0, equals), unescapeValue(line.substr(equals + 1))});
    }
}

void IniFileSettingsStore::save() const {
    std::ostringstream out;
    for (const auto& section : sections_) {
        out << '[' << section.name << "]\n";
        for (const auto& entry : section.entries) out << entry.key << '=' << escapeValue(entry.value) << '\n';
    }
    // The store holds the user's folders: readable by its owner only.
    platform::writeFileAtomically(file_, out.str(), 0600);
}

// The pointer leads into the vector of sections and is good only until a section is added.
IniFileSettingsStore::Section* IniFileSettingsStore::findSection(const std::string& name) {
    auto it =
        std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return sameName(s.name, name); });
    return it == sections_.end() ? nullptr : &*it;
}

std::optional<std::string> IniFileSettingsStore::read(const std::string& section, const std::string& key) {
    const Section* found = findSection(section);
    if (!found) return std::nullopt;
    for (const auto& entry : found->entries)
        if (sameName(entry.key, key)) return entry.value;
    return std::nullopt;
}

void IniFileSettingsStore::write(const std::string& section, const std::string& key, const std::string& value) {
    Section* target = findSection(section);
    if (!target) {
        sections_.push_back({section, {}});
        target = &sections_.back();
    }
    auto it = std::find_if(target->entries.begin(), target->entries.end(),
                           [&](const Entry& e) { return sameName(e.key, key); });
    if (it == target->entries.end()) {
        target->entries.push_back({key, value});
    } else {
        // The file already holds this value; rewriting it would only cost a flush.
        if (it->value == value) return;
        it->value = value;
    }
    save();
}

}  // namespace arvenhold::core
