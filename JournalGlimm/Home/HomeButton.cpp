/*
 * Keeps the hover flag that subclasses paint from and asks for a repaint when the pointer comes or
 * goes. setTitle() also updates the geometry, since a size hint may depend on the text.
 */
#include "JournalGlimm/Home/HomeButton.h"

namespace jg {

HomeButton::HomeButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void HomeButton::setTitle(const QString& title)
{
    if (title == text()) {
        return;
    }
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void HomeButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void HomeButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

} // namespace jg
