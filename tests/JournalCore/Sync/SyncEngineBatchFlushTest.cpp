#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/BatchFlushingSyncProvider.h"
#include "support/EntryStoreFixtures.h"
#include "support/QtPrinters.h"
#include "support/SyncTestBed.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

QString batchEntryID(int index)
{
    return QStringLiteral("2025-03-14_08%1_batch").arg(index, 4, 10, QChar(u'0'));
}

// `count` entries with a recording each and a photo on every fourth, every
// file with bytes of its own. Returns the bytes each media file must have
// on the target, by key.
QMap<QString, QByteArray> fillLibrary(const test::SyncTestBed& bed, int count)
{
    QMap<QString, QByteArray> media;
    for (int index = 0; index < count; ++index) {
        Entry entry = sampleEntry(batchEntryID(index), march14(8, index / 60, index % 60));
        const QByteArray audio = QByteArray("recording ").repeated(20) + QByteArray::number(index);
        entry.audio = AudioInfo{QStringLiteral("audio.m4a"), audio.size(), std::nullopt};
        const QByteArray photo = QByteArray("photo ").repeated(30) + QByteArray::number(index);
        if (index % 4 == 0) {
            entry.attachments = {AttachmentInfo{QStringLiteral("photo-1.jpg"), QStringLiteral("photo"),
                                                photo.size(), std::nullopt, std::nullopt, std::nullopt,
                                                march14(8), std::nullopt}};
        }
        bed.store->save(entry);
        writeFile(bed.store->audioURL(entry), audio);
        media.insert(SyncEngine::remoteKey(entry.id, QStringLiteral("audio.m4a")), audio);
        if (index % 4 == 0) {
            writeFile(bed.store->attachmentURL(entry.id, QStringLiteral("photo-1.jpg")), photo);
            media.insert(SyncEngine::remoteKey(entry.id, QStringLiteral("attachments/photo-1.jpg")), photo);
        }
    }
    return media;
}

// The bytes each media file of the library must have on the target, by
// key, under the names the library's records give them now: a photo whose
// name the target holds with other bytes goes out under a free name.
QMap<QString, QByteArray> mediaOf(const test::SyncTestBed& bed)
{
    QMap<QString, QByteArray> media;
    for (const Entry& entry : bed.store->listAll(false)) {
        if (entry.audio) {
            media.insert(SyncEngine::remoteKey(entry.id, entry.audio->fileName),
                         readFile(bed.store->audioURL(entry)));
        }
        for (const AttachmentInfo& photo : entry.attachments) {
            media.insert(SyncEngine::remoteKey(entry.id, QStringLiteral("attachments/") + photo.fileName),
                         readFile(bed.store->attachmentURL(entry.id, photo.fileName)));
        }
    }
    return media;
}

// What a target and the state file beside the library promise that the
// target does not keep: an entry.json naming a photo or recording that is
// missing or not whole, and a record for an entry whose entry.json or
// acknowledged media are not there whole. A torn entry.json promises
// nothing: it does not read.
QStringList brokenPromises(const QMap<QString, QByteArray>& target, const std::optional<SyncState>& state,
                           const QMap<QString, QByteArray>& media)
{
    QStringList broken;
    const auto checkWhole = [&](const QString& key, const QString& claim) {
        if (target.value(key) != media.value(key)) {
            broken.append(claim + QStringLiteral(" names ") + key +
                          QStringLiteral(", which is missing or short"));
        }
    };
    for (auto it = target.cbegin(); it != target.cend(); ++it) {
        if (!it.key().endsWith(QStringLiteral("/entry.json"))) {
            continue;
        }
        Entry entry;
        try {
            entry = JSONCoding::decode<Entry>(it.value());
        } catch (...) {
            continue;
        }
        if (entry.audio) {
            checkWhole(SyncEngine::remoteKey(entry.id, entry.audio->fileName), it.key());
        }
        for (const AttachmentInfo& photo : entry.attachments) {
            checkWhole(SyncEngine::remoteKey(entry.id, QStringLiteral("attachments/") + photo.fileName),
                       it.key());
        }
    }
    if (!state) {
        return broken;
    }
    for (auto it = state->entries.cbegin(); it != state->entries.cend(); ++it) {
        const QString record = QStringLiteral("the record of ") + it.key();
        const QString json = SyncEngine::remoteKey(it.key(), QStringLiteral("entry.json"));
        try {
            if (JSONCoding::decode<Entry>(target.value(json)).revision != it->revision) {
                broken.append(record + QStringLiteral(" stands for another revision"));
            }
        } catch (...) {
            broken.append(record + QStringLiteral(" stands for an entry.json that does not read"));
        }
        if (it->audioUploaded) {
            checkWhole(SyncEngine::remoteKey(it.key(), QStringLiteral("audio.m4a")), record);
        }
        for (const QString& photo : it->attachmentsUploaded.value_or(QStringList())) {
            checkWhole(SyncEngine::remoteKey(it.key(), QStringLiteral("attachments/") + photo), record);
        }
    }
    return broken;
}

