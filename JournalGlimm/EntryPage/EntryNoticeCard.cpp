/*
 * Builds the row of a notice card once and then swaps its content in place. The constructor lays
 * out the symbol's area, the message and both buttons, and passes the buttons' clicks on as the
 * card's own signals. setContent() fills in the texts and decides which buttons show. Painting
 * draws the symbol over the base card, in the rectangle the layout gave to an empty widget.
 */
#include "JournalGlimm/EntryPage/EntryNoticeCard.h"

#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <QPainter>

namespace jg {

// The card keeps a reference to `symbolColor`, not a copy, so that colour must outlive the card.
EntryNoticeCard::EntryNoticeCard(const DynamicColor& tint, QString systemImage,
                                 const DynamicColor& symbolColor, const DynamicColor& buttonFill,
                                 QWidget* parent)
    : NoticeCard(tint, radius, parent), m_systemImage(std::move(systemImage)), m_symbolColor(symbolColor),
      m_symbol(new QWidget), m_message(new HomeText(Palette::ink(), HomeFonts::callout())),
      m_plain(new NoticeButton(QString(), nullptr)), m_filled(new NoticeButton(QString(), &buttonFill))
{
    m_message->setMaximumLines(maximumLines);
    m_message->setAlignment(Qt::AlignLeft);
    layOutRow(m_symbol, symbolSide, m_message, {m_plain, m_filled}, inset, spacing);
    // What a click does may hide the card (its page hides it in a later
    // refresh); nothing deletes it during the click.
    connect(m_plain, &QAbstractButton::clicked, this, &EntryNoticeCard::plainClicked);
    connect(m_filled, &QAbstractButton::clicked, this, &EntryNoticeCard::filledClicked);
}

void EntryNoticeCard::setContent(const Content& content)
{
    // Equal content ends here, so a page may set it on each refresh without a new layout or
    // repaint.
    if (content == m_content) {
        return;
    }
    m_content = content;
    m_message->setText(content.message);
    m_plain->setTitle(content.plainButton.value_or(QString()));
    m_plain->setVisible(content.plainButton.has_value());
    m_filled->setTitle(content.filledButton.value_or(QString()));
    m_filled->setVisible(content.filledButton.has_value());
    setAccessibleName(content.message);
    updateGeometry();
    update();
}

void EntryNoticeCard::paintEvent(QPaintEvent* event)
{
    NoticeCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is resolved at each paint, so it fits the light or dark style of that moment.
    Symbols::paint(painter, QRectF(m_symbol->geometry()), m_systemImage,
                   m_symbolColor.resolve(StyleEnvironment::isDark(this)));
}

} // namespace jg
