/*
 * Shows one toast at a time in a floating panel and takes it away after a while. show() retires
 * the toast before it, presents the new panel and schedules a wake on the model clock; the wake, a
 * click or a newer toast all end in dismiss(). Hovering cancels the wake and leaving sets a new
 * one, so at most one is pending.
 */
#include "JournalGlimm/Panels/ReadyToast.h"

#include "JournalGlimm/Panels/FloatingPanel.h"
#include "JournalGlimm/Panels/ToastView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QApplication>

namespace jg {

namespace {

// The scheme the application forces on one of its windows, if any: the
// toast wears the same.
std::optional<ColorScheme> applicationScheme()
{
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        // Floating panels are skipped because show() gives them a scheme itself; reading one back
        // could keep an outdated choice alive.
        if (qobject_cast<const FloatingPanel*>(window) != nullptr) {
            continue;
        }
        if (const std::optional<ColorScheme> scheme = StyleEnvironment::colorScheme(window)) {
            return scheme;
        }
    }
    return std::nullopt;
}

} // namespace

ReadyToast::ReadyToast(std::shared_ptr<ModelClock> clock, FloatingPanel::MainWindowLookup mainWindow,
                       QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_mainWindow(std::move(mainWindow))
{
}

ReadyToast::~ReadyToast()
{
    cancelDismiss();
    delete m_panel;
}

void ReadyToast::show(const Toast& toast)
{
    dismiss();
    const QPointer<ReadyToast> self(this);
    // Copied, because the click may come long after the caller's toast is gone.
    std::function<void()> onOpen = toast.onOpen;
    auto* view = new ToastView(
        {toast.title, toast.body, toast.companion, toast.decoration},
        [self, onOpen] {
            if (self) {
                // Dismissed before the action runs, so a toast that the action itself shows is not
                // taken away again.
                self->dismiss();
            }
            if (onOpen) {
                onOpen();
            }
        },
        [self] {
            if (self) {
                self->dismiss();
            }
        },
        m_clock);
    auto* panel = new FloatingPanel(view, view->size(), FloatingPanel::screenFor(m_mainWindow));
    StyleEnvironment::setColorScheme(panel, applicationScheme());
    connect(panel, &FloatingPanel::hoverChanged, this,
            [this, panel](bool inside) { hoverChanged(panel, inside); });
    panel->present(slideIn, inSeconds);
    m_panel = panel;
    scheduleDismiss(showSeconds);
}

void ReadyToast::dismiss()
{
    cancelDismiss();
    if (!m_panel) {
        return;
    }
    FloatingPanel* leaving = m_panel;
    // Cleared before the slide out, so hoverChanged() no longer takes the leaving panel for the
    // current one.
    m_panel = nullptr;
    leaving->retire(slideOut, outSeconds);
}

void ReadyToast::scheduleDismiss(double seconds)
{
    cancelDismiss();
    const QPointer<ReadyToast> self(this);
    m_dismissWake = m_clock->scheduleWake(seconds, [self] {
        if (self) {
            // This wake has already fired; forgetting it first keeps dismiss() from cancelling it.
            self->m_dismissWake.reset();
            self->dismiss();
        }
    });
}

void ReadyToast::cancelDismiss()
{
    if (m_dismissWake) {
        m_clock->cancelWake(*m_dismissWake);
        m_dismissWake.reset();
    }
}

// The pointer holds the toast; leaving gives it 3 s more. Only the toast on
// screen counts: one that is fading out, after a close or a newer toast,
// schedules nothing.
void ReadyToast::hoverChanged(const FloatingPanel* panel, bool inside)
{
    if (panel != m_panel) {
        return;
    }
    if (inside) {
        cancelDismiss();
    } else {
        scheduleDismiss(afterHoverSeconds);
    }
}

} // namespace jg
