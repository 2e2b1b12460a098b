/*
 * Fades a widget through a temporary opacity effect and keeps the fade's state on the widget
 * itself: a child animation found by name marks a running fade, and a property marks one on its
 * way out. setShown() takes over from a running fade, changes at once, or starts a new fade, whose
 * end removes the effect and sets the final visibility.
 */
#include "JournalGlimm/Home/HomeFade.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace jg {

namespace {

const char* const fadeName = "jg-home-fade";
// Set while a fade out runs: the widget is still visible, but on its way out.
const char* const leavingProperty = "jgHomeFadeLeaving";

QVariantAnimation* runningFade(QWidget* widget)
{
    return widget->findChild<QVariantAnimation*>(QLatin1String(fadeName), Qt::FindDirectChildrenOnly);
}

} // namespace

bool HomeFade::isShown(const QWidget* widget)
{
    return !widget->isHidden() && !widget->property(leavingProperty).toBool();
}

void HomeFade::setShown(QWidget* widget, bool shown, bool animated, double seconds, QEasingCurve curve,
                        std::function<void()> done)
{
    double from = shown ? 0 : 1;
    if (QVariantAnimation* running = runningFade(widget)) {
        from = running->currentValue().toDouble();
        // Stopping short of the end emits no finished signal, so the replaced fade's `done` never
        // runs. The delete is immediate so that runningFade() cannot find the old animation again.
        running->stop();
        delete running;
    } else if (shown == isShown(widget)) {
        if (done) {
            done();
        }
        return;
    }
    widget->setProperty(leavingProperty, !shown);
    if (!animated || !widget->window()->isVisible()) {
        widget->setGraphicsEffect(nullptr);
        widget->setProperty(leavingProperty, false);
        widget->setVisible(shown);
        if (done) {
            done();
        }
        return;
    }
    // The effect draws the widget off screen first: it stays only as long as
    // the fade.
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    widget->setGraphicsEffect(effect);
    widget->show();
    auto* fade = new QVariantAnimation(widget);
    fade->setObjectName(QLatin1String(fadeName));
    fade->setStartValue(from);
    fade->setEndValue(shown ? 1.0 : 0.0);
    // Only the remaining part takes time: a fade in from 0.4 over 0.35 s lasts 210 ms, and the
    // extra 1 ms keeps the duration above zero.
    fade->setDuration(int(seconds * 1000 * (shown ? 1 - from : from)) + 1);
    fade->setEasingCurve(curve);
    QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    const QPointer<QWidget> guarded(widget);
    QObject::connect(fade, &QVariantAnimation::finished, widget, [guarded, shown, done = std::move(done)] {
        if (!guarded) {
            return;
        }
        guarded->setGraphicsEffect(nullptr);
        guarded->setProperty(leavingProperty, false);
        guarded->setVisible(shown);
        // Without its name this fade is not mistaken for a running one if `done` starts another;
        // the deletion waits because the animation is still emitting its signal.
        if (QVariantAnimation* finished = runningFade(guarded)) {
            finished->deleteLater();
            finished->setObjectName(QString());
        }
        if (done) {
            done();
        }
    });
    fade->start();
}

} // namespace jg
