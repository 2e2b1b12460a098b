/*
 * Colours, places and animates one day's block. The constructor fixes the day, its label and
 * whether it can be clicked; place() must then give it a position, because painting and hit
 * testing both work from m_block. Enter and leave events meet in setHovering(), which changes
 * m_scale at once or through m_grow, and each change asks for a repaint. Colours are resolved on
 * every paint, so none are cached here.
 */
#include "JournalGlimm/Insights/MoodCell.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace jg {

MoodCell::MoodCell(Insights::DayMood item, bool isToday, QString label, std::function<void()> action,
                   QWidget* parent)
    : QAbstractButton(parent), m_item(std::move(item)), m_isToday(isToday), m_label(std::move(label)),
      m_grow(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    // hasEntries() reads m_item, not the parameter, which has been moved from by now.
    setEnabled(hasEntries());
    setToolTip(m_label);
    setAccessibleName(m_label);
    if (hasEntries()) {
        setCursor(Qt::PointingHandCursor);
    }
    m_grow->setDuration(growMilliseconds);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        update();
    });
    // An empty std::function throws when called, so without an action the signal stays
    // unconnected.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

MoodCell::~MoodCell() = default;

MoodCell::Colors MoodCell::colors(bool dark) const
{
    Colors colors;
    if (!hasEntries()) {
        colors.fill = Palette::rule().resolve(dark);
    } else {
        const Palette::MoodColors mood = Palette::moodColors(m_item.mood);
        colors.fill = mood.color.resolve(dark);
        colors.ring = Palette::withOpacity(mood.ring.resolve(dark), ringOpacity);
    }
    if (m_isToday) {
        colors.todayOutline = Palette::accent().resolve(dark);
    }
    return colors;
}

std::optional<QRectF> MoodCell::todayRect() const
{
    if (!m_isToday) {
        return std::nullopt;
    }
    return m_block.adjusted(-todayGrowth, -todayGrowth, todayGrowth, todayGrowth);
}

void MoodCell::place(const QRectF& block)
{
    // toAlignedRect() rounds outward to whole pixels, and the block keeps its fraction inside the
    // widget. A block at x 10.4, 20.2 wide, needs 7.4 to 33.6; the widget spans 7 to 34 and
    // m_block starts at 3.4.
    const QRect around = block.adjusted(-outset, -outset, outset, outset).toAlignedRect();
    m_block = block.translated(-around.topLeft());
    setGeometry(around);
    update();
}

void MoodCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Colors paint = colors(StyleEnvironment::isDark(this));
    if (const std::optional<QRectF> outline = todayRect(); outline && paint.todayOutline) {
        // The block's shape grown outward keeps its curve: the radius grows
        // by as much, leaving an even gap between outline and block. The
        // outline stays put while the block grows, so it never reaches past
        // the widget's room.
        painter.fillPath(ContinuousCorners::border(*outline, radius + todayGrowth, todayWidth),
                         *paint.todayOutline);
    }

    // Scaling about the block's centre spreads the growth evenly: at 1.12 a 24 px high block gains
    // 1.44 px above and below, within the outset of 3. The outline is already painted, so the
    // transform does not touch it.
    const QPointF centre = m_block.center();
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    painter.fillPath(ContinuousCorners::roundedRect(m_block, radius), paint.fill);
    if (paint.ring) {
        painter.fillPath(ContinuousCorners::border(m_block, radius, ringWidth), *paint.ring);
    }
}

void MoodCell::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void MoodCell::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

bool MoodCell::hitButton(const QPoint& position) const
{
    // The half pixel tests the pixel's centre. The shape is the block at rest, so growth does not
    // widen the hit area.
    return ContinuousCorners::roundedRect(m_block, radius).contains(QPointF(position) + QPointF(0.5, 0.5));
}

void MoodCell::setHovering(bool hovering)
{
    // Only a day that can be opened answers the pointer.
    hovering = hovering && hasEntries();
    if (m_hovering == hovering) {
        return;
    }
    m_hovering = hovering;
    const double target = hovering ? hoverScale : 1.0;
    // Stopping leaves m_scale where it was, and the next run starts from there, so a pointer that
    // leaves halfway shrinks the block without a jump.
    m_grow->stop();
    if (StyleEnvironment::reducesMotion()) {
        m_scale = target;
        update();
        return;
    }
    m_grow->setStartValue(m_scale);
    m_grow->setEndValue(target);
    m_grow->start();
}

} // namespace jg
