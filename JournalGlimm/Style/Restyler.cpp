#include "JournalGlimm/Style/Restyler.h"

#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QVBoxLayout>

namespace jg {

Restyler::Restyler(AppStyle style, ContentFactory makeContent, QWidget* parent)
    : QWidget(parent), m_style(style), m_makeContent(std::move(makeContent))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    StyleEnvironment::setAppStyle(this, m_style);
    build();
}

void Restyler::setStyle(AppStyle style)
{
    if (style == m_style) {
        return;
    }
    m_style = style;
    StyleEnvironment::setAppStyle(this, m_style);
    if (m_content != nullptr) {
        // The change often comes from a control inside the old content (the
        // style picker), whose handler is still running: hide it now and
        // delete it once control is back in the event loop.
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    build();
    emit restyled();
}

void Restyler::build()
{
    m_content = m_makeContent();
    if (m_content != nullptr) {
        layout()->addWidget(m_content);
    }
}

} // namespace jg
