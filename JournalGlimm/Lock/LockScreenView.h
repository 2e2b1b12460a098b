#pragma once

#include "JournalGlimm/Lock/LockScreenInputs.h"

#include <QList>
#include <QPointer>
#include <QRadialGradient>
#include <QWidget>

namespace jg {

class AppLock;
class AppModel;
class LockCard;

// What the main window shows while the journal is locked: the style's deep
// paper over the whole window with a soft glow, and the lock card in the
// middle. It takes every click, and while it is shown the journal beneath it
// is hidden too, so neither Tab nor a screen reader reaches it (Qt has no
// modal trait for a view inside a window). It comes at once; when the journal
// unlocks, the journal is back at once and a picture of the screen fades out
// over it.
//
// Shown in a window, it tells the lock which window it covers and asks the
// lock to hide that window's toolbar and hold its keyboard; it counts itself
// among the lock screens on screen and has the lock look again at what can
// unlock.
class LockScreenView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardMargin = 24;
    static constexpr double fadeOutSeconds = 0.22;
    static constexpr double reducedFadeOutSeconds = 0.1;

    explicit LockScreenView(AppModel& model, QWidget* parent = nullptr);
    explicit LockScreenView(const LockScreenInputs& inputs, QWidget* parent = nullptr);
    ~LockScreenView() override;

    LockCard* card() const { return m_card; }
    // The glow as it was last painted; empty for the minimal decoration.
    const QList<QRadialGradient>& drawnBackdrop() const { return m_drawnBackdrop; }
    // The length of the fade after an unlock, as the motion setting asks.
    static double fadeOutLength();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void windowFound(QWidget* window);
    void lockChanged();
    // The widget the screen lies over, whose other children are the journal:
    // the parent of the layer that holds the screen.
    QWidget* coveredPage() const;
    void hideJournal();
    void showJournal();
    void fadeOut();

    LockScreenInputs m_inputs;
    // The lock may go first when the application ends.
    QPointer<AppLock> m_lock;
    LockCard* m_card;
    QList<QRadialGradient> m_drawnBackdrop;
    // What this screen hid of the journal, to show again.
    QList<QPointer<QWidget>> m_hidden;
    bool m_counted = false;
};

} // namespace jg
