#pragma once

#include "JournalGlimm/Panels/FloatingPanel.h"
#include "JournalGlimm/Panels/RecordingHUDHost.h"

#include <QPoint>
#include <QPointer>

namespace jg {

// The floating recording panel in the top-right corner, on every desktop,
// that keeps a running recording visible and controllable while the main
// window is out of sight. It slides 8 px down into place as it fades in and
// fades out where it stands; the model decides when (refreshRecordingHUD).
// Showing it takes the "Entry ready" toast away. A panel keeps the
// appearance and the screen it was made with: the screen of the active
// window, else of the main window. GUI thread only.
class RecordingHUD final : public RecordingHUDHost {
public:
    static constexpr double inSeconds = 0.25;
    static constexpr double outSeconds = 0.18;
    // Starts 8 px above its place.
    static constexpr QPoint slideIn{0, -8};

    explicit RecordingHUD(FloatingPanel::MainWindowLookup mainWindow = {});
    ~RecordingHUD() override;

    RecordingHUD(const RecordingHUD&) = delete;
    RecordingHUD& operator=(const RecordingHUD&) = delete;

    // Nothing when a panel is on screen: it neither moves nor changes.
    void show(const RecordingPanelInputs& inputs) override;
    void hide() override;
    bool isShowing() const override { return m_panel != nullptr; }

    // The panel on screen; none once hiding began.
    FloatingPanel* panel() const { return m_panel; }

private:
    FloatingPanel::MainWindowLookup m_mainWindow;
    QPointer<FloatingPanel> m_panel;
};

} // namespace jg
