/*
 * Translates worker events into changes of the scene's labels and bars and of the window's status.
 * Update run events with a text of their own go through showComposed, which builds the line in the
 * selected language and remembers it. Closing events go through showClosingCode, which shows that
 * remembered line and then hands over to the window's status code. Version check events use the
 * code alone. The view keeps no progress figures: the total bar's own width is the running total.
 */
#include "app/WindowView.h"

#include "app/MainForm.h"
#include "core/StatusTexts.h"
#include "skin/MainWindowLayout.h"
#include "skin/MainWindowLooks.h"

#include <QMetaObject>

namespace arvenhold::app {
namespace {

// A double, so that widths are computed in double and narrowed to float only when a bar is set.
constexpr double fullWidth = skin::progressBarFullWidth;

}  // namespace

// ---- Update run ------------------------------------------------------------

void WindowView::runBusy(bool quickCheck) {
    // Drops the text kept from the run before, so that showClosingCode cannot bring it back.
    runStatus_.clear();
    // This class only ever clears canUpdate; runIdle restores the look and leaves the flag alone.
    window_.canUpdate = false;
    skin::showBusyLook(scene_, quickCheck);
}

void WindowView::runIdle() { skin::showIdleLook(scene_); }

void WindowView::listError() { showComposed(core::listErrorText); }
void WindowView::scanning() { showComposed(core::scanText); }
void WindowView::downloading(const std::string& name) { showComposed(core::downloadText, name); }
void WindowView::installing(const std::string& name) { showComposed(core::installText, name); }
void WindowView::downloadStopped() { showComposed(core::downloadStoppedText); }
void WindowView::failed() { showComposed(core::generalErrorText); }
void WindowView::directoryBusy() { showComposed(core::directoryBusyText); }

void WindowView::cancelled() { showClosingCode(core::statusCanceledUpdates); }
void WindowView::upToDate() { showClosingCode(core::statusPatchUpToDate); }
void WindowView::updated() { showClosingCode(core::statusAllFilesUpdated); }

void WindowView::fileCount(std::int32_t done, std::int32_t total) {
    // Three of ten files read as "3 | 10".
    const std::string text = std::to_string(done) + " | " + std::to_string(total);
    scene_.label(QStringLiteral("FILES_TOTAL")).setText(QString::fromStdString(text));
}

void WindowView::totalProgressReset() { setTotalWidth(0); }

// The width is tested before the step is added, so the bar may end beyond
// full by less than one step.
void WindowView::totalProgressStep(double fraction) {
    // The bar itself holds the sum of the steps so far, so totalProgressReset must come before a
    // new count. A fraction of 0.1 adds a tenth of fullWidth.
    const double width = scene_.bar(QStringLiteral("TotalProgress")).width();
    if (width > fullWidth) return;
    setTotalWidth(width + fullWidth * fraction);
}

void WindowView::showComposed(const core::RunText& text, std::string_view name) {
    // The language is asked for at each event, so a switch during a run takes effect with the next
    // text.
    setStatusText(runStatus_.compose(window_.getLanguage(), text, name));
}

void WindowView::showClosingCode(std::int32_t code) {
    // The code is stored first because refreshStatus takes no argument and has to find it in the
    // window.
    window_.setStatus(code);
    setStatusText(runStatus_.last());
    window_.refreshStatus();
}

// ---- Both workers ------------------------------------------------------------

// The expired manifest's text, composed in the language of the moment as the
// run's own texts are.
void WindowView::updateInformationExpired() { showComposed(core::updateInformationExpiredText); }

void WindowView::fileProgressReset() { setFileWidth(0); }

// A transfer that announced no size leaves the bar as it is.
void WindowView::transferProgress(std::int64_t received, std::int64_t announced) {
    // Zero would be a divisor here. With 25 of 100 bytes received, 25 / (100 / fullWidth) gives a
    // quarter of fullWidth.
    if (announced != 0) setFileWidth(static_cast<double>(received) / (static_cast<double>(announced) / fullWidth));
}

void WindowView::progressFilled() {
    setFileWidth(fullWidth);
    setTotalWidth(fullWidth);
}

void WindowView::setStatusText(const std::string& text) {
    scene_.label(QStringLiteral("STATUS")).setText(QString::fromStdString(text));
}

void WindowView::setTotalWidth(double width) {
    scene_.bar(QStringLiteral("TotalProgress")).setWidth(static_cast<float>(width));
}

void WindowView::setFileWidth(double width) {
    scene_.bar(QStringLiteral("FileProgress")).setWidth(static_cast<float>(width));
}

// ---- Version check -------------------------------------------------------------

void WindowView::versionChecking() { showCode(core::statusCheckingVersion); }
void WindowView::versionUnavailable() { showCode(core::statusVersionCheckFailed); }
void WindowView::restarting() { showCode(core::statusRestartNow); }
void WindowView::versionChecked() { showCode(core::statusCheckingCompleted); }

void WindowView::successorFound() {
    showCode(core::statusWaitForSoftwareUpdate);
    window_.canUpdate = false;
}

// Leaves runStatus_ untouched, so a version check does not disturb the text kept for the update
// run.
void WindowView::showCode(std::int32_t code) {
    window_.setStatus(code);
    window_.refreshStatus();
}

bool WindowView::startRestartScript(const std::filesystem::path& script,
                                    const std::filesystem::path& workingDirectory) {
    return window_.OpenUoF(script.string(), workingDirectory);
}

// Queued: the check's hand-over step is still running, and the close waits
// for the check to end.
void WindowView::closeMainWindow() {
    // The window is also the context object, so Qt drops the queued call if the window is
    // destroyed before it runs.
    QMetaObject::invokeMethod(
        &window_, [window = &window_] { window->close(); }, Qt::QueuedConnection);
}

}  // namespace arvenhold::app
