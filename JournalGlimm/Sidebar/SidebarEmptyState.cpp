/*
 * Draws a small group of stars with a wrapped, centred line of text beneath, and reports the
 * height this needs at a given width. textRect() is the shared measure: heightForWidth() and
 * sizeHint() build on it and paintEvent() draws into it, so the room asked for matches the text
 * drawn. setRecording() swaps the line and has the widget measured and painted again.
 */
#include "JournalGlimm/Sidebar/SidebarEmptyState.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StarPaths.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

// Used both to measure and to draw the text; with different flags the lines could wrap differently
// from the height worked out for them.
constexpr int textFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

struct StarSpec {
    double side;
    double opacity;
    QPointF offset; // from the decoration's centre, y downwards
};

constexpr StarSpec starSpecs[] = {
    {14, 1, {-6, 4}},
    {8, 0.85, {10, -8}},
    {5, 0.7, {14, 9}},
};

} // namespace

QList<SidebarEmptyState::Star> SidebarEmptyState::stars(const QRectF& decoration)
{
    QList<Star> stars;
    for (const StarSpec& spec : starSpecs) {
        // In a decoration of 40 by 32 at the origin the centre is (20, 16), so the first star is
        // centred on (14, 20) and its rectangle runs from (7, 13) to (21, 27).
        const QPointF centre = decoration.center() + spec.offset;
        stars.append({QRectF(centre - QPointF(spec.side / 2, spec.side / 2), QSizeF(spec.side, spec.side)),
                      spec.opacity});
    }
    return stars;
}

QString SidebarEmptyState::text(bool recording)
{
    return L10n::string(recording ? QStringLiteral("Recording… your entry will appear here.")
                                  : QStringLiteral("Your pages will live here."));
}

QFont SidebarEmptyState::textFont()
{
    QFont font = Typography::systemFont(14, QFont::Normal, Typography::Design::serif);
    font.setItalic(true);
    return font;
}

SidebarEmptyState::SidebarEmptyState(QWidget* parent) : QWidget(parent), m_text(text(false))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(m_text);
}

void SidebarEmptyState::setRecording(bool recording)
{
    m_recording = recording;
    const QString shown = text(recording);
    // The text decides, not the flag, so setting the same state again causes no new layout or
    // repaint.
    if (shown != m_text) {
        m_text = shown;
        setAccessibleName(m_text);
        updateGeometry();
        update();
    }
}

QRectF SidebarEmptyState::textRect(int width) const
{
    // The padding is taken off both sides, so 260 leaves 212; below 48 the room stays at 0 instead
    // of turning negative.
    const double room = std::max(0.0, width - 2 * padding);
    // The height of 1e6 is just a bound the text will not reach; only the height it really takes
    // is used.
    const QRectF bounds = QFontMetricsF(textFont()).boundingRect(QRectF(0, 0, room, 1e6), textFlags, m_text);
    return QRectF(padding, padding + decorationSize.height() + spacing, room, std::ceil(bounds.height()));
}

int SidebarEmptyState::heightForWidth(int width) const
{
    // The text starts at 24 + 32 + 14 = 70, so a text 20 high gives 70 + 20 + 24 = 114.
    return int(std::ceil(textRect(width).bottom() + padding));
}

QSize SidebarEmptyState::sizeHint() const
{
    constexpr int width = 260;
    return {width, heightForWidth(width)};
}

void SidebarEmptyState::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QColor& gold = Palette::gold().resolve(dark);
    // Centred across the widget: at a width of 260 the decoration starts at (260 - 40) / 2 = 110.
    const QRectF decoration(QPointF((width() - decorationSize.width()) / 2, padding), decorationSize);
    for (const Star& star : stars(decoration)) {
        painter.fillPath(FourPointStar::path(star.rect), Palette::withOpacity(gold, star.opacity));
    }
    painter.setFont(textFont());
    painter.setPen(Palette::inkSoft().resolve(dark));
    painter.drawText(textRect(width()), textFlags, m_text);
}

} // namespace jg
