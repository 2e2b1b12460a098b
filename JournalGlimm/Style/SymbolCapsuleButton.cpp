/*
 * Holds the content and the clickable shape while the kind's measure function supplies the layout;
 * size and hit test both call parts() anew, so they follow the current title.
 */
#include "JournalGlimm/Style/SymbolCapsuleButton.h"

#include "JournalGlimm/Style/ContinuousCorners.h"

#include <cmath>

namespace jg {

SymbolCapsuleButton::SymbolCapsuleButton(QString title, QString systemImage, bool emphasized, Measure measure,
                                         QWidget* parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_systemImage(std::move(systemImage)),
      m_emphasized(emphasized), m_measure(measure)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setText(m_title);
}

void SymbolCapsuleButton::setContent(const QString& title, const QString& systemImage)
{
    if (title == m_title && systemImage == m_systemImage) {
        return;
    }
    m_title = title;
    m_systemImage = systemImage;
    // setText() ignores an unchanged text, so a change of the symbol alone relies on the update()
    // below.
    setText(m_title);
    updateGeometry();
    update();
}

QSize SymbolCapsuleButton::sizeHint() const
{
    const QRectF capsule = parts().capsule;
    return {int(std::ceil(capsule.width())), int(capsule.height())};
}

bool SymbolCapsuleButton::hitButton(const QPoint& position) const
{
    // A click in the corners of the bounding rectangle, outside the rounded ends, misses.
    return ContinuousCorners::capsule(parts().capsule).contains(QPointF(position));
}

} // namespace jg
