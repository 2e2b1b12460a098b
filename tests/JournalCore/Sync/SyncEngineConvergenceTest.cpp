#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/BuildPaths.h"
#include "support/EntryStoreFixtures.h"
#include "support/SyncPeers.h"
#include "support/SyncTestBed.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>

namespace jg {

using namespace EntryStoreFixtures;
using test::MediaFile;
using test::SyncPeers;

namespace {

const QString newEntry = QStringLiteral("2025-03-10_080000_one");
const QString editedThere = QStringLiteral("2025-03-11_080000_two");
const QString editedOnBoth = QStringLiteral("2025-03-12_080000_thr");
const QString deletedHere = QStringLiteral("2025-03-13_080000_fou");
const QString deletedThere = QStringLiteral("2025-03-14_080000_fiv");

void setText(EntryStore& library, const QString& id, const QDateTime& now, const QString& text)
{
    library.update(id, now, [&](Entry& entry) { entry.transcript.raw = text; });
}

// Adds a photo the way the library keeps one: the file, then the record.
void addPhoto(EntryStore& library, const QString& id, const QDateTime& now, const MediaFile& photo)
{
    writeFile(library.attachmentURL(id, photo.name), photo.bytes);
    library.update(id, now, [&](Entry& entry) {
        entry.attachments.append(AttachmentInfo{photo.name, "photo", photo.bytes.size(), std::nullopt,
                                                std::nullopt, std::nullopt, now, std::nullopt});
    });
}

// The texts the scenario's users wrote last on each side, other than those
// a side deleted itself: each must survive, live or in a conflict copy.
const QStringList scenarioTexts{"E1 by A",        "E2 edited in B", "E3 edited in A",
                                "E3 edited in B", "E4 edited in B", "E5 edited in A"};

// Both libraries hold four shared entries; then B edits and deletes and
// syncs, and A makes a new entry with media, edits the one B edited too,
// deletes one that B edited, and edits one that B deleted. A's next run
// then carries a new entry with media up, a remote edit down, a conflict,
// and a tombstone each way.
void prepareScenario(SyncPeers& peers)
{
    test::putEntry(*peers.b, editedThere, "E2", peers.tick(), QByteArray("voice of e2"),
                   {MediaFile{"e2.jpg", "photo of e2"}});
    test::putEntry(*peers.b, editedOnBoth, "E3", peers.tick(), std::nullopt,
                   {MediaFile{"e3.jpg", "photo of e3"}});
    test::putEntry(*peers.b, deletedHere, "E4", peers.tick(), QByteArray("voice of e4"),
                   {MediaFile{"e4.jpg", "photo of e4"}});
    test::putEntry(*peers.b, deletedThere, "E5", peers.tick(), QByteArray("voice of e5"));
    peers.sync(peers.b);
    peers.sync(peers.a);

    setText(*peers.b, editedThere, peers.tick(), "E2 edited in B");
    setText(*peers.b, editedOnBoth, peers.tick(), "E3 edited in B");
    addPhoto(*peers.b, editedOnBoth, peers.tick(), MediaFile{"b3.jpg", "B's photo of e3"});
    setText(*peers.b, deletedHere, peers.tick(), "E4 edited in B");
    peers.b->markDeleted(deletedThere, peers.tick());
    peers.sync(peers.b);

    test::putEntry(*peers.a, newEntry, "E1 by A", peers.tick(), QByteArray(20'000, 'a'),
                   {MediaFile{"e1-1.jpg", "first photo of e1"}, MediaFile{"e1-2.png", "second photo of e1"}});
    setText(*peers.a, editedOnBoth, peers.tick(), "E3 edited in A");
    peers.a->markDeleted(deletedHere, peers.tick());
    setText(*peers.a, deletedThere, peers.tick(), "E5 edited in A");
}

// Every file a conflict copy's version names is kept beside it.
QStringList conflictCopiesMissingMedia(EntryStore& library)
{
    QStringList missing;
    for (const Entry& entry : library.listAll(true)) {
        for (const QString& copy : library.conflictCopies(entry.id)) {
            const Entry kept = JSONCoding::decode<Entry>(readFile(copy));
            const QString media = EntryStore::conflictCopyMediaFolder(copy);
            if (kept.audio && !QFileInfo::exists(media + u'/' + kept.audio->fileName)) {
                missing.append(copy + QStringLiteral(": ") + kept.audio->fileName);
            }
            for (const AttachmentInfo& photo : kept.attachments) {
                if (!QFileInfo::exists(media + QStringLiteral("/attachments/") + photo.fileName)) {
                    missing.append(copy + QStringLiteral(": ") + photo.fileName);
                }
            }
        }
    }
    return missing;
}

// After unhindered runs of both libraries, everything agrees and nothing is
// lost; one more run of each then has nothing to do.
void expectConverged(SyncPeers& peers, const QStringList& textsToKeep)
{
    for (const auto& library : {peers.a, peers.b}) {
        const SyncReport report = peers.sync(library);
        EXPECT_TRUE(report.errors.isEmpty()) << qPrintable(report.errors.join("; "));
        EXPECT_EQ(report.pending, 0);
    }
    const auto contents = SyncPeers::contents(*peers.a);
    EXPECT_EQ(SyncPeers::contents(*peers.b), contents);
    // Photos a new version dropped whose removal from the target was cut
    // off are gone too: the next run that finds the entry settled removes
    // them.
    EXPECT_EQ(peers.targetContents(), contents);
    for (const QString& lines : contents) {
        EXPECT_FALSE(lines.contains("missing")) << qPrintable(lines);
    }
    const QStringList texts = SyncPeers::texts(*peers.a) + SyncPeers::texts(*peers.b);
    for (const QString& text : textsToKeep) {
        EXPECT_TRUE(texts.contains(text)) << qPrintable(text);
    }
    EXPECT_EQ(conflictCopiesMissingMedia(*peers.a) + conflictCopiesMissingMedia(*peers.b), QStringList());

    peers.recorder->clear();
    EXPECT_EQ(peers.sync(peers.a), SyncReport());
    EXPECT_EQ(peers.sync(peers.b), SyncReport());
    EXPECT_EQ(peers.recorder->writes(), QStringList());
}

} // namespace

TEST(SyncEngineConvergenceTest, RunCutOffAtAnyCallToTheTargetConvergesWithNothingLost)
{
    int calls = 0;
    {
        SyncPeers peers(SyncPeers::Target::memory);
        prepareScenario(peers);
        peers.recorder->clear();
        EXPECT_EQ(peers.sync(peers.a), (SyncReport{2, 1, 3, 2, {}, 0}));
        calls = peers.recorder->callCount();
        expectConverged(peers, scenarioTexts);
    }
    ASSERT_GT(calls, 10);
    for (int failing = 1; failing <= calls; ++failing) {
        SCOPED_TRACE(testing::Message() << "call " << failing << " of " << calls << " fails");
        SyncPeers peers(SyncPeers::Target::memory);
        prepareScenario(peers);
        peers.recorder->failCall(failing);
        try {
            const SyncReport report = peers.sync(peers.a);
            EXPECT_FALSE(report.errors.isEmpty());
        } catch (const JournalError&) {
            // The listing itself failed: nothing happened.
            EXPECT_EQ(failing, 1);
        }
        expectConverged(peers, scenarioTexts);
        if (HasFailure()) {
            break;
        }
    }
}

namespace {

// Runs one sync of the library in a child process that stops before its
// `call`-th call to the target, and kills it there. Returns whether it was
// killed before it finished.
bool syncAndKill(const QString& library, const QString& target, const QString& scratch, int call)
{
    QProcess child;
    child.setProgram(test::BuildPaths::tool(u"SyncKillRun"));
    child.setArguments({library, target, scratch, QString::number(call)});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForStarted()) {
        ADD_FAILURE() << "the sync child did not start";
        return false;
    }
    while (child.canReadLine() || child.waitForReadyRead(120'000)) {
        while (child.canReadLine()) {
            if (child.readLine() == "stopped\n") {
                child.kill();
                child.waitForFinished();
                return child.exitStatus() == QProcess::CrashExit;
            }
        }
    }
    child.waitForFinished();
    return false;
}

} // namespace

TEST(SyncEngineConvergenceTest, SyncKilledAtFivePointsOfALargeRunConverges)
{
    SyncPeers peers(SyncPeers::Target::folder);
    QStringList texts;
    const auto idOf = [](const char* prefix, int number) {
        return QStringLiteral("2025-03-%1_%2_kil").arg(prefix).arg(number, 6, 10, QChar(u'0'));
    };
    for (int number = 0; number < 20; ++number) {
        texts.append(QStringLiteral("From B, number %1").arg(number));
        test::putEntry(*peers.b, idOf("01", number), texts.constLast(), peers.tick());
    }
    peers.sync(peers.b);
    for (int number = 0; number < 200; ++number) {
        texts.append(QStringLiteral("From A, number %1").arg(number));
        if (number % 10 == 0) {
            test::putEntry(*peers.a, idOf("02", number), texts.constLast(), peers.tick(),
                           QByteArray(8'000, char('a' + number % 26)),
                           {MediaFile{"photo.jpg", QByteArray::number(number)}});
        } else {
            test::putEntry(*peers.a, idOf("02", number), texts.constLast(), peers.tick());
        }
    }

    // The child takes the library's lock while it runs.
    const QString library = peers.folder() + "/A";
    peers.a.reset();
    // Each run goes on where the killed one stopped: together they reach
    // about two thirds of the way, with stops between an entry's files.
    for (const int call : {17, 61, 95, 40, 73}) {
        SCOPED_TRACE(testing::Message() << "stopped at call " << call);
        EXPECT_TRUE(syncAndKill(library, peers.folder() + "/Target", peers.folder() + "/scratch", call));
    }
    peers.a = SyncPeers::openLibrary(library);

    expectConverged(peers, texts);
    EXPECT_EQ(SyncPeers::contents(*peers.a).size(), 220);
}

} // namespace jg
