/*
 * Builds the list of pictures the skin consists of, pairing a file name and size with the control
 * it is for and a function that paints it. Entries carry functions and not finished images, so
 * building the list paints nothing. Sizes come from the shared geometry, apart from the
 * application icon's. Resting looks of flags, window icons and dialog buttons have no entry, as
 * they are already in the backgrounds.
 */
#include "PictureCatalogue.h"

#include "ApplicationIcon.h"
#include "DialogBackgrounds.h"
#include "DialogButtons.h"
#include "Flags.h"
#include "MainBackground.h"
#include "Palette.h"
#include "PlateButton.h"
#include "ProgressBarPicture.h"
#include "skin/SkinGeometry.h"
#include "TabPictures.h"
#include "WindowIcons.h"

namespace skin {

namespace {

namespace g = arvenhold::skin::geometry;

// Ties a shade to the two endings it needs: one for the file name and one for the control's name.
struct ShadeName {
    Shade shade;
    const char* suffix;
    const char* control;
};

// The resting row has no control ending because those controls don't follow the pattern; their
// names are passed in separately.
constexpr ShadeName allShades[] = {{Shade::Resting, "resting", ""},
                                   {Shade::Hover, "hover", "_ON"},
                                   {Shade::Pressed, "pressed", "_PRESS"},
                                   {Shade::Disabled, "disabled", "_BLOCK"}};

// The four shades of one captioned action button, named <stem>_<shade>.png.
void addActionButton(std::vector<PictureEntry>& list, const QString& stem, QSize size, const QString& control,
                     const QString& restingControl, const QString& caption, int pixelSize, qreal spacing) {
    for (const ShadeName& shade : allShades) {
        // For the start button, hover gives START_ON by adding the ending, while resting gives
        // START_GAME as passed in.
        const QString user = shade.shade == Shade::Resting ? restingControl : control + QLatin1String(shade.control);
        // The lambda runs after this function has returned, so it must copy what it uses;
        // capturing by reference would leave it with dead parameters. The same size goes into the
        // entry and the plate, which keeps the two in step.
        list.push_back({stem + "_" + shade.suffix + ".png", size, user,
                        [=] { return captionedPlate(size, shade.shade, caption, pixelSize, spacing); }});
    }
}

void addMainWindowButtons(std::vector<PictureEntry>& list) {
    // The larger caption also gets a spacing of 3; the two check buttons use none.
    addActionButton(list, "start", g::startButton.size(), "START", "START_GAME", "START", 20, 3);
    addActionButton(list, "full_check", g::fullCheckButton.size(), "UPDATE", "UPDATE_BUTTON", "Full Check", 11, 0);
    addActionButton(list, "quick_check", g::quickCheckButton.size(), "FAST", "FAST_BUTTON", "Fast Check", 11, 0);
    // Cancel borrows the size of the full check button, so a change to that button resizes it too.
    const QSize small = g::fullCheckButton.size();
    list.push_back(
        {"cancel_hover.png", small, "CANCEL_ON", [=] { return captionedPlate(small, Shade::Hover, "Cancel", 11); }});
    // One picture serves two controls, so both names are listed and no separate resting picture is
    // made.
    list.push_back({"cancel_pressed.png", small, "CANCEL_PRESS, CANCEL_BUTTON",
                    [=] { return captionedPlate(small, Shade::Pressed, "Cancel", 11); }});
}

void addMainWindowIcons(std::vector<PictureEntry>& list) {
    using palette::iconDark, palette::iconLight, palette::iconBlue;
    // Hover is lighter and pressed is darker than the resting icon. These lambdas capture nothing,
    // since the colours live at namespace scope.
    list.push_back({"close_hover.png", g::closeIcon.size(), "EXIT_ON", [] { return closeIcon(iconLight); }});
    list.push_back({"close_pressed.png", g::closeIcon.size(), "EXIT_PRESS", [] { return closeIcon(iconDark); }});
    list.push_back({"minimise_hover.png", g::minimiseIcon.size(), "MIN_ON", [] { return minimiseIcon(iconLight); }});
    list.push_back(
        {"minimise_pressed.png", g::minimiseIcon.size(), "MIN_PRESS", [] { return minimiseIcon(iconDark); }});
    list.push_back(
        {"settings_hover.png", g::settingsIcon.size(), "SETTINGS_ON", [] { return settingsIcon(iconLight); }});
    // Breaks the pattern of the other icons: pressed turns blue instead of dark.
    list.push_back(
        {"settings_pressed.png", g::settingsIcon.size(), "SETTINGS_PRESS", [] { return settingsIcon(iconBlue); }});
}

void addTabsFlagsAndBar(std::vector<PictureEntry>& list) {
    // One hover and one selected picture serve the four server tabs, so they can't hold anything
    // that differs between tabs.
    list.push_back({"tab_hover.png", g::tabSize, "SERVER_BUTTON_1_ON ... SERVER_BUTTON_4_ON", tabHoverPicture});
    list.push_back(
        {"tab_selected.png", g::tabSize, "SERVER_BUTTON_1_SELECTED ... SERVER_BUTTON_4_SELECTED", tabSelectedPicture});
    list.push_back({"separator.png", g::separatorSize, "SERVER_SPLIT_1 ... SERVER_SPLIT_4", separatorPicture});
    // The English flag's size stands for both flags, so the two rectangles in the geometry must
    // stay equal.
    const QSize flag = g::englishFlag.size();
    list.push_back(
        {"flag_english_hover.png", flag, "ENG", [] { return flagPicture(FlagNation::English, FlagLook::Hover); }});
    list.push_back({"flag_english_selected.png", flag, "ENG_SELECTED",
                    [] { return flagPicture(FlagNation::English, FlagLook::Selected); }});
    list.push_back(
        {"flag_russian_hover.png", flag, "RUS", [] { return flagPicture(FlagNation::Russian, FlagLook::Hover); }});
    list.push_back({"flag_russian_selected.png", flag, "RUS_SELECTED",
                    [] { return flagPicture(FlagNation::Russian, FlagLook::Selected); }});
    // Both progress bars share this picture, sized after the file bar; the total bar needs the
    // same size for it to fit.
    list.push_back(
        {"bar.png", g::fileProgress.size(), "FileProgress, TotalProgress (fill and outline)", progressBarPicture});
}

void addDialogPictures(std::vector<PictureEntry>& list) {
    const QSize apply = g::settingsApplyButton.size();
    list.push_back(
        {"settings_dialog_background.png", g::windowSize, "settings dialog Main_FORM", settingsDialogBackground});
    // The change button is drawn by the function that also paints its resting look into the
    // dialog, so only the shade differs.
    list.push_back({"settings_dialog_apply_hover.png", apply, "settings dialog ApplyOnIMG",
                    [] { return changeButtonPicture(Shade::Hover); }});
    list.push_back({"settings_dialog_apply_pressed.png", apply, "settings dialog ApplyPressIMG",
                    [] { return changeButtonPicture(Shade::Pressed); }});
    // The browse button has a hover picture but no pressed one, unlike the change button.
    list.push_back({"settings_dialog_browse_hover.png", g::settingsBrowseButton.size(), "settings dialog DirButton",
                    [] { return browseButtonPicture(Shade::Hover); }});
    // Same cross as in the dialog background, in light blue instead of the resting grey.
    list.push_back({"settings_dialog_close_hover.png", g::settingsCloseMark.size(), "settings dialog CloseIMG",
                    [] { return framedCrossIcon(palette::lightBlue); }});
    const QSize ok = g::errorOkButton.size();
    list.push_back({"error_dialog_background.png", g::windowSize, "error dialog Main_FORM", errorDialogBackground});
    list.push_back(
        {"error_dialog_ok_hover.png", ok, "error dialog ApplyOnIMG", [] { return okButtonPicture(Shade::Hover); }});
    list.push_back({"error_dialog_ok_pressed.png", ok, "error dialog ApplyPressIMG",
                    [] { return okButtonPicture(Shade::Pressed); }});
}

}  // namespace

// The order of the calls is the order of the entries, starting with the main background and ending
// with the application icon.
std::vector<PictureEntry> pictureCatalogue() {
    std::vector<PictureEntry> list;
    list.push_back({"background.png", g::windowSize, "MAIN_FORM", mainBackground});
    addMainWindowButtons(list);
    addMainWindowIcons(list);
    addTabsFlagsAndBar(list);
    addDialogPictures(list);
    list.push_back({"application_icon.png", QSize(256, 256), "window icon of the launcher and its dialogs",
                    applicationIconPicture});
    return list;
}

}  // namespace skin
