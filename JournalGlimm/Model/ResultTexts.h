#pragma once

#include <QDir>
#include <QString>

namespace jg {

struct SyncReport;

// The sentences that report a finished journal export and a finished sync.
// Counts are written in the interface language's digits without grouping.
namespace ResultTexts {

// "Exported 1 entry to ~/Journal" for exactly one entry, "Exported %d
// entries to …" for any other count; a folder inside the home folder is
// named from "~".
QString exportFinishedText(qint64 entries, const QString& folder);

// "Uploaded 3 · Downloaded 0", then deletions, conflicts and the number of
// errors, each only when there were any.
QString describe(const SyncReport& report);

// `path` with the home folder at its start replaced by "~", only at a path
// boundary: "/home/anna2" is not inside "/home/anna".
QString abbreviatedWithTilde(const QString& path, const QString& home = QDir::homePath());

} // namespace ResultTexts

} // namespace jg
