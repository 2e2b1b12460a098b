#include "JournalGlimm/MainWindow/OverlayLayer.h"

#include <QEvent>

namespace jg {

OverlayLayer::OverlayLayer(QWidget* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    m_view->setParent(this);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    place();
}

bool OverlayLayer::fills() const
{
    const QSizePolicy policy = m_view->sizePolicy();
    return (policy.horizontalPolicy() & QSizePolicy::ExpandFlag) != 0 &&
           (policy.verticalPolicy() & QSizePolicy::ExpandFlag) != 0;
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void OverlayLayer::place()
{
    // A view that fills the layer and paints every pixel hides the window
    // underneath: nothing there is painted again while it changes.
    setAttribute(Qt::WA_OpaquePaintEvent, fills() && m_view->testAttribute(Qt::WA_OpaquePaintEvent));
    if (fills()) {
        m_view->setGeometry(rect());
        clearMask();
        return;
    }
    QRect centred(QPoint(), m_view->sizeHint().boundedTo(size()));
    centred.moveCenter(rect().center());
    m_view->setGeometry(centred);
    setMask(QRegion(centred));
}

} // namespace jg
