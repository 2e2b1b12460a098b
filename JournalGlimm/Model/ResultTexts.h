#pragma once

#include <QDir>
#include <QString>

class QWidget;

namespace jg {

struct SyncReport;

// The sentences that report a finished journal export and a finished sync,
// and the alert that follows an export the user asked to confirm. Counts
// are written in the interface language's digits without grouping.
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

// Opens the alert of a finished export over `window` (window-modal) and
// returns at once; "Show in Finder" shows the folder in the file manager,
// "OK" only closes it. The alert deletes itself when closed.
void presentExportFinished(QWidget* window, qint64 entries, const QString& folder);

} // namespace ResultTexts

} // namespace jg
