/*
 * Writes the resource collection as plain XML text, one file element per catalogue entry and in
 * the same order, replacing any earlier list.
 */
#include "ResourceList.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace skin {

bool writeResourceList(const QString& folder, const QString& fileName, const std::vector<PictureEntry>& pictures) {
    QFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    QTextStream out(&file);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/skin\">\n";
    for (const PictureEntry& picture : pictures) out << "    <file>" << picture.file << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
    // Pushes the buffered text to the file first, so that a failed write is already known when the
    // error is read.
    out.flush();
    return file.error() == QFileDevice::NoError;
}

}  // namespace skin
