// Draws every picture of the launcher's skin and writes them, with the resource
// list that compiles them in, into the folder named on the command line.
//
//   arvenhold-skin-painter <output-folder> [--preview <preview-folder>] [--icons <icon-folder>]
//
// With --preview it also composes mock-ups of the windows from the written
// pictures; with --icons it draws the application icon at every hicolor size
// as icon-<size>.png. Needs no display: run it with QT_QPA_PLATFORM=offscreen.

#include "AppIcon.h"
#include "PictureCatalogue.h"
#include "Preview.h"
#include "ResourceList.h"
#include "Typeface.h"

#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>

namespace {

QTextStream& errorStream() {
    static QTextStream stream(stderr);
    return stream;
}

bool paintAll(const QString& folder, const std::vector<skin::PictureEntry>& pictures) {
    bool allWritten = true;
    for (const skin::PictureEntry& picture : pictures) {
        const QImage image = picture.paint();
        if (image.size() != picture.size) {
            errorStream() << picture.file << ": drawn at the wrong size\n";
            allWritten = false;
            continue;
        }
        if (!image.save(QDir(folder).filePath(picture.file), "PNG")) {
            errorStream() << picture.file << ": cannot be written\n";
            allWritten = false;
        }
    }
    return allWritten;
}

bool paintIcons(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        errorStream() << folder << ": cannot be created\n";
        return false;
    }
    bool allWritten = true;
    for (const int size : skin::applicationIconSizes()) {
        const QString file = QDir(folder).filePath(QString("icon-%1.png").arg(size));
        if (!skin::applicationIcon(size).save(file, "PNG")) {
            errorStream() << file << ": cannot be written\n";
            allWritten = false;
        }
    }
    return allWritten;
}

// Removes `flag` and the value after it from `arguments` and returns the value;
// empty when the flag is not there.
QString takeOption(QStringList& arguments, const QString& flag) {
    const qsizetype at = arguments.indexOf(flag);
    if (at < 0 || at + 1 >= arguments.size()) return {};
    QString value = arguments.at(at + 1);
    arguments.remove(at, 2);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QStringList arguments = QGuiApplication::arguments().mid(1);
    const QString previewFolder = takeOption(arguments, "--preview");
    const QString iconFolder = takeOption(arguments, "--icons");
    if (arguments.size() != 1) {
        errorStream() << "usage: arvenhold-skin-painter <output-folder> [--preview <preview-folder>]"
                         " [--icons <icon-folder>]\n";
        return 2;
    }
    const QString folder = arguments.front();
    if (!QDir().mkpath(folder)) {
        errorStream() << folder << ": cannot be created\n";
        return 1;
    }
    QTextStream(stdout) << "captions drawn in " << skin::captionFamily() << "\n";

    const std::vector<skin::PictureEntry> pictures = skin::pictureCatalogue();
    bool ok = paintAll(folder, pictures);
    ok = skin::writeResourceList(folder, "pictures.qrc", pictures) && ok;
    if (!previewFolder.isEmpty()) ok = skin::writePreviews(folder, previewFolder) && ok;
    if (!iconFolder.isEmpty()) ok = paintIcons(iconFolder) && ok;
    return ok ? 0 : 1;
}
