/*
 * Stages a race inside one library's upload and then checks where both versions ended up. run()
 * gives A and B a common entry, lets them edit it apart, and arms a wrapper around the target so
 * that B's sync runs in the middle of A's. Plain syncs then settle the matter, and the helpers
 * look through live entries and conflict copies for B's photo and for media that do not match
 * their record. Edit times come from the peers' shared clock, so the order of the calls matters.
 */
#include "support/StaleWriteScenario.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "support/EntryStoreFixtures.h"
#include "support/StaleWriteSyncProvider.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QFileInfo>

namespace jg::test {

namespace {

QString sha256HexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The bytes of the photo of that name beside `text` in the library: in its
// live entry or in a conflict copy's media.
std::optional<QByteArray> photoBesideText(EntryStore& library, const QString& id, const QString& text,
                                          const QString& photo)
{
    // A deleted live entry does not count even if its text matches, so after a deletion the photo
    // has to be found in a conflict copy.
    const Entry live = library.load(id);
    if (!live.deleted && live.transcript.raw == text) {
        return EntryStoreFixtures::readFile(library.attachmentURL(id, photo));
    }
    // The first copy with the text decides: if its photo is not there, the answer is nullopt and
    // later copies are not tried.
    for (const QString& copy : library.conflictCopies(id)) {
        if (JSONCoding::decode<Entry>(EntryStoreFixtures::readFile(copy)).transcript.raw == text) {
            const QString path =
                EntryStore::conflictCopyMediaFolder(copy) + QStringLiteral("/attachments/") + photo;
            return QFileInfo(path).isFile() ? std::optional(EntryStoreFixtures::readFile(path))
                                            : std::nullopt;
        }
    }
    return std::nullopt;
}

// Every file a conflict copy's version names that its media lack or hold
// other bytes of.
QStringList conflictMediaFaults(EntryStore& library, const QString& id)
{
    QStringList faults;
    for (const QString& copy : library.conflictCopies(id)) {
        const Entry kept = JSONCoding::decode<Entry>(EntryStoreFixtures::readFile(copy));
        const QString media = EntryStore::conflictCopyMediaFolder(copy);
        // A file without a recorded hash is only checked for being there. Audio lies directly in
        // the media folder, photos under attachments/, which the caller puts into the name.
        const auto check = [&](const QString& name, const std::optional<QString>& sha256) {
            const QString path = media + u'/' + name;
            if (!QFileInfo(path).isFile()) {
                faults.append(copy + QStringLiteral(": missing ") + name);
            } else if (sha256 && sha256HexOf(EntryStoreFixtures::readFile(path)) != *sha256) {
                faults.append(copy + QStringLiteral(": other bytes in ") + name);
            }
        };
        if (kept.audio) {
            check(kept.audio->fileName, kept.audio->sha256);
        }
        for (const AttachmentInfo& photo : kept.attachments) {
            check(QStringLiteral("attachments/") + photo.fileName, photo.sha256);
        }
    }
    return faults;
}

} // namespace

// The two flags in all four combinations.
QList<StaleWriteScenario> StaleWriteScenario::all()
{
    return {
        {"A edits twice, B's edit earlier", QStringLiteral("2025-04-01_080000_sta"), false, false},
        {"A edits twice, B's edit later", QStringLiteral("2025-04-02_080000_stb"), false, true},
        {"A deletes, B's edit earlier", QStringLiteral("2025-04-03_080000_stc"), true, false},
        {"A deletes, B's edit later", QStringLiteral("2025-04-04_080000_std"), true, true},
    };
}

void StaleWriteScenario::run(SyncPeers& peers) const
{
    const QString id = entryID;
    // The common starting point: B publishes first, then A fetches, as A can only edit or delete
    // an entry it already holds.
    putEntry(*peers.b, id, QStringLiteral("Written in B"), peers.tick(), QByteArray("voice"),
             {MediaFile{QStringLiteral("image-1.jpg"), "photo of the entry"}});
    peers.sync(peers.b);
    peers.sync(peers.a);
    const QString bText = QStringLiteral("Edited in B with a photo");
    const QString aText = QStringLiteral("Edited in A again");
    const QByteArray bPhoto("B's photo");
    // Kept as a lambda because the same edit is made either before or after A's. The photo's file
    // is written before the record that names it, and the size and hash are taken from the same
    // bytes.
    const auto bEdits = [&] {
        EntryStoreFixtures::writeFile(peers.b->attachmentURL(id, QStringLiteral("image-2.jpg")), bPhoto);
        peers.b->update(id, peers.tick(), [&](Entry& entry) {
            entry.transcript.raw = bText;
            entry.attachments.append(AttachmentInfo{QStringLiteral("image-2.jpg"), QStringLiteral("photo"),
                                                    bPhoto.size(), sha256HexOf(bPhoto), std::nullopt,
                                                    std::nullopt, entry.updatedAt, std::nullopt});
        });
    };
    // The flag moves the call across A's edits, and with it the tick() the edit is stamped with.
    // Neither library syncs in between, so the two versions part from the same base.
    if (!bEditsLater) {
        bEdits();
    }
    if (aDeletes) {
        peers.a->markDeleted(id, peers.tick());
    } else {
        peers.a->update(id, peers.tick(), [](Entry& entry) { entry.transcript.raw = "Edited in A"; });
        peers.a->update(id, peers.tick(), [&](Entry& entry) { entry.transcript.raw = aText; });
    }
    if (bEditsLater) {
        bEdits();
    }

    auto stale = std::make_shared<StaleWriteSyncProvider>(peers.target);
    SyncReport bReport;
    // The suffix holds the entry's id, as in "/2025-04-01_080000_sta/entry.json", so uploads of
    // media or of other entries do not set it off. B's sync has returned before A's write goes on.
    stale->arm(QStringLiteral("/") + id + QStringLiteral("/entry.json"),
               [&] { bReport = peers.sync(peers.b); });
    // A's engine is built by hand here, since its target has to be the wrapper.
    const SyncReport aReport = SyncEngine(
                                   peers.a, stale, std::nullopt, QStringLiteral("target"),
                                   [&peers] { return peers.tick(); }, &SyncPeers::unflushedCalls())
                                   .sync();
    // If the wrapper never fired there was no race, and the checks below would prove nothing.
    ASSERT_TRUE(stale->fired());
    EXPECT_EQ(aReport.errors, QStringList());
    EXPECT_EQ(bReport.errors, QStringList());
    // B's record must have reached the target in that moment, or A's write would have had nothing
    // to land on.
    EXPECT_EQ(bReport.uploaded, 1);

    // Summed over all six runs, because either library may be the one that meets the conflict.
    qsizetype conflicts = 0;
    for (int round = 1; round <= 3; ++round) {
        for (const auto& library : {peers.b, peers.a}) {
            const SyncReport report = peers.sync(library);
            EXPECT_EQ(report.errors, QStringList());
            EXPECT_EQ(report.pending, 0);
            conflicts += report.conflicts;
        }
    }
    EXPECT_GE(conflicts, 1);
    const auto contents = SyncPeers::contents(*peers.a);
    EXPECT_EQ(SyncPeers::contents(*peers.b), contents);
    EXPECT_EQ(peers.targetContents(), contents);
    const QStringList texts = SyncPeers::texts(*peers.a) + SyncPeers::texts(*peers.b);
    // In the deleting scenarios A never writes this text, so there is none to look for.
    if (!aDeletes) {
        EXPECT_TRUE(texts.contains(aText)) << "lost: A's edit";
    }
    for (const auto& library : {peers.a, peers.b}) {
        EXPECT_EQ(photoBesideText(*library, id, bText, QStringLiteral("image-2.jpg")), bPhoto)
            << qPrintable(library->rootURL());
        EXPECT_EQ(conflictMediaFaults(*library, id), QStringList());
    }
    // A report equal to a default one means the run found nothing left to do; a conflict passed
    // back and forth would show here.
    EXPECT_EQ(peers.sync(peers.a), SyncReport());
    EXPECT_EQ(peers.sync(peers.b), SyncReport());
}

} // namespace jg::test
