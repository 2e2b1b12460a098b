// Edits and deletions made in a library while a sync run of it is under
// way, landing exactly between the run's decision for an entry and its write
// to the library. After plain runs of both libraries, every acknowledged
// edit is the winning version or a conflict copy, no acknowledged deletion
// is undone, each losing version is kept once and with its own media, and
// nothing temporary is left on either side. Runs of the two libraries that
// overlap never write over what the other published unseen, and photos of
// one name and size are told apart by their digests. The target is a
// folder, the same folder behind the encrypting provider, or s3rver (run
// under scripts/with-s3rver; the s3rver cases skip with the reason when it
// is not there), and for the photos of one name also the managed cloud
// against the fake cloud worker.

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/EncryptingSyncProvider.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/HoldingSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncRunScratch.h"
#include "JournalServices/Cloud/CloudStorageUsage.h"
#include "JournalServices/Cloud/CloudSyncProvider.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/S3/S3SyncProvider.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeCloudService.h"
#include "support/RecordingSyncProvider.h"
#include "support/StaleWriteScenario.h"
#include "support/StaleWriteSyncProvider.h"
#include "support/SyncEngineProbe.h"
#include "support/SyncPeers.h"
#include "support/SyncTestBed.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <QDirIterator>
#include <QFileInfo>
#include <QUuid>
#include <thread>

namespace jg {

using namespace EntryStoreFixtures;
using test::digestOf;
using test::MediaFile;
using test::SyncPeers;
using LibraryWrite = SyncEngine::LibraryWrite;

namespace {

enum class TargetKind { folder, sealedFolder, s3rver, managedCloud };

void PrintTo(TargetKind kind, std::ostream* out)
{
    const char* names[] = {"folder", "sealed", "s3rver", "managed cloud"};
    *out << names[int(kind)];
}

// What the users of both libraries were told was done: per library and
// entry the text of its last edit, unless that library deleted the entry
// since, and every entry deleted anywhere.
class Ledger {
public:
    void put(EntryStore& library, const QString& id, const QString& text, const QDateTime& at,
             const std::optional<QByteArray>& audio = std::nullopt, const QList<MediaFile>& photos = {})
    {
        test::putEntry(library, id, text, at, audio, photos);
        m_texts.insert(key(library, id), text);
    }

    void edit(EntryStore& library, const QString& id, const QDateTime& now, const QString& text)
    {
        library.update(id, now, [&](Entry& entry) { entry.transcript.raw = text; });
        m_texts.insert(key(library, id), text);
    }

    // A photo added the way the library keeps one (the file, then the record
    // with its size and digest), with a new text in the same edit.
    void addPhoto(EntryStore& library, const QString& id, const QDateTime& now, const MediaFile& photo,
                  const QString& text)
    {
        writeFile(library.attachmentURL(id, photo.name), photo.bytes);
        library.update(id, now, [&](Entry& entry) {
            entry.transcript.raw = text;
            entry.attachments.append(AttachmentInfo{photo.name, QStringLiteral("photo"), photo.bytes.size(),
                                                    digestOf(photo.bytes), std::nullopt, std::nullopt, now,
                                                    std::nullopt});
        });
        m_texts.insert(key(library, id), text);
    }

    void remove(EntryStore& library, const QString& id, const QDateTime& now)
    {
        library.markDeleted(id, now);
        m_texts.remove(key(library, id));
        m_deleted.insert(id);
    }

    QStringList texts() const { return m_texts.values(); }
    const QSet<QString>& deleted() const { return m_deleted; }

private:
    static QString key(const EntryStore& library, const QString& id) { return library.rootURL() + u'|' + id; }

