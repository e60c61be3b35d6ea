/*
 * Keeps settings as text in a QSettings store: the registry on Windows, an INI file elsewhere.
 * Section and key names are matched without regard to case against what is already stored, so
 * reading "language" and writing "Language" reach the same entry on either platform. Reads and
 * writes both enter the group, work on its keys and leave it again.
 */
#include "app/QtSettingsStore.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace arvenhold::app {
namespace {

// The spelling under which `wanted` exists among `names`, if it does.
std::optional<QString> existingSpelling(const QStringList& names, const QString& wanted) {
    // If names differ only in case, the first one listed wins.
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) return name;
    return std::nullopt;
}

// A hand-written value with commas reads back as a list; keep it as text.
std::string valueText(const QVariant& value) {
    // A variant holding several strings converts to an empty text, so the parts are joined again:
    // a,b comes back as "a,b".
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(',').toStdString();
    return value.toString().toStdString();
}

}  // namespace

QtSettingsStore::QtSettingsStore(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}

QtSettingsStore::~QtSettingsStore() = default;

std::unique_ptr<QtSettingsStore> QtSettingsStore::openUserStore() {
#ifdef _WIN32
    return std::make_unique<QtSettingsStore>(
        std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Morrowick"), QSettings::NativeFormat));
#else
    return openIniFile(userStoreFile());
#endif
}

std::unique_ptr<QtSettingsStore> QtSettingsStore::openIniFile(const QString& path) {
    return std::make_unique<QtSettingsStore>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

QString QtSettingsStore::userStoreFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Morrowick/Arvenhold.ini");
}

std::optional<std::string> QtSettingsStore::read(const std::string& section, const std::string& key) {
    auto group = existingSpelling(settings_->childGroups(), QString::fromStdString(section));
    // A missing section ends the read before any group is entered; a missing key gives the same
    // empty result further down.
    if (!group) return std::nullopt;
    settings_->beginGroup(*group);
    std::optional<std::string> result;
    // childKeys lists the current group only, so the group must be entered first.
    if (auto name = existingSpelling(settings_->childKeys(), QString::fromStdString(key)))
        result = valueText(settings_->value(*name));
    // Without this the next call would look for its section inside this one.
    settings_->endGroup();
    return result;
}

void QtSettingsStore::write(const std::string& section, const std::string& key, const std::string& value) {
    QString wantedGroup = QString::fromStdString(section);
    // A name not yet stored is created in the caller's spelling.
    settings_->beginGroup(existingSpelling(settings_->childGroups(), wantedGroup).value_or(wantedGroup));
    QString wantedKey = QString::fromStdString(key);
    settings_->setValue(existingSpelling(settings_->childKeys(), wantedKey).value_or(wantedKey),
                        QString::fromStdString(value));
    settings_->endGroup();
    // Written out at once, so a later crash doesn't lose the change.
    settings_->sync();
}

}  // namespace arvenhold::app
