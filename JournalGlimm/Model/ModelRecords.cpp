#include "JournalGlimm/Model/ModelRecords.h"

#include <QTimeZone>

namespace jg {

RerunUndo RerunUndo::snapshot(const Entry& entry, RerunMode mode)
{
    // A re-run can take minutes; the undo is not offered (and cannot expire)
    // until it has finished.
    static const QDateTime distantFuture(QDate(4001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return RerunUndo{entry.id,
                     mode,
                     entry.title,
                     entry.transcript.tidy,
                     entry.transcript.raw,
                     entry.transcript.provider,
                     entry.tags,
                     entry.summary,
                     entry.mood,
                     entry.language,
                     distantFuture};
}

DeleteUndo DeleteUndo::make(const Entry& entry, const QDateTime& deletedAt)
{
    return DeleteUndo{entry.id, entry.displayTitle(), deletedAt.addSecs(undoSeconds)};
}

} // namespace jg
