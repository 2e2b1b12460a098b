#include "JournalGlimm/EntryPage/EntryCard.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <cmath>
#include <QPainter>

namespace jg {

EntryCard::EntryCard(QWidget* parent) : PaperCard({radius, true, PaperElevation::page}, parent)
{
    const QMarginsF shadow = shadowMargins(look());
    setMaximumWidth(int(std::ceil(maximumWidth + shadow.left() + shadow.right())));
}

QRectF EntryCard::ruleRect() const
{
    const QRectF card = cardRect();
    return {card.left() + ruleInset, card.top(), ruleWidth, card.height()};
}

void EntryCard::paintEvent(QPaintEvent* event)
{
    PaperCard::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(ruleRect(), Palette::withOpacity(Palette::warm().resolve(StyleEnvironment::isDark(this)),
                                                      ruleOpacity));
}

} // namespace jg
