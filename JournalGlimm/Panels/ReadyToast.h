#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Panels/FloatingPanel.h"
#include "JournalGlimm/Panels/ReadyToastHost.h"

#include <memory>
#include <optional>
#include <QObject>
#include <QPoint>
#include <QPointer>

namespace jg {

// The floating "Entry ready" toast in the top-right corner: it slides in
// from the right, goes by itself after 7 s (3 s after the pointer leaves it)
// but never while the pointer rests on it, and fades out when dismissed. One
// toast at a time: a new one replaces the one on screen, which fades out
// while the new one comes in. It goes to the screen of the active window,
// else of the main window. The countdowns run on the injected clock.
// GUI thread only.
class ReadyToast final : public QObject, public ReadyToastHost {
    Q_OBJECT

public:
    static constexpr double showSeconds = 7;
    static constexpr double afterHoverSeconds = 3;
    static constexpr double inSeconds = 0.3;
    static constexpr double outSeconds = 0.18;
    // Comes in from 12 px to the right; leaves 6 px upward.
    static constexpr QPoint slideIn{12, 0};
    static constexpr QPoint slideOut{0, -6};

    explicit ReadyToast(std::shared_ptr<ModelClock> clock, FloatingPanel::MainWindowLookup mainWindow = {},
                        QObject* parent = nullptr);
    ~ReadyToast() override;

    void show(const Toast& toast) override;
    void dismiss() override;

    // A toast is on screen: from show() until dismissing begins.
    bool isShowing() const override { return m_panel != nullptr; }
    // The toast on screen; none once dismissing began.
    FloatingPanel* panel() const { return m_panel; }
    // The toast will go by itself: not while the pointer holds it.
    bool isCountingDown() const { return m_dismissWake.has_value(); }

private:
    void scheduleDismiss(double seconds);
    void cancelDismiss();
    void hoverChanged(const FloatingPanel* panel, bool inside);

    std::shared_ptr<ModelClock> m_clock;
    FloatingPanel::MainWindowLookup m_mainWindow;
    QPointer<FloatingPanel> m_panel;
    std::optional<quint64> m_dismissWake;
};

} // namespace jg