std::optional<QByteArray> fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
}

} // namespace

// A first upload of 52 entries (two batches of the state file's cadence)
// loses power after each of its writes and flushes in turn. What the target
// and the state file keep never names a photo or recording the target does
// not hold whole, and the next run, from what was kept, completes the
// target with every file whole.
TEST(SyncEngineBatchFlushTest, PowerCutAtAnyWriteOfAFirstUploadLeavesNoRecordWithoutItsWholeMedia)
{
    test::SyncTestBed bed;
    constexpr int entries = 52;
    QMap<QString, QByteArray> media = fillLibrary(bed, entries);
    QTemporaryDir states;
    // The state file as it stands on disk at the cut is what the failure
    // keeps of it: its own flushes would only slow the trials down.
    const FileSystemCalls& stateCalls = UnflushedFileSystemCalls::posix();

    int steps = 0;
    {
        const auto provider = std::make_shared<BatchFlushingSyncProvider>();
        provider->afterStep = [&](int step) {
            steps = step;
        };
        const QString statePath = states.filePath(QStringLiteral("unbroken.json"));
        const SyncReport report =
            SyncEngine(bed.store, provider, statePath, QStringLiteral("target"), {}, &stateCalls).sync();
        ASSERT_EQ(report.uploaded, entries);
        ASSERT_EQ(report.errors, QStringList());
        EXPECT_EQ(brokenPromises(provider->afterPowerCut(), SyncState::read(statePath), media),
                  QStringList());
        EXPECT_EQ(SyncState::read(statePath)->entries.size(), entries);
    }
    ASSERT_GT(steps, entries * 3);

    for (int cut = 1; cut <= steps; ++cut) {
        SCOPED_TRACE(cut);
        media = mediaOf(bed);
        const QString statePath = states.filePath(QStringLiteral("cut-%1.json").arg(cut));
        const auto provider = std::make_shared<BatchFlushingSyncProvider>();
        QMap<QString, QByteArray> kept;
        std::optional<QByteArray> keptState;
        provider->afterStep = [&](int step) {
            if (step == cut) {
                kept = provider->afterPowerCut();
                keptState = fileBytes(statePath);
            }
        };
        SyncEngine(bed.store, provider, statePath, QStringLiteral("target"), {}, &stateCalls).sync();
        const std::optional<SyncState> keptRecords =
            keptState ? std::optional(SyncState::decode(*keptState)) : std::nullopt;
        EXPECT_EQ(brokenPromises(kept, keptRecords, media), QStringList());

        const auto restarted = std::make_shared<BatchFlushingSyncProvider>();
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            restarted->put(it.key(), it.value());
        }
        const QString restartedState = states.filePath(QStringLiteral("restarted-%1.json").arg(cut));
        if (keptState) {
            writeFile(restartedState, *keptState);
        }
        const SyncReport report =
            SyncEngine(bed.store, restarted, restartedState, QStringLiteral("target"), {}, &stateCalls)
                .sync();
        EXPECT_EQ(report.errors, QStringList());
        const QMap<QString, QByteArray> completed = restarted->afterPowerCut();
        // A photo cut short is named by no record: the library cannot tell
        // it from another library's photo on its way, and its own goes out
        // under a free name.
        media = mediaOf(bed);
        EXPECT_EQ(brokenPromises(completed, SyncState::read(restartedState), media), QStringList());
        for (auto it = media.cbegin(); it != media.cend(); ++it) {
            EXPECT_EQ(completed.value(it.key()), it.value()) << qPrintable(it.key());
        }
        EXPECT_EQ(SyncState::read(restartedState)->entries.size(), entries);
    }
}

