#include "app/WindowView.h"

#include "app/MainForm.h"
#include "skin/MainWindowLooks.h"

namespace arvenhold::app {

void WindowView::showBusyLook(bool quickCheck) { skin::showBusyLook(scene_, quickCheck); }

void WindowView::showIdleLook() { skin::showIdleLook(scene_); }

void WindowView::setStatusText(const std::string& text) {
    scene_.label(QStringLiteral("STATUS")).setText(QString::fromStdString(text));
}

void WindowView::setFileCountText(const std::string& text) {
    scene_.label(QStringLiteral("FILES_TOTAL")).setText(QString::fromStdString(text));
}

float WindowView::totalProgressWidth() const { return scene_.bar(QStringLiteral("TotalProgress")).width(); }

void WindowView::setTotalProgressWidth(float width) { scene_.bar(QStringLiteral("TotalProgress")).setWidth(width); }

void WindowView::setFileProgressWidth(float width) { scene_.bar(QStringLiteral("FileProgress")).setWidth(width); }

bool WindowView::openUoF(const std::string& target, const std::filesystem::path& workingDirectory) {
    return window_.OpenUoF(target, workingDirectory);
}

void WindowView::closeMainWindow() { window_.close(); }

void WindowView::showError() { window_.showError(); }

}  // namespace arvenhold::app
