#include "skin/MainWindowLayout.h"

#include "core/ServerList.h"
#include "skin/SkinPictures.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <array>

namespace arvenhold::skin {

namespace {

const QColor serverNameColour = QColor::fromRgba(0xFFD8BFD8);  // thistle
const QColor statusColour = QColor::fromRgba(0xFFFFFAF0);      // floral white
constexpr int statusFontPixels = 12;

enum class Shown { yes, no };

// An image at rest; an empty `file` makes an image that paints nothing.
void addImage(Scene& scene, const QString& name, QRect rect, float opacity, Shown shown, const QString& file) {
    scene.add<ImageControl>(name, QRectF(rect), file.isEmpty() ? QImage() : skinPicture(file), opacity,
                            shown == Shown::yes);
}

// Disabled, hover and pressed images under the resting hit image.
struct ActionButton {
    QString disabled, hover, pressed, resting;
};

void addActionButton(Scene& scene, const ActionButton& names, QRect rect, const QString& pictures) {
    addImage(scene, names.disabled, rect, 1, Shown::no, pictures + "_disabled.png");
    addImage(scene, names.hover, rect, 0, Shown::yes, pictures + "_hover.png");
    addImage(scene, names.pressed, rect, 0, Shown::yes, pictures + "_pressed.png");
    addImage(scene, names.resting, rect, 1, Shown::yes, pictures + "_resting.png");
}

// The cancel button has no disabled image and is hidden at load; its resting
// look is the pressed picture.
void addCancelButton(Scene& scene, QRect rect) {
    addImage(scene, "CANCEL_ON", rect, 0, Shown::no, "cancel_hover.png");
    addImage(scene, "CANCEL_PRESS", rect, 0, Shown::no, "cancel_pressed.png");
    addImage(scene, "CANCEL_BUTTON", rect, 1, Shown::no, "cancel_pressed.png");
}

// Hover and pressed images under an empty hit image; the resting look is
// painted in the background.
void addWindowButton(Scene& scene, const QString& prefix, QRect rect, const QString& pictures) {
    addImage(scene, prefix + "_ON", rect, 0, Shown::yes, pictures + "_hover.png");
    addImage(scene, prefix + "_PRESS", rect, 0, Shown::yes, pictures + "_pressed.png");
    addImage(scene, prefix + "_BUTTON", rect, 1, Shown::yes, QString());
}

// A progress bar at load: full.
void addBar(Scene& scene, const QString& name, QRect place, const QImage& picture) {
    scene.add<BarControl>(name, QPointF(place.topLeft()), progressBarFullWidth, float(place.height()), picture);
}

void addServerTabs(Scene& scene) {
    for (int tab = 1; tab <= core::maxServerNumber; ++tab) {
        const QString hit = QStringLiteral("SERVER_BUTTON_%1").arg(tab);
        const QRect rect = geometry::serverTab(tab);
        addImage(scene, hit + "_ON", rect, 0, Shown::yes, "tab_hover.png");
        addImage(scene, hit + "_SELECTED", rect, 0, Shown::yes, "tab_selected.png");
        addImage(scene, hit, rect, 1, Shown::yes, QString());
    }
}

void addServerNamesAndSeparators(Scene& scene) {
    for (int tab = 1; tab <= core::maxServerNumber; ++tab) {
        addImage(scene, QStringLiteral("SERVER_SPLIT_%1").arg(tab), geometry::serverSeparator(tab), 1, Shown::yes,
                 "separator.png");
    }
    for (int tab = 1; tab <= core::maxServerNumber; ++tab) {
        scene.add<LabelControl>(QStringLiteral("SERVER_NAME_%1").arg(tab), QRectF(geometry::serverNameLabel(tab)),
                                QStringLiteral("SERVER %1").arg(tab), QGuiApplication::font(), serverNameColour, true);
    }
}

QFont statusFont() {
    QFont font(statusFontFamily());
    font.setPixelSize(statusFontPixels);
    return font;
}

}  // namespace

QString statusFontFamily() {
    // The order the skin painter uses for the captions drawn into the pictures.
    static const std::array<QString, 4> preferred = {"Arial Unicode MS", "Arial", "Noto Sans", "DejaVu Sans"};
    for (const QString& family : preferred) {
        if (QFontDatabase::hasFamily(family)) return family;
    }
    return QGuiApplication::font().family();
}

void buildMainWindowLayout(Scene& scene) {
    namespace g = geometry;
    const QImage bar = skinPicture("bar.png");

    // The container is smaller than the window but clips nothing and takes no events.
    scene.add<AreaControl>("Layout1", QRectF(g::layoutContainer), false);
    addImage(scene, "MAIN_FORM", QRect(QPoint(0, 0), g::windowSize), 1, Shown::yes, "background.png");
    addActionButton(scene, {"START_BLOCK", "START_ON", "START_PRESS", "START_GAME"}, g::startButton, "start");
    addCancelButton(scene, g::fullCheckButton);
    addActionButton(scene, {"UPDATE_BLOCK", "UPDATE_ON", "UPDATE_PRESS", "UPDATE_BUTTON"}, g::fullCheckButton,
                    "full_check");
    addActionButton(scene, {"FAST_BLOCK", "FAST_ON", "FAST_PRESS", "FAST_BUTTON"}, g::quickCheckButton, "quick_check");
    addWindowButton(scene, "EXIT", g::closeIcon, "close");
    addWindowButton(scene, "MIN", g::minimiseIcon, "minimise");
    addBar(scene, "FileProgress", g::fileProgress, bar);
    addBar(scene, "TotalProgress", g::totalProgress, bar);
    addWindowButton(scene, "SETTINGS", g::settingsIcon, "settings");
    // Start-up places the browser view here.
    scene.add<AreaControl>("ChromiumFMX1", QRectF(), true);
    addServerNamesAndSeparators(scene);
    addServerTabs(scene);
    addImage(scene, "ENG", g::englishFlag, 0, Shown::yes, "flag_english_hover.png");
    addImage(scene, "RUS", g::russianFlag, 0, Shown::yes, "flag_russian_hover.png");
    // Status texts end in file names: the middle gives way.
    scene.add<LabelControl>("STATUS", QRectF(g::statusLabel), QString(), statusFont(), statusColour, true)
        .setElideMode(Qt::ElideMiddle);
    // Laid out inside the status line at 145, 29; nothing ever shows it.
    scene.add<LabelControl>("FILES_TOTAL", QRectF(g::filesTotalLabel), QString(), statusFont(), statusColour, false)
        .setElideMode(Qt::ElideMiddle);
    addImage(scene, "ENG_SELECTED", g::englishFlag, 0, Shown::yes, "flag_english_selected.png");
    addImage(scene, "RUS_SELECTED", g::russianFlag, 0, Shown::yes, "flag_russian_selected.png");
}

}  // namespace arvenhold::skin
