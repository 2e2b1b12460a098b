/*
 * Draws a selectable card in which the face is painted and the mascot is a child widget on top of
 * it. The checked flag is the only record of selection: the owner sets it through setSelected(),
 * and a click just calls the given function. The static methods share one set of measures, so a
 * card built elsewhere from stillMascot(), cardSize() and paintFace() lines up the same way.
 */
#include "JournalGlimm/Mascot/CompanionCard.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <QFontMetrics>
#include <QPainter>

namespace jg {

namespace {

const QFont& nameFont()
{
    // Built on the first call and never deleted, so no font is destroyed while the program's
    // statics are torn down.
    static const QFont* const font =
        new QFont(Typography::systemFont(13, QFont::DemiBold, Typography::Design::serif));
    return *font;
}

} // namespace

CompanionCard::CompanionCard(GlimmCharacter character, bool isSelected, std::function<void()> choose,
                             QWidget* parent)
    : QAbstractButton(parent), m_character(character), m_mascot(stillMascot(character, this))
{
    setCheckable(true);
    setChecked(isSelected);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name(character));
    // The click leaves the checked state alone, because nextCheckState() is empty; the mark moves
    // when the owner calls setSelected(). The function is called without a test, so it must not be
    // empty.
    connect(this, &QAbstractButton::clicked, this, [choose = std::move(choose)] { choose(); });
}

void CompanionCard::setSelected(bool selected)
{
    setChecked(selected);
}

QString CompanionCard::name(GlimmCharacter character)
{
    // Every value other than pip gets the second name, so a new companion needs its own case here.
    return character == GlimmCharacter::pip ? L10n::string(QStringLiteral("Pip"))
                                            : L10n::string(QStringLiteral("Luna"));
}

GlimmView* CompanionCard::stillMascot(GlimmCharacter character, QWidget* parent)
{
    // The still figure is given no clock, whereas CompanionWorkingRow passes the model's clock for
    // its moving one. The parent owns the view.
    auto* mascot = new GlimmView({.state = GlimmState::idle,
                                  .level = 0,
                                  .anchor = {0.5, 0.56},
                                  .orbitCenter = {0, 0},
                                  .orbitRadius = {110, 20},
                                  .writingDrift = 70,
                                  .scale = 1.4,
                                  .glow = true,
                                  .compact = false,
                                  .character = character,
                                  .still = true,
                                  .decoration = DecorationLevel::playful},
                                 nullptr, parent);
    // Centred across the card: (104 - 88) / 2 leaves 8 px on either side, and the figure starts 2
    // px down.
    mascot->setGeometry((width - mascotSize.width()) / 2, topPadding, mascotSize.width(),
                        mascotSize.height());
    return mascot;
}

QSize CompanionCard::cardSize()
{
    // The height is 2 + 78 + 8 = 88 px plus one line of the name's font, so it follows the font's
    // metrics.
    return {width, topPadding + mascotSize.height() + QFontMetrics(nameFont()).height() + bottomPadding};
}

void CompanionCard::paintFace(QPainter& painter, const QRectF& card, const QString& title, bool selected,
                              bool dark)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = ContinuousCorners::roundedRect(card, cornerRadius);
    painter.fillPath(shape, Palette::paper().resolve(dark));
    if (selected) {
        // The wash is translucent and needs the paper beneath it; the border comes last so that
        // the wash does not tint it.
        painter.fillPath(shape, Palette::withOpacity(Palette::accent().resolve(dark), selectedWash));
        painter.fillPath(ContinuousCorners::border(card, cornerRadius, 2), Palette::accent().resolve(dark));
    } else {
        painter.fillPath(ContinuousCorners::border(card, cornerRadius, 1), Palette::rule().resolve(dark));
    }
    painter.setFont(nameFont());
    painter.setPen((selected ? Palette::accentText() : Palette::ink()).resolve(dark));
    // Starts 2 + 78 = 80 px below the card's top, right under the mascot, and is as tall as the
    // line counted in cardSize().
    const QRectF label(card.left(), card.top() + topPadding + mascotSize.height(), card.width(),
                       QFontMetrics(nameFont()).height());
    painter.drawText(label, Qt::AlignCenter, title);
}

QSize CompanionCard::sizeHint() const
{
    return cardSize();
}

void CompanionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFace(painter, rect(), name(m_character), isSelected(), StyleEnvironment::isDark(this));
}

} // namespace jg
