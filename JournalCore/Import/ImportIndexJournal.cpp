/*
 * Keeps an append-only text log of which entry was made from which import key, one "<entry id>
 * <percent-encoded key>" line per record, in the same folder as the index. Appending opens the
 * file on first use, writes one line and flushes it before returning, so a record outlives a crash
 * without the whole index being rewritten. ImportIndex::load reads the lines back and lays them
 * over the saved index. The descriptor and the flag for an unfinished last line are shared by
 * appending, opening and closing.
 */
#include "JournalCore/Import/ImportIndexJournal.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Import/ImportIndex.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/PercentEncoding.h"

#include <cerrno>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace jg {

namespace {

constexpr mode_t privateFileMode = 0600;

QString withErrno(const QString& text, int error)
{
    return text + QStringLiteral(" (errno ") + QString::number(error) + u')';
}

} // namespace

QString ImportIndexJournal::url(const EntryStore& store)
{
    return store.rootURL() + u'/' + ImportIndex::folderName + u'/' + fileName;
}

QList<ImportIndexJournal::Record> ImportIndexJournal::read(const EntryStore& store,
                                                           const FileSystemCalls& calls)
{
    // No backup of the journal is ever made: this reads the file alone.
    const std::optional<QByteArray> bytes = DurableFile::readRecoveringBackupBytes(
        url(store), [](const QByteArray&) { return true; }, calls);
    QList<Record> records;
    if (!bytes) {
        return records;
    }
    // Only a line that ends in a line break was written whole.
    QList<QByteArray> lines = bytes->split('\n');
    // Splitting gives at least one piece, even for an empty file, so there is a last one to drop:
    // "A k1\nB k" loses "B k", and "A k1\n" loses only the empty piece after the break.
    lines.removeLast();
    for (const QByteArray& line : std::as_const(lines)) {
        const qsizetype space = line.indexOf(' ');
        // Also passes over the blank line that append can leave when it starts with a line break.
        if (space < 0) {
            continue;
        }
        const QString entryID = QString::fromUtf8(line.first(space));
        const std::optional<QString> key =
            PercentEncoding::decoded(QString::fromUtf8(line.sliced(space + 1)));
        if (EntryID::isValid(entryID) && key) {
            // File order is kept and duplicates stay in, since the caller lets a later record of a
            // key replace an earlier one.
            records.append(Record{*key, entryID});
        }
    }
    return records;
}

ImportIndexJournal::ImportIndexJournal(const EntryStore& store, const FileSystemCalls& calls)
    : m_path(url(store)), m_calls(calls)
{
}

ImportIndexJournal::~ImportIndexJournal()
{
    close();
}

void ImportIndexJournal::append(const QString& key, const QString& entryID)
{
    // Encoded before the file is opened, so a key that cannot be encoded leaves no new file
    // behind.
    const std::optional<QString> encodedKey = PercentEncoding::encoded(key, {});
    if (!encodedKey) {
        throw JournalError::storage(QStringLiteral("The import key of ") + entryID +
                                    QStringLiteral(" cannot be written"));
    }
    open();
    QByteArray line;
    if (m_startsLine) {
        line += '\n';
    }
    line += entryID.toUtf8() + ' ' + encodedKey->toLatin1() + '\n';
    if (const int error = m_calls.writeAll(m_descriptor, line); error != 0) {
        // Part of the line may have reached the file; the next append then breaks the line first,
        // so that its record is not glued to the remains.
        m_startsLine = true;
        throw JournalError::storage(withErrno(QStringLiteral("Could not write ") + fileName, error));
    }
    m_startsLine = false;
    if (m_calls.fsync(m_descriptor) != 0) {
        throw JournalError::storage(
            withErrno(QStringLiteral("Could not flush ") + fileName + QStringLiteral(" to disk"), errno));
    }
}

// To be called only after an index holding these records is saved. Closing first makes a later
// append create a new file instead of writing to the deleted one.
void ImportIndexJournal::remove()
{
    close();
    LibraryFiles::removeFileIfPresent(m_path);
    DurableFile::flushFolder(QFileInfo(m_path).path(), m_calls);
}

void ImportIndexJournal::open()
{
    if (m_descriptor >= 0) {
        return;
    }
    const QString folder = QFileInfo(m_path).path();
    PrivateFolder::create(folder, m_calls);
    const QByteArray path = QFile::encodeName(m_path);
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    bool created = true;
    // O_EXCL tells a new file from an existing one: only a new name needs its folder flushed, and
    // only an existing file can end in an unfinished line.
    int descriptor = m_calls.openRetrying(path, flags | O_CREAT | O_EXCL, privateFileMode);
    if (descriptor < 0 && errno == EEXIST) {
        created = false;
        descriptor = m_calls.openRetrying(path, flags, 0);
    }
    if (descriptor < 0) {
        throw JournalError::storage(withErrno(QStringLiteral("Could not open ") + fileName, errno));
    }
    m_descriptor = descriptor;
    if (created) {
        // The new name is durable only once its folder is flushed.
        DurableFile::flushFolder(folder, m_calls);
    } else {
        struct stat info {};
        // When the size cannot be told, the file counts as non-empty: a needless line break only
        // adds a blank line.
        m_startsLine = ::fstat(descriptor, &info) != 0 || info.st_size > 0;
    }
}

void ImportIndexJournal::close()
{
    if (m_descriptor >= 0) {
        m_calls.close(m_descriptor);
    }
    m_descriptor = -1;
    m_startsLine = false;
}

} // namespace jg