namespace {

// The real file calls, counting the flushes and the renames into a folder.
class CountingFileCalls : public FileSystemCalls {
public:
    explicit CountingFileCalls(QString watched) : m_watched(std::move(watched)) {}

    int rename(const QByteArray& from, const QByteArray& to) const override
    {
        note(to);
        return FileSystemCalls::rename(from, to);
    }
    int renameNoReplace(const QByteArray& from, const QByteArray& to) const override
    {
        note(to);
        return FileSystemCalls::renameNoReplace(from, to);
    }
    int syncfs(int fd) const override
    {
        ++syncfsCalls;
        return FileSystemCalls::syncfs(fd);
    }

    QStringList renamedInto() const
    {
        const std::lock_guard guard(m_lock);
        return m_renamed;
    }

    mutable std::atomic<int> syncfsCalls{0};

private:
    void note(const QByteArray& to) const
    {
        const QString path = QFile::decodeName(to);
        if (path.startsWith(m_watched)) {
            const std::lock_guard guard(m_lock);
            m_renamed.append(path.mid(m_watched.size()));
        }
    }

    QString m_watched;
    mutable std::mutex m_lock;
    mutable QStringList m_renamed;
};

// Every file below `root` by its path, with its inode and modification time
// to the nanosecond.
QMap<QString, QString> fileStamps(const QString& root)
{
    QMap<QString, QString> stamps;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        stamps.insert(path.mid(root.size()), QStringLiteral("%1 %2.%3")
                                                 .arg(info.st_ino)
                                                 .arg(info.st_mtim.tv_sec)
                                                 .arg(info.st_mtim.tv_nsec, 9, 10, QChar(u'0')));
    }
    return stamps;
}

} // namespace

// A run that finds both sides in step moves the last sync time and writes
// nothing else: every file of the folder target keeps its inode and
// modification time, the target is not flushed, and the only rename is the
// state file's own.
TEST(SyncEngineBatchFlushTest, RunInStepMovesTheLastSyncTimeAndLeavesEveryTargetFileUntouched)
{
    test::SyncTestBed bed;
    fillLibrary(bed, 6);
    QTemporaryDir target;
    QDateTime now = march14(12);
    const auto clock = [&now] {
        return now;
    };
    const QString targetRoot = target.path() + u'/';
    const CountingFileCalls calls(targetRoot);
    const auto provider = std::make_shared<FolderSyncProvider>(target.path(), calls);
    ASSERT_EQ(SyncEngine(bed.store, provider, std::nullopt, QStringLiteral("target"), clock, &calls)
                  .sync()
                  .uploaded,
              6);
    const QMap<QString, QString> before = fileStamps(targetRoot);
    // Three files of each entry, two photos and the lock file.
    ASSERT_EQ(before.size(), 6 * 3 + 2 + 1);
    const int flushesBefore = calls.syncfsCalls.load();
    const qsizetype renamesBefore = calls.renamedInto().size();

    now = march14(13);
    const SyncReport report =
        SyncEngine(bed.store, provider, std::nullopt, QStringLiteral("target"), clock, &calls).sync();
    EXPECT_EQ(report, SyncReport());
    EXPECT_EQ(SyncState::read(bed.statePath())->lastSyncAt, march14(13));
    EXPECT_EQ(fileStamps(targetRoot), before);
    EXPECT_EQ(calls.syncfsCalls.load(), flushesBefore);
    EXPECT_EQ(calls.renamedInto().size(), renamesBefore);
}

} // namespace jg
