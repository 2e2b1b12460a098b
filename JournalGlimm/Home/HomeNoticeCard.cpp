/*
 * Fills a notice card's message and buttons from a Content value and paints its symbol. The
 * constructor lays out the row once; setContent then changes the texts and shows or hides the
 * buttons, while setActions stores what their clicks run. The two calls are independent, so
 * whoever changes the content must also see to the actions. m_symbol is a blank widget that only
 * reserves a place in the row: paintEvent draws the symbol at its geometry.
 */
#include "JournalGlimm/Home/HomeNoticeCard.h"

#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <algorithm>
#include <QPainter>

namespace jg {

namespace {

constexpr double noticeCornerRadius = 10;

} // namespace

const DynamicColor& HomeNoticeCard::mainButtonFill(const DynamicColor& tint)
{
    return tint == Palette::record() ? Palette::recordBar() : Palette::controlTint();
}

HomeNoticeCard::HomeNoticeCard(const DynamicColor& tint, QWidget* parent)
    : NoticeCard(tint, noticeCornerRadius, parent), m_cardTint(tint), m_symbol(new QWidget),
      m_message(new HomeText(Palette::ink(), HomeFonts::callout())),
      m_secondary(new NoticeButton(QString(), nullptr)),
      m_main(new NoticeButton(QString(), &mainButtonFill(tint)))
{
    // Compares addresses, not colours: mainButtonFill returns a reference to the palette's own
    // object, so an equal address means the controls' tint was chosen.
    if (&mainButtonFill(tint) == &Palette::controlTint()) {
        // Some styles' tint is too light for white.
        m_main->setTitleColor(&Palette::onControlTint());
    }
    setMaximumWidth(widest);
    m_message->setMaximumLines(maximumLines);
    m_message->setAlignment(Qt::AlignLeft);
    layOutRow(m_symbol, symbolSide, m_message, {m_secondary, m_main}, inset, spacing);

    connect(m_main, &QAbstractButton::clicked, this, [this] {
        if (m_action) {
            // The action may end this card's condition, and the card with it.
            const std::function<void()> action = m_action;
            action();
        }
    });
    connect(m_secondary, &QAbstractButton::clicked, this, [this] {
        if (m_secondaryAction) {
            // Copied before the call, as for the main button.
            const std::function<void()> action = m_secondaryAction;
            action();
        }
    });
}

QSize HomeNoticeCard::sizeHint() const
{
    // The message takes all the width there is, up to the card's widest.
    return {widest, NoticeCard::sizeHint().height()};
}

int HomeNoticeCard::heightForWidth(int width) const
{
    // Layouts ask with the width they hold, which may exceed the card's.
    return NoticeCard::heightForWidth(std::min(width, widest));
}

void HomeNoticeCard::setContent(const Content& content)
{
    if (content == m_content) {
        return;
    }
    m_content = content;
    m_message->setText(content.message);
    m_main->setTitle(content.buttonTitle.value_or(QString()));
    m_main->setVisible(content.buttonTitle.has_value());
    m_secondary->setTitle(content.secondaryTitle.value_or(QString()));
    m_secondary->setVisible(content.secondaryTitle.has_value());
    // The card itself paints the symbol, so a changed systemImage needs the card repainted, not
    // just its children.
    update();
}

void HomeNoticeCard::setActions(std::function<void()> action, std::function<void()> secondaryAction)
{
    // An empty function is allowed: the click handlers test for it and then do nothing.
    m_action = std::move(action);
    m_secondaryAction = std::move(secondaryAction);
}

void HomeNoticeCard::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so that the symbol lands on top of the card's background.
    NoticeCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, QRectF(m_symbol->geometry()), m_content.systemImage,
                   m_cardTint.resolve(StyleEnvironment::isDark(this)));
}

} // namespace jg
