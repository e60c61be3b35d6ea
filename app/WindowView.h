#pragma once

#include "core/RunStatusTexts.h"
#include "selfupdate/VersionObserver.h"
#include "skin/Scene.h"
#include "update/UpdateObserver.h"

namespace arvenhold::app {

class TForm1;

// Turns the two workers' events into what the player sees: the status line
// (the run's texts in the selected language, the status codes through the
// window's setStatus and getStatus), the file count, the bar widths in
// pixels and the action buttons' looks; and carries out the version check's
// hand-over. Every call comes on the main thread; nothing here throws except
// the scene's lookups of missing controls.
class WindowView final : public update::UpdateObserver, public selfupdate::VersionObserver {
public:
    WindowView(skin::Scene& scene, TForm1& window) : scene_(scene), window_(window) {}

    // Update run.
    void runBusy(bool quickCheck) override;
    void runIdle() override;
    void listError() override;
    void scanning() override;
    void downloading(const std::string& name) override;
    void installing(const std::string& name) override;
    void downloadStopped() override;
    void cancelled() override;
    void upToDate() override;
    void updated() override;
    void failed() override;
    void directoryBusy() override;
    void fileCount(std::int32_t done, std::int32_t total) override;
    void totalProgressReset() override;
    void totalProgressStep(double fraction) override;

    // Both workers.
    void updateInformationExpired() override;
    void fileProgressReset() override;
    void transferProgress(std::int64_t received, std::int64_t announced) override;
    void progressFilled() override;

    // Version check.
    void versionChecking() override;
    void versionUnavailable() override;
    void successorFound() override;
    void restarting() override;
    void versionChecked() override;
    bool startRestartScript(const std::filesystem::path& script,
                            const std::filesystem::path& workingDirectory) override;
    void closeMainWindow() override;

private:
    void showComposed(const core::RunText& text, std::string_view name = {});
    // The closing code of an update run: the last composed text for an
    // instant, then the code's text.
    void showClosingCode(std::int32_t code);
    void showCode(std::int32_t code);
    void setStatusText(const std::string& text);
    void setTotalWidth(double width);
    void setFileWidth(double width);

    skin::Scene& scene_;
    TForm1& window_;
    core::RunStatusLine runStatus_;
};

}  // namespace arvenhold::app