    QHash<QString, QString> m_texts;
    QSet<QString> m_deleted;
};

// A hook that does `action` the first time the run is about to make that
// write for that entry.
SyncEngine::LibraryWriteHook onceAt(const QString& entryID, LibraryWrite write, std::function<void()> action)
{
    auto done = std::make_shared<bool>(false);
    return [=](const QString& id, LibraryWrite kind) {
        if (!*done && id == entryID && kind == write) {
            *done = true;
            action();
        }
    };
}

// Each conflict copy in the library, by the version it keeps; and every
// file its version names that its media folder lacks or holds other bytes
// of than the version records.
struct ConflictCopies {
    QHash<QString, int> perVersion;
    QStringList mediaFaults;
};

ConflictCopies conflictCopiesOf(EntryStore& library)
{
    ConflictCopies found;
    for (const Entry& entry : library.listAll(true)) {
        for (const QString& copy : library.conflictCopies(entry.id)) {
            const Entry kept = JSONCoding::decode<Entry>(readFile(copy));
            ++found.perVersion[QStringLiteral("%1 r%2 %3")
                                   .arg(kept.id)
                                   .arg(kept.revision)
                                   .arg(kept.updatedAt.toMSecsSinceEpoch())];
            const QString media = EntryStore::conflictCopyMediaFolder(copy);
            const auto check = [&](const QString& name, const std::optional<QString>& sha256) {
                const QString path = media + u'/' + name;
                if (!QFileInfo(path).isFile()) {
                    found.mediaFaults.append(copy + QStringLiteral(": missing ") + name);
                } else if (sha256 && digestOf(readFile(path)) != *sha256) {
                    found.mediaFaults.append(copy + QStringLiteral(": other bytes in ") + name);
                }
            };
            if (kept.audio) {
                check(kept.audio->fileName, kept.audio->sha256);
            }
            for (const AttachmentInfo& photo : kept.attachments) {
                check(QStringLiteral("attachments/") + photo.fileName, photo.sha256);
            }
        }
    }
    return found;
}

// What a write cut off or a run ended early would leave: the hidden files
// of durable writes and of the targets' transfers, run scratch folders, and
// media of conflict copies whose record was never written.
QStringList temporariesBelow(const QString& folder)
{
    QStringList left;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString name = walk.fileName();
        const bool unfinishedCopy = name.startsWith(QLatin1String("conflict-")) &&
                                    name.endsWith(QLatin1String(".media")) &&
                                    !QFileInfo::exists(path.chopped(6) + QStringLiteral(".json"));
        if (DurableFile::isTemporaryName(name) || name.startsWith(FolderSyncProvider::temporaryPrefix) ||
            name.startsWith(EncryptingSyncProvider::temporaryPrefix) ||
            name.startsWith(SyncRunScratch::prefix) || unfinishedCopy) {
            left.append(path);
        }
    }
    return left;
}

const QString first = QStringLiteral("2025-03-10_080000_fir");
const QString second = QStringLiteral("2025-03-11_080000_sec");

class SyncEngineEditsDuringRunTest : public ::testing::TestWithParam<TargetKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == TargetKind::s3rver) {
            if (qEnvironmentVariableIsSet("JG_S3RVER_UNAVAILABLE")) {
                GTEST_SKIP() << "s3rver unavailable: "
                             << qEnvironmentVariable("JG_S3RVER_UNAVAILABLE").toStdString();
            }
            if (!qEnvironmentVariableIsSet("JG_S3RVER_ENDPOINT")) {
                GTEST_SKIP() << "s3rver unavailable: not run under scripts/with-s3rver";
            }
        }
        m_peers = std::make_unique<SyncPeers>(SyncPeers::Target::folder);
        if (GetParam() == TargetKind::sealedFolder) {
            m_peers->target =
                std::make_shared<EncryptingSyncProvider>(m_peers->target, CloudCrypto::levelStandard, [] {
                    return EncryptingSyncProvider::JournalKey{QByteArray(32, '\x5a'), 1};
                });
        } else if (GetParam() == TargetKind::s3rver) {
            m_peers->target = s3rverTarget();
        } else if (GetParam() == TargetKind::managedCloud) {
            m_peers->target = cloudTarget();
        }
        m_peers->recorder = std::make_shared<test::RecordingSyncProvider>(m_peers->target);
    }

    SyncPeers& peers() { return *m_peers; }

    // One run of the library with `hook` called before each of its writes
    // to the library.
    SyncReport syncWith(const std::shared_ptr<EntryStore>& library, SyncEngine::LibraryWriteHook hook)
    {
        SyncEngine engine(
            library, peers().recorder, std::nullopt, QStringLiteral("target"),
            [this] { return peers().tick(); }, &SyncPeers::unflushedCalls(), std::move(hook));
        return engine.sync();
    }

    // Plain runs of both libraries (and of `third`, when given) until they
    // agree, then every check of the ledger.
    void expectSettled(const Ledger& ledger, const std::shared_ptr<EntryStore>& third = nullptr)
    {
        QList<std::shared_ptr<EntryStore>> libraries{peers().a, peers().b};
        if (third) {
            libraries.append(third);
        }
        for (int round = 1; round <= 2; ++round) {
            for (const auto& library : libraries) {
                const SyncReport report = peers().sync(library);
                EXPECT_EQ(report.errors, QStringList());
                EXPECT_EQ(report.pending, 0);
            }
        }
        const auto contents = SyncPeers::contents(*peers().a);
        for (const auto& library : libraries) {
            EXPECT_EQ(SyncPeers::contents(*library), contents) << qPrintable(library->rootURL());
            EXPECT_EQ(SyncPeers::mediaUnlikeTheirRecords(*library), QStringList());
        }
        EXPECT_EQ(peers().targetContents(), contents);

        QStringList texts;
        for (const auto& library : libraries) {
            texts += SyncPeers::texts(*library);
        }
        for (const QString& text : ledger.texts()) {
            EXPECT_TRUE(texts.contains(text)) << "lost: " << qPrintable(text);
        }
        for (const QString& id : ledger.deleted()) {
            EXPECT_TRUE(peers().a->load(id).deleted) << "live again: " << qPrintable(id);
            EXPECT_TRUE(contents.value(id).startsWith(QLatin1String("tombstone"))) << qPrintable(id);
        }
        for (const auto& library : libraries) {
            const ConflictCopies copies = conflictCopiesOf(*library);
            for (auto it = copies.perVersion.cbegin(); it != copies.perVersion.cend(); ++it) {
                EXPECT_EQ(it.value(), 1) << "copies of " << qPrintable(it.key());
            }
            EXPECT_EQ(copies.mediaFaults, QStringList());
        }
        QStringList left;
        for (const char* name : {"A", "B", "C", "Target", "scratch"}) {
            left += temporariesBelow(peers().folder() + u'/' + QLatin1String(name));
        }
        EXPECT_EQ(left, QStringList());

        peers().recorder->clear();
        for (const auto& library : libraries) {
            EXPECT_EQ(peers().sync(library), SyncReport());
        }
        EXPECT_EQ(peers().recorder->writes(), QStringList());
    }

    // A's run, held just after it listed the target while B's whole run
    // goes through (straight to the target). Returns A's report and B's.
    std::pair<SyncReport, SyncReport> syncAWithBInsideItsTurn()
    {
        SyncReport bReport;
        peers().recorder->setObserver([&, listed = false, done = false](int, const QString& call) mutable {
            if (!listed) {
                listed = call == QStringLiteral("list ") + SyncEngine::remotePrefix;
                return;
            }
            if (!done) {
                done = true;
                SyncEngine engine(
                    peers().b, peers().target, std::nullopt, QStringLiteral("target"),
                    [this] { return peers().tick(); }, &SyncPeers::unflushedCalls());
                bReport = engine.sync();
            }
        });
        const SyncReport aReport = peers().sync(peers().a);
        peers().recorder->setObserver({});
        return {aReport, bReport};
    }

    // Where the library keeps `text`: its live entry or a conflict copy,
    // with the bytes of the photo of that name it keeps beside it.
    static std::optional<QByteArray> photoBesideText(EntryStore& library, const QString& id,
                                                     const QString& text, const QString& photo)
    {
        const Entry live = library.load(id);
        if (!live.deleted && live.transcript.raw == text) {
            return readFile(library.attachmentURL(id, photo));
        }
        for (const QString& copy : library.conflictCopies(id)) {
            if (JSONCoding::decode<Entry>(readFile(copy)).transcript.raw == text) {
                return readFile(EntryStore::conflictCopyMediaFolder(copy) + QStringLiteral("/attachments/") +
                                photo);
            }
        }
        return std::nullopt;
    }

    // B adds a photo and text to an entry both libraries hold, A edits it
    // (before B when `bEditsLater`), and A's run overlaps B's whole run.
    void overlapRuns(bool bEditsLater)
    {
        Ledger ledger;
        ledger.put(*peers().b, first, "First as written", peers().tick(), std::nullopt,
                   {MediaFile{"image-1.jpg", "photo of first"}});
        peers().sync(peers().b);
        peers().sync(peers().a);
        const QString bText = QStringLiteral("First with B's photo");
        const auto bAddsAPhoto = [&] {
            ledger.addPhoto(*peers().b, first, peers().tick(), MediaFile{"image-2.jpg", "B's photo"}, bText);
        };
        if (!bEditsLater) {
            bAddsAPhoto();
        }
        ledger.edit(*peers().a, first, peers().tick(), "First edited in A");
        if (bEditsLater) {
            bAddsAPhoto();
        }

        const auto [aReport, bReport] = syncAWithBInsideItsTurn();

        EXPECT_EQ(bReport, (SyncReport{1, 0, 0, 0, {}, 0}));
        // A's write found B's version on the target, and A decided again:
        // the later edit wins, the other is kept as a conflict copy.
        const SyncReport expected =
            bEditsLater ? SyncReport{0, 1, 1, 0, {}, 0} : SyncReport{1, 0, 1, 0, {}, 0};
        EXPECT_EQ(aReport, expected);
        expectSettled(ledger);
        for (const auto& library : {peers().a, peers().b}) {
            EXPECT_EQ(photoBesideText(*library, first, bText, "image-2.jpg"), QByteArray("B's photo"))
                << qPrintable(library->rootURL());
        }
    }

    // How A's run is stopped between its photo and the entry.json that
    // names it.
    enum class Interruption {
        // Killed right after its photo went out.
        killed,
        // Its photo upload held (at the service, for the managed cloud)
        // while B edits the entry again and runs whole.
        uploadHeld,
        // The entry held back (HoldingSyncProvider) once its photo went
        // out, its entry files refused, while B edits and runs whole.
        entryHeld,
    };

    // B adds a photo to an entry both libraries hold and publishes it; A,
    // not synced since, adds its own photo of the same name, of another
    // size or (`sameSize`) of the same size, with a later text, and its
    // run is stopped as `how` says. Then a library new to the target joins,
    // and all three settle.
    void sameNamePhotos(Interruption how, bool sameSize)
    {
        Ledger ledger;
        ledger.put(*peers().b, first, "First as written", peers().tick());
        peers().sync(peers().b);
        peers().sync(peers().a);
        const QByteArray bPhoto = "B's photo";
        const QByteArray aPhoto =
            sameSize ? QByteArray("A's photo") : QByteArray("A's photo, of another size");
        ASSERT_EQ(aPhoto.size() == bPhoto.size(), sameSize);
        ledger.addPhoto(*peers().b, first, peers().tick(), MediaFile{"image-1.png", bPhoto},
                        "First with B's photo");
        peers().sync(peers().b);
        ledger.addPhoto(*peers().a, first, peers().tick(), MediaFile{"image-1.png", aPhoto},
                        "First with A's photo");

        const QString photoUpload = QStringLiteral("upload ") + SyncEngine::remoteKey(first, "attachments/");
        std::atomic<bool> photoSent = false;
        const auto bRunsWhileHeld = [&] {
            ledger.edit(*peers().b, first, peers().tick(), "First edited in B while A's photo travelled");
            SyncEngine engine(
                peers().b, peers().target, std::nullopt, QStringLiteral("target"),
                [this] { return peers().tick(); }, &SyncPeers::unflushedCalls());
            EXPECT_EQ(engine.sync().errors, QStringList());
        };
        const bool atTheService = how == Interruption::uploadHeld && m_cloud;
        if (atTheService) {
            // Held at the service, past the provider's look before its
            // write: the cloud cannot refuse a write made over a stale look.
            m_cloud->setScript([&](const test::FakeCloudService::Request& request, int) {
                if (request.method == "PUT" && request.path.contains("/attachments/") &&
                    !photoSent.exchange(true)) {
                    bRunsWhileHeld();
                }
                return std::optional<test::FakeCloudService::Reply>();
            });
        }
        const auto held = std::make_shared<HoldingSyncProvider::Held>();
        peers().recorder->setObserver([&](int, const QString& call) {
            if (atTheService || photoSent || !call.startsWith(photoUpload)) {
                return;
            }
            photoSent = true;
            if (how == Interruption::uploadHeld) {
                bRunsWhileHeld();
            } else if (how == Interruption::entryHeld) {
                held->set({first});
            }
        });
        if (how == Interruption::killed) {
            killAfterThePhotoGoesOut();
        }
        const SyncReport aReport =
            how == Interruption::entryHeld
                ? syncThrough(peers().a, std::make_shared<HoldingSyncProvider>(peers().recorder, held))
                : peers().sync(peers().a);
        CrashPoint::install(nullptr);
        peers().recorder->setObserver({});
        if (m_cloud) {
            m_cloud->setScript({});
        }
        EXPECT_TRUE(photoSent);
        EXPECT_EQ(aReport.errors.size(), how == Interruption::killed ? 1 : 0);
        if (how == Interruption::entryHeld) {
            EXPECT_EQ(aReport.pending, 1);
            bRunsWhileHeld();
        }

        const auto c = SyncPeers::openLibrary(peers().folder() + QStringLiteral("/C"));
        EXPECT_EQ(peers().sync(c).errors, QStringList());
        EXPECT_EQ(SyncPeers::mediaUnlikeTheirRecords(*c), QStringList());
        expectSettled(ledger, c);

        // Each photo is kept, somewhere, beside the text it was added with
        // or a later one of the same library.
        const QString aText = QStringLiteral("First with A's photo");
        const QString bText = how == Interruption::killed
                                  ? QStringLiteral("First with B's photo")
                                  : QStringLiteral("First edited in B while A's photo travelled");
        expectKeptBeside({{aText, aPhoto}, {bText, bPhoto}}, c);
    }

    // A and B each add a photo of one name and of other sizes to an entry
    // both hold; A's photo is on the target, its entry.json not yet, when
    // B lists the target and sends its own photo; then A's record lands
    // before B's. A's edit is the later one when `laterInA`.
    void photoInFlight(bool laterInA)
    {
        Ledger ledger;
        ledger.put(*peers().b, first, "First as written", peers().tick());
        peers().sync(peers().b);
        peers().sync(peers().a);
        const QByteArray aPhoto = "A's photo, on its way";
        const QByteArray bPhoto = "B's photo, of another size";
        const auto aAdds = [&] {
            ledger.addPhoto(*peers().a, first, peers().tick(), MediaFile{"image-1.png", aPhoto},
                            "First with A's photo");
        };
        const auto bAdds = [&] {
            ledger.addPhoto(*peers().b, first, peers().tick(), MediaFile{"image-1.png", bPhoto},
                            "First with B's photo");
        };
        if (laterInA) {
            bAdds();
            aAdds();
        } else {
            aAdds();
            bAdds();
        }

        // A's run stops once its photo is on the target, before its entry
        // files; B's run lists then and stops once its own photo went out;
        // A's record lands; then B goes on.
        const QString entryFiles = QStringLiteral("upload ") + SyncEngine::remoteKey(first, "entry.");
        std::mutex lock;
        std::condition_variable moved;
        int stage = 0;
        const auto reach = [&](int reached) {
            const std::lock_guard guard(lock);
            stage = std::max(stage, reached);
            moved.notify_all();
        };
        const auto await = [&](int wanted) {
            std::unique_lock guard(lock);
            moved.wait(guard, [&] { return stage >= wanted; });
        };
        peers().recorder->setObserver([&, paused = false](int, const QString& call) mutable {
            if (!paused && call.startsWith(entryFiles)) {
                paused = true;
                reach(1);
                await(2);
            }
        });
        SyncReport aReport;
        std::thread aRun([&] { aReport = peers().sync(peers().a); });
        await(1);
        EXPECT_TRUE(peers().targetKeys().contains(SyncEngine::remoteKey(first, "attachments/image-1.png")));
        const auto bRecorder = std::make_shared<test::RecordingSyncProvider>(peers().target);
        bRecorder->setObserver([&, released = false](int, const QString& call) mutable {
            if (!released && call.startsWith(entryFiles)) {
                released = true;
                reach(2);
                aRun.join();
            }
        });
        SyncEngine engine(
            peers().b, bRecorder, std::nullopt, QStringLiteral("target"), [this] { return peers().tick(); },
            &SyncPeers::unflushedCalls());
        EXPECT_EQ(engine.sync().errors, QStringList());
        reach(2);
        if (aRun.joinable()) {
            aRun.join();
        }
        peers().recorder->setObserver({});
        EXPECT_EQ(aReport.errors, QStringList());

        const auto c = SyncPeers::openLibrary(peers().folder() + QStringLiteral("/C"));
        EXPECT_EQ(peers().sync(c).errors, QStringList());
        expectSettled(ledger, c);
        expectKeptBeside({{QStringLiteral("First with A's photo"), aPhoto},
                          {QStringLiteral("First with B's photo"), bPhoto}},
                         c);
    }

    // Each photo is kept in some library beside its text: in the live entry
    // or a conflict copy.
    void expectKeptBeside(const QList<std::pair<QString, QByteArray>>& photos,
                          const std::shared_ptr<EntryStore>& third)
    {
        for (const auto& [text, photo] : photos) {
            bool kept = false;
            for (const auto& library : {peers().a, peers().b, third}) {
                kept = kept || photosBesideText(*library, first, text).contains(photo);
            }
            EXPECT_TRUE(kept) << "lost: " << photo.toStdString();
        }
    }

    // One run of the library through `target` rather than the recorder.
    SyncReport syncThrough(const std::shared_ptr<EntryStore>& library, std::shared_ptr<SyncProvider> target)
    {
        SyncEngine engine(
            library, std::move(target), std::nullopt, QStringLiteral("target"),
            [this] { return peers().tick(); }, &SyncPeers::unflushedCalls());
        return engine.sync();
    }

    // The next run ends right after its first photo went out, where a
    // kill leaves it: nothing after that point of the run happens.
    static void killAfterThePhotoGoesOut()
    {
        static std::atomic<bool> armed;
        armed = true;
        CrashPoint::install([](const char* name) {
            if (std::strcmp(name, "sync.media.photo-sent") == 0 && armed.exchange(false)) {
                throw JournalError::network(QStringLiteral("The run was killed"));
            }
        });
    }

    // The photos kept beside `text`, in the live entry or a conflict copy.
    static QList<QByteArray> photosBesideText(EntryStore& library, const QString& id, const QString& text)
    {
        QList<QByteArray> photos;
        const Entry live = library.load(id);
        if (!live.deleted && live.transcript.raw == text) {
            for (const AttachmentInfo& photo : live.attachments) {
                photos.append(readFile(library.attachmentURL(id, photo.fileName)));
            }
        }
        for (const QString& copy : library.conflictCopies(id)) {
            const Entry kept = JSONCoding::decode<Entry>(readFile(copy));
            if (kept.transcript.raw == text) {
                for (const AttachmentInfo& photo : kept.attachments) {
                    photos.append(readFile(EntryStore::conflictCopyMediaFolder(copy) +
                                           QStringLiteral("/attachments/") + photo.fileName));
                }
            }
        }
        return photos;
    }

