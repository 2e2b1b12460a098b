/*
 * Centres one child horizontally under a width cap and reports the child's height at the capped
 * width as its own. Both heightForWidth() and place() take that height from childHeight().
 */
#include "JournalGlimm/Style/CentredColumn.h"

#include <algorithm>
#include <QEvent>

namespace jg {

CentredColumn::CentredColumn(QWidget* child, int widest, QWidget* parent)
    : QWidget(parent), m_child(child), m_widest(widest)
{
    child->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CentredColumn::heightForWidth(int width) const
{
    return childHeight(std::min(width, m_widest));
}

QSize CentredColumn::sizeHint() const
{
    return {m_widest, heightForWidth(m_widest)};
}

QSize CentredColumn::minimumSizeHint() const
{
    return {m_child->minimumSizeHint().width(), 0};
}

bool CentredColumn::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // The child's wishes can change while the column keeps its size, and then no resize event
        // would place it again.
        place();
        updateGeometry();
    }
    return QWidget::event(event);
}

void CentredColumn::resizeEvent(QResizeEvent*)
{
    place();
}

int CentredColumn::childHeight(int width) const
{
    return m_child->hasHeightForWidth() ? m_child->heightForWidth(width) : m_child->sizeHint().height();
}

void CentredColumn::place()
{
    const int width = std::min(this->width(), m_widest);
    // A column 1000 wide with m_widest 600 puts the child at x 200.
    m_child->setGeometry((this->width() - width) / 2, 0, width, std::max(height(), childHeight(width)));
}

} // namespace jg
