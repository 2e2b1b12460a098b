#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/CloudCryptoError.h"
#include "JournalCore/Sync/EncryptingSyncProvider.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/HoldingSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncWriteGate.h"
#include "JournalCore/Sync/WriteGatedSyncProvider.h"
#include "support/EntryStoreFixtures.h"
#include "support/SyncPeers.h"
#include "support/SyncTestBed.h"

#include <functional>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace jg {

using namespace EntryStoreFixtures;
using test::SyncPeers;

namespace {

const QString damagedEntryID = QStringLiteral("2025-03-14_081530_k3m9x");
const QByteArray damagedJournalKey(CloudCrypto::journalKeySize, '\x05');

// Two libraries over one folder target, plain or sealed behind the layers
// the application puts around a sealed target (the encrypting provider, a
// write gate, the hold of entries being deleted), each run with the peers'
// clock.
struct DamagedRecordPeers {
    // `recorded`: through the peers' recorder, whose observer sees each call.
    explicit DamagedRecordPeers(bool sealed, bool recorded = false)
        : peers(SyncPeers::Target::folder), sealed(sealed),
          folder(std::dynamic_pointer_cast<FolderSyncProvider>(peers.target))
    {
        target = recorded ? peers.recorder : peers.target;
        if (sealed) {
            auto encrypting =
                std::make_shared<EncryptingSyncProvider>(target, CloudCrypto::levelStandard, [] {
                    return EncryptingSyncProvider::JournalKey{damagedJournalKey, 1};
                });
            auto gated = std::make_shared<WriteGatedSyncProvider>(
                std::move(encrypting), std::make_shared<SyncWriteGate>(true),
                WriteGatedSyncProvider::Refusal(), WriteGatedSyncProvider::RefusalTest());
            target = std::make_shared<HoldingSyncProvider>(std::move(gated),
                                                           std::make_shared<HoldingSyncProvider::Held>());
        }
    }

    SyncReport sync(const std::shared_ptr<EntryStore>& library)
    {
        return SyncEngine(
                   library, target, std::nullopt, QStringLiteral("target"), [this] { return peers.tick(); },
                   &SyncPeers::unflushedCalls())
            .sync();
    }

    // Puts bytes under the key as a writer outside the app would, with a
    // time of their own, so that no record describes them.
    void store(const QString& key, const QByteArray& bytes)
    {
        const QString path = folder->fileURL(key);
        writeFile(path, bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3600),
                                     QFileDevice::FileModificationTime));
    }
    QByteArray stored(const QString& key) const { return readFile(folder->fileURL(key)); }

    // The keys of the entry's kept-aside records.
    QStringList keptAside() const
    {
        const QString folderKey = SyncEngine::remoteKey(damagedEntryID, SyncEngine::damagedFolderName) + u'/';
        QStringList keys = peers.targetKeys();
        keys.removeIf([&](const QString& key) { return !key.startsWith(folderKey); });
        return keys;
    }

    SyncPeers peers;
    bool sealed;
    std::shared_ptr<FolderSyncProvider> folder;
    std::shared_ptr<SyncProvider> target;
};

QByteArray withoutRevision(const Entry& entry)
{
    QJsonObject object = QJsonDocument::fromJson(JSONCoding::encode(entry)).object();
    object.remove(QStringLiteral("revision"));
    return QJsonDocument(object).toJson();
}

} // namespace