private:
    std::shared_ptr<SyncProvider> s3rverTarget() const
    {
        // A prefix of its own: the server may outlive one test.
        const S3Config config{QUrl(qEnvironmentVariable("JG_S3RVER_ENDPOINT")),
                              qEnvironmentVariable("JG_S3RVER_BUCKET"), QStringLiteral("auto"),
                              QUuid::createUuid().toString(QUuid::WithoutBraces), true};
        // The one key pair s3rver knows.
        auto secrets = std::make_shared<InMemorySecretStore>(
            QHash<SecretKey, QString>{{SecretKey::s3AccessKey, QStringLiteral("S3RVER")},
                                      {SecretKey::s3SecretKey, QStringLiteral("S3RVER")}});
        SessionConfiguration configuration = ProviderSession::configuration();
        configuration.waitsForConnectivity = false;
        return std::make_shared<S3SyncProvider>(config, secrets,
                                                std::make_shared<HTTPSession>(configuration));
    }

    // The managed cloud's API as the fake cloud worker serves it, behind
    // the provider that seals every object under the account's key.
    std::shared_ptr<SyncProvider> cloudTarget()
    {
        m_cloud = std::make_unique<test::FakeCloudService>();
        const test::FakeCloudService::Account account = m_cloud->account();
        auto cloud = std::make_shared<CloudSyncProvider>(
            m_cloud->baseURL(), ProviderSession::shared(), std::make_shared<CloudStorageUsage>(),
            [token = account.token] { return std::optional(token); });
        return std::make_shared<EncryptingSyncProvider>(cloud, CloudCrypto::levelStandard, [account] {
            return EncryptingSyncProvider::JournalKey{account.key, account.keyVersion};
        });
    }

