#include "JournalGlimm/Foundation/Announcer.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace jg {

namespace {

// Qt has no announcement event: an alert raised on a label that is never
// shown carries the text to the accessibility bridge, which screen readers
// speak without the focus moving.
class DesktopAnnouncer final : public Announcer {
public:
    void announce(const QString& text) override
    {
        if (!m_label) {
            m_label = new QLabel;
            m_label->setObjectName(QStringLiteral("announcement"));
        }
        m_label->setText(text);
        m_label->setAccessibleName(text);
        QAccessibleEvent event(m_label.data(), QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }

    void requestAttention(QWidget* window) override
    {
        if (window != nullptr) {
            QApplication::alert(window, 0);
        }
    }

private:
    // Made on first use and kept for the process; never deleted here, since
    // the shared announcer may outlive the application object.
    QPointer<QLabel> m_label;
};

std::shared_ptr<Announcer>& installed()
{
    static std::shared_ptr<Announcer> announcer;
    return announcer;
}

Announcer& desktop()
{
    static DesktopAnnouncer announcer;
    return announcer;
}

} // namespace

Announcer& Announcer::shared()
{
    const std::shared_ptr<Announcer>& announcer = installed();
    return announcer ? *announcer : desktop();
}

void Announcer::install(std::shared_ptr<Announcer> announcer)
{
    installed() = std::move(announcer);
}

} // namespace jg
