/*
 * Turns a snapshot of the tag manager into a progress bar, a status line or a hint, and paints it.
 * stateOf takes the snapshot from the controller, setState keeps it when it differs from the last
 * one, and layout works out the text, colours and lines without touching the widget. paintEvent
 * runs layout again at the current width and draws from the result. Nothing here listens to the
 * controller, so a new snapshot has to be handed to setState.
 */
#include "JournalGlimm/Tags/TagFooterStatus.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace jg {

namespace {

// `text` broken into lines of `width`, at most `maximum`; the last one
// ends in an ellipsis when more would follow.
QStringList wrapped(const QString& text, double width, int maximum)
{
    QTextLayout layout(text, Typography::small());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // textLength is only known once the line has its width, so this comes first. The floor of
        // 1 keeps the width positive when a narrow footer leaves nothing beside the symbol.
        line.setLineWidth(std::max(width, 1.0));
        // With a maximum of 2, the first line breaks normally and the second takes all the
        // remaining text, which elidedText leaves whole if it fits.
        if (lines.size() == maximum - 1) {
            const QString rest = text.mid(line.textStart());
            lines.append(QFontMetricsF(Typography::small()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

TagFooterStatus::State TagFooterStatus::stateOf(const TagManagerController& controller)
{
    return {controller.isApplying(), controller.progress(), controller.status(), controller.statusIsError()};
}

TagFooterStatus::Drawn TagFooterStatus::layout(const State& state, double width)
{
    Drawn drawn;
    if (state.applying) {
        // A total of 0 would divide by zero, so it counts as 1: 0 of 0 gives 0, 3 of 10 gives 0.3,
        // and the clamp stops a count beyond the total at 1.
        const qint64 total = std::max<qint64>(state.progress.total, 1);
        drawn.kind = Kind::progress;
        drawn.barFraction = std::clamp(double(state.progress.completed) / double(total), 0.0, 1.0);
        drawn.text = state.progress.total >= 1 ? L10n::format(QStringLiteral("Updating %d of %d entries…"),
                                                              state.progress.completed, state.progress.total)
                                               : L10n::string(QStringLiteral("Updating entries…"));
        drawn.textColor = &Palette::inkSoft();
        // Beside the bar the text gets a single line: at width 400 that leaves 400 - 140 - 8 =
        // 252.
        drawn.lines = {
            QFontMetricsF(Typography::small())
                .elidedText(drawn.text, Qt::ElideRight, std::max(0.0, width - barWidth - spacing))};
        return drawn;
    }
    // Reached only when nothing is being applied, so an earlier status is hidden while a change
    // runs.
    if (state.status) {
        drawn.kind = Kind::status;
        drawn.symbol = state.statusIsError ? QStringLiteral("exclamationmark.triangle")
                                           : QStringLiteral("checkmark.circle");
        drawn.symbolColor = state.statusIsError ? &Palette::recordText() : &Palette::sage();
        drawn.textColor = state.statusIsError ? &Palette::recordText() : &Palette::inkSoft();
        drawn.text = *state.status;
        drawn.lines = wrapped(drawn.text, width - symbolSide - spacing, maximumLines);
        return drawn;
    }
    drawn.kind = Kind::hint;
    drawn.textColor = &Palette::inkSoft();
    drawn.text = L10n::string(QStringLiteral(
        "Changes apply to every entry with the tag and sync to your other devices. They can't be undone."));
    drawn.lines = wrapped(drawn.text, width, maximumLines);
    return drawn;
}

TagFooterStatus::TagFooterStatus(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // setState returns early for a state equal to the default one, so the hint's accessible name
    // has to be set here. The text does not depend on the width.
    setAccessibleName(layout(m_state, 400).text);
}

void TagFooterStatus::setState(const State& state)
{
    if (state == m_state) {
        return;
    }
    m_state = state;
    m_drawn = layout(m_state, width());
    setAccessibleName(m_drawn.text);
    updateGeometry();
    update();
}

QSize TagFooterStatus::sizeHint() const
{
    // Room for the full two lines in every state, so the hint keeps its height when a shorter text
    // replaces it.
    const int line = QFontMetrics(Typography::small()).lineSpacing();
    return {400, line * maximumLines};
}

QSize TagFooterStatus::minimumSizeHint() const
{
    return {barWidth, QFontMetrics(Typography::small()).lineSpacing() * maximumLines};
}

void TagFooterStatus::paintEvent(QPaintEvent*)
{
    const bool dark = StyleEnvironment::isDark(this);
    // The width may have changed since setState, and the line breaks depend on it.
    m_drawn = layout(m_state, width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(Typography::small());
    const double lineHeight = QFontMetricsF(Typography::small()).lineSpacing();
    double textLeft = 0;
    if (m_drawn.kind == Kind::progress) {
        const QRectF track(0, (height() - barHeight) / 2, barWidth, barHeight);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, barHeight / 2, barHeight / 2);
        painter.fillPath(trackPath, Palette::rule().resolve(dark));
        if (m_drawn.barFraction > 0) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(track.topLeft(), QSizeF(barWidth * m_drawn.barFraction, barHeight)),
                                barHeight / 2, barHeight / 2);
            painter.fillPath(fill, Palette::controlTint().resolve(dark));
        }
        textLeft = barWidth + spacing;
    } else if (!m_drawn.symbol.isEmpty()) {
        const QRectF symbol(0, (height() - symbolSide) / 2.0, symbolSide, symbolSide);
        Symbols::paint(painter, symbol, m_drawn.symbol, m_drawn.symbolColor->resolve(dark));
        textLeft = symbolSide + spacing;
    }
    // The hint has no symbol, so its text starts at 0 and its null symbolColor is never resolved.
    painter.setPen(m_drawn.textColor->resolve(dark));
    // Centres the block of lines: 40 high with lines of 15, one line starts at 12.5 and two start
    // at 5.
    const double top = (height() - lineHeight * m_drawn.lines.size()) / 2;
    for (int index = 0; index < m_drawn.lines.size(); ++index) {
        painter.drawText(QRectF(textLeft, top + index * lineHeight, width() - textLeft, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, m_drawn.lines[index]);
    }
}

} // namespace jg
