#pragma once

#include "selfupdate/VersionView.h"
#include "skin/Scene.h"
#include "update/UpdateView.h"

namespace arvenhold::app {

class TForm1;

// The controls and commands of the main window as the two workers see them:
// the status line, the file count, the bars and the action buttons' looks for
// an update run; the status line, the bars, the shell, closing and the error
// report for the version check. Every call comes on the main thread.
class WindowView final : public update::UpdateView, public selfupdate::VersionView {
public:
    WindowView(skin::Scene& scene, TForm1& window) : scene_(scene), window_(window) {}

    void showBusyLook(bool quickCheck) override;
    void showIdleLook() override;
    void setStatusText(const std::string& text) override;
    void setFileCountText(const std::string& text) override;
    float totalProgressWidth() const override;
    void setTotalProgressWidth(float width) override;
    void setFileProgressWidth(float width) override;

    bool openUoF(const std::string& target, const std::filesystem::path& workingDirectory) override;
    void closeMainWindow() override;
    void showError() override;

private:
    skin::Scene& scene_;
    TForm1& window_;
};

}  // namespace arvenhold::app
