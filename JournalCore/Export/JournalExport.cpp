/*
 * Exports a journal as Markdown, audio and photos by building everything in a hidden staging
 * folder and swapping it into place only when complete. exportJournal checks the destination,
 * takes its lock, recovers leftovers, then lets build drive one Run, which reads the store and
 * writes through Staging. The copy passes must come before the Markdown passes, because they
 * record which files really arrived and the text is rendered from those records. Counts gather in
 * the Run's Report, which feeds the README and goes back to the caller. recoverInterrupted does
 * the recovery alone and gives up at once when the lock is held.
 */
#include "JournalCore/Export/JournalExport.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Export/ExportFolderLock.h"
#include "JournalCore/Export/ExportInstallation.h"
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/PercentEncoding.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace jg::JournalExport {

double Progress::fraction() const
{
    // An export of no entries counts as finished instead of dividing by zero; 3 of 12 gives 0.25.
    return total < 1 ? 1.0 : double(completed) / double(total);
}

namespace {

// Export files hold journal text: user-only, like the library itself.
constexpr mode_t exportFileMode = 0600;

// Takes the error as a number, so a caller can save errno before a close or other cleanup
// overwrites it.
[[noreturn]] void throwStorage(const QString& text, int error)
{
    throw JournalError::storage(text + QStringLiteral(" (errno ") + QString::number(error) + u')');
}

// MARK: Refusal

// The path with every symbolic link resolved, for a path whose end may not
// exist yet: the deepest existing ancestor is resolved and the rest appended.
QString resolvedPath(const QString& path)
{
    // With "/home/u/link" pointing to "/data" and nothing below it, "/home/u/link/new/sub"
    // collects "sub", then "new", then resolves the link, giving "/data/new/sub".
    QString existing = path;
    QStringList missing;
    for (;;) {
        const QFileInfo info(existing);
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            missing.prepend(canonical);
            // When the ancestor found is "/", the join yields a doubled slash, which cleanPath
            // folds into one.
            return QDir::cleanPath(missing.join(u'/'));
        }
        // Nothing lies above the root, so without this exit a root that does not resolve would
        // keep the loop going forever.
        if (existing == QLatin1String("/") || existing.isEmpty()) {
            return path;
        }
        missing.prepend(info.fileName());
        existing = info.path();
    }
}

// An export inside the library would be read back by the library's scans
// and synced; both paths are resolved, so no link leads around the check.
void refuseInsideLibrary(const QString& folder, const QString& libraryRoot)
{
    const QString destination = resolvedPath(folder);
    const QString root = resolvedPath(QDir::cleanPath(libraryRoot));
    // The slash after the root keeps a sibling out of the match: "/data/journal-export" is not
    // inside "/data/journal". A library at "/" needs its own test, since "//" begins no cleaned
    // path.
    const bool inside =
        root == QLatin1String("/") || destination == root || destination.startsWith(root + u'/');
    if (inside) {
        throw JournalError::storage(QStringLiteral("Export folder is inside the journal folder"));
    }
}

// MARK: Staging

// Writes into the staging folder through the injected calls. Nothing here is
// flushed file by file: the whole tree is flushed once before the swap.
class Staging {
public:
    // Only remembers the root; the caller makes that folder before the first write. The calls are
    // held by reference and must outlive this object.
    Staging(QString root, const FileSystemCalls& calls) : m_root(std::move(root)), m_calls(calls) {}

    const QString& root() const { return m_root; }

    void makeFolder(const QString& relative)
    {
        // Parents are made first by recursion: "audio/2025" makes "audio", then itself. Names
        // already in m_folders end the recursion without another system call.
        if (relative.isEmpty() || m_folders.contains(relative)) {
            return;
        }
        const qsizetype slash = relative.lastIndexOf(u'/');
        if (slash > 0) {
            makeFolder(relative.left(slash));
        }
        // A folder that already exists is as good as a new one here; any other error ends the
        // export.
        if (m_calls.mkdir(FilePath::nativePath(m_root + u'/' + relative), PrivateFolder::mode) != 0 &&
            errno != EEXIST) {
            throwStorage(QStringLiteral("Could not create the folder ") + relative, errno);
        }
        m_folders.insert(relative);
    }

    // Returns the number of bytes written.
    qint64 writeText(const QString& relative, const QString& text)
    {
        makeParent(relative);
        const QByteArray bytes = text.toUtf8();
        const int fd = createFile(relative);
        // The write error is held rather than thrown, so that finishFile can close the descriptor
        // before reporting it. The size returned counts UTF-8 bytes, not characters: "é" adds 2.
        const int error = m_calls.writeAll(fd, bytes);
        finishFile(fd, relative, error, QStringLiteral("Could not write "));
        return bytes.size();
    }

    void writeData(const QString& relative, const QByteArray& bytes)
    {
        // Makes no parent folder, so the name must lie directly in the root or in a folder made
        // earlier. Returns no size either, which leaves the manifest out of the reported bytes.
        const int fd = createFile(relative);
        finishFile(fd, relative, m_calls.writeAll(fd, bytes), QStringLiteral("Could not write "));
    }

    // Copies the file with the kernel's copy; returns the copy's size.
    qint64 copy(const QString& source, const QString& relative)
    {
        makeParent(relative);
        // Non-blocking, so a FIFO in place of a file cannot hold the export.
        const int input = m_calls.openRetrying(FilePath::nativePath(source),
                                               O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
        // The source may have changed since isRegularFile looked at it; O_NOFOLLOW makes the open
        // fail if a link now stands there. A failure here ends the export, whereas a file that
        // check rejects is only counted as missing.
        if (input < 0) {
            throwStorage(QStringLiteral("Could not read ") + QFileInfo(source).fileName(), errno);
        }
        int output = -1;
        // The descriptors are plain numbers that nothing closes by itself, so the input must be
        // closed by hand before the exception goes on.
        try {
            output = createFile(relative);
        } catch (...) {
            m_calls.close(input);
            throw;
        }
        int error = m_calls.copyAll(input, output);
        struct stat info {};
        // The size is read from the finished copy while it is still open, and only after a copy
        // that worked, so an earlier error is not overwritten.
        if (error == 0 && ::fstat(output, &info) != 0) {
            error = errno;
        }
        m_calls.close(input);
        // Throws on any error so far, so the size below is returned only when fstat filled it in.
        finishFile(output, relative, error, QStringLiteral("Could not copy "));
        return qint64(info.st_size);
    }

private:
    void makeParent(const QString& relative)
    {
        // A name without a slash lies directly in the root and needs no folder.
        const qsizetype slash = relative.lastIndexOf(u'/');
        if (slash > 0) {
            makeFolder(relative.left(slash));
        }
    }

    int createFile(const QString& relative)
    {
        // O_EXCL turns two items with the same name into an error instead of letting the second
        // overwrite the first.
        const int fd = m_calls.openRetrying(FilePath::nativePath(m_root + u'/' + relative),
                                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exportFileMode);
        if (fd < 0) {
            throwStorage(QStringLiteral("Could not create ") + relative, errno);
        }
        return fd;
    }

    void finishFile(int fd, const QString& relative, int error, const QString& verb)
    {
        // Closes the descriptor in every case, so callers must not use it afterwards. A file
        // system may report a failed write only at close, so that result counts too, but an
        // earlier error takes precedence as the nearer cause.
        if (m_calls.close(fd) != 0 && error == 0) {
            error = errno;
        }
        if (error != 0) {
            throwStorage(verb + relative, error);
        }
    }

    QString m_root;
    const FileSystemCalls& m_calls;
    // Relative paths of the folders made so far, so a year with hundreds of files costs one mkdir.
    QSet<QString> m_folders;
};

// Flushes everything written on the destination's file system at once: far
// cheaper than a flush per file, and the swap must not rename in names whose
// content might not survive a power cut.
void flushFileSystem(const QString& folder, const FileSystemCalls& calls)
{
    // syncfs accepts any descriptor on the file system, so opening the folder itself is enough.
    const int fd = calls.openRetrying(FilePath::nativePath(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        throwStorage(QStringLiteral("Could not open the export folder"), errno);
    }
    // The error is saved before close, which may change errno.
    const int error = calls.syncfs(fd) == 0 ? 0 : errno;
    calls.close(fd);
    if (error != 0) {
        throwStorage(QStringLiteral("Could not flush the export to disk"), error);
    }
}

// The staging folder goes once the export ends, with what the swap replaced,
// unless it holds earlier items a failed swap could not put back: those
// stay for the next export to return.
void removeStaging(const QString& staging, bool succeeded)
{
    const QString previous = staging + u'/' + ExportInstallation::previousFolderName;
    // After a success the set-aside items are the replaced export and are meant to go. After a
    // failure they matter, unless ".previous" is empty or absent: the run failed before the swap,
    // everything was put back, or the rollback renamed the staging folder to a visible name,
    // leaving nothing at this path.
    if (!succeeded &&
        !QDir(previous).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        log(QStringLiteral("export: kept the staging folder, which holds items not put back"));
        return;
    }
    // A failed removal is only logged: it must not turn a finished export into an error, nor
    // replace the exception that is on its way out of a failed one. The next recovery of the
    // folder tries the removal again.
    try {
        LibraryFiles::removeFolderIfPresent(staging);
    } catch (const JournalError& error) {
        log(QStringLiteral("export: could not remove the staging folder: ") + error.errorDescription());
    }
}

// A link inside an entry folder is not the entry's file: following it could
// copy a file from anywhere on the machine into the export.
bool isRegularFile(const QString& path)
{
    // lstat describes the link itself instead of its target. A path that does not exist gives
    // false as well, so callers need no separate test for it.
    struct stat info {};
    return ::lstat(FilePath::nativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// MARK: Export

QString plural(qint64 count, const QString& word)
{
    // Only a count of 1 stays singular: "0 files", "1 file", "2 files".
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QString encodedLink(const QString& prefix)
{
    // If the prefix cannot be encoded it is used as it is, so the links are still written.
    return PercentEncoding::encoded(prefix, PercentEncoding::pathCharacters).value_or(prefix);
}

// The state of one export. Call setEntries first, then the copy passes, then one of the two
// writing passes. The store, progress handler, stop token and staging are references and must
// outlive the run.
class Run {
public:
    Run(EntryStore& store, ExportLayout layout, const QString& localeId, const QTimeZone& timeZone,
        const ProgressHandler& progress, const std::stop_token& stop, Staging& staging)
        : m_store(store), m_layout(layout), m_localeId(localeId), m_timeZone(timeZone), m_progress(progress),
          m_stop(stop), m_staging(staging)
    {
    }

    void setEntries(QList<Entry> entries)
    {
        // The entries must already be in export order, since month grouping and the README's date
        // range rely on it. Names are worked out once for the whole list, so an entry's text,
        // audio and photos share one base name.
        m_entries = std::move(entries);
        m_names = JournalExporter::baseNames(m_entries, m_localeId, m_timeZone);
        m_report.entries = m_entries.size();
    }

    void reportProgress() const
    {
        // Progress counts entries whose Markdown is written, so it stays at 0 while audio and
        // photos are copied.
        if (m_progress) {
            m_progress(Progress{m_completed, qint64(m_entries.size())});
        }
    }

    void copyAudio()
    {
        for (const Entry& entry : std::as_const(m_entries)) {
            // Each pass looks for a stop request between items, so a cancel waits for the copy in
            // hand and then leaves through the same cleanup as a failure.
            checkStop();
            if (entry.isTyped()) {
                continue;
            }
            QString source;
            try {
                source = m_store.audioURL(entry);
            } catch (const JournalError&) {
                // An error from the store is treated like a file that is not there: one unreadable
                // entry does not end the export.
                source.clear();
            }
            if (source.isEmpty() || !isRegularFile(source)) {
                // Without an audio record the default name was only a guess.
                if (entry.audio) {
                    ++m_report.missingAudio;
                }
                continue;
            }
            // The copy keeps the source's own extension, the part after the last dot; a file
            // without one gets "m4a". A 2025 entry's audio thus lands at "audio/2025/<base>.m4a".
            const QString suffix = QFileInfo(source).suffix();
            const JournalExporter::EntryName& name = m_names[entry.id];
            const QString relative = JournalExporter::audioFolderName + u'/' + name.year + u'/' + name.base +
                                     u'.' + (suffix.isEmpty() ? QStringLiteral("m4a") : suffix);
            m_report.bytes += m_staging.copy(source, relative);
            // Recorded only once the copy has succeeded, so a month file is never given the path
            // of audio that was not exported.
            m_audioPaths.insert(entry.id, relative);
            ++m_report.audioFiles;
        }
    }

    void copyPhotos()
    {
        for (const Entry& entry : std::as_const(m_entries)) {
            checkStop();
            if (entry.attachments.isEmpty()) {
                continue;
            }
            const JournalExporter::EntryName& name = m_names[entry.id];
            // Photos sit beside the text that shows them: "attachments/2025/<base>" for month
            // files at the top, "2025/attachments/<base>" for entry files inside the year folder.
            const QString folder =
                m_layout == ExportLayout::perMonth
                    ? JournalExporter::attachmentsFolderName + u'/' + name.year + u'/' + name.base
                    : name.year + u'/' + JournalExporter::attachmentsFolderName + u'/' + name.base;
            QSet<QString> copied;
            for (const AttachmentInfo& attachment : entry.attachments) {
                QString source;
                try {
                    source = m_store.attachmentURL(entry.id, attachment.fileName);
                } catch (const JournalError&) {
                    source.clear();
                }
                if (source.isEmpty() || !isRegularFile(source)) {
                    ++m_report.missingAttachments;
                    continue;
                }
                m_report.bytes += m_staging.copy(source, folder + u'/' + attachment.fileName);
                copied.insert(attachment.fileName);
                ++m_report.attachmentFiles;
                ++m_report.files;
            }
            // An entry with no copied photo gets no record, which exportedForm reads as an empty
            // set and so drops all its attachments.
            if (copied.isEmpty()) {
                continue;
            }
            m_copiedNames.insert(entry.id, copied);
            // Links are relative to the Markdown file. A month file at the top needs the whole
            // path; an entry file already lies in the year folder, so the year is left out.
            const QString prefix = m_layout == ExportLayout::perMonth
                                       ? folder
                                       : JournalExporter::attachmentsFolderName + u'/' + name.base;
            m_attachmentLinks.insert(entry.id, encodedLink(prefix));
        }
    }

    void writeEntryFiles()
    {
        for (const Entry& entry : std::as_const(m_entries)) {
            checkStop();
            const JournalExporter::EntryName& name = m_names[entry.id];
            // The fallback prefix applies to entries without a copied photo, whose attachments
            // exportedForm has already removed.
            const QString text = MarkdownRenderer::render(
                exportedForm(entry), m_attachmentLinks.value(entry.id, QStringLiteral("attachments")));
            m_report.bytes += m_staging.writeText(name.year + u'/' + name.base + QStringLiteral(".md"), text);
            ++m_report.files;
            ++m_completed;
            reportProgress();
        }
    }

    void writeMonthFiles()
    {
        // A fixed locale, not the user's, decides how the file name is written.
        const DatePattern monthKey(QStringLiteral("yyyy-MM"), QStringLiteral("en_US_POSIX"));
        qsizetype start = 0;
        // Takes one run of neighbouring entries per turn: with two from January and one from
        // March, the first turn covers indexes 0 and 1 and writes the January file, the second
        // starts at 2. Out of time order, a month could come up twice, and creating its file again
        // would fail.
        while (start < m_entries.size()) {
            checkStop();
            const QString key = monthKey.format(m_entries[start].createdAt, m_timeZone);
            QList<Entry> group;
            qsizetype end = start;
            for (; end < m_entries.size(); ++end) {
                // The first entry joins its group without a test, so a group is never empty and
                // the outer loop always moves on.
                if (end > start && monthKey.format(m_entries[end].createdAt, m_timeZone) != key) {
                    break;
                }
                group.append(exportedForm(m_entries[end]));
            }
            // The first instant of the month: in a zone whose clocks skip
            // midnight on the first, the day starts at the end of the gap.
            const QDate day = m_entries[start].createdAt.toTimeZone(m_timeZone).date();
            QDateTime monthStart = QDate(day.year(), day.month(), 1).startOfDay(m_timeZone);
            // If the zone yields no valid start of day, the group's first entry stands in, as it
            // lies in the same month.
            if (!monthStart.isValid()) {
                monthStart = m_entries[start].createdAt;
            }
            const QString text = JournalExporter::renderMonth(group, monthStart, m_audioPaths,
                                                              m_attachmentLinks, m_timeZone, m_localeId);
            m_report.bytes += m_staging.writeText(key + QStringLiteral(".md"), text);
            ++m_report.files;
            // Progress advances by a whole month at a time: a month of 20 entries moves it by 20.
            m_completed += group.size();
            reportProgress();
            start = end;
        }
    }

    Report& report() { return m_report; }
    const QList<Entry>& entries() const { return m_entries; }

private:
    void checkStop() const
    {
        if (m_stop.stop_requested()) {
            throw JournalError::cancelled();
        }
    }

    // The entry with only the attachments that were copied, so that nothing
    // links to a photo the export does not hold.
    Entry exportedForm(const Entry& entry) const
    {
        // An entry without a record gives an empty set. That is also the case for every entry when
        // photos are left out of the export, so the text then mentions none.
        const QSet<QString> copied = m_copiedNames.value(entry.id);
        // The copied names all come from this entry's own list, so equal counts mean nothing was
        // lost. With 2 of 3 photos copied, the narrowed entry below lists those 2 in their
        // original order.
        if (entry.attachments.isEmpty() || copied.size() == entry.attachments.size()) {
            return entry;
        }
        Entry narrowed = entry;
        narrowed.attachments.clear();
        for (const AttachmentInfo& attachment : entry.attachments) {
            if (copied.contains(attachment.fileName)) {
                narrowed.attachments.append(attachment);
            }
        }
        return narrowed;
    }

    EntryStore& m_store;
    ExportLayout m_layout;
    QString m_localeId;
    QTimeZone m_timeZone;
    const ProgressHandler& m_progress;
    const std::stop_token& m_stop;
    Staging& m_staging;

    QList<Entry> m_entries;
    QHash<QString, JournalExporter::EntryName> m_names;
    // Filled by copyAudio alone, so it stays empty when audio is not included.
    QHash<QString, QString> m_audioPaths;      // relative, not encoded
    QHash<QString, QString> m_attachmentLinks; // encoded link prefixes
    QHash<QString, QSet<QString>> m_copiedNames;
    qint64 m_completed = 0;
    Report m_report;
};

// Call this after the copy passes, since it prints their counts.
QString readmeText(const Report& report, const QList<Entry>& entries, bool includeAudio,
                   const QTimeZone& timeZone, const QDateTime& now)
{
    const bool perEntry = report.layout == ExportLayout::perEntry;
    QStringList lines{QStringLiteral("# Journal Glimm export"), QString()};
    lines.append(QStringLiteral("- Exported: ") +
                 JournalExporter::fixedDate(now, QStringLiteral("yyyy-MM-dd HH:mm ZZZZZ"), timeZone));
    const auto typed =
        std::count_if(entries.cbegin(), entries.cend(), [](const Entry& entry) { return entry.isTyped(); });
    QString entriesLine = QStringLiteral("- Entries: ") + QString::number(entries.size());
    if (typed > 0) {
        entriesLine +=
            QStringLiteral(" (") + QString::number(typed) + QStringLiteral(" typed, without audio)");
    }
    lines.append(entriesLine);
    lines.append(perEntry
                     ? QStringLiteral("- Layout: one file per entry (`YYYY/YYYY-MM-DD Title.md`)")
                     : QStringLiteral("- Layout: one file per month (`YYYY-MM.md`, oldest entry first)"));
    // first() and last() need at least one entry; on sorted entries they are the oldest and the
    // newest.
    if (!entries.isEmpty()) {
        const QString day = QStringLiteral("yyyy-MM-dd");
        lines.append(QStringLiteral("- Range: ") +
                     JournalExporter::fixedDate(entries.first().createdAt, day, timeZone) +
                     QStringLiteral(" to ") +
                     JournalExporter::fixedDate(entries.last().createdAt, day, timeZone));
    }
    // Adds nothing for 0; for 2 it gives " (2 not on this computer)".
    const auto notHere = [](qint64 missing) {
        return missing > 0 ? QStringLiteral(" (") + QString::number(missing) +
                                 QStringLiteral(" not on this computer)")
                           : QString();
    };
    if (includeAudio) {
        lines.append(QStringLiteral("- Audio: ") + plural(report.audioFiles, QStringLiteral("file")) +
                     QStringLiteral(" in `audio/`, named like the entries") + notHere(report.missingAudio));
    } else {
        lines.append(QStringLiteral("- Audio: not included"));
    }
    // Photos that are all missing still get a line, such as "0 files (3 not on this computer)".
    // When photos were not asked for, both counts are 0 and the line is left out.
    if (report.attachmentFiles > 0 || report.missingAttachments > 0) {
        lines.append(
            QStringLiteral("- Photos: ") + plural(report.attachmentFiles, QStringLiteral("file")) +
            (perEntry ? QStringLiteral(" in `YYYY/attachments/<entry file name>/`, linked from each entry")
                      : QStringLiteral(" in `attachments/YYYY/<entry name>/`, linked from the month files")) +
            notHere(report.missingAttachments));
    }
    lines.append(QString());
    lines.append(
        perEntry ? QStringLiteral(
                       "Each file starts with YAML front matter (id, title, date, duration, source, client "
                       "when known, language, tags, mood, summary, attachments when there are photos), "
                       "then the tidied text, the entry's photos, and the original transcript (for typed "
                       "entries, the text as typed).")
                 : QStringLiteral(
                       "Each entry is a `##` section with its date, length (\"written\" for typed "
                       "entries), mood and tags, the summary as a quote, the tidied text, its photos, and "
                       "the original transcript (for typed entries, the text as typed)."));
    lines.append(QString());
    lines.append(QStringLiteral(
        "Deleted entries are not included. Exporting again to this folder replaces these files."));
    // The last empty item makes the joined text end with a newline.
    lines.append(QString());
    return lines.join(u'\n');
}

// Oldest first; entries of one instant by id.
QList<Entry> exportOrder(QList<Entry> entries)
{
    // The id settles ties, so entries of the same instant come in the same order on every export.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.createdAt != b.createdAt) {
            return a.createdAt < b.createdAt;
        }
        return a.id < b.id;
    });
    return entries;
}

QStringList ownedNamesIn(const QString& folder)
{
    QDir dir(folder);
    // A missing folder would otherwise list as empty and produce a manifest that owns nothing.
    if (!dir.exists()) {
        throw JournalError::storage(QStringLiteral("Could not list the export's staging folder"));
    }
    QStringList owned;
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // Reading the folder back lists what was really built. The list becomes both the
        // manifest's items and the names the swap moves, so what is installed and what the next
        // export may replace stay the same.
        if (ExportInstallation::isOwnedName(name)) {
            owned.append(name);
        }
    }
    // Code point order; owned names hold no surrogates, so UTF-16 order is it.
    std::sort(owned.begin(), owned.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return owned;
}

void build(Run& run, Staging& staging, ExportLayout layout, bool includeAudio, bool includeAttachments,
           const QTimeZone& timeZone, const QDateTime& now, const FileSystemCalls& calls,
           const QString& destination)
{
    if (includeAudio) {
        run.copyAudio();
    }
    // This assigns rather than adds, so it must come before the passes that count up. In the
    // per-entry layout, 12 audio files, 3 photos and 10 entries end at 26 with the README; the
    // manifest is not counted.
    run.report().files = run.report().audioFiles;
    if (includeAttachments) {
        run.copyPhotos();
    }
    if (layout == ExportLayout::perEntry) {
        run.writeEntryFiles();
    } else {
        run.writeMonthFiles();
    }
    // The README comes after the other files because it reports their counts, but before the
    // listing below, which has to include it.
    const QString readme = readmeText(run.report(), run.entries(), includeAudio, timeZone, now);
    run.report().bytes += staging.writeText(JournalExporter::readmeFileName, readme);
    ++run.report().files;

    QStringList items = ownedNamesIn(staging.root());
    // The manifest does not list itself, as the items were gathered before it existed.
    staging.writeData(JournalExporter::manifestFileName,
                      JSONCoding::encode(JournalExporter::Manifest{now, layout, items}));
    flushFileSystem(staging.root(), calls);
    CrashPoint::reached("export.staged");
    // The manifest must move in last: recovery takes one still in the staging folder as the sign
    // of an unfinished swap.
    items.append(JournalExporter::manifestFileName);
    ExportInstallation::install(staging.root(), destination, items, calls);
}

QString standardFolder(const QString& destination)
{
    // One absolute spelling without a trailing slash or ".." serves the library check, the lock
    // and the staging path alike. A relative path counts from the working directory.
    return QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
}

} // namespace

void recoverInterrupted(const QString& destination, const FileSystemCalls& calls)
{
    const QString folder = standardFolder(destination);
    // The lock needs an existing folder, and one that is gone has nothing to recover.
    if (!QFileInfo(folder).isDir()) {
        return;
    }
    // An export running into the folder, here or in another process, has
    // put right what it found there when it began, and its own staging
    // folder is not a leftover: the folder is its own until it ends.
    const std::optional<ExportFolderLock> lock = ExportFolderLock::tryTake(folder);
    if (!lock) {
        log(QStringLiteral(
            "export: an export into the folder last exported to is running; it is left alone"));
        return;
    }
    CrashPoint::reached("export.recovery-locked");
    // The lock is held until this returns, so no export can begin while leftovers are moved or
    // removed.
    ExportInstallation::recoverInterrupted(folder, calls);
}

Report exportJournal(EntryStore& store, const QString& destination, ExportLayout layout, bool includeAudio,
                     bool includeAttachments, const QString& localeId, const QTimeZone& timeZone,
                     const QDateTime& now, const ProgressHandler& progress, std::stop_token stop,
                     const FileSystemCalls& calls)
{
    // From here to the staging folder's creation, a failure needs no cleanup of this run's files,
    // since none exist yet. The lock is declared before everything that uses the folder and so is
    // released last, after the staging folder has been dealt with.
    const QString folder = standardFolder(destination);
    // Checked before anything exists, and again once the folder does, in
    // case a link along the way was only followed by the creation.
    refuseInsideLibrary(folder, store.rootURL());
    PrivateFolder::create(folder, calls);
    refuseInsideLibrary(folder, store.rootURL());
    // Held to the end: a recovery of the folder, in this process or another
    // (another library may have exported here too), would take this
    // export's staging folder for one a kill left.
    const ExportFolderLock lock = ExportFolderLock::wait(folder);
    // An earlier run's items must be back in place before install reads the previous manifest and
    // decides what to set aside.
    ExportInstallation::recoverInterrupted(folder, calls);

    // Upper case is required: isStagingName accepts only that form, and recovery would pass over a
    // leftover with a lower-case name.
    Staging staging(folder + u'/' + ExportInstallation::stagingPrefix +
                        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                    calls);
    Run run(store, layout, localeId, timeZone, progress, stop, staging);
    run.setEntries(exportOrder(store.listAll(false)));
    run.report().folder = folder;
    run.report().layout = layout;
    // A first report of 0 out of the total tells the listener the size of the job before the
    // copying starts.
    run.reportProgress();

    // An existing folder is an error here, unlike in makeFolder: the run must start from a folder
    // it made itself.
    if (calls.mkdir(FilePath::nativePath(staging.root()), PrivateFolder::mode) != 0) {
        throwStorage(QStringLiteral("Could not create the export's staging folder"), errno);
    }
    CrashPoint::reached("export.staging-made");
    try {
        build(run, staging, layout, includeAudio, includeAttachments, timeZone, now, calls, folder);
    } catch (...) {
        // Reached for a cancel as well as for an error; the exception then goes on unchanged.
        removeStaging(staging.root(), false);
        throw;
    }
    // install has returned, so the new items are in place and the earlier export in ".previous"
    // can be deleted.
    removeStaging(staging.root(), true);
    log(QStringLiteral("export: wrote ") + QString::number(run.report().entries) +
        QStringLiteral(" entries, ") + QString::number(run.report().files) + QStringLiteral(" files"));
    return run.report();
}

} // namespace jg::JournalExport