protected:
    // Set for the managed cloud.
    std::unique_ptr<test::FakeCloudService> m_cloud;

private:
    std::unique_ptr<SyncPeers> m_peers;
};

} // namespace

TEST_P(SyncEngineEditsDuringRunTest, EditTypedWhileTheOtherSidesEditIsInstalledBecomesTheWinningVersion)
{
    Ledger ledger;
    ledger.put(*peers().b, first, "First as written", peers().tick(), QByteArray("voice of first"),
               {MediaFile{"image-1.jpg", "photo of first"}});
    peers().sync(peers().b);
    peers().sync(peers().a);
    ledger.edit(*peers().b, first, peers().tick(), "First edited in B");
    peers().sync(peers().b);

    const SyncReport report =
        syncWith(peers().a, onceAt(first, LibraryWrite::newVersion, [&] {
                     ledger.edit(*peers().a, first, peers().tick(), "First typed in A during the download");
                 }));

    // Decided again: both sides changed, and the later edit, A's, wins; B's
    // is kept beside it.
    EXPECT_EQ(report, (SyncReport{1, 0, 1, 0, {}, 0}));
    EXPECT_EQ(peers().a->load(first).transcript.raw, "First typed in A during the download");
    EXPECT_EQ(peers().a->conflictCopies(first).size(), 1);
    expectSettled(ledger);
}

