/*
 * Draws a selectable card with a picture and turns a click or key press into one call of the given
 * callback. Mouse, Space, Return and Enter all end in the button's clicked signal, so the callback
 * has a single way in. The card does not select itself; its owner does that.
 */
#include "JournalGlimm/SettingsWindow/CompanionChoiceCard.h"

#include "JournalGlimm/Mascot/CompanionCard.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QKeyEvent>
#include <QPainter>

namespace jg {

CompanionChoiceCard::CompanionChoiceCard(const QString& title, bool isSelected, std::function<void()> choose,
                                         QWidget* preview, QWidget* parent)
    : SelectableButton(isSelected, parent), m_choose(std::move(choose)), m_preview(preview)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(CompanionCard::cardSize());
    // The card becomes the preview's parent and so its owner; the pointer must not be null.
    m_preview->setParent(this);
    // Clicks on the picture fall through to the card, where hitButton() judges them.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_preview->setGeometry((CompanionCard::width - CompanionCard::mascotSize.width()) / 2,
                           CompanionCard::topPadding, CompanionCard::mascotSize.width(),
                           CompanionCard::mascotSize.height());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_choose) {
            m_choose();
        }
    });
}

QSize CompanionChoiceCard::sizeHint() const
{
    return CompanionCard::cardSize();
}

void CompanionChoiceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    CompanionCard::paintFace(painter, rect(), text(), isSelected(), dark);
    // Qt sets this window attribute when focus moves by keyboard, so focus gained by a mouse click
    // alone draws no ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // Keyboard focus: a ring just inside the border, clear of the selection's.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        // The radius shrinks by the same 3 points as the inset, keeping the ring parallel to the
        // card's corners.
        painter.fillPath(ContinuousCorners::border(ring, CompanionCard::cornerRadius - 3, 1.5),
                         Palette::withOpacity(Palette::accent().resolve(dark), 0.6));
    }
}

void CompanionChoiceCard::keyPressEvent(QKeyEvent* event)
{
    // Space is the button's own; Return and Enter choose too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // click() emits the same signal as the mouse and does nothing on a disabled button.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool CompanionChoiceCard::hitButton(const QPoint& position) const
{
    return ContinuousCorners::roundedRect(rect(), CompanionCard::cornerRadius).contains(position);
}

} // namespace jg
