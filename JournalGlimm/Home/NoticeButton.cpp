#include "JournalGlimm/Home/NoticeButton.h"

#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/DynamicColor.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

constexpr double pressedOpacity = 0.8;

} // namespace

NoticeButton::NoticeButton(const QString& title, const DynamicColor* fill, QWidget* parent)
    : HomeButton(parent), m_fill(fill)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTitle(title);
}

void NoticeButton::setTitleColor(const DynamicColor* color)
{
    m_titleColor = color;
    update();
}

QSize NoticeButton::sizeHint() const
{
    const double text = QFontMetricsF(HomeFonts::button()).horizontalAdvance(this->text());
    return {int(std::ceil(text + 2 * sidePadding)), int(height)};
}

void NoticeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    if (isDown()) {
        painter.setOpacity(pressedOpacity);
    }
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor title;
    if (m_fill) {
        painter.fillPath(ContinuousCorners::roundedRect(shape, radius), m_fill->resolve(dark));
        title = m_titleColor ? m_titleColor->resolve(dark) : QColor(Qt::white);
    } else {
        painter.fillPath(ContinuousCorners::roundedRect(shape, radius), Palette::paper().resolve(dark));
        painter.fillPath(ContinuousCorners::border(shape, radius, 1), Palette::rule().resolve(dark));
        title = Palette::ink().resolve(dark);
    }
    painter.setFont(HomeFonts::button());
    painter.setPen(title);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace jg
