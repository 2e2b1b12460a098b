#include "JournalGlimm/Mascot/DisplayFramePacer.h"

#include <algorithm>
#include <QEvent>
#include <QWindow>

namespace jg {

DisplayFramePacer& DisplayFramePacer::of(QWindow& window)
{
    if (auto* existing = window.findChild<DisplayFramePacer*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new DisplayFramePacer(window);
}

DisplayFramePacer::DisplayFramePacer(QWindow& window) : QObject(&window), m_window(window)
{
    window.installEventFilter(this);
}

void DisplayFramePacer::wait(QObject* waiter, std::function<void()> frame)
{
    cancel(waiter);
    m_waiting.append({waiter, std::move(frame)});
    m_window.requestUpdate();
}

void DisplayFramePacer::cancel(const QObject* waiter)
{
    m_waiting.removeIf([waiter](const Waiting& waiting) { return waiting.waiter == waiter; });
}

bool DisplayFramePacer::isWaiting(const QObject* waiter) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [waiter](const Waiting& waiting) { return waiting.waiter == waiter; });
}

bool DisplayFramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window || m_waiting.isEmpty()) {
        return false;
    }
    if (event->type() == QEvent::Expose) {
        // Some platforms drop the update requests of a window that is not
        // exposed; ask again once it is.
        m_window.requestUpdate();
        return false;
    }
    if (event->type() == QEvent::UpdateRequest) {
        deliverFrames();
        return true;
    }
    return false;
}

void DisplayFramePacer::deliverFrames()
{
    // A frame may wait again, or end another waiter, whose frame is then
    // skipped.
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting& entry : waiting) {
        if (entry.waiter) {
            entry.frame();
        }
    }
}

} // namespace jg
