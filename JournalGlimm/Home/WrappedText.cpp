/*
 * Lets QTextLayout find the line breaks and cuts the text at them, eliding the last line allowed.
 */
#include "JournalGlimm/Home/WrappedText.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace jg {

QStringList WrappedText::lines(const QString& text, const QFont& font, double width, int maximumLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line has no length until it is given its width, so this comes before textLength().
        line.setLineWidth(width);
        if (maximumLines > 0 && lines.size() == maximumLines - 1) {
            // Takes all the text left, so elidedText() adds an ellipsis only if it overflows.
            const QString rest = text.mid(line.textStart()).trimmed();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace jg
