#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

namespace jg {

// Fades one widget in and out through an opacity effect: a widget faded out
// is hidden, so it takes no clicks and no focus. The effect is there only
// while a fade runs, so a widget at rest paints as if no fade existed.
// Under reduced motion every change is immediate.
class Fade final : public QObject {
    Q_OBJECT

public:
    explicit Fade(QWidget* target, double seconds = 0.2, QEasingCurve curve = QEasingCurve::OutCubic);

    // Fades in (shown) or out; `animated` false, or a window not on screen,
    // jumps to the end.
    void setShown(bool shown, bool animated = true);
    bool isShown() const { return m_shown; }
    // The opacity painted now, 0 to 1.
    double opacity() const;

    void setSeconds(double seconds);

    // For a widget that must stop counting as shown the moment it leaves (no
    // clicks, no focus, its owner free to hide or delete it now): a picture
    // of it, laid over where it stands, fades out in its place. Nothing is
    // drawn under reduced motion or while its window is not on screen.
    static void fadeOutPicture(QWidget* widget, double seconds = 0.2,
                               QEasingCurve curve = QEasingCurve::OutCubic);
    // Hides the widget at once, its picture fading out over this fade's
    // length and curve.
    void hideLeavingPicture();

signals:
    // A fade-out has ended and the widget is hidden.
    void hidden();

private:
    void settle();
    // Shows or hides the widget as the state says.
    void follow();

    QWidget* m_target;
    QPointer<QGraphicsOpacityEffect> m_effect;
    QPropertyAnimation* m_animation;
    bool m_shown;
};

} // namespace jg
