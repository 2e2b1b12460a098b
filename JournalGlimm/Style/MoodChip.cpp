/*
 * Turns a stored mood word into a display name and draws that beside a dot on a capsule. refresh()
 * derives the name and the accessible label from the stored word; sizeHint() and paintEvent() then
 * both take their geometry from layout(), so the size asked for and the drawing agree. A change of
 * interface language shows only after refresh() runs again.
 */
#include "JournalGlimm/Style/MoodChip.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/MoodDotShape.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

MoodChip::Layout MoodChip::layout(const QString& displayText)
{
    // Worked through for a text 41 wide: the dot spans x 10 to 18 and y 7 to 15, the text x 24 to
    // 65, and the capsule is 75 wide.
    const double textWidth = std::ceil(QFontMetricsF(Typography::chip()).horizontalAdvance(displayText));
    Layout layout;
    layout.dot = QRectF(sidePadding, (height - dotSize) / 2, dotSize, dotSize);
    layout.text = QRectF(layout.dot.right() + spacing, 0, textWidth, height);
    layout.capsule = QRectF(0, 0, layout.text.right() + sidePadding, height);
    return layout;
}

MoodChip::MoodChip(QString mood, QWidget* parent) : QWidget(parent), m_mood(std::move(mood))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void MoodChip::setMood(const QString& mood)
{
    m_mood = mood;
    refresh();
}

void MoodChip::refresh()
{
    m_display = MoodText::display(m_mood);
    setAccessibleName(L10n::string(QStringLiteral("Mood")) + QStringLiteral(": ") + m_display);
    // The new name may be wider or narrower than the old one, so the layout is told as well as the
    // painting.
    updateGeometry();
    update();
}

QSize MoodChip::sizeHint() const
{
    const QRectF capsule = layout(m_display).capsule;
    return {int(std::ceil(capsule.width())), int(capsule.height())};
}

void MoodChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(m_display);
    painter.fillPath(ContinuousCorners::capsule(parts.capsule), Palette::paper().resolve(dark));
    painter.fillPath(ContinuousCorners::capsuleBorder(parts.capsule, 1), Palette::rule().resolve(dark));
    // The stored word as written: the dot normalises it itself.
    MoodDotShape::paint(painter, parts.dot, m_mood, dark);
    painter.setFont(Typography::chip());
    painter.setPen(Palette::ink().resolve(dark));
    painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_display);
}

} // namespace jg
