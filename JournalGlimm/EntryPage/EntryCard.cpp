#include "JournalGlimm/EntryPage/EntryCard.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <cmath>
#include <QEvent>
#include <QPainter>

namespace jg {

namespace {

constexpr PaperCard::Look shadowedLook{EntryCard::radius, true, PaperElevation::page};

// Paints the card's shadow (and paper, which the card paints over again)
// behind a card that keeps its shadow outside itself. It takes no clicks:
// what lies in the shadow's room stays reachable.
class CardBackdrop final : public QWidget {
public:
    CardBackdrop(QWidget* parent, const QWidget& card) : QWidget(parent), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF card(QPointF(m_card.geometry().topLeft() - geometry().topLeft()), QSizeF(m_card.size()));
        PaperCard::paintBackground(painter, card, shadowedLook, StyleEnvironment::isDark(this));
    }

private:
    const QWidget& m_card;
};

} // namespace

EntryCard::EntryCard(ShadowRoom room, QWidget* parent)
    : PaperCard({radius, room == ShadowRoom::inside, PaperElevation::page}, parent), m_room(room)
{
    const QMarginsF shadow = shadowMargins(look());
    setMaximumWidth(int(std::ceil(maximumWidth + shadow.left() + shadow.right())));
    followParent();
}

EntryCard::~EntryCard()
{
    delete m_backdrop;
}

QRectF EntryCard::ruleRect() const
{
    const QRectF card = cardRect();
    return {card.left() + ruleInset, card.top(), ruleWidth, card.height()};
}

bool EntryCard::event(QEvent* event)
{
    const bool handled = PaperCard::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        followParent();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
        placeBackdrop();
        break;
    default:
        break;
    }
    return handled;
}

void EntryCard::followParent()
{
    delete m_backdrop;
    if (m_room == ShadowRoom::outside && parentWidget() != nullptr) {
        m_backdrop = new CardBackdrop(parentWidget(), *this);
        placeBackdrop();
    }
}

void EntryCard::placeBackdrop()
{
    if (!m_backdrop) {
        return;
    }
    const QMarginsF shadow = shadowMargins(shadowedLook);
    const QMargins room(int(std::ceil(shadow.left())), int(std::ceil(shadow.top())),
                        int(std::ceil(shadow.right())), int(std::ceil(shadow.bottom())));
    m_backdrop->setGeometry(geometry().marginsAdded(room));
    m_backdrop->setVisible(!isHidden());
    // Under everything else of the parent: what follows the card in its
    // column lies over the shadow's room and keeps its clicks.
    m_backdrop->lower();
    m_backdrop->update();
}

void EntryCard::paintEvent(QPaintEvent* event)
{
    PaperCard::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(ruleRect(), Palette::withOpacity(Palette::warm().resolve(StyleEnvironment::isDark(this)),
                                                      ruleOpacity));
}

} // namespace jg