// A record on the target that cannot be opened or read blocks nobody: the
// library that edits the entry keeps the damaged object aside, byte for
// byte, writes its version over it, and the other library takes that in.
TEST(SyncEngineDamagedRecordTest, DamagedRemoteRecordIsKeptAsideAndTheNextEditReachesBothLibraries)
{
    const QString key = SyncEngine::remoteKey(damagedEntryID, "entry.json");
    const QByteArray overTheCap(SyncEngine::maxRemoteEntryBytes + 1, ' ');
    const auto sealedFor = [&](const QByteArray& plaintext) {
        return CloudCrypto::seal(plaintext, damagedJournalKey, 1, key);
    };
    const struct {
        const char* name;
        bool sealed;
        // The damaged bytes, made from the bytes stored and the entry.
        std::function<QByteArray(const QByteArray& stored, const Entry& entry)> damage;
    } cases[] = {
        {"cut off", false,
         [](const QByteArray& stored, const Entry&) {
             return stored.left(stored.size() / 2);
         }},
        {"empty", false,
         [](const QByteArray&, const Entry&) {
             return QByteArray();
         }},
        {"without a required field", false,
         [](const QByteArray&, const Entry& entry) {
             return withoutRevision(entry);
         }},
        {"over the cap", false,
         [&](const QByteArray&, const Entry&) {
             return overTheCap;
         }},
        {"sealed, cut off", true,
         [](const QByteArray& stored, const Entry&) {
             return stored.left(stored.size() / 2);
         }},
        {"sealed, cut within the header", true,
         [](const QByteArray& stored, const Entry&) {
             return stored.left(20);
         }},
        {"sealed, empty", true,
         [](const QByteArray&, const Entry&) {
             return QByteArray();
         }},
        {"sealed, tag changed", true,
         [](const QByteArray& stored, const Entry&) {
             QByteArray changed = stored;
             changed[changed.size() - 1] = char(changed.at(changed.size() - 1) ^ 0x01);
             return changed;
         }},
        {"sealed, without a required field", true,
         [&](const QByteArray&, const Entry& entry) {
             return sealedFor(withoutRevision(entry));
         }},
        {"sealed, over the cap", true,
         [&](const QByteArray&, const Entry&) {
             return sealedFor(overTheCap);
         }},
        {"sealed, planted without the seal", true,
         [](const QByteArray&, const Entry& entry) {
             return JSONCoding::encode(entry);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedRecordPeers fixture(c.sealed);
        SyncPeers& peers = fixture.peers;
        const Entry written = test::putEntry(*peers.a, damagedEntryID, "Written in A", peers.tick());
        ASSERT_EQ(fixture.sync(peers.a), (SyncReport{1, 0, 0, 0, {}, 0}));
        ASSERT_EQ(fixture.sync(peers.b), (SyncReport{0, 1, 0, 0, {}, 0}));

        const QByteArray damaged = c.damage(fixture.stored(key), written);
        fixture.store(key, damaged);
        Entry edit = peers.b->load(damagedEntryID);
        edit.transcript.raw = QStringLiteral("Edited in B");
        edit.revision += 1;
        edit.updatedAt = peers.tick();
        const Entry edited = peers.b->save(edit);

        EXPECT_EQ(fixture.sync(peers.b), (SyncReport{1, 0, 0, 0, {}, 0}));
        const std::optional<QByteArray> published =
            fixture.target->downloadBytes(key, SyncEngine::maxRemoteEntryBytes, {});
        ASSERT_TRUE(published);
        // Published with the version it was made from among its ancestors.
        Entry republished = peers.b->load(damagedEntryID);
        Entry publishedVersion = JSONCoding::decode<Entry>(*published);
        EXPECT_FALSE(publishedVersion.versionVector.isEmpty());
        publishedVersion.versionVector = {};
        EXPECT_EQ(publishedVersion, republished);
        republished.ancestry = edited.ancestry;
        republished.versionVector = edited.versionVector;
        EXPECT_EQ(republished, edited);
        republished = peers.b->load(damagedEntryID);
        const QStringList keptAside = fixture.keptAside();
        ASSERT_EQ(keptAside.size(), 1) << keptAside.join(u' ').toStdString();
        const QByteArray kept = fixture.stored(keptAside.constFirst());
        // The sealed target holds sealed files only: what opens is kept as
        // it reads, sealed for its new key, and what does not is kept sealed
        // as it was stored.
        if (c.sealed) {
            QByteArray readable = damaged;
            try {
                readable = CloudCrypto::open(damaged, damagedJournalKey, key);
            } catch (const CloudCryptoError&) {
            }
            EXPECT_EQ(CloudCrypto::open(kept, damagedJournalKey, keptAside.constFirst()), readable);
        } else {
            EXPECT_EQ(kept, damaged);
        }

        EXPECT_EQ(fixture.sync(peers.a), (SyncReport{0, 1, 0, 0, {}, 0}));
        EXPECT_EQ(peers.a->load(damagedEntryID), republished);
        EXPECT_EQ(fixture.sync(peers.a), SyncReport());
        EXPECT_EQ(fixture.sync(peers.b), SyncReport());
        EXPECT_EQ(fixture.keptAside(), keptAside);

        // Nothing of a deleted entry stays on the target, the copy neither.
        peers.a->markDeleted(damagedEntryID, peers.tick());
        EXPECT_EQ(fixture.sync(peers.a), (SyncReport{0, 0, 0, 1, {}, 0}));
        EXPECT_EQ(fixture.keptAside(), QStringList());
    }
}

// An object served while it is still being written reads cut off: it is
// fetched once more before it is taken for damage, and the version it holds
// is taken in rather than kept aside and written over.
TEST(SyncEngineDamagedRecordTest, RecordThatReadsOnItsSecondFetchIsTakenInNotKeptAside)
{
    DamagedRecordPeers fixture(false);
    SyncPeers& peers = fixture.peers;
    const QString key = SyncEngine::remoteKey(damagedEntryID, "entry.json");
    test::putEntry(*peers.a, damagedEntryID, "Written in A", peers.tick());
    fixture.sync(peers.a);
    fixture.sync(peers.b);
    peers.b->update(damagedEntryID, peers.tick(), [](Entry& entry) { entry.transcript.raw = "Edited in B"; });
    fixture.sync(peers.b);
    peers.a->update(damagedEntryID, peers.tick(), [](Entry& entry) { entry.transcript.raw = "Edited in A"; });

    const QByteArray whole = fixture.stored(key);
    int fetches = 0;
    peers.recorder->setObserver([&](int, const QString& call) {
        if (call != QStringLiteral("download ") + key) {
            return;
        }
        if (++fetches == 1) {
            fixture.store(key, whole.left(whole.size() / 2));
        } else if (fetches == 2) {
            fixture.store(key, whole);
        }
    });
    const SyncReport report = peers.sync(peers.a);
    peers.recorder->setObserver({});

    EXPECT_GE(fetches, 2);
    EXPECT_EQ(report.errors, QStringList());
    EXPECT_GE(report.conflicts, 1);
    EXPECT_EQ(fixture.keptAside(), QStringList());
    EXPECT_TRUE(SyncPeers::texts(*peers.a).contains("Edited in B"));
    EXPECT_TRUE(SyncPeers::texts(*peers.a).contains("Edited in A"));
}

// A version kept aside as damaged that reads as a record later is a losing
// version like any other: the library keeps it as a conflict copy, and it
// leaves the target.
TEST(SyncEngineDamagedRecordTest, KeptAsideRecordThatReadsBecomesAConflictCopy)
{
    DamagedRecordPeers fixture(false);
    SyncPeers& peers = fixture.peers;
    test::putEntry(*peers.a, damagedEntryID, "Written in A", peers.tick());
    fixture.sync(peers.a);
    fixture.sync(peers.b);
    Entry aside = peers.b->load(damagedEntryID);
    aside.transcript.raw = QStringLiteral("Whole after all");
    aside.revision += 1;
    aside.updatedAt = peers.tick();
    const QString asideKey = SyncEngine::remoteKey(
        damagedEntryID, QStringLiteral("damaged/entry.20250314T081530000Z.0A1B2C3D.json"));
    fixture.store(asideKey, JSONCoding::encode(aside));
    ASSERT_EQ(fixture.keptAside(), QStringList{asideKey});

    const SyncReport report = fixture.sync(peers.a);

    EXPECT_EQ(report, (SyncReport{0, 0, 1, 0, {}, 0}));
    EXPECT_TRUE(SyncPeers::texts(*peers.a).contains("Whole after all"));
    EXPECT_EQ(peers.a->conflictCopies(damagedEntryID).size(), 1);
    EXPECT_EQ(fixture.keptAside(), QStringList());
    EXPECT_EQ(fixture.sync(peers.a), SyncReport());
    EXPECT_EQ(fixture.sync(peers.b), SyncReport());
}

// A sealed record that does not open may be whole and read with the wrong
// key, though one of the same version: unless the entry's other file opens,
// nothing is written over it.
TEST(SyncEngineDamagedRecordTest, SealedRecordsThatAnotherKeyOfTheSameVersionCannotOpenAreLeftAlone)
{
    DamagedRecordPeers fixture(true);
    SyncPeers& peers = fixture.peers;
    test::putEntry(*peers.a, damagedEntryID, "Written in A", peers.tick());
    ASSERT_EQ(fixture.sync(peers.a), (SyncReport{1, 0, 0, 0, {}, 0}));
    const QStringList keys = peers.targetKeys();
    const QString key = SyncEngine::remoteKey(damagedEntryID, "entry.json");
    const QByteArray stored = fixture.stored(key);
    test::putEntry(*peers.b, damagedEntryID, "Written in B", peers.tick());
    const auto otherKey =
        std::make_shared<EncryptingSyncProvider>(peers.target, CloudCrypto::levelStandard, [] {
            return EncryptingSyncProvider::JournalKey{QByteArray(CloudCrypto::journalKeySize, '\x06'), 1};
        });

    const SyncReport report = SyncEngine(peers.b, otherKey, std::nullopt, QStringLiteral("target")).sync();
    ASSERT_EQ(report.errors.size(), 1);
    EXPECT_TRUE(
        report.errors.constFirst().startsWith(damagedEntryID + ": Sync problem: Could not decrypt " + key))
        << qPrintable(report.errors.constFirst());
    EXPECT_EQ(peers.targetKeys(), keys);
    EXPECT_EQ(fixture.stored(key), stored);
}

// A record read while it was still being written, both times, is kept aside
// once it is whole: on a sealed target as on a plain one, the copy reads as
// the version it holds, which the next run keeps as a conflict copy. A copy
// of a version the entry has passed since leaves the target once a later
// version is agreed.
TEST(SyncEngineDamagedRecordTest, RecordKeptAsideWhileBeingWrittenIsRecoveredAndPassedCopiesLeave)
{
    for (const bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "plain");
        DamagedRecordPeers fixture(sealed, true);
        SyncPeers& peers = fixture.peers;
        const QString key = SyncEngine::remoteKey(damagedEntryID, "entry.json");
        test::putEntry(*peers.a, damagedEntryID, "Written in A", peers.tick());
        fixture.sync(peers.a);
        fixture.sync(peers.b);
        peers.a->update(damagedEntryID, peers.tick(),
                        [](Entry& entry) { entry.transcript.raw = "Edited in A"; });
        fixture.sync(peers.a);
        peers.b->update(damagedEntryID, peers.tick(),
                        [](Entry& entry) { entry.transcript.raw = "Edited in B"; });

        // The first two fetches read it cut off; the copy kept aside is whole.
        const QString path = fixture.folder->fileURL(key);
        const QByteArray whole = fixture.stored(key);
        const QDateTime written = QFileInfo(path).lastModified().toUTC();
        int fetches = 0;
        const auto storeKeepingItsTime = [&](const QByteArray& bytes) {
            writeFile(path, bytes);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
        };
        peers.recorder->setObserver([&](int, const QString& call) {
            if (call != QStringLiteral("download ") + key) {
                return;
            }
            if (++fetches == 1) {
                storeKeepingItsTime(whole.left(whole.size() / 2));
            } else if (fetches == 3) {
                storeKeepingItsTime(whole);
            }
        });
        EXPECT_EQ(fixture.sync(peers.b), (SyncReport{1, 0, 0, 0, {}, 0}));
        peers.recorder->setObserver({});
        EXPECT_GE(fetches, 3);
        ASSERT_EQ(fixture.keptAside().size(), 1);

        EXPECT_EQ(fixture.sync(peers.b), (SyncReport{0, 0, 1, 0, {}, 0}));
        EXPECT_TRUE(SyncPeers::texts(*peers.b).contains("Edited in A"));
        EXPECT_EQ(fixture.keptAside(), QStringList());
        for (int round = 1; round <= 2; ++round) {
            for (const auto& library : {peers.a, peers.b}) {
                const SyncReport report = fixture.sync(library);
                EXPECT_EQ(report.errors, QStringList());
                EXPECT_EQ(report.pending, 0);
            }
        }
        for (const auto& library : {peers.a, peers.b}) {
            EXPECT_TRUE(SyncPeers::texts(*library).contains("Edited in A"));
            EXPECT_TRUE(SyncPeers::texts(*library).contains("Edited in B"));
        }
        EXPECT_EQ(SyncPeers::contents(*peers.a), SyncPeers::contents(*peers.b));

        // A copy of the version both libraries hold, once B's next is agreed.
        const std::optional<QByteArray> passed =
            fixture.target->downloadBytes(key, SyncEngine::maxRemoteEntryBytes, {});
        ASSERT_TRUE(passed);
        peers.b->update(damagedEntryID, peers.tick(),
                        [](Entry& entry) { entry.transcript.raw = "Later in B"; });
        EXPECT_EQ(fixture.sync(peers.b), (SyncReport{1, 0, 0, 0, {}, 0}));
        const QString asideKey = SyncEngine::remoteKey(
            damagedEntryID, QStringLiteral("damaged/entry.20250314T081530000Z.0A1B2C3D.json"));
        fixture.target->upload(asideKey, writeFile(peers.folder() + QStringLiteral("/passed.json"), *passed),
                               "application/json", {});
        ASSERT_EQ(fixture.keptAside(), QStringList{asideKey});
        const qsizetype copies = peers.a->conflictCopies(damagedEntryID).size();

        EXPECT_EQ(fixture.sync(peers.a), (SyncReport{0, 1, 0, 0, {}, 0}));
        EXPECT_EQ(fixture.keptAside(), QStringList());
        EXPECT_EQ(peers.a->conflictCopies(damagedEntryID).size(), copies);
        EXPECT_EQ(fixture.sync(peers.a), SyncReport());
        EXPECT_EQ(fixture.sync(peers.b), SyncReport());
    }
}

// Only a library that holds the entry has a version to write over a damaged
// record; without one the entry stays that record's error, and the target
// keeps the record as it is.
TEST(SyncEngineDamagedRecordTest, DamagedRemoteRecordWithoutALocalEntryStaysAnErrorAndIsLeftAlone)
{
    for (const bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "plain");
        DamagedRecordPeers fixture(sealed);
        const QString key = SyncEngine::remoteKey(damagedEntryID, "entry.json");
        fixture.store(key, "{\"id\": ");

        const SyncReport report = fixture.sync(fixture.peers.a);
        ASSERT_EQ(report.errors.size(), 1);
        EXPECT_TRUE(report.errors.constFirst().startsWith(damagedEntryID + u':'));
        EXPECT_EQ(fixture.stored(key), QByteArray("{\"id\": "));
        EXPECT_EQ(fixture.keptAside(), QStringList());
        EXPECT_FALSE(fixture.peers.a->exists(damagedEntryID));
    }
}

} // namespace jg
