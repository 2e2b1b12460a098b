/*
 * Draws a small page in two steps: geometry() turns the rectangle and the size variant into
 * positions for the parts, and paint() fills them from back to front in the tokens of the given
 * style. Many positions are chained from the edge of an earlier part, so the order of the
 * assignments matters and a changed length shifts what follows it. Both are static and need no
 * widget; paintEvent() just supplies the widget's size and appearance.
 */
#include "JournalGlimm/Style/StyleSwatch.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StarPaths.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace jg {

namespace {

// The design's lengths at scale 1.
constexpr double deskRadius = 7;
constexpr double sheetLeft = 9;
constexpr double sheetTop = 8;
constexpr double sheetRadius = 5;
constexpr double marginX = 13;
constexpr double writingLeft = 19;
constexpr double writingRight = 9;
constexpr double writingTop = 3;
constexpr double stackSpacing = 4;
constexpr double headingSize = 19;
constexpr double headingSpacing = 5;
constexpr double headingDot = 6;
constexpr double swatchStar = 7;
constexpr double starRaise = 6;
constexpr double lineHeight = 2.5;
constexpr double lineWidth = 46;
constexpr double shortLineWidth = 32;
constexpr double ruleGap = 2;
constexpr double footerCapsuleWidth = 20;
constexpr double footerCapsuleHeight = 6;
constexpr double footerDot = 7;

// A token of the shown style, following the appearance but not the style in force.
QColor shown(const ColorPair& pair, bool dark, double opacity = 1)
{
    // The given opacity replaces any alpha the token has; it is not multiplied with it.
    QColor color = Palette::adaptive(pair.light, pair.dark).resolve(dark);
    color.setAlphaF(float(opacity));
    return color;
}

QPainterPath ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

} // namespace

StyleSwatch::Geometry StyleSwatch::geometry(const QRectF& rect, bool large)
{
    const double k = scale(large);
    Geometry g;
    g.scale = k;
    g.lineWidth = k;
    g.desk = rect;
    g.deskRadius = deskRadius * k;
    // Drawn far enough past the desk that its other corners and their outline
    // fall outside the clip.
    const double overrun = 2 * sheetRadius * k;
    // In a 120 by 66 desk at scale 1 the overrun is 10, so the sheet spans 9 to 130 across and 8
    // to 76 down.
    g.sheet = QRectF(rect.left() + sheetLeft * k, rect.top() + sheetTop * k,
                     rect.width() - sheetLeft * k + overrun, rect.height() - sheetTop * k + overrun);
    g.sheetRadius = sheetRadius * k;
    g.margin = QRectF(g.sheet.left() + marginX * k, g.sheet.top(), k, g.sheet.height());

    const double left = g.sheet.left() + writingLeft * k;
    // Measured from the desk, since the sheet's own right edge lies outside the clip: 111 in a
    // desk 120 wide at scale 1.
    const double right = rect.right() - writingRight * k;
    g.headingFont = Typography::systemFont(headingSize * k, QFont::DemiBold, Typography::Design::serif);
    const QFontMetricsF metrics(g.headingFont);
    const double top = g.sheet.top() + writingTop * k;
    g.heading = QRectF(left, top, metrics.horizontalAdvance(QStringLiteral("Aa")), metrics.height());
    // Text is drawn from its baseline, so this is kept beside the box; the dot and the star are
    // placed from it too.
    g.baseline = top + metrics.ascent();
    // Shapes in a baseline-aligned row stand on the baseline.
    g.headingDot = QRectF(g.heading.right() + headingSpacing * k, g.baseline - headingDot * k, headingDot * k,
                          headingDot * k);
    // The star floats: at scale 1 its bottom sits 6 above the baseline and its top 13 above.
    g.star = QRectF(right - swatchStar * k, g.baseline - swatchStar * k - starRaise * k, swatchStar * k,
                    swatchStar * k);

    g.line = QRectF(left, g.heading.bottom() + stackSpacing * k, lineWidth * k, lineHeight * k);
    g.shortLine = QRectF(left, g.line.bottom() + stackSpacing * k, shortLineWidth * k, lineHeight * k);
    g.rule = QRectF(left, g.shortLine.bottom() + (stackSpacing + ruleGap) * k, right - left, k);
    const double footerTop = g.rule.bottom() + stackSpacing * k;
    // The taller footer shape sets the row's height and both are centred in it: at scale 1 the row
    // is 7 high, so the 6 high capsule moves down by 0.5 and the dot by 0.
    const double footerHeight = std::max(footerCapsuleHeight, footerDot) * k;
    g.footerCapsule = QRectF(left, footerTop + (footerHeight - footerCapsuleHeight * k) / 2,
                             footerCapsuleWidth * k, footerCapsuleHeight * k);
    g.footerDot = QRectF(right - footerDot * k, footerTop + (footerHeight - footerDot * k) / 2, footerDot * k,
                         footerDot * k);
    return g;
}

