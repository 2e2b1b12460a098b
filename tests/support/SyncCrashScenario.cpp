/*
 * Prepares two libraries and a target so that A's next sync has work in both directions, and sums
 * up folders as maps from relative path to SHA-256 for comparing states. prepare() opens B, A, B
 * and A in turn; the first three turns end in a sync, while A's last changes stay unsent. The
 * folders lie under one work folder, and their paths come from its name alone, so the state can be
 * found again later from that name. Times come from a clock that starts at a fixed moment.
 */
#include "support/SyncCrashScenario.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryLock.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/CloudCryptoError.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/EntryStoreFixtures.h"
#include "support/SyncPeers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>

namespace jg::test::SyncCrashScenario {

using namespace EntryStoreFixtures;

namespace {

// A swaps this entry's photo for another.
const QString photoSwapped = QStringLiteral("2025-03-01_080000_kept");
// B edits this one's text.
const QString editedInB = QStringLiteral("2025-03-02_080000_edit");
// A deletes this one, which has audio and a photo.
const QString deletedInA = QStringLiteral("2025-03-03_080000_gone");
// B deletes this one, which has audio.
const QString deletedInB = QStringLiteral("2025-03-04_080000_thei");
// New in A, with audio and a photo.
const QString newInA = QStringLiteral("2025-03-05_080000_fres");
// New in B, with audio and a photo.
const QString newInB = QStringLiteral("2025-03-06_080000_newb");

QString digestOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Moves on one second per call, so no two edits share a time and the order of the calls is the
// order of the edits. The sync engines draw on the same clock.
class Clock {
public:
    QDateTime tick()
    {
        m_now = m_now.addSecs(1);
        return m_now;
    }

private:
    QDateTime m_now = march14(12);
};

void sync(const std::shared_ptr<EntryStore>& library, const std::shared_ptr<SyncProvider>& target,
          Clock& clock)
{
    SyncEngine engine(
        library, target, std::nullopt, QStringLiteral("target"), [&clock] { return clock.tick(); },
        &SyncPeers::unflushedCalls());
    const SyncReport report = engine.sync();
    // Entries still pending count as failure even without an error, so a scenario does not start
    // from a half-prepared state.
    if (!report.errors.isEmpty() || report.pending != 0) {
        throw JournalError::sync(QStringLiteral("the scenario's preparation failed: ") +
                                 report.errors.join(QStringLiteral("; ")));
    }
}

} // namespace

// Takes exactly the names nameOf() gives, case included; for others the answer is nullopt.
std::optional<Target> targetFromName(const QString& name)
{
    if (name == u"folder") {
        return Target::folder;
    }
    if (name == u"sealed") {
        return Target::sealed;
    }
    return std::nullopt;
}

QString nameOf(Target target)
{
    return target == Target::folder ? QStringLiteral("folder") : QStringLiteral("sealed");
}

QString libraryFolder(const QString& work, const QString& name)
{
    return work + u'/' + name;
}

// Lies beside the libraries' folders, so no library can be called Target or scratch.
QString targetFolder(const QString& work)
{
    return work + QStringLiteral("/Target");
}

QString scratchFolder(const QString& work)
{
    return work + QStringLiteral("/scratch");
}

// The same bytes at each call, so targetFiles() can open what was sealed with the key from an
// earlier call.
QByteArray journalKey()
{
    return QByteArray(CloudCrypto::journalKeySize, '\x2a');
}

void prepare(const QString& work, const std::shared_ptr<SyncProvider>& target)
{
    QDir().mkpath(targetFolder(work));
    Clock clock;
    {
        // B writes the four shared entries and publishes them. The block drops its library at the
        // end, before the next one is opened.
        const auto b = SyncPeers::openLibrary(libraryFolder(work, QStringLiteral("B")));
        putEntry(*b, photoSwapped, "Kept, its photo swapped in A", clock.tick(), QByteArray(3000, 'k'),
                 {MediaFile{"first.jpg", "the first photo"}});
        putEntry(*b, editedInB, "Edited in B", clock.tick());
        putEntry(*b, deletedInA, "Deleted in A", clock.tick(), QByteArray(2000, 'g'),
                 {MediaFile{"gone.jpg", "a photo of what goes"}});
        putEntry(*b, deletedInB, "Deleted in B", clock.tick(), QByteArray(1000, 't'));
        sync(b, target, clock);
    }
    {
        // A fetches the four entries, so that its later photo swap and deletion act on entries it
        // holds.
        const auto a = SyncPeers::openLibrary(libraryFolder(work, QStringLiteral("A")));
        sync(a, target, clock);
    }
    {
        // B moves ahead and publishes an edit, a deletion and a new entry, none of which A has
        // seen.
        const auto b = SyncPeers::openLibrary(libraryFolder(work, QStringLiteral("B")));
        b->update(editedInB, clock.tick(), [](Entry& entry) { entry.transcript.raw = "Edited in B, twice"; });
        b->markDeleted(deletedInB, clock.tick());
        putEntry(*b, newInB, "New in B", clock.tick(), QByteArray(4000, 'b'),
                 {MediaFile{"new-b.png", "B's new photo"}});
        sync(b, target, clock);
    }
    // From here on nothing is synced: A keeps a swapped photo, a deletion and a new entry to send,
    // and has B's three changes to fetch.
    const auto a = SyncPeers::openLibrary(libraryFolder(work, QStringLiteral("A")));
    // Taken once, so that the entry's update and its new photo carry the same time.
    const QDateTime swapped = clock.tick();
    writeFile(a->attachmentURL(photoSwapped, "second.jpg"), "the second photo");
    a->update(photoSwapped, swapped, [&](Entry& entry) {
        // The list is replaced, not added to, so first.jpg leaves the record. 16 is the byte count
        // of "the second photo" and has to change along with that text.
        entry.attachments = {AttachmentInfo{"second.jpg", "photo", 16, std::nullopt, std::nullopt,
                                            std::nullopt, swapped, std::nullopt}};
    });
    // Comes after the update, when the record no longer names the first photo.
    a->pruneAttachmentFiles(photoSwapped, {QStringLiteral("second.jpg")});
    a->markDeleted(deletedInA, clock.tick());
    putEntry(*a, newInA, "New in A", clock.tick(), QByteArray(5000, 'a'),
             {MediaFile{"new-a.jpg", "A's new photo"}, MediaFile{"new-a2.jpg", "A's other photo"}});
}

// `skip` is compared with the whole relative path, so a bare file name leaves out that file at the
// top of the folder and not one of the same name deeper down. Hidden files count, empty folders do
// not show, and a folder that does not exist gives an empty map.
QMap<QString, QString> files(const QString& folder, const QStringList& skip)
{
    QMap<QString, QString> found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (!skip.contains(relative)) {
            found.insert(relative, digestOf(readFile(path)));
        }
    }
    return found;
}

