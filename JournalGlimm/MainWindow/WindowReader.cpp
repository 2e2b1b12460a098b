#include "JournalGlimm/MainWindow/WindowReader.h"

#include <QEvent>
#include <QWidget>

namespace jg {

WindowReader::WindowReader(QWidget* host, Report onWindow)
    : QObject(host), m_host(host), m_onWindow(std::move(onWindow))
{
    m_host->installEventFilter(this);
    if (m_host->isVisible()) {
        report();
    }
}

bool WindowReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ParentChange:
            report();
            break;
        case QEvent::Hide:
            // A hide the window system makes (minimising) keeps the window
            // ours; only the program's own hide or close lets it go.
            if (!event->spontaneous()) {
                report();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowReader::report()
{
    QWidget* window = m_host->isVisible() ? m_host->window() : nullptr;
    if (m_hasReported && window == m_reported) {
        return;
    }
    m_hasReported = true;
    m_reported = window;
    if (m_onWindow) {
        m_onWindow(window);
    }
}

} // namespace jg
