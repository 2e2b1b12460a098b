/*
 * Shows a notice card with a key symbol, a title, a text and a button that runs the given action.
 * The short constructor supplies the wording for a missing key and hands over to the full one,
 * which builds the card. The symbol is no widget of its own: an empty child holds its place in the
 * layout, and paintEvent() draws into that child's rectangle.
 */
#include "JournalGlimm/Ask/AskNoKeyCard.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/ProminentTint.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

AskNoKeyCard::AskNoKeyCard(std::function<void()> openSettings, QWidget* parent)
    : AskNoKeyCard(L10n::string(QStringLiteral("Asking needs a DeepSeek key")),
                   L10n::string(QStringLiteral("Add it in Settings → AI. Only the entries that fit your "
                                               "question are sent, and only when you ask.")),
                   std::move(openSettings), parent)
{
}

AskNoKeyCard::AskNoKeyCard(const QString& title, const QString& text, std::function<void()> openSettings,
                           QWidget* parent)
    : NoticeCard(Palette::accent(), radius, parent), m_symbol(new QWidget),
      m_title(new TokenLabel(Palette::ink(),
                             Typography::systemFont(titleSize, QFont::DemiBold, Typography::Design::serif))),
      m_text(new TokenLabel(Palette::ink(), Typography::systemFont(textSize))),
      m_button(new QPushButton(L10n::string(QStringLiteral("Open Settings"))))
{
    m_symbol->setFixedSize(int(symbolSide), int(symbolSide));
    // The placeholder only reserves space, so mouse events pass through it to the card.
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setText(title);
    m_text->setText(text);
    m_text->setWordWrap(true);
    // Inside a dialog, Return could otherwise press this button without it having been chosen.
    m_button->setDefault(false);
    m_button->setAutoDefault(false);
    // changeEvent() reports only later changes, so the first tint is applied here.
    tintButton();
    // An empty action would throw when called, so it is not connected.
    if (openSettings) {
        connect(m_button, &QPushButton::clicked, this,
                [openSettings = std::move(openSettings)] { openSettings(); });
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(spacing);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(textSpacing);
    column->addWidget(m_title);
    column->addWidget(m_text);
    column->addSpacing(buttonTopSpace);
    column->addWidget(m_button, 0, Qt::AlignLeft);
    // The stretch gives the text column all the width left beside the symbol.
    row->addLayout(column, 1);
}

QRectF AskNoKeyCard::symbolRect() const
{
    // The placeholder is a direct child of the card, so its geometry is already in the coordinates
    // paintEvent() draws in.
    return QRectF(m_symbol->geometry());
}

void AskNoKeyCard::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the symbol ends up on top of the card.
    NoticeCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, symbolRect(), QStringLiteral("key"),
                   Palette::accent().resolve(StyleEnvironment::isDark(this)));
}

void AskNoKeyCard::changeEvent(QEvent* event)
{
    NoticeCard::changeEvent(event);
    // The tint depends on whether the style is dark, so it is applied again when the palette or
    // style changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        tintButton();
    }
}

void AskNoKeyCard::tintButton()
{
    ProminentTint::apply(*m_button, StyleEnvironment::isDark(this));
}

} // namespace jg