TEST_P(SyncEngineEditsDuringRunTest, EditOfAnEntryTheOtherSideDeletedIsKeptAsAConflictCopyWithItsMedia)
{
    Ledger ledger;
    ledger.put(*peers().b, first, "First as written", peers().tick(), QByteArray("voice of first"),
               {MediaFile{"image-1.jpg", "photo of first"}});
    peers().sync(peers().b);
    peers().sync(peers().a);
    ledger.remove(*peers().b, first, peers().tick());
    peers().sync(peers().b);

    const SyncReport report = syncWith(peers().a, onceAt(first, LibraryWrite::deletion, [&] {
                                           ledger.edit(*peers().a, first, peers().tick(),
                                                       "First edited in A as B's deletion came in");
                                       }));

    EXPECT_EQ(report, (SyncReport{0, 0, 1, 1, {}, 0}));
    const QStringList copies = peers().a->conflictCopies(first);
    ASSERT_EQ(copies.size(), 1);
    const QString media = EntryStore::conflictCopyMediaFolder(copies.constFirst());
    EXPECT_EQ(readFile(media + "/audio.m4a"), "voice of first");
    EXPECT_EQ(readFile(media + "/attachments/image-1.jpg"), "photo of first");
    expectSettled(ledger);
}

TEST_P(SyncEngineEditsDuringRunTest, DeletionMadeDuringARunStandsAndTheEditItRacedIsKept)
{
    Ledger ledger;
    ledger.put(*peers().b, first, "First as written", peers().tick());
    ledger.put(*peers().b, second, "Second as written", peers().tick(), std::nullopt,
               {MediaFile{"image-1.jpg", "photo of second"}});
    peers().sync(peers().b);
    peers().sync(peers().a);
    // The second entry meets as a conflict that B's later edit wins, so the
    // run keeps A's version as a copy first; A deletes it just then.
    ledger.edit(*peers().a, second, peers().tick(), "Second edited in A");
    ledger.edit(*peers().b, first, peers().tick(), "First edited in B");
    ledger.edit(*peers().b, second, peers().tick(), "Second edited in B");
    peers().sync(peers().b);

    SyncEngine::LibraryWriteHook deleteFirst =
        onceAt(first, LibraryWrite::newVersion, [&] { ledger.remove(*peers().a, first, peers().tick()); });
    SyncEngine::LibraryWriteHook deleteSecond = onceAt(
        second, LibraryWrite::conflictCopy, [&] { ledger.remove(*peers().a, second, peers().tick()); });
    const SyncReport report = syncWith(peers().a, [&](const QString& id, LibraryWrite write) {
        deleteFirst(id, write);
        deleteSecond(id, write);
    });

    // Each deletion goes out, and the remote edit it met is kept locally.
    EXPECT_EQ(report, (SyncReport{0, 0, 2, 2, {}, 0}));
    EXPECT_TRUE(peers().a->load(first).deleted);
    EXPECT_TRUE(peers().a->load(second).deleted);
    expectSettled(ledger);
}

