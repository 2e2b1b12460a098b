#pragma once

#include "JournalCore/Export/ExportLayout.h"
#include "JournalCore/Files/FileSystemCalls.h"

#include <functional>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <stop_token>

namespace jg {

class EntryStore;

// Writes the whole journal of a library into a folder a person can read
// without the app: Markdown per entry (in year folders) or per month, copies
// of the audio and photos, a README and a manifest. The export is built in a
// hidden staging folder inside the destination and swapped into place, so a
// failed or cancelled export leaves the destination as it was.
namespace JournalExport {

// Entries written so far out of all to write.
struct Progress {
    qint64 completed = 0;
    qint64 total = 0;

    // 1 when there is nothing to write.
    double fraction() const;
    bool operator==(const Progress&) const = default;
};

// What a finished export wrote. `files` and `bytes` count the audio and photo
// copies, the entry or month files and the README, not the manifest.
struct Report {
    QString folder; // the destination, standardised
    ExportLayout layout = ExportLayout::perEntry;
    qint64 entries = 0;
    qint64 files = 0;
    qint64 audioFiles = 0;
    qint64 missingAudio = 0; // voice entries whose recorded audio file is gone
    qint64 bytes = 0;
    qint64 attachmentFiles = 0;
    qint64 missingAttachments = 0; // photos gone or with an unusable name

    bool operator==(const Report&) const = default;
};

using ProgressHandler = std::function<void(const Progress&)>;

// Exports every entry that is not deleted into `destination` (created when
// missing), oldest first. `localeId` words untitled names and the month files'
// dates, `timeZone` dates every name and text, `now` is the export time
// written into the README and the manifest. `progress` is called on this
// thread, first with 0 of all and then after each entry or month file.
// Blocking: run it on a worker thread. `stop` is checked between entries and
// ends the export like a failure, with JournalError::cancelled. A destination
// that is the library folder or lies inside it (also through a symbolic link)
// is refused before anything is created. Any failure removes the staging
// folder and leaves the destination as it was; the error is thrown.
Report exportJournal(EntryStore& store, const QString& destination, ExportLayout layout, bool includeAudio,
                     bool includeAttachments, const QString& localeId, const QTimeZone& timeZone,
                     const QDateTime& now, const ProgressHandler& progress = {}, std::stop_token stop = {},
                     const FileSystemCalls& calls = FileSystemCalls::posix());

// Finishes what an export killed during its swap left in `destination`
// (ExportInstallation::recoverInterrupted): afterwards the folder holds the
// previous export or the new one, whole, and no staging folder of the
// export's own shape. A running export's staging folder looks like one a
// kill cut off, so an export holds the folder's ExportFolderLock for its
// whole run: a recovery that finds the folder held, by this process or
// another, leaves it alone (the export put it right when it began), and an
// export that starts meanwhile waits for the recovery. Nothing happens when
// the folder is not there. Blocking.
void recoverInterrupted(const QString& destination, const FileSystemCalls& calls = FileSystemCalls::posix());

} // namespace JournalExport

} // namespace jg
