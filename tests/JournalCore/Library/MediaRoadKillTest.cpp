// A photo added or removed, an entry deleted or the journal exported, killed
// at any step and followed by one opening of the library and the launch's
// look at the folder last exported to: every record names exactly the media
// files beside it, a tombstone's folder holds none, and the export folder
// holds the previous export or the new one, whole, with no staging folder.
#include "JournalCore/Export/ExportInstallation.h"
#include "JournalCore/Export/JournalExport.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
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
    QString folder; // "library", "export" and "photo.jpg" inside
    QString voiceID;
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
    store.createText(QStringLiteral("Written after the first export"), march14(11), false,
                     QStringLiteral("kill-test"));
    return {folder, voice, firstPhoto};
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
    Trial(const Start& start, const QString& folder) : m_start(start), m_folder(folder)
    {
        EXPECT_TRUE(EntryStoreFixtures::copyFilesUnder(start.folder, folder));
    }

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
    // (by then the leftovers are older than a minute). Returns the voice
    // entry's media as its record gives them and every problem found.
    QPair<QString, QStringList> afterTheNextLaunch() const
    {
        QStringList problems;
        JournalExport::recoverInterrupted(exportFolder());
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(120);
        EntryStore store(library(),
                         EntryStoreOptions{.now = [later] { return later; },
                                           .leftToSync = SyncState::recordedEntries(
                                               library() + u'/' + QString(SyncEngine::stateFileName))});
        const QList<Entry> entries = store.listAll(true);
        store.waitUntilTidied();
        QString voiceMedia;
        for (const Entry& entry : entries) {
            if (entry.id == m_start.voiceID) {
                voiceMedia = mediaOf(entry);
            }
            checkFilesBeside(store, entry, problems);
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
    // exactly the audio and photos the record names.
    static void checkFilesBeside(EntryStore& store, const Entry& entry, QStringList& problems)
    {
        QSet<QString> named;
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
     {"store.before-entry-json", "store.after-entry-json", "file.temporary-written#2"}},
    {"delete",
     [](const Trial& trial, const Start& start) {
         return QStringList{trial.library(), start.voiceID};
     },
     {"store.before-entry-json", "store.after-entry-json", "file.temporary-written#2"}},
    {"export",
     [](const Trial& trial, const Start&) {
         return QStringList{trial.library(), trial.exportFolder()};
     },
     {"export.set-aside", "export.set-aside#2", "export.moved-in", "export.moved-in#2"}},
};

class MediaRoadKillTest : public ::testing::TestWithParam<Road> {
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
    const Road& road = GetParam();
    const QString roadName = QString::fromLatin1(road.name);
    const QString folder = work->filePath(roadName);
    const Tree previousExport = filesUnder(start.exportFolder());
    const QString mediaBefore = mediaOf(EntryStore(start.library()).load(start.voiceID));

    const Trial uncut(start, folder + QStringLiteral("/uncut"));
    const CrashToolRun discovery = uncut.run(roadName, road.arguments(uncut, start), QString(), true);
    ASSERT_EQ(discovery.exitCode, 0) << discovery.output.toStdString();
    ASSERT_TRUE(discovery.output.contains("done\n"));
    const auto [mediaAfter, uncutProblems] = uncut.afterTheNextLaunch();
    EXPECT_EQ(uncutProblems, QStringList());
    const Tree newExport = filesUnder(uncut.exportFolder());
    EXPECT_NE(mediaAfter == mediaBefore, newExport == previousExport) << "the road changes one of them";
    const QStringList cuts = test::crashPassages(discovery.output);
    for (const QString& point : road.crashPoints) {
        EXPECT_TRUE(cuts.contains(point)) << point.toStdString() << " was never passed";
    }

    int trial = 0;
    for (const QString& cut : cuts) {
        SCOPED_TRACE(cut.toStdString());
        const Trial cutRun(start, folder + QStringLiteral("/cut-%1").arg(++trial));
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

INSTANTIATE_TEST_SUITE_P(Roads, MediaRoadKillTest, ::testing::ValuesIn(roads),
                         [](const ::testing::TestParamInfo<Road>& road) {
                             std::string name = road.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace jg
