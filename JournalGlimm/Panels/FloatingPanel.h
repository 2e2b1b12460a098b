#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

class QPainter;
class QParallelAnimationGroup;

namespace jg {

// The window of the two floating panels (the recording panel and the "Entry
// ready" toast): frameless, above other windows, skipped by the task bar and
// window cycling, never taking the keyboard and never activating the
// application when it shows, with a see-through background for the rounded
// card its content paints, and on every virtual desktop where the window
// manager offers that (X11). It stands 16 px from the right and 12 px below
// the top of the primary screen's available area.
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

    // `content` fills the panel, which has the fixed size `size`.
    FloatingPanel(QWidget* content, const QSize& size);
    ~FloatingPanel() override;

    // The top-left corner of a panel of `size` in `area`.
    static QPoint placement(const QSize& size, const QRect& area);
    // The primary screen's area without panels and docks; an empty one at
    // the origin when there is no screen.
    static QRect screenArea();
    // The card both panels draw their content on: paper with a hairline
    // inside its rounded edge. A window cannot cast a shadow outside itself,
    // so the card has none.
    static void paintCard(QPainter& painter, const QRectF& card, bool dark);

    QWidget* content() const { return m_content; }
    // Where the panel comes to rest.
    QPoint target() const { return m_target; }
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
    // The pointer entered (true) or left (false) the panel, also while
    // another application is active.
    void hoverChanged(bool inside);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void animate(const QPoint& to, double opacity, double seconds, bool easeOut);

    QWidget* m_content;
    QPoint m_target;
    bool m_retiring = false;
    QPointer<QParallelAnimationGroup> m_motion;
};

} // namespace jg
