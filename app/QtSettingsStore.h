#pragma once

#include "core/SettingsStore.h"

#include <QString>

#include <memory>

class QSettings;

namespace arvenhold::app {

// The launcher's per-user settings store over QSettings. A section is a group
// (on Windows a subkey of HKEY_CURRENT_USER\Software\Morrowick), a key a value
// in it. Section and key names match without regard to letter case on every
// platform: a key that exists under another spelling is read and rewritten
// under that spelling. Every write is synced to disk before it returns.
class QtSettingsStore final : public core::SettingsStore {
public:
    explicit QtSettingsStore(std::unique_ptr<QSettings> settings);
    ~QtSettingsStore() override;

    // The player's store: the registry path "Software\Morrowick" of the
    // current user on Windows, elsewhere the file userStoreFile().
    static std::unique_ptr<QtSettingsStore> openUserStore();
    // An INI-format file, for the user store outside Windows and for the
    // service settings beside the executable.
    static std::unique_ptr<QtSettingsStore> openIniFile(const QString& path);
    // <user configuration directory>/Morrowick/Arvenhold.ini
    static QString userStoreFile();

protected:
    std::optional<std::string> read(const std::string& section, const std::string& key) override;
    void write(const std::string& section, const std::string& key, const std::string& value) override;

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace arvenhold::app