TEST_P(SyncEngineEditsDuringRunTest, SecondRunOnTheSameLibraryWaitsForTheRunUnderWay)
{
    Ledger ledger;
    ledger.put(*peers().b, first, "First as written", peers().tick());
    ledger.put(*peers().b, second, "Second as written", peers().tick());
    peers().sync(peers().b);
    peers().sync(peers().a);
    ledger.remove(*peers().b, first, peers().tick());
    ledger.edit(*peers().b, second, peers().tick(), "Second edited in B");
    peers().sync(peers().b);

    std::atomic<bool> secondRunStarted = false;
    std::optional<SyncReport> secondReport;
    std::thread secondRun;
    const QString root = peers().a->rootURL();
    const SyncReport report =
        syncWith(peers().a, onceAt(first, LibraryWrite::deletion, [&] {
                     // Another engine on the same library, as a second
                     // caller would make one.
                     secondRun = std::thread([&, engine = peers().engine(peers().a)] {
                         secondReport = engine->sync([&](const SyncProgress&) { secondRunStarted = true; });
                     });
                     while (SyncEngineProbe::runsWaitingFor(root) == 0) {
                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     }
                     EXPECT_FALSE(secondRunStarted);
                     ledger.edit(*peers().a, second, peers().tick(),
                                 "Second edited in A while two runs were asked for");
                 }));
    secondRun.join();

    // The first run adopts the deletion and meets the edit made meanwhile
    // as a conflict; the second finds the library in step.
    EXPECT_EQ(report, (SyncReport{1, 0, 1, 1, {}, 0}));
    EXPECT_EQ(secondReport, SyncReport());
    expectSettled(ledger);
}

TEST_P(SyncEngineEditsDuringRunTest, EachLosingVersionIsKeptOnceWithItsOwnPhotosWhenTheDecisionIsTakenAgain)
{
    Ledger ledger;
    ledger.put(*peers().b, first, "First as written", peers().tick(), std::nullopt,
               {MediaFile{"image-1.jpg", "photo of first"}});
    ledger.put(*peers().b, second, "Second as written", peers().tick(), QByteArray("voice of second"),
               {MediaFile{"image-1.jpg", "photo of second"}});
    peers().sync(peers().b);
    peers().sync(peers().a);
    // Both sides add a second photo under the same name, of other bytes and
    // size. The first entry's later edit is A's, the second's is B's.
    ledger.addPhoto(*peers().b, first, peers().tick(), MediaFile{"image-2.jpg", "B's photo"},
                    "First with B's photo");
    ledger.addPhoto(*peers().a, second, peers().tick(), MediaFile{"image-2.jpg", "A's photo"},
                    "Second with A's photo");
    peers().sync(peers().b);
    ledger.addPhoto(*peers().a, first, peers().tick(), MediaFile{"image-2.jpg", "A's longer photo"},
                    "First with A's photo");
    ledger.addPhoto(*peers().b, second, peers().tick(), MediaFile{"image-2.jpg", "B's longer photo"},
                    "Second with B's photo");
    peers().sync(peers().b);

    // The first run is cut off after each copy was kept: the first entry
    // before its entry.json is published (its photo already is), the second
    // before the download is installed.
    const QString firstEntryJSON = QStringLiteral("upload ") + SyncEngine::remoteKey(first, "entry.json");
    peers().recorder->setObserver([&, armed = true](int, const QString& call) mutable {
        if (armed && call == firstEntryJSON) {
            armed = false;
            throw JournalError::network(QStringLiteral("The network connection was lost"));
        }
    });
    const SyncReport cut =
        syncWith(peers().a, onceAt(second, LibraryWrite::newVersion, [] {
                     throw JournalError::network(QStringLiteral("The network connection was lost"));
                 }));
    peers().recorder->setObserver({});
    EXPECT_EQ(cut.errors.size(), 2);

    // Taken again, each conflict finds its copy and keeps no second one.
    EXPECT_EQ(peers().sync(peers().a), (SyncReport{1, 1, 2, 0, {}, 0}));
    ASSERT_EQ(peers().a->conflictCopies(first).size(), 1);
    ASSERT_EQ(peers().a->conflictCopies(second).size(), 1);
    const QString firstKept =
        EntryStore::conflictCopyMediaFolder(peers().a->conflictCopies(first).constFirst());
    EXPECT_EQ(readFile(firstKept + "/attachments/image-2.jpg"), "B's photo");
    EXPECT_EQ(readFile(firstKept + "/attachments/image-1.jpg"), "photo of first");
    const QString secondKept =
        EntryStore::conflictCopyMediaFolder(peers().a->conflictCopies(second).constFirst());
    EXPECT_EQ(readFile(secondKept + "/attachments/image-2.jpg"), "A's photo");
    EXPECT_EQ(readFile(secondKept + "/audio.m4a"), "voice of second");
    EXPECT_EQ(readFile(peers().a->attachmentURL(second, "image-2.jpg")), "B's longer photo");
    expectSettled(ledger);
}

