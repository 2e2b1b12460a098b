/*
 * Resolves a dynamic colour at each paint and hands it to QLabel through the window text role.
 */
#include "JournalGlimm/Style/TokenLabel.h"

#include "JournalGlimm/Style/DynamicColor.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

namespace jg {

// Keeps a reference to the colour, which must outlive the label.
TokenLabel::TokenLabel(const DynamicColor& color, const QFont& font, QWidget* parent)
    : QLabel(parent), m_color(color)
{
    setFont(font);
    setTextFormat(Qt::PlainText);
}

void TokenLabel::paintEvent(QPaintEvent* event)
{
    const QColor color = m_color.resolve(StyleEnvironment::isDark(this));
    // Setting a palette schedules another paint, so it is set just when the colour differs.
    if (palette().color(QPalette::WindowText) != color) {
        QPalette colors = palette();
        colors.setColor(QPalette::WindowText, color);
        setPalette(colors);
    }
    QLabel::paintEvent(event);
}

} // namespace jg
