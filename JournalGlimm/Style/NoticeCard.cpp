/*
 * Paints a card in three layers, paper, tint and border, and offers derived cards a ready row
 * layout. The static paint() takes everything it needs as arguments, so it can also draw a card
 * without a widget; paintEvent() calls it with the stored tint and radius.
 */
#include "JournalGlimm/Style/NoticeCard.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace jg {

void NoticeCard::paint(QPainter& painter, const QRectF& card, const DynamicColor& tint, double radius,
                       bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor& tintColor = tint.resolve(dark);
    const QPainterPath shape = ContinuousCorners::roundedRect(card, radius);
    // Paper goes first because the tint above it is translucent and would otherwise mix with
    // whatever lies behind the card.
    painter.fillPath(shape, Palette::paper().resolve(dark));
    painter.fillPath(shape, Palette::withOpacity(tintColor, fillOpacity));
    painter.fillPath(ContinuousCorners::border(card, radius, 1),
                     Palette::withOpacity(tintColor, borderOpacity));
    painter.restore();
}

NoticeCard::NoticeCard(const DynamicColor& tint, double radius, QWidget* parent)
    : QWidget(parent), m_tint(tint), m_radius(radius)
{
}

void NoticeCard::layOutRow(QWidget* symbol, double symbolSide, QWidget* message,
                           const QList<QWidget*>& buttons, int inset, int spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    symbol->setFixedSize(int(symbolSide), int(symbolSide));
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layout installs itself on the card, and a widget holds only one, so this is to be called
    // once per card. Adding the widgets to it also makes the card their parent.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(spacing);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    // The only stretch factor above 0, so spare width goes to the message.
    row->addWidget(message, 1, Qt::AlignVCenter);
    for (QWidget* button : buttons) {
        row->addWidget(button, 0, Qt::AlignVCenter);
        // A hidden button takes no room in the row, and one hidden explicitly stays so when the
        // card itself is shown.
        button->hide();
    }
}

void NoticeCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_tint, m_radius, StyleEnvironment::isDark(this));
}

} // namespace jg
