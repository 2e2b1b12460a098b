#include "JournalGlimm/Ask/AskTurnView.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Typography.h"

#include <QFontMetricsF>
#include <QRegularExpression>

namespace jg {

InlineMarkdown::Text AskTurnView::styled(const QString& text, bool dark)
{
    InlineMarkdown::Text shown = InlineMarkdown::parse(text);
    // Exactly the form the answer's citations are written in: "[1, 2]" but
    // never "[1,2]", "[ 1]" or "[#1]", which are the author's own brackets.
    static const QRegularExpression marker(QStringLiteral(R"(\[\d+(?:, \d+)*\])"));
    if (!marker.isValid()) {
        return shown;
    }
    const QTextCharFormat format = markerFormat(dark);
    QList<QTextLayout::FormatRange> markers;
    for (auto match = marker.globalMatch(shown.plain); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        markers.append({int(found.capturedStart()), int(found.capturedLength()), format});
    }
    InlineMarkdown::overlay(shown, markers);
    return shown;
}

QTextCharFormat AskTurnView::markerFormat(bool dark)
{
    const QFont font = Typography::systemFont(markerSize, QFont::DemiBold);
    QTextCharFormat format;
    // Only the marker's own size, weight and family: emphasis around it stays.
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(Palette::accentText().resolve(dark));
    // Qt raises by a percentage of the font's height, not by a distance.
    format.setBaselineOffset(markerRaise / QFontMetricsF(font).height() * 100);
    return format;
}

} // namespace jg
