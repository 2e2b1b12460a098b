/*
 * Turns an entry filter into a lead mark and a text, lays these out beside a cross in a capsule,
 * and paints the result. setFilter() stores what content() made of the filter, and both sizeHint()
 * and paintEvent() run that stored content through layout(), so the size asked for and the parts
 * drawn agree. Whether the chip is seen is left to its Fade, which is told only if a filter is
 * set; the content outlives the filter for that reason.
 */
#include "JournalGlimm/Sidebar/FilterChip.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Sidebar/SidebarSymbols.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/MoodDotShape.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Sync/EntryOriginLabel.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

FilterChip::Content FilterChip::content(const EntryFilter& filter)
{
    if (const auto* tag = std::get_if<EntryFilter::Tag>(&filter.value)) {
        return {Lead::none, QString(), QStringLiteral("#") + tag->tag};
    }
    if (const auto* mood = std::get_if<EntryFilter::Mood>(&filter.value)) {
        return {Lead::moodDot, mood->mood, MoodText::display(mood->mood)};
    }
    if (const auto* source = std::get_if<EntryFilter::Source>(&filter.value)) {
        return {Lead::symbol, SidebarSymbols::source(source->source), sourceText(source->source)};
    }
    // The one kind left is fetched without a test. std::get throws when the value holds something
    // else, so a new kind of filter needs its own branch above this line.
    const EntryOrigin origin = std::get<EntryFilter::Origin>(filter.value).origin;
    return {Lead::symbol, SidebarSymbols::origin(origin), EntryOriginLabel::label(origin)};
}

QString FilterChip::sourceText(EntrySource source)
{
    return L10n::string(source == EntrySource::text ? QStringLiteral("Typed") : QStringLiteral("Voice"));
}

FilterChip::Layout FilterChip::layout(const Content& content)
{
    const double textWidth = std::ceil(QFontMetricsF(Typography::chip()).horizontalAdvance(content.text));
    Layout layout;
    // x walks from left to right. A symbol and a text 40 wide give the lead 10 to 21, the text 26
    // to 66, the cross 71 to 79 and a capsule 89 wide; without a lead the text starts at 10 and
    // the capsule is 73 wide.
    double x = sidePadding;
    if (content.lead != Lead::none) {
        const double side = content.lead == Lead::moodDot ? moodDotSide : symbolSide;
        layout.lead = QRectF(x, (height - side) / 2, side, side);
        x += side + spacing;
    }
    layout.text = QRectF(x, 0, textWidth, height);
    x += textWidth + spacing;
    layout.cross = QRectF(x, (height - crossSide) / 2, crossSide, crossSide);
    layout.capsule = QRectF(0, 0, layout.cross.right() + sidePadding, height);
    return layout;
}

FilterChip::FilterChip(QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setToolTip(L10n::string(QStringLiteral("Show all entries")));
    setAccessibleName(L10n::string(QStringLiteral("Remove filter")));
    hide();
    m_fade = new Fade(this, Motion::chipFade);
}

void FilterChip::setFilter(const std::optional<EntryFilter>& filter)
{
    // The bar passes the filter again whenever the result count changes, so an equal one must
    // neither repaint the chip nor touch its fade.
    if (filter == m_filter) {
        return;
    }
    m_filter = filter;
    // A cleared filter keeps its content while the chip fades out.
    if (filter) {
        m_content = content(*filter);
        // The size policy is fixed, so the chip gets a new width only when its layout is told to
        // ask sizeHint() again.
        updateGeometry();
        update();
    }
    m_fade->setShown(filter.has_value());
}

double FilterChip::opacity() const
{
    return m_fade->opacity();
}

QSize FilterChip::sizeHint() const
{
    const QRectF capsule = layout(m_content).capsule;
    // A fraction of a pixel is rounded up, as rounding down would cut the capsule's right end.
    return {int(std::ceil(capsule.width())), int(capsule.height())};
}

void FilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QColor& text = Palette::accentText().resolve(dark);
    const Layout parts = layout(m_content);
    painter.fillPath(ContinuousCorners::capsule(parts.capsule),
                     Palette::withOpacity(Palette::accent().resolve(dark), tintOpacity));
    // layout() sets this rectangle exactly when the lead is not none, so the else branch below can
    // only be a symbol.
    if (parts.lead) {
        if (m_content.lead == Lead::moodDot) {
            MoodDotShape::paint(painter, *parts.lead, m_content.leadValue, dark);
        } else {
            Symbols::paint(painter, *parts.lead, m_content.leadValue, text);
        }
    }
    painter.setFont(Typography::chip());
    painter.setPen(text);
    painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_content.text);
    Symbols::paint(painter, parts.cross, QStringLiteral("xmark"), text);
}

} // namespace jg
