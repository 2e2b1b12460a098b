#include "JournalGlimm/Onboarding/OnboardingConfirmation.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

QFont confirmationFont()
{
    return Typography::systemFont(OnboardingConfirmation::textSize, QFont::Medium);
}

} // namespace

OnboardingConfirmation::OnboardingConfirmation(const QString& text, QWidget* parent)
    : QWidget(parent), m_text(text)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OnboardingConfirmation::sizeHint() const
{
    const QFontMetricsF metrics(confirmationFont());
    return {int(std::ceil(symbolSide + symbolGap + metrics.horizontalAdvance(m_text))) + 2,
            int(std::ceil(std::max(symbolSide, metrics.height())))};
}

void OnboardingConfirmation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = Palette::sage().resolve(StyleEnvironment::isDark(this));
    Symbols::paint(painter, QRectF(1, (height() - symbolSide) / 2, symbolSide, symbolSide),
                   QStringLiteral("checkmark.circle.fill"), color);
    painter.setFont(confirmationFont());
    painter.setPen(color);
    painter.drawText(QRectF(1 + symbolSide + symbolGap, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

} // namespace jg
