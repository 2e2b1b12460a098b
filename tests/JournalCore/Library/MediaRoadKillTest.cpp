// A photo added or removed, an entry deleted or recorded, or the journal
// exported, killed at any step and followed by one opening of the library
// and the launch's look at the folder last exported to, in a library that
// never synced and in one whose sync state records its entries: every record
// names exactly the media files beside it, a tombstone's folder holds none,
// and the export folder holds the previous export or the new one, whole,
// with no staging folder. And what a person put into the entry folders
// stays, byte for byte, whatever its name.
#include "JournalCore/Export/ExportInstallation.h"
#include "JournalCore/Export/JournalExport.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/MediaIntents.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncState.h"
#include "support/BuildPaths.h"
#include "support/CrashToolRun.h"
#include "support/EntryStoreFixtures.h"
#include "support/ImageFixtures.h"
#include "support/QtPrinters.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {
namespace {

using EntryStoreFixtures::filesUnder;
using EntryStoreFixtures::march14;
using test::CrashToolRun;

using Tree = QMap<QString, QByteArray>;

// The library every trial starts from, made once: a voice entry with two
// photos, exported, and then a written entry that the next export adds.
struct Start {
    QString folder; // "library", "export", "photo.jpg" and "recording.m4a" inside
    QString voiceID;
    QString typedID;
    // A sync state that records every entry of the start, as a library that
    // synced them has it.
    QByteArray syncState;
    // The name the store gave the voice entry's first photo.
    QString firstPhoto;

    QString library() const { return folder + QStringLiteral("/library"); }
    QString exportFolder() const { return folder + QStringLiteral("/export"); }
};

Start makeStart(const QString& folder)
{
    EntryStore store(folder + QStringLiteral("/library"));
    const QString recording = EntryStoreFixtures::writeFile(folder + QStringLiteral("/recording.m4a"),
                                                            "ADTS frames said on the ferry");
    const QString voice =
        store.importAudio(recording, march14(8), 12.5, false, QStringLiteral("kill-test")).id;
    const QString photo = EntryStoreFixtures::writeFile(
        folder + QStringLiteral("/photo.jpg"),
        ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(16, 12), "jpeg"));
    QString firstPhoto;
    for (int added = 0; added < 2; ++added) {
        const Entry withPhoto =
            store.addAttachment(photo, voice, std::nullopt, QStringLiteral("image"), march14(9));
        if (firstPhoto.isEmpty()) {
            firstPhoto = withPhoto.attachments.constFirst().fileName;
        }
    }
    JournalExport::exportJournal(store, folder + QStringLiteral("/export"), ExportLayout::perEntry, false,
                                 true, QStringLiteral("en"), QTimeZone::utc(), march14(10));
    const Entry typed = store.createText(QStringLiteral("Written after the first export"), march14(11), false,
                                         QStringLiteral("kill-test"));
    SyncState synced;
    synced.targetID = QStringLiteral("folder:/kill-test");
    for (const Entry& entry : store.listAll(true)) {
        synced.entries.insert(entry.id, SyncedRecord{.revision = entry.revision,
                                                     .updatedAt = entry.updatedAt,
                                                     .audioUploaded = entry.audio.has_value(),
                                                     .deleted = entry.deleted});
    }
    return {folder, voice, typed.id, synced.encoded(), firstPhoto};
}

// What a record says of the entry's media, to tell its version before a
// road from the one after it.
QString mediaOf(const Entry& entry)
{
    QStringList photos;
    for (const AttachmentInfo& attachment : entry.attachments) {
        photos.append(attachment.fileName);
    }
    return QStringLiteral("deleted=%1 audio=%2 photos=%3")
        .arg(entry.deleted)
        .arg(entry.audio ? entry.audio->fileName : QStringLiteral("-"))
        .arg(photos.join(u','));
}

// One run of a road in a copy of the start.
class Trial {
public:
    Trial(const Start& start, const QString& folder, bool synced) : m_start(start), m_folder(folder)
    {
        EXPECT_TRUE(EntryStoreFixtures::copyFilesUnder(start.folder, folder));
        if (synced) {
            EntryStoreFixtures::writeFile(library() + u'/' + QString(SyncEngine::stateFileName),
                                          start.syncState);
        }
    }

    const QString& folder() const { return m_folder; }
    QString library() const { return m_folder + QStringLiteral("/library"); }
    QString exportFolder() const { return m_folder + QStringLiteral("/export"); }

