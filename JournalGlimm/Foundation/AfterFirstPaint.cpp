/*
 * Delays work until a widget has been painted, optionally with a time limit. A child object
 * filters the widget's events, queues the work at the first paint and then deletes itself;
 * runWithin() adds a timer that competes for the same single run.
 */
#include "JournalGlimm/Foundation/AfterFirstPaint.h"

#include <memory>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace jg {

namespace {

// Lives as a child of the widget, so it goes with it.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget& widget, std::function<void()> work) : QObject(&widget), m_work(std::move(work))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // Removed at once, so further paints queue no second run.
            watched->removeEventFilter(this);
            // The filter sees the event before the widget paints, hence the queued call.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_work();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_work;
};

} // namespace

void AfterFirstPaint::run(QWidget& widget, std::function<void()> work)
{
    new FirstPaintWatch(widget, std::move(work));
}

void AfterFirstPaint::runWithin(QWidget& widget, std::chrono::milliseconds latest, QObject& context,
                                std::function<void()> work)
{
    // Both copies of the lambda share one flag: the first call gets false and runs, the second
    // gets true and does nothing.
    const auto once = [started = std::make_shared<bool>(false), work = std::move(work)] {
        if (!std::exchange(*started, true)) {
            work();
        }
    };
    run(widget, once);
    QTimer::singleShot(latest, &context, once);
}

} // namespace jg
