#include "dialogs/SettingsForm.h"

#include "core/LauncherState.h"
#include "core/StatusTexts.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/LeftAlignedLabel.h"
#include "dialogs/SelectDir.h"
#include "core/ServerList.h"
#include "skin/SkinGeometry.h"

#include <QShowEvent>

namespace arvenhold::dialogs {
namespace {

const std::string settingsSection = "Settings";

// Joins a key prefix and a server number: "lastUpdate" and 2 give "lastUpdate2".
std::string perServerKey(const char* prefix, std::int32_t n) { return prefix + std::to_string(n); }

// The size is in pixels, not points, so the text does not grow with the screen's font DPI and
// keeps its proportion to the fixed label rectangles.
QFont fontOfSize(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

TForm2::TForm2(core::LauncherState& state, SettingsDialogHost& host, QWidget* parent, FolderBrowser* browser,
               const skin::Clock* clock)
    : OverlayDialog(
          [&state] {
              return QString::fromStdString(
                  core::textInLanguage(state.getLanguage(), "Настройки", "Settings").value_or("Settings"));
          },
          QAccessible::Dialog,
          {pictures::settingsBackground, pictures::settingsApplyHover, pictures::settingsApplyPressed},
          skin::geometry::settingsApplyButton, clock, parent),
      state_(state),
      host_(host),
      browser_(browser ? *browser : systemBrowser_) {
    addControls();
    addAccess();
}

// Names in the launcher's language; English for any language other than 0.
std::function<QString()> TForm2::inLanguage(const char* russian, const char* english) const {
    // Returning a callable instead of a text means the language is read at each call, so a change
    // made while the dialog exists is followed. Only the two pointers are captured, not the
    // characters, so they must stay valid as long as the callable does; the callers here pass
    // string literals.
    return [this, russian, english] {
        return QString::fromStdString(core::textInLanguage(state_.getLanguage(), russian, english).value_or(english));
    };
}

// The buttons for the keyboard (browse, apply, close in that order) and the
// three labels, each described by the caption the background shows beside it.
void TForm2::addAccess() {
    skin::Scene& controls = scene();
    // The apply button's picture reads "Change" in either language.
    nameButton([] { return QStringLiteral("Change"); });
    const struct {
        const char* name;
        const char* russian;
        const char* english;
        std::function<void()> activate;
    } buttons[] = {{"DirButton", "Обзор", "Browse", [this] { DirButtonClick(); }},
                   {"CloseIMG", "Закрыть", "Close", [this] { CloseIMGClick(); }}};
    for (const auto& button : buttons) {
        skin::ControlAccess access;
        access.name = inLanguage(button.russian, button.english);
        access.activate = button.activate;
        controls.control(QString::fromLatin1(button.name)).setAccess(std::move(access));
    }
    const struct {
        const char* name;
        const char* russian;
        const char* english;
    } labels[] = {{"ServerSelected", "Сервер", "Select:"},
                  {"lastUpdate", "Последнее обновление", "Last update:"},
                  {"Label1", "Расположение файлов игры", "Location game files:"}};
    for (const auto& label : labels) {
        skin::ControlAccess access;
        access.role = QAccessible::StaticText;
        access.name = [&text = controls.label(QString::fromLatin1(label.name))] { return text.text(); };
        access.description = inLanguage(label.russian, label.english);
        controls.control(QString::fromLatin1(label.name)).setAccess(std::move(access));
    }
    controls.focus().setOrder({&controls.control(QStringLiteral("DirButton")),
                               &controls.control(QStringLiteral("ApplyButton")),
                               &controls.control(QStringLiteral("CloseIMG"))});
}

void TForm2::addControls() {
    skin::ImageControl& close = addImage(QStringLiteral("CloseIMG"), QRectF(skin::geometry::settingsCloseMark),
                                         pictures::settingsCloseHover, 0);
    fadeInOnHover(close);
    close.handlers().click = [this] { CloseIMGClick(); };

    skin::ImageControl& browse = addImage(QStringLiteral("DirButton"), QRectF(skin::geometry::settingsBrowseButton),
                                          pictures::settingsBrowseHover, 0);
    fadeInOnHover(browse);
    browse.handlers().click = [this] { DirButtonClick(); };

    skin::Scene& controls = scene();
    // A lighter crimson than the framework's (#DC143C, 3.7 : 1 on the panel):
    // 4.7 : 1, readable as the panel's other texts are.
    const QColor crimson(0xED, 0x36, 0x5B);
    // A path keeps its end, which tells folders apart.
    controls
        .add<LeftAlignedLabel>(QStringLiteral("Label1"), QRectF(skin::geometry::settingsPathLabel), QString(), QFont(),
                               QColor(0x93, 0x70, 0xDB), true)
        .setElideMode(Qt::ElideLeft);
    controls.add<LeftAlignedLabel>(QStringLiteral("ServerSelected"), QRectF(skin::geometry::settingsServerLabel),
                                   QString(), fontOfSize(14), crimson, true);
    controls.add<LeftAlignedLabel>(QStringLiteral("lastUpdate"), QRectF(skin::geometry::settingsLastUpdateLabel),
                                   QString(), fontOfSize(14), crimson, true);
}

// The close mark and the browse button show their hover picture themselves.
void TForm2::fadeInOnHover(skin::ImageControl& image) {
    image.handlers().enter = [this, &image] { AnimateButton(image, 1); };
    image.handlers().leave = [this, &image] { AnimateButton(image, 0); };
}

void TForm2::showEvent(QShowEvent* event) {
    // A restore after minimising sends a spontaneous event; running FormShow for it would throw
    // away a folder that was chosen but not yet applied.
    if (!event->spontaneous()) FormShow();
    OverlayDialog::showEvent(event);
}

void TForm2::FormShow() {
    move(host_.mainWindowPosition());
    scene().label(QStringLiteral("ServerSelected")).setText(getServerName());
    // Forgets a folder picked at an earlier opening that was closed without applying; otherwise a
    // later Apply could store it, perhaps for another server.
    dir_.clear();
    const std::int32_t n = state_.serverNum.load();
    if (!core::isServerNumber(n)) return;
    // RegistreU is dereferenced from here on, so it must be set before the dialog is shown with a
    // valid server number.
    core::SettingsStore& store = *state_.RegistreU;
    scene()
        .label(QStringLiteral("lastUpdate"))
        .setText(QString::fromStdString(store.ReadString(settingsSection, perServerKey("lastUpdate", n), "unknown")));
    scene()
        .label(QStringLiteral("Label1"))
        .setText(QString::fromStdString(
            store.ReadString(settingsSection, perServerKey("ClientDirectory", n), host_.currentDirectory())));
}

QString TForm2::getServerName() const {
    const std::int32_t n = state_.serverNum.load();
    // The range check comes before the call because the host has names for servers 1 to 4 only.
    return core::isServerNumber(n) ? host_.serverName(n) : QString();
}

// A cancelled choice changes nothing, so the path label keeps showing the
// folder that Apply will keep.
void TForm2::DirButtonClick() {
    std::string chosen = TSelectDir(state_, browser_).SelectDirectoryC();
    if (chosen.empty()) return;
    // The choice is only remembered here; entering the folder and writing it to the store wait for
    // Apply.
    dir_ = std::move(chosen);
    scene().label(QStringLiteral("Label1")).setText(QString::fromStdString(dir_));
}

void TForm2::applyReleased() {
    storeChosenDirectory();
    // The dialog closes whether or not a folder was stored.
    close();
}

// Nothing chosen at this opening keeps the stored and the current directory;
// a folder that cannot be entered is dropped.
void TForm2::storeChosenDirectory() {
    // The empty test comes first, so without a choice the host is not called at all. Entering
    // comes before writing, so a refused folder returns here and never reaches the store.
    if (dir_.empty() || !host_.enterClientDirectory(dir_)) return;
    const std::int32_t n = state_.serverNum.load();
    // With server 2 the folder is written under "ClientDirectory2", the same key that FormShow
    // reads at the next opening for that server.
    if (core::isServerNumber(n))
        state_.RegistreU->WriteString(settingsSection, perServerKey("ClientDirectory", n), dir_);
}

void TForm2::CloseIMGClick() { close(); }

}  // namespace arvenhold::dialogs