    CrashToolRun run(const QString& road, const QStringList& arguments, const QString& crashAt,
                     bool logPassages = false) const
    {
        // A photo's working folder goes where XDG_CACHE_HOME says, as in the
        // application: a kill leaves it in the trial's folder.
        return test::runCrashTool(test::BuildPaths::tool(u"MediaRoadCrash"), QStringList{road} + arguments,
                                  crashAt, logPassages,
                                  {{QStringLiteral("XDG_CACHE_HOME"), m_folder + QStringLiteral("/cache")}});
    }

    // What the next launch does: it puts right the folder last exported to
    // and opens the library, whose clean-up after a crash runs to its end
    // (by then the leftovers are older than a minute, unless `secondsLater`
    // says otherwise). Returns the voice entry's media as its record gives
    // them and every problem found; files a person put into an entry folder
    // (`ownFiles`, relative to it) are expected beside what the record names.
    QPair<QString, QStringList> afterTheNextLaunch(int secondsLater = 120,
                                                   const QMultiHash<QString, QString>& ownFiles = {}) const
    {
        QStringList problems;
        JournalExport::recoverInterrupted(exportFolder());
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(secondsLater);
        EntryStore store(library(), EntryStoreOptions{.now = [later] {
                             return later;
                         }});
        const QList<Entry> entries = store.listAll(true);
        store.waitUntilTidied();
        QString voiceMedia;
        for (const Entry& entry : entries) {
            if (entry.id == m_start.voiceID) {
                voiceMedia = mediaOf(entry);
            }
            checkFilesBeside(store, entry, ownFiles.values(entry.id), problems);
        }
        const QString notes = store.rootURL() + u'/' + MediaIntents::folderName;
        if (const QStringList left = EntryStoreFixtures::namesIn(notes); !left.isEmpty()) {
            problems.append(QStringLiteral("notes of unfinished media writes left: ") + left.join(u' '));
        }
        const Tree library = filesUnder(store.rootURL());
        for (auto it = library.keyBegin(); it != library.keyEnd(); ++it) {
            if (DurableFile::isTemporaryName(QFileInfo(*it).fileName())) {
                problems.append(QStringLiteral("temporary left: ") + *it);
            }
        }
        for (const QString& name : EntryStoreFixtures::namesIn(exportFolder())) {
            if (name.startsWith(ExportInstallation::stagingPrefix)) {
                problems.append(QStringLiteral("staging folder left: ") + name);
            }
        }
        return {voiceMedia, problems};
    }

private:
    // The files in the entry's folder besides its record and rendering are
    // exactly the audio and photos the record names, and a person's own.
    static void checkFilesBeside(EntryStore& store, const Entry& entry, const QStringList& ownFiles,
                                 QStringList& problems)
    {
        QSet<QString> named(ownFiles.cbegin(), ownFiles.cend());
        if (entry.audio) {
            named.insert(entry.audio->fileName);
        }
        for (const AttachmentInfo& attachment : entry.attachments) {
            named.insert(QString(EntryStore::attachmentsFolderName) + u'/' + attachment.fileName);
        }
        QSet<QString> beside;
        const Tree files = filesUnder(store.entryFolderURL(entry.id));
        for (auto it = files.keyBegin(); it != files.keyEnd(); ++it) {
            if (*it != EntryStore::entryFileName && *it != EntryStore::markdownFileName &&
                *it != DurableFile::backupURL(EntryStore::entryFileName)) {
                beside.insert(*it);
            }
        }
        if (beside != named) {
            QStringList besideList(beside.cbegin(), beside.cend());
            QStringList namedList(named.cbegin(), named.cend());
            besideList.sort();
            namedList.sort();
            problems.append(QStringLiteral("%1 (%2) holds [%3] but its record names [%4]")
                                .arg(entry.id,
                                     entry.deleted ? QStringLiteral("deleted") : QStringLiteral("live"),
                                     besideList.join(u','), namedList.join(u',')));
        }
    }

    const Start& m_start;
    QString m_folder;
};

struct Road {
    const char* name;
    // The tool's arguments after the road's name.
    std::function<QStringList(const Trial&, const Start&)> arguments;
    // Steps the road must pass, so a cut at each is tried.
    QStringList crashPoints;
};

const QList<Road> roads{
    {"add-photo",
     [](const Trial& trial, const Start& start) {
         return QStringList{trial.library(), start.voiceID, start.folder + QStringLiteral("/photo.jpg")};
     },
     {"store.attachment-working-folder", "store.before-entry-json", "store.after-entry-json",
      "file.temporary-written#2"}},
    {"remove-photo",
     [](const Trial& trial, const Start& start) {
         return QStringList{trial.library(), start.voiceID, start.firstPhoto};
     },
     {"store.before-entry-json", "store.after-entry-json", "store.photo-unnamed"}},
    {"delete",
     [](const Trial& trial, const Start& start) {
         return QStringList{trial.library(), start.voiceID};
     },
     {"store.before-entry-json", "store.after-entry-json", "store.tombstone-saved"}},
    {"record",
     [](const Trial& trial, const Start&) {
         return QStringList{trial.library(), trial.folder() + QStringLiteral("/recording.m4a")};
     },
     {"store.audio-placed", "store.before-entry-json", "store.new-folder-filled",
      "store.new-folder-committed"}},
    {"export",
     [](const Trial& trial, const Start&) {
         return QStringList{trial.library(), trial.exportFolder()};
     },
     {"export.set-aside", "export.set-aside#2", "export.moved-in", "export.moved-in#2"}},
};

