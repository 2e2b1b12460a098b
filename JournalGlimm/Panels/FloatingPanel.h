#pragma once

#include "JournalGlimm/Style/PaperCard.h"

#include <functional>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

class QPainter;
class QParallelAnimationGroup;
class QScreen;
class QWindow;

namespace jg {

// The window of the two floating panels (the recording panel and the "Entry
// ready" toast): frameless, above other windows, skipped by the task bar and
// window cycling, never taking the keyboard and never activating the
// application when it shows, and on every virtual desktop where the window
// manager offers that (X11). Its card stands 16 px from the right and 12 px
// below the top of the available area of the screen it is made for.
//
// A window manager draws no shadow under a frameless window, so the panel
// paints its own: where the desktop composites windows, the window is a
// see-through frame a little larger than the card with a soft shadow inside.
// Where it does not, see-through pixels would show black, so the window is
// the card alone, cut to its rounded outline, without a shadow.
//
// It comes in with a short ease-out slide and fade and leaves with an ease-in
// fade, after which it hides and deletes itself; with reduced motion it
// fades in place. GUI thread only.
class FloatingPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int rightMargin = 16;
    static constexpr int topMargin = 12;
    static constexpr double cardRadius = 14;

    // Finds the application's main window when a panel is made; none when
    // there is none.
    using MainWindowLookup = std::function<const QWidget*()>;

    // `content` is the card, of the fixed size `cardSize`; the panel stands
    // in the corner of `screen` (none: at the origin).
    FloatingPanel(QWidget* content, const QSize& cardSize, QScreen* screen);
    ~FloatingPanel() override;

    // The screen a panel goes to: the one that holds the application's
    // active window, else the one that holds the main window (also while it
    // is hidden or minimised), else the primary screen; none without screens.
    static QScreen* screenFor(const MainWindowLookup& mainWindow);
    // `screen`'s area without panels and docks; an empty one at the origin
    // when there is no screen.
    static QRect screenArea(const QScreen* screen);
    // The top-left corner of a card of `size` in `area`.
    static QPoint placement(const QSize& size, const QRect& area);
    // The card both panels draw their content on: paper with a hairline
    // inside its rounded edge. Its shadow is the window's (windowShadow).
    static void paintCard(QPainter& painter, const QRectF& card, bool dark);
    // The shadow the window casts under its card, by appearance: black,
    // offset down, the same reach in both appearances.
    static PaperCard::Shadow windowShadow(bool dark);
    // The room around the card that the shadow reaches into. It is smaller
    // than the card's distance to the screen's edges, so the whole window
    // stays inside the available area.
    static QMargins shadowMargins();

    QWidget* content() const { return m_content; }
    // The window paints a shadow around its card: the desktop composites.
    bool castsShadow() const { return m_castsShadow; }
    // Where the card lies inside the window.
    QRect cardRect() const { return m_content->geometry(); }
    // Where the window comes to rest.
    QPoint target() const { return m_target; }
    // Where the card comes to rest, in screen coordinates.
    QRect restingCard() const { return cardRect().translated(m_target); }
    // The panel has begun to leave.
    bool isRetiring() const { return m_retiring; }

    // Shows the panel: it starts at target() + `offset` (at target() itself
    // with reduced motion), transparent, and moves to target() while it turns
    // opaque over `seconds`, easing out.
    void present(const QPoint& offset, double seconds);
    // Fades the panel out over `seconds`, easing in, moving it by `offset`
    // unless motion is reduced; then hides and deletes it. Only once.
    void retire(const QPoint& offset, double seconds);

signals:
    // The pointer entered (true) or left (false) the card, also while
    // another application is active. The shadow around it does not count.
    void hoverChanged(bool inside);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static bool desktopComposites(const QWindow* window);
    void animate(const QPoint& to, double opacity, double seconds, bool easeOut);

    QWidget* m_content;
    bool m_castsShadow = false;
    QPoint m_target;
    bool m_retiring = false;
    QPointer<QParallelAnimationGroup> m_motion;
};

} // namespace jg
