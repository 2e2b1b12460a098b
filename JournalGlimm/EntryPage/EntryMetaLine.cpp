/*
 * Joins the entry's time, its length and, when there is one, its origin into a single line with a
 * middle dot between the parts.
 */
#include "JournalGlimm/EntryPage/EntryMetaLine.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/L10n/WordCountText.h"
#include "JournalGlimm/Sync/EntryOriginLabel.h"

#include <QStringList>

namespace jg {

QString EntryMetaLine::text(const Entry& entry, qsizetype wordCount, const std::optional<EntryOrigin>& origin)
{
    static const QString separator = QStringLiteral(" \u00B7 ");
    QStringList parts{TimeText::timeFormatter().format(entry.createdAt)};
    // Only a typed entry uses `wordCount`; any other entry shows its duration instead.
    if (entry.isTyped()) {
        parts.append(L10n::string(QStringLiteral("Written")));
        parts.append(WordCountText::words(wordCount));
    } else {
        parts.append(DurationFormat::shortText(entry.duration));
    }
    if (origin) {
        parts.append(EntryOriginLabel::label(*origin));
    }
    return parts.join(separator);
}

} // namespace jg