TEST_P(SyncEngineEditsDuringRunTest, RunHeldAfterItsListingKeepsTheEarlierEditAndPhotoOfARunThatOvertookIt)
{
    overlapRuns(false);
}

TEST_P(SyncEngineEditsDuringRunTest, RunHeldAfterItsListingTakesInTheLaterEditAndPhotoOfARunThatOvertookIt)
{
    overlapRuns(true);
}

TEST_P(SyncEngineEditsDuringRunTest, PhotosOfOneNameAndSizeAreToldApartByTheirDigests)
{
    Ledger ledger;
    ledger.put(*peers().b, first, "First as written", peers().tick());
    peers().sync(peers().b);
    peers().sync(peers().a);
    // Two photos of the same name and byte size; B's edit is the later one.
    const QByteArray aPhoto = "A's photo, 22 bytes...";
    const QByteArray bPhoto = "B's photo, 22 bytes!!!";
    ASSERT_EQ(aPhoto.size(), bPhoto.size());
    ledger.addPhoto(*peers().a, first, peers().tick(), MediaFile{"image-1.png", aPhoto},
                    "First with A's photo");
    peers().sync(peers().a);
    ledger.addPhoto(*peers().b, first, peers().tick(), MediaFile{"image-1.png", bPhoto},
                    "First with B's photo");

    EXPECT_EQ(peers().sync(peers().b), (SyncReport{1, 0, 1, 0, {}, 0}));
    // A's version was written over by a library that had not seen it: A
    // keeps it as a conflict copy and takes in B's, photo and all. B's
    // photo went out under a free name, never over A's.
    EXPECT_EQ(peers().sync(peers().a), (SyncReport{0, 1, 1, 0, {}, 0}));
    for (const auto& library : {peers().a, peers().b}) {
        const Entry live = library->load(first);
        ASSERT_EQ(live.attachments.size(), 1);
        const QString livePhoto = library->attachmentURL(first, live.attachments.first().fileName);
        EXPECT_EQ(digestOf(readFile(livePhoto)), live.attachments.first().sha256);
        EXPECT_EQ(readFile(livePhoto), bPhoto);
        EXPECT_EQ(photoBesideText(*library, first, "First with A's photo", "image-1.png"), aPhoto)
            << qPrintable(library->rootURL());
    }
    expectSettled(ledger);
}

