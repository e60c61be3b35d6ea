#include "dialogs/QtFolderBrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QToolButton>

namespace arvenhold::dialogs {
namespace {

// Where the picker opens: the desktop when there is one, else the home folder.
QString startFolder() {
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QDir(desktop).exists()) return desktop;
    return QDir::homePath();
}

// The widget dialog has no option for dropping its "new folder" button; the
// read-only option already disables it (and the matching context-menu entry),
// and hiding it by its object name removes it from view.
void hideNewFolderButton(QFileDialog& dialog) {
    if (auto* button = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"))) button->hide();
}

}  // namespace

void configureFolderDialog(QFileDialog& dialog, const QString& instruction) {
    dialog.setWindowTitle(instruction);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::ReadOnly, true);
#ifndef Q_OS_WIN
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
#endif
    dialog.setDirectory(startFolder());
    hideNewFolderButton(dialog);
}

std::string QtFolderBrowser::browseForFolder(const std::string& instruction) {
    QFileDialog dialog;
    configureFolderDialog(dialog, QString::fromStdString(instruction));
    if (dialog.exec() != QDialog::Accepted) return {};
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return {};
    return QDir::toNativeSeparators(chosen.first()).toStdString();
}

}  // namespace arvenhold::dialogs
