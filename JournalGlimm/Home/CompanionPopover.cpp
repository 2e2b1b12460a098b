/*
 * Shows the companion picker in a popup card whose arrow points down at an anchor rectangle. The
 * picker reads and writes the settings through two callbacks, and the settings' change signals
 * refresh it, so the popover holds no copy of the choice. Each opening renews the colours and the
 * selection before the popup is sized and placed; each hide reports back through m_closed.
 */
#include "JournalGlimm/Home/CompanionPopover.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Mascot/CompanionPicker.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace jg {

namespace {

constexpr int padding = 14;
constexpr int spacing = 10;
constexpr double cornerRadius = 10;
// Room between the arrow's tip and the companion it points at.
constexpr int gap = 2;

} // namespace

// The picker shows the override if there is one, otherwise the stored companion. Its callbacks
// hold `settings` by reference, so the settings must outlive the popover. The picker and the title
// are created without a parent and become children when added to the layout.
CompanionPopover::CompanionPopover(AppSettings& settings, std::function<void()> closed, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_settings(settings), m_closed(std::move(closed)),
      m_picker(new CompanionPicker(
          {[&settings] { return settings.companionOverride().value_or(settings.companion()); },
           [&settings](GlimmCharacter chosen) {
               settings.setCompanion(chosen);
           }})),
      m_title(new QLabel(L10n::string(QStringLiteral("Choose your companion"))))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_title->setFont(Typography::systemFont(14, QFont::DemiBold, Typography::Design::serif));
    auto* column = new QVBoxLayout(this);
    // The extra bottom margin keeps the content on the card and out of the arrow's strip.
    column->setContentsMargins(padding, padding, padding, padding + arrowHeight);
    column->setSpacing(spacing);
    column->addWidget(m_title, 0, Qt::AlignLeft);
    column->addWidget(m_picker, 0, Qt::AlignLeft);
    // The override may change at any time (the stored choice clears it).
    connect(&settings, &AppSettings::companionChanged, m_picker, &CompanionPicker::refresh);
    connect(&settings, &AppSettings::companionOverrideChanged, m_picker, &CompanionPicker::refresh);
}

void CompanionPopover::open(const QRect& anchor)
{
    restyle();
    m_picker->refresh();
    // Must come before the move, which uses the final size. For an anchor centred at x 119 with
    // its top at 500, a popover of 200 by 300 goes to (19, 198); its lower edge is then at 498, 2
    // px above the anchor.
    adjustSize();
    // The arrow on the bottom edge points down at the companion.
    move(anchor.center().x() - width() / 2, anchor.top() - gap - height());
    show();
    raise();
    activateWindow();
}

QPoint CompanionPopover::arrowTip() const
{
    return mapToGlobal(QPoint(width() / 2, height()));
}

void CompanionPopover::restyle()
{
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Palette::ink().resolve(StyleEnvironment::isDark(this)));
    m_title->setPalette(palette);
}

void CompanionPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    // The half-pixel inset centres the 1 px outline on whole pixels; the bottom also leaves the
    // arrow's height free.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - arrowHeight);
    const double middle = width() / 2.0;
    QPainterPath arrow;
    // The arrow's base reaches 1 px into the card, so the two shapes overlap and unite into one
    // outline with no line between them.
    arrow.moveTo(middle - arrowWidth / 2, card.bottom() - 1);
    arrow.lineTo(middle, card.bottom() + arrowHeight);
    arrow.lineTo(middle + arrowWidth / 2, card.bottom() - 1);
    arrow.closeSubpath();
    const QPainterPath shape = ContinuousCorners::roundedRect(card, cornerRadius).united(arrow).simplified();
    painter.fillPath(shape, Palette::paper().resolve(dark));
    painter.strokePath(shape, QPen(Palette::rule().resolve(dark), 1));
}

void CompanionPopover::hideEvent(QHideEvent* event)
{
    // Hiding covers a click outside the popup as well as a hide from code, so the callback needs
    // no other trigger.
    QWidget::hideEvent(event);
    if (m_closed) {
        m_closed();
    }
}

} // namespace jg