// A write let through stale, as a store that does not refuse one lets it:
// the edit it landed over survives in both libraries (StaleWriteScenario).
TEST_P(SyncEngineEditsDuringRunTest, EditWrittenOverUnseenByAStaleWriteSurvivesInBothLibraries)
{
    for (const test::StaleWriteScenario& scenario : test::StaleWriteScenario::all()) {
        SCOPED_TRACE(scenario.name);
        scenario.run(peers());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, SyncEngineEditsDuringRunTest,
                         ::testing::Values(TargetKind::folder, TargetKind::sealedFolder, TargetKind::s3rver));

// The same scenes on every kind of target, the managed cloud included.
class SyncEngineSameNamePhotosTest : public SyncEngineEditsDuringRunTest {};

TEST_P(SyncEngineSameNamePhotosTest, BothSurviveARunKilledBetweenThePhotoAndItsRecord)
{
    sameNamePhotos(Interruption::killed, false);
}

TEST_P(SyncEngineSameNamePhotosTest, BothSurviveAPhotoUploadHeldWhileTheOtherLibraryRuns)
{
    sameNamePhotos(Interruption::uploadHeld, false);
}

TEST_P(SyncEngineSameNamePhotosTest, BothOfOneSizeSurviveARunKilledBetweenThePhotoAndItsRecord)
{
    sameNamePhotos(Interruption::killed, true);
}

TEST_P(SyncEngineSameNamePhotosTest, BothOfOneSizeSurviveAPhotoUploadHeldWhileTheOtherLibraryRuns)
{
    sameNamePhotos(Interruption::uploadHeld, true);
}

TEST_P(SyncEngineSameNamePhotosTest, BothOfOneSizeSurviveAnEntryHeldBackBetweenThePhotoAndItsRecord)
{
    sameNamePhotos(Interruption::entryHeld, true);
}

TEST_P(SyncEngineSameNamePhotosTest, PhotoOnItsWayIsNeverWrittenOverByOneOfTheSameNameAndTheLaterEditWins)
{
    photoInFlight(false);
}

TEST_P(SyncEngineSameNamePhotosTest, PhotoOnItsWayIsNeverWrittenOverByOneOfTheSameNameAndItsOwnEditWins)
{
    photoInFlight(true);
}

INSTANTIATE_TEST_SUITE_P(Targets, SyncEngineSameNamePhotosTest,
                         ::testing::Values(TargetKind::folder, TargetKind::sealedFolder, TargetKind::s3rver,
                                           TargetKind::managedCloud));

// Versions told apart by their vectors on every kind of target: whether a
// version was made after the one a library agreed on holds however many
// versions came after and whatever the clocks said.
class SyncEngineVersionVectorTest : public SyncEngineEditsDuringRunTest {
protected:
    const QString entry = QStringLiteral("2025-05-02_080000_vec");

    // A run of `writer` whose write of the entry's record lands over the
    // target's version unseen, after `meanwhile` ran whole.
    void syncWithStaleWrite(const std::shared_ptr<EntryStore>& writer, const std::function<void()>& meanwhile)
    {
        auto stale = std::make_shared<test::StaleWriteSyncProvider>(peers().target);
        stale->arm(QStringLiteral("/") + entry + QStringLiteral("/entry.json"), meanwhile);
        const SyncReport report = SyncEngine(
                                      writer, stale, std::nullopt, QStringLiteral("target"),
                                      [this] { return peers().tick(); }, &SyncPeers::unflushedCalls())
                                      .sync();
        ASSERT_TRUE(stale->fired());
        EXPECT_EQ(report.errors, QStringList());
    }
};

// B's edit is written over unseen by A's stale write; A then publishes 20
// more versions while B is away. B's edit still survives.
TEST_P(SyncEngineVersionVectorTest, EditWrittenOverUnseenSurvivesTwentyLaterVersions)
{
    Ledger ledger;
    ledger.put(*peers().b, entry, "Written in B", peers().tick());
    peers().sync(peers().b);
    peers().sync(peers().a);
    ledger.edit(*peers().b, entry, peers().tick(), "Edited in B, then written over unseen");
    ledger.edit(*peers().a, entry, peers().tick(), "Edited in A");
    syncWithStaleWrite(peers().a, [this] { EXPECT_EQ(peers().sync(peers().b).errors, QStringList()); });
    for (int version = 1; version <= 20; ++version) {
        ledger.edit(*peers().a, entry, peers().tick(), QStringLiteral("Version %1 of A").arg(version));
        EXPECT_EQ(peers().sync(peers().a).errors, QStringList()) << version;
    }
    EXPECT_EQ(peers().sync(peers().b).conflicts, 1);
    expectSettled(ledger);
}

// A publishes 17 versions; B, away, edits once and wins on time, so the
// winner has a lower revision than the versions it inherits. Then B's
// stale write of a later revision lands over A's next edit, and later B's
// stale tombstone over another: A's edits survive both.
TEST_P(SyncEngineVersionVectorTest, LowerRevisionWinnerThenStaleWriteAndStaleTombstoneLoseNoEdit)
{
    Ledger ledger;
    ledger.put(*peers().a, entry, "Written in A", peers().tick());
    peers().sync(peers().a);
    peers().sync(peers().b);
    for (int version = 1; version <= 17; ++version) {
        ledger.edit(*peers().a, entry, peers().tick(), QStringLiteral("Version %1 of A").arg(version));
        peers().sync(peers().a);
    }
    ledger.edit(*peers().b, entry, peers().tick(), "Edited in B while away");
    EXPECT_EQ(peers().sync(peers().b).conflicts, 1);
    EXPECT_EQ(peers().sync(peers().a).errors, QStringList());
    ASSERT_LT(peers().a->load(entry).revision, 17);
    ASSERT_GE(peers().a->load(entry).ancestry.size(), 16);

    // B's version goes out with a higher revision than A's.
    ledger.edit(*peers().b, entry, peers().tick(), "Edited in B after the winner");
    ledger.edit(*peers().b, entry, peers().tick(), "Edited in B, written over A's edit unseen");
    ledger.edit(*peers().a, entry, peers().tick(), "Edited in A after the winner");
    syncWithStaleWrite(peers().b, [this] { EXPECT_EQ(peers().sync(peers().a).errors, QStringList()); });
    expectSettled(ledger);

    ledger.edit(*peers().a, entry, peers().tick(), "Edited in A before a deletion it never saw");
    peers().b->update(entry, peers().tick(),
                      [](Entry& edited) { edited.transcript.raw = "Edited in B to go"; });
    peers().b->markDeleted(entry, peers().tick());
    syncWithStaleWrite(peers().b, [this] { EXPECT_EQ(peers().sync(peers().a).errors, QStringList()); });
    expectSettled(ledger);
    EXPECT_EQ(peers().b->load(entry).transcript.raw, "Edited in A before a deletion it never saw");
}

// Both libraries edit the agreed version in the same millisecond, and A's
// write lands over B's published edit: two versions under one number and
// time, told apart by their vectors.
TEST_P(SyncEngineVersionVectorTest, EditsOfTheSameMillisecondAreToldApartAfterAStaleWrite)
{
    Ledger ledger;
    ledger.put(*peers().b, entry, "Written in B", peers().tick());
    peers().sync(peers().b);
    peers().sync(peers().a);
    const QDateTime sameMillisecond = peers().tick();
    ledger.edit(*peers().a, entry, sameMillisecond, "Edited in A");
    ledger.edit(*peers().b, entry, sameMillisecond, "Edited in B in the same millisecond");
    syncWithStaleWrite(peers().a, [this] { EXPECT_EQ(peers().sync(peers().b).errors, QStringList()); });
    expectSettled(ledger);
}

INSTANTIATE_TEST_SUITE_P(Targets, SyncEngineVersionVectorTest,
                         ::testing::Values(TargetKind::folder, TargetKind::sealedFolder, TargetKind::s3rver,
                                           TargetKind::managedCloud));

} // namespace jg
