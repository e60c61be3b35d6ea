/*
 * Stands in for the folder picker, the settings store, the main window and the clock, so that
 * dialog tests can script the input and read back what the dialogs did. Tests set the public
 * fields before a call and inspect them after it. The host's directory calls reach beyond memory:
 * they act on the working directory that the whole test process shares.
 */
#pragma once

#include "core/SettingsStore.h"
#include "dialogs/FolderBrowser.h"
#include "dialogs/ProcessDirectory.h"
#include "dialogs/SettingsDialogHost.h"
#include "skin/Clock.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace arvenhold::dialogs::testing {

// A folder picker that answers from a queue and remembers each instruction.
class FakeFolderBrowser final : public FolderBrowser {
public:
    std::deque<std::string> answers;
    std::vector<std::string> instructions;

    std::string browseForFolder(const std::string& instruction) override {
        instructions.push_back(instruction);
        // An empty queue answers like a cancelled picker, and the instruction is already recorded
        // by then.
        if (answers.empty()) return {};
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// A settings store in memory that keeps every write in order.
class MemorySettingsStore final : public core::SettingsStore {
public:
    // Keys keep the caller's spelling here, while values_ files them in lower case. Clearing this
    // list leaves the stored values readable.
    std::vector<std::pair<std::string, std::string>> writes;  // key, value

    std::optional<std::string> stored(const std::string& key) {
        auto found = values_.find(lower(key));
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }

protected:
    std::optional<std::string> read(const std::string& section, const std::string& key) override {
        // Reading is limited to the Settings section, in any letter case, whereas write files a
        // value whatever its section.
        if (lower(section) != "settings") return std::nullopt;
        return stored(key);
    }
    void write(const std::string&, const std::string& key, const std::string& value) override {
        writes.emplace_back(key, value);
        values_[lower(key)] = value;
    }

private:
    static std::string lower(std::string text) {
        // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative
        // numbers, which is undefined.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }
    std::map<std::string, std::string> values_;
};

// The main window as the settings dialog sees it, with the real current
// directory of the process.
class FakeSettingsHost final : public SettingsDialogHost {
public:
    QPoint position{0, 0};
    QString names[4] = {"Alpha", "Beta", "Gamma", "Delta"};
    int enterRequests = 0;

    QPoint mainWindowPosition() const override { return position; }
    // The server must be within 1 to 4: server 1 reads names[0], server 4 names[3].
    QString serverName(std::int32_t server) const override { return names[server - 1]; }
    std::string currentDirectory() const override { return currentDirectoryText(); }
    bool enterClientDirectory(const std::string& path) override {
        // Counted before the attempt, so a failed one counts too.
        ++enterRequests;
        return enterDirectory(path);
    }
};

class ManualClock final : public skin::Clock {
public:
    double now = 0;
    double seconds() const override { return now; }
};

}  // namespace arvenhold::dialogs::testing