// One road in a library that never synced or in one whose sync state
// records the entries: the clean-up treats them alike.
struct Variant {
    Road road;
    bool synced;
};

void PrintTo(const Variant& variant, std::ostream* out)
{
    *out << variant.road.name << (variant.synced ? " in a synced library" : "");
}

QList<Variant> variants()
{
    QList<Variant> all;
    for (const Road& road : roads) {
        all.append({road, false});
        all.append({road, true});
    }
    return all;
}

class MediaRoadKillTest : public ::testing::TestWithParam<Variant> {
protected:
    static void SetUpTestSuite()
    {
        work = std::make_unique<QTemporaryDir>();
        start = makeStart(work->filePath(QStringLiteral("start")));
    }
    static void TearDownTestSuite() { work.reset(); }

    static std::unique_ptr<QTemporaryDir> work;
    static Start start;
};

std::unique_ptr<QTemporaryDir> MediaRoadKillTest::work;
Start MediaRoadKillTest::start;

TEST_P(MediaRoadKillTest, AKillAtAnyStepAndTheNextLaunchLeaveRecordsFilesAndExportWhole)
{
    const Road& road = GetParam().road;
    const bool synced = GetParam().synced;
    const QString roadName = QString::fromLatin1(road.name);
    const QString folder = work->filePath(roadName + (synced ? QStringLiteral("-synced") : QString()));
    const Tree previousExport = filesUnder(start.exportFolder());
    const QString mediaBefore = mediaOf(EntryStore(start.library()).load(start.voiceID));

    const Trial uncut(start, folder + QStringLiteral("/uncut"), synced);
    const CrashToolRun discovery = uncut.run(roadName, road.arguments(uncut, start), QString(), true);
    ASSERT_EQ(discovery.exitCode, 0) << discovery.output.toStdString();
    ASSERT_TRUE(discovery.output.contains("done\n"));
    const auto [mediaAfter, uncutProblems] = uncut.afterTheNextLaunch();
    EXPECT_EQ(uncutProblems, QStringList());
    const Tree newExport = filesUnder(uncut.exportFolder());
    if (roadName != u"record") {
        EXPECT_NE(mediaAfter == mediaBefore, newExport == previousExport) << "the road changes one of them";
    }
    const QStringList cuts = test::crashPassages(discovery.output);
    for (const QString& point : road.crashPoints) {
        EXPECT_TRUE(cuts.contains(point)) << point.toStdString() << " was never passed";
    }

    int trial = 0;
    for (const QString& cut : cuts) {
        SCOPED_TRACE(cut.toStdString());
        const Trial cutRun(start, folder + QStringLiteral("/cut-%1").arg(++trial), synced);
        const CrashToolRun killed = cutRun.run(roadName, road.arguments(cutRun, start), cut);
        ASSERT_TRUE(killed.killed) << "the run never reached " << cut.toStdString();
        const auto [media, problems] = cutRun.afterTheNextLaunch();
        EXPECT_EQ(problems, QStringList());
        EXPECT_TRUE(media == mediaBefore || media == mediaAfter) << media.toStdString();
        const Tree exported = filesUnder(cutRun.exportFolder());
        EXPECT_TRUE(exported == previousExport || exported == newExport)
            << "the export folder is neither export: "
            << QStringList(exported.keys()).join(u' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, MediaRoadKillTest, ::testing::ValuesIn(variants()),
                         [](const ::testing::TestParamInfo<Variant>& variant) {
                             std::string name = variant.param.road.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + (variant.param.synced ? "_synced" : "");
                         });

// Files a person put into the journal's entry folders, whatever their
// names, and the journal's own leftovers of kills beside them: one opening
// keeps every file of the person's byte for byte; the first opening after a
// minute removes every leftover, in a library that synced as in one that
// never did.
class OwnFilesTest : public MediaRoadKillTest {};

TEST_F(OwnFilesTest, AnOpeningKeepsAPersonsFilesAndRemovesOnlyTheJournalsLeftoversOfKills)
{
    for (const bool synced : {false, true}) {
        SCOPED_TRACE(synced ? "synced" : "never synced");
        const Trial trial(
            start, work->filePath(synced ? QStringLiteral("own-synced") : QStringLiteral("own")), synced);
        // A second voice entry with a photo, for a delete cut off, and a
        // third deleted whole.
        QString deletingID;
        QString deletedID;
        {
            EntryStore store(trial.library());
            const QString recording = EntryStoreFixtures::writeFile(
                trial.folder() + QStringLiteral("/second.m4a"), "ADTS frames of a second entry");
            deletingID =
                store.importAudio(recording, march14(12), 2.0, false, QStringLiteral("kill-test")).id;
            store.addAttachment(start.folder + QStringLiteral("/photo.jpg"), deletingID, std::nullopt,
                                QStringLiteral("image"), march14(12));
            deletedID = store.importAudio(recording, march14(13), 2.0, false, QStringLiteral("kill-test")).id;
            store.markDeleted(deletedID, march14(14));
        }

        const QStringList topLevel{"audio.txt", "audio.wav", "audio.m4a.orig", "notes.txt",
                                   "audio-notes.txt"};
        const QStringList inAttachments{"IMG_1234.jpg", "image-1-copy.png", "scan.pdf",        "notes.txt",
                                        "photo-7.jpg",  "image-9.jpg",      "image-1 copy.png"};
        QMultiHash<QString, QString> own;
        for (const QString& id : {start.voiceID, deletingID, deletedID}) {
            for (const QString& name : topLevel) {
                own.insert(id, name);
            }
            for (const QString& name : inAttachments) {
                own.insert(id, QStringLiteral("attachments/") + name);
            }
        }
        // A typed entry has no recording: audio names in it are a person's too.
        for (const char* name : {"audio.mp3", "audio.m4a", "audio.aac", "attachments/image-1.jpg"}) {
            own.insert(start.typedID, QString::fromLatin1(name));
        }
        QHash<QString, QByteArray> planted;
        {
            EntryStore store(trial.library());
            const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-30);
            for (auto it = own.cbegin(); it != own.cend(); ++it) {
                const QString path = store.entryFolderURL(it.key()) + u'/' + it.value();
                const QByteArray bytes = "kept by a person: " + path.toUtf8();
                EntryStoreFixtures::writeFile(path, bytes);
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
                planted.insert(path, bytes);
            }
        }

        // Photos added to an existing entry carry the library's mark.
        const QString mark = EntryStore(trial.library()).photoNameSuffix();
        const auto photo = [&](int number) { return QStringLiteral("image-%1-%2.jpg").arg(number).arg(mark); };

        // The journal's own writes, each killed where it leaves a file behind.
        const struct {
            const char* road;
            QStringList arguments;
            const char* cut;
        } kills[] = {
            {"add-photo",
             {trial.library(), start.voiceID, start.folder + QStringLiteral("/photo.jpg")},
             "store.before-entry-json"},
            {"remove-photo", {trial.library(), start.voiceID, photo(2)}, "store.photo-unnamed"},
            {"delete", {trial.library(), deletingID}, "store.tombstone-saved"},
            {"record",
             {trial.library(), trial.folder() + QStringLiteral("/recording.m4a")},
             "store.audio-placed"},
        };
        for (const auto& kill : kills) {
            const CrashToolRun killed = trial.run(QString::fromLatin1(kill.road), kill.arguments, kill.cut);
            ASSERT_TRUE(killed.killed) << kill.road << " never reached " << kill.cut;
        }
        EntryStore before(trial.library());
        const QString voiceFolder = before.entryFolderURL(start.voiceID);
        const QString deletingFolder = before.entryFolderURL(deletingID);
        const QStringList leftovers{voiceFolder + QStringLiteral("/attachments/") + photo(3),
                                    voiceFolder + QStringLiteral("/attachments/") + photo(2),
                                    deletingFolder + QStringLiteral("/audio.m4a"),
                                    deletingFolder + QStringLiteral("/attachments/") + photo(1)};
        for (const QString& path : leftovers) {
            ASSERT_TRUE(QFileInfo::exists(path)) << "no leftover to look for: " << path.toStdString();
        }

        // Within the minute a write of another store might still be under way.
        trial.afterTheNextLaunch(0, own);
        for (const QString& path : leftovers) {
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        }
        const auto [media, problems] = trial.afterTheNextLaunch(120, own);
        EXPECT_EQ(problems, QStringList());
        EXPECT_EQ(media, QStringLiteral("deleted=0 audio=audio.m4a photos=") + photo(1));
        for (const QString& path : leftovers) {
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        }
        for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
            EXPECT_EQ(EntryStoreFixtures::readFile(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

} // namespace
} // namespace jg