QMap<QString, QString> targetFiles(const QString& work, Target target)
{
    const QString root = targetFolder(work);
    // The folder's lock file is empty: it holds nothing of the journal.
    QMap<QString, QString> found = files(root, {QString(FolderSyncProvider::lockFileName)});
    // For a sealed target the digests of the stored bytes are replaced by those of the opened
    // content, so the map tells what the journal holds and not how it was sealed.
    if (target == Target::sealed) {
        for (auto it = found.begin(); it != found.end(); ++it) {
            const QByteArray stored = readFile(root + u'/' + it.key());
            // The texts set on failure cannot equal a hex digest, so such a file stands out in a
            // comparison under its own path instead of ending the walk.
            if (!CloudCrypto::isEncrypted(stored)) {
                *it = QStringLiteral("not sealed");
                continue;
            }
            try {
                *it = digestOf(CloudCrypto::open(stored, journalKey(), it.key()));
            } catch (const CloudCryptoError&) {
                *it = QStringLiteral("does not open");
            }
        }
    }
    return found;
}

QMap<QString, QString> libraryFiles(const QString& work, const QString& name)
{
    // The engine's state file is left out, so the map speaks of the journal's content and not of
    // how far a sync had come.
    QMap<QString, QString> found = files(libraryFolder(work, name), {QString(SyncEngine::stateFileName)});
    // Backups stand for the writes made, not for what the library holds.
    found.removeIf([](const auto& file) { return file.key().endsWith(QLatin1String(".bak")); });
    // The record of a clean close tells of the stores' clean-up, not of
    // sync: whether one is written depends on whether the clean-up after the
    // last opening finished before its store closed.
    found.remove(QString(LibraryLock::cleanCloseFileName));
    return found;
}

} // namespace jg::test::SyncCrashScenario
