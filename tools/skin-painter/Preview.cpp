/*
 * Composes window mock-ups from the skin's picture files and saves them as PNGs. Mockup loads
 * pictures by name and places them at the shared geometry constants; the dialogs and the hover
 * view are painted over a finished main window. writePreviews builds all the images in memory
 * first, then creates the output folder and saves them. The picture folder must be filled
 * beforehand, since a picture that cannot be loaded is simply absent from the mock-up and does not
 * affect the returned result.
 */
#include "Preview.h"

#include "Palette.h"
#include "core/ServerList.h"
#include "skin/SkinGeometry.h"
#include "Typeface.h"

#include <QBrush>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <utility>
#include <vector>

namespace skin {

namespace {

namespace g = arvenhold::skin::geometry;

// Holds just the folder path, and its methods are const, so they can be called in any order.
// Pictures are read from disk again at each use.
class Mockup {
public:
    explicit Mockup(QString folder) : folder_(std::move(folder)) {}

    // Gives a null image when the file cannot be loaded; QPainter draws nothing for it.
    QImage picture(const QString& file) const { return QImage(QDir(folder_).filePath(file)); }

    void place(QPainter& painter, const QString& file, QPoint at) const { painter.drawImage(at, picture(file)); }

    // A progress bar `width` pixels wide, filled and outlined with the bar picture
    // tiled from the bar's own corner, as the window draws it.
    void bar(QPainter& painter, const QRect& track, int width) const {
        // An empty bar has no pill to draw, and the half-pixel inset below would give the shape a
        // negative width.
        if (width <= 0) return;
        const QRectF shape(track.left(), track.top(), width, track.height());
        // Half the shorter side keeps a barely started bar round: 10 wide on a track 19 high gives
        // a radius of 5, while 150 wide gives 9.5.
        const qreal radius = std::min(shape.width(), shape.height()) / 2.0;
        QBrush tiles(picture("bar.png"));
        // A textured brush tiles from the painter's origin by default. Without this shift the
        // picture's rim and shine would not line up with the track.
        tiles.setTransform(QTransform::fromTranslate(track.left(), track.top()));
        painter.setBrush(tiles);
        painter.setPen(QPen(tiles, 1));
        // The inset of half a pixel keeps the one-pixel outline inside the bar's own rectangle.
        painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

    // Paints from back to front: background, buttons, bars, tabs, then the status text, which has
    // to come after the bars to stay readable on them. The two widths are filled pixels, not
    // percentages.
    QImage mainWindow(const QString& status, int fileWidth, int totalWidth, bool busy) const {
        QImage window(g::windowSize, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&window);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Has to come first, because a new QImage starts with undefined pixels and everything else
        // lies on top of this picture.
        place(painter, "background.png", {0, 0});
        place(painter, busy ? "start_disabled.png" : "start_resting.png", g::startButton.topLeft());
        if (busy) {
            // While busy, the cancel button takes the place of the full check button.
            place(painter, "cancel_pressed.png", g::fullCheckButton.topLeft());
            place(painter, "quick_check_disabled.png", g::quickCheckButton.topLeft());
        } else {
            place(painter, "full_check_resting.png", g::fullCheckButton.topLeft());
            place(painter, "quick_check_resting.png", g::quickCheckButton.topLeft());
        }
        bar(painter, g::fileProgress, fileWidth);
        bar(painter, g::totalProgress, totalWidth);
        for (int tab = 1; tab <= arvenhold::core::maxServerNumber; ++tab)
            place(painter, "separator.png", g::serverSeparator(tab).topLeft());
        painter.setFont(captionFont(13, QFont::Normal));
        painter.setPen(palette::thistle);
        // Server numbers start at 1 and the array at 0, hence tab - 1 below. With four names here,
        // maxServerNumber must not exceed four; raising it means adding a name.
        const char* names[] = {"Valdren", "Morrow Keep", "Ashfall", "Test Realm"};
        for (int tab = 1; tab <= arvenhold::core::maxServerNumber; ++tab)
            painter.drawText(g::serverNameLabel(tab), Qt::AlignCenter, names[tab - 1]);
        // Drawn after the names, so its glow lies over any lettering beneath it.
        place(painter, "tab_selected.png", {0, 0});
        place(painter, "flag_english_selected.png", g::englishFlag.topLeft());
        painter.setFont(captionFont(16, QFont::Normal));
        painter.setPen(palette::floralWhite);
        painter.drawText(g::statusLabel, Qt::AlignCenter, status);
        return window;
    }

    // Changes the given window in place, laying hover and pressed looks over the resting ones. A
    // few controls show the pressed look so that one preview covers both states. The painter ends
    // on return, leaving the image free to be copied or saved.
    void hoverEverything(QImage& window) const {
        QPainter painter(&window);
        place(painter, "start_hover.png", g::startButton.topLeft());
        place(painter, "full_check_hover.png", g::fullCheckButton.topLeft());
        place(painter, "quick_check_pressed.png", g::quickCheckButton.topLeft());
        place(painter, "tab_hover.png", g::serverTab(2).topLeft());
        place(painter, "flag_russian_hover.png", g::russianFlag.topLeft());
        place(painter, "settings_hover.png", g::settingsIcon.topLeft());
        place(painter, "close_hover.png", g::closeIcon.topLeft());
        place(painter, "minimise_pressed.png", g::minimiseIcon.topLeft());
    }

    QImage settingsDialog() const {
        QImage window = mainWindow("Your client is up to date.", g::progressBarWidth, g::progressBarWidth, false);
        QPainter painter(&window);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Placed at the window's corner, not the panel's, so this picture is in window
        // coordinates. The texts and hover pictures below must follow it or they would be covered.
        place(painter, "settings_dialog_background.png", {0, 0});
        painter.setFont(captionFont(14, QFont::Normal));
        painter.setPen(palette::crimson);
        painter.drawText(g::settingsServerLabel, Qt::AlignLeft | Qt::AlignVCenter, "Valdren");
        painter.drawText(g::settingsLastUpdateLabel, Qt::AlignLeft | Qt::AlignVCenter, "12.03.2024 21:47:05");
        painter.setFont(captionFont(12, QFont::Normal));
        painter.setPen(palette::mediumPurple);
        painter.drawText(g::settingsPathLabel, Qt::AlignLeft | Qt::AlignVCenter, "C:\\Games\\Arvenhold\\Valdren");
        place(painter, "settings_dialog_apply_hover.png", g::settingsApplyButton.topLeft());
        place(painter, "settings_dialog_close_hover.png", g::settingsCloseMark.topLeft());
        return window;
    }

    // Adds no texts or hover pictures, so the dialog appears just as its background picture holds
    // it.
    QImage errorDialog() const {
        QImage window = mainWindow("Connection error.", g::progressBarWidth, g::progressBarWidth, false);
        QPainter painter(&window);
        place(painter, "error_dialog_background.png", {0, 0});
        return window;
    }

    // The small pictures enlarged four times, side by side on the top bar colour.
    QImage smallPictureSheet() const {
        const QStringList files = {"flag_english_hover.png",
                                   "flag_english_selected.png",
                                   "flag_russian_hover.png",
                                   "flag_russian_selected.png",
                                   "settings_hover.png",
                                   "settings_pressed.png",
                                   "close_hover.png",
                                   "close_pressed.png",
                                   "minimise_hover.png",
                                   "minimise_pressed.png",
                                   "settings_dialog_close_hover.png",
                                   "settings_dialog_browse_hover.png",
                                   "separator.png",
                                   "full_check_resting.png",
                                   "cancel_hover.png",
                                   "quick_check_disabled.png"};
        constexpr int zoom = 4;
        QImage sheet(QSize(760, 420), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(20, 14, 17));
        QPainter painter(&sheet);
        int x = 10, y = 10, rowHeight = 0;
        for (const QString& file : files) {
            const QImage small = picture(file);
            // A picture of 28 by 18 becomes 112 by 72 and moves x from 10 to 132 for the next one.
            const QSize big = small.size() * zoom;
            // Starts a new row when the picture would cross the right edge. The row drops by its
            // tallest picture plus 10, so rows of mixed heights do not overlap.
            if (x + big.width() > sheet.width()) {
                x = 10;
                y += rowHeight + 10;
                rowHeight = 0;
            }
            // Without a smooth transform hint the painter repeats pixels, so each source pixel
            // shows as a sharp block of 4 by 4.
            painter.drawImage(QRect(QPoint(x, y), big), small);
            x += big.width() + 10;
            rowHeight = std::max(rowHeight, big.height());
        }
        return sheet;
    }

private:
    QString folder_;
};

}  // namespace

bool writePreviews(const QString& pictureFolder, const QString& previewFolder) {
    const Mockup mockup(pictureFolder);
    // Built apart from the list because hoverEverything needs an image it can modify.
    QImage hovered = mockup.mainWindow("Checking files: data\\textures\\terrain.pak", g::progressBarWidth,
                                       g::progressBarWidth, false);
    mockup.hoverEverything(hovered);
    const std::vector<std::pair<QString, QImage>> previews = {
        {"preview_main.png",
         mockup.mainWindow("Your client is up to date.", g::progressBarWidth, g::progressBarWidth, false)},
        {"preview_hover.png", hovered},
        {"preview_busy.png", mockup.mainWindow("Downloading: system\\game.exe", 150, 290, true)},
        {"preview_settings.png", mockup.settingsDialog()},
        {"preview_error.png", mockup.errorDialog()},
        {"preview_small.png", mockup.smallPictureSheet()},
    };
    // Creates missing parent folders too and accepts an existing one. If it fails, the saves below
    // fail and turn the result false.
    QDir().mkpath(previewFolder);
    bool allWritten = true;
    // The save stands left of && so that it runs even after an earlier failure; swapped round, the
    // first failure would skip the remaining files.
    for (const auto& [file, image] : previews)
        allWritten = image.save(QDir(previewFolder).filePath(file), "PNG") && allWritten;
    return allWritten;
}

}  // namespace skin
