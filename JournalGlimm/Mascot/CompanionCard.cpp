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

constexpr int topPadding = 2;
constexpr int bottomPadding = 8;
constexpr double cornerRadius = 10;

const QFont& nameFont()
{
    static const QFont* const font =
        new QFont(Typography::systemFont(13, QFont::DemiBold, Typography::Design::serif));
    return *font;
}

} // namespace

CompanionCard::CompanionCard(GlimmCharacter character, bool isSelected, std::function<void()> choose,
                             QWidget* parent)
    : QAbstractButton(parent), m_character(character),
      m_mascot(new GlimmView({.state = GlimmState::idle,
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
                             nullptr, this))
{
    setCheckable(true);
    setChecked(isSelected);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name(character));
    m_mascot->setGeometry((width - mascotSize.width()) / 2, topPadding, mascotSize.width(),
                          mascotSize.height());
    connect(this, &QAbstractButton::clicked, this, [choose = std::move(choose)] { choose(); });
}

void CompanionCard::setSelected(bool selected)
{
    setChecked(selected);
}

QString CompanionCard::name(GlimmCharacter character)
{
    return character == GlimmCharacter::pip ? L10n::string(QStringLiteral("Pip"))
                                            : L10n::string(QStringLiteral("Luna"));
}

QSize CompanionCard::sizeHint() const
{
    return {width, topPadding + mascotSize.height() + QFontMetrics(nameFont()).height() + bottomPadding};
}

void CompanionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF card = rect();
    const QPainterPath shape = ContinuousCorners::roundedRect(card, cornerRadius);
    painter.fillPath(shape, Palette::paper().resolve(dark));
    if (isSelected()) {
        painter.fillPath(shape, Palette::withOpacity(Palette::accent().resolve(dark), 0.08));
        painter.fillPath(ContinuousCorners::border(card, cornerRadius, 2), Palette::accent().resolve(dark));
    } else {
        painter.fillPath(ContinuousCorners::border(card, cornerRadius, 1), Palette::rule().resolve(dark));
    }
    painter.setFont(nameFont());
    painter.setPen((isSelected() ? Palette::accentText() : Palette::ink()).resolve(dark));
    const QRectF label(0, topPadding + mascotSize.height(), width, QFontMetrics(nameFont()).height());
    painter.drawText(label, Qt::AlignCenter, name(m_character));
}

} // namespace jg