void StyleSwatch::paint(QPainter& painter, const QRectF& rect, AppStyle style, bool large, bool dark)
{
    const StyleTokens& tokens = Palette::tokens(style);
    const Geometry g = geometry(rect, large);
    const QPainterPath desk = ContinuousCorners::roundedRect(g.desk, g.deskRadius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Cuts the sheet's overrun along the desk's rounded outline; intersecting keeps any clip the
    // caller had set.
    painter.setClipPath(desk, Qt::IntersectClip);
    painter.fillPath(desk, shown(tokens.paperDeep, dark));

    const QPainterPath sheet = ContinuousCorners::roundedRect(g.sheet, g.sheetRadius);
    painter.fillPath(sheet, shown(tokens.paper, dark));
    painter.strokePath(sheet, QPen(shown(tokens.rule, dark), g.lineWidth));
    painter.fillRect(g.margin, shown(tokens.rule, dark));

    painter.setFont(g.headingFont);
    painter.setPen(shown(tokens.ink, dark));
    painter.drawText(QPointF(g.heading.left(), g.baseline), QStringLiteral("Aa"));
    painter.fillPath(ellipse(g.headingDot), shown(tokens.accent, dark));
    painter.fillPath(FourPointStar::path(g.star), shown(tokens.gold, dark));

    painter.fillPath(ContinuousCorners::capsule(g.line), shown(tokens.inkSoft, dark, 0.55));
    painter.fillPath(ContinuousCorners::capsule(g.shortLine), shown(tokens.inkSoft, dark, 0.35));
    painter.fillRect(g.rule, shown(tokens.rule, dark));
    painter.fillPath(ContinuousCorners::capsule(g.footerCapsule), shown(tokens.accent, dark, 0.18));
    painter.fillPath(ellipse(g.footerDot), shown(tokens.record, dark));
    painter.restore();

    // The outline comes after restore() has lifted the desk's clip, so its antialiased edge is not
    // cut, and after the sheet, which runs off the desk. The render hint was restored too and is
    // set again.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousCorners::border(g.desk, g.deskRadius, g.lineWidth), shown(tokens.rule, dark));
    painter.restore();
}

StyleSwatch::StyleSwatch(AppStyle style, bool large, QWidget* parent)
    : QWidget(parent), m_style(style), m_large(large)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StyleSwatch::sizeHint() const
{
    // This gives 120 by 66 for the small variant and 162 by 96 for the large one.
    return {int(std::ceil(120 * scale(m_large))), int(designHeight(m_large))};
}

void StyleSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The width follows the widget but the height stays the design's, so any extra height is left
    // unpainted. The appearance is asked at each paint.
    paint(painter, QRectF(0, 0, width(), designHeight(m_large)), m_style, m_large,
          StyleEnvironment::isDark(this));
}

} // namespace jg
