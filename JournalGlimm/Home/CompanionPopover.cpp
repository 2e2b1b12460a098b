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
#include <QVBoxLayout>

namespace jg {

namespace {

constexpr int padding = 14;
constexpr int spacing = 10;
constexpr double cornerRadius = 10;
// Room between the window and the companion it points at.
constexpr int gap = 6;

} // namespace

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
    column->setContentsMargins(padding, padding, padding, padding);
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
    adjustSize();
    move(anchor.center().x() - width() / 2, anchor.top() - gap - height());
    show();
    raise();
    activateWindow();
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
    const QRectF card = QRectF(rect());
    painter.fillPath(ContinuousCorners::roundedRect(card, cornerRadius), Palette::paper().resolve(dark));
    painter.fillPath(ContinuousCorners::border(card, cornerRadius, 1), Palette::rule().resolve(dark));
}

void CompanionPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_closed) {
        m_closed();
    }
}

} // namespace jg
