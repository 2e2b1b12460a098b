// The Voice Memos watch of the real controller over a library of the test's
// own and real folders, with recordings made here. The follow-up and the
// rescan sleep on the fixture's fake clock, which the tests move; each step
// then asks for a scan and waits for it, so extra scans caused by folder
// events change nothing (stability is measured on the fake clock).
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Import/JournalThisController.h"
#include "support/AudioFixtures.h"
#include "support/EnglishInterface.h"
#include "support/FakeBusService.h"
#include "support/FillingDisk.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace jg {

namespace {

using test::LogRecorder;
using test::ModelFixture;
using test::processEventsUntil;

const QString captionText =
    QStringLiteral("New recordings become voice entries; recordings already in the folder are left alone.");
const QString permissionText = QStringLiteral(
    "Journal Glimm may not read this folder. Choose it again with Change…, or check the folder's "
    "permissions.");
const QString goneText = QStringLiteral("This folder is gone. Choose another with Change…");

// Files reach the library in two stages: a scan notices a file and later finds it settled, then an
// import runs on its own and is recorded in the index. step() waits for the first stage only, so
// tests that expect an entry follow it with imported().
class JournalThisWatchTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        // Finished imports go through the pipeline, which may notify.
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        m_model = m_fixture.make();
        ASSERT_TRUE(ModelFixture::waitUntilLoaded(*m_model));
        controller().start(m_model.get());
        m_folder = m_fixture.folder(QStringLiteral("Recordings"));
    }

    JournalThisController& controller() const { return m_model->journalThis(); }
    QString root() const { return m_model->store()->rootURL(); }
    // Read from disk on every call, so the checks see what was actually written and not what the
    // controller holds in memory.
    VoiceMemosIndex index() const { return VoiceMemosIndex::read(root()); }
    qsizetype entryCount() const { return m_model->store()->listAll().size(); }

    QString recording(const QString& name) const
    {
        const QString path = QDir(m_folder).filePath(name);
        AudioFixtures::writeM4A(path);
        return path;
    }

    // Growing the file is enough to make it a different recording to the index, and the audio in
    // front of the added bytes still imports.
    static void append(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(64, '\0'));
    }

    // Runs `action` and waits until the scans it asked for are done.
    bool scanned(const std::function<void()>& action)
    {
        // Taken before the action, so a scan that finishes while the action runs still counts.
        // Waiting for isScanning() to be false would not do: it is also false before the scan has
        // begun.
        const qint64 before = controller().finishedScans();
        action();
        return processEventsUntil(
            [&] { return controller().finishedScans() > before && !controller().isScanning(); });
    }

    // Tests that add files after this call get them treated as new, because the first look is
    // already over.
    void watch()
    {
        ASSERT_TRUE(scanned([&] {
            controller().setFolder(m_folder);
            controller().setVoiceMemosEnabled(true);
        }));
    }

    // Moves the clock and looks at the folder.
    void step(double seconds)
    {
        ASSERT_TRUE(scanned([&] {
            // The clock moves before the scan, so a file first seen by this scan has an age of
            // zero, while one seen in the previous step has aged by `seconds`.
            m_fixture.clock->advance(seconds);
            controller().scan(QStringLiteral("test"));
        }));
    }

    // Waits until `count` imports are recorded and none runs.
    bool imported(int count) const
    {
        // The count is the total for the session, not the number since the last call. Imports go
        // on after the scan that started them, hence the check that none is running.
        return processEventsUntil([&] {
            return controller().importedThisSession() == count && controller().runningImports() == 0;
        });
    }

    QString keyOf(const QString& path) const
    {
        // The key is made of file name and size as they are now. It has to be taken before a file
        // is changed if the old record is to be looked up later.
        return VoiceMemosIndex::key(QFileInfo(path).fileName(), QFileInfo(path).size());
    }

    ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    QString m_folder;
};

TEST_F(JournalThisWatchTest, AFirstLookLeavesTheRecordingsAloneAndANewOneIsImportedOnceSettled)
{
    for (const char* name : {"a.m4a", "b.m4a", "c.m4a"}) {
        recording(name);
    }
    LogRecorder log;
    watch();

    EXPECT_EQ(index().baselinedFolders, QStringList{m_folder});
    ASSERT_EQ(index().files.size(), 3);
    // A record without an entry means the file is known but was never imported; that is what keeps
    // recordings from before the first look out of the library.
    for (const VoiceMemosIndex::Item& item : index().files) {
        EXPECT_EQ(item.entryID, std::nullopt);
    }
    EXPECT_EQ(
        log.linesStartingWith(QStringLiteral("journal-this: first look")),
        QStringList{QStringLiteral("journal-this: first look at Recordings: 3 memo(s) already there are "
                                   "left alone")});
    EXPECT_EQ(entryCount(), 0);

    const QString fresh = recording(QStringLiteral("fresh.m4a"));
    // The new file is noticed at 0 and scanned again at 1 and 2 seconds, which is still too soon.
    // The scan at 3 seconds finds it unchanged for long enough and imports it.
    step(0);
    step(1);
    step(1);
    EXPECT_EQ(controller().importedThisSession(), 0);
    step(1);
    ASSERT_TRUE(imported(1));
    ASSERT_EQ(entryCount(), 1);
    const QString id = m_model->store()->listAll().first().id;
    EXPECT_EQ(index().files.value(keyOf(fresh)).entryID, id);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("journal-this: voice memo fresh.m4a became ") + id));

    // One that keeps growing between the steps waits until it stops.
    const QString growing = recording(QStringLiteral("growing.m4a"));
    step(0);
    // Five rounds make 7.5 seconds, well past the time a quiet file needs, but each round changes
    // the size and starts the wait again. The two steps after the loop add 3 seconds without
    // growth, and only then is it imported.
    for (int round = 0; round < 5; ++round) {
        append(growing);
        step(1.5);
    }
    EXPECT_EQ(controller().importedThisSession(), 1);
    step(1.5);
    step(1.5);
    ASSERT_TRUE(imported(2));
    // Two further looks, each long enough for a file to settle, must not import the same
    // recordings again.
    step(3);
    step(3);
    EXPECT_EQ(entryCount(), 2);
    EXPECT_EQ(controller().importedThisSession(), 2);
    EXPECT_EQ(controller().caption(),
              captionText + QStringLiteral(" 2 imported since Journal Glimm opened."));
    // The count belongs to the caption only while the watch is on.
    controller().setVoiceMemosEnabled(false);
    EXPECT_EQ(controller().caption(), captionText);
}

// One acceptable file is placed among six that are not, or not seen at all, and only it may become
// an entry. Its capital extension shows that the suffix is compared without regard to case.
TEST_F(JournalThisWatchTest, OnlyPlainNonEmptyM4AFilesAreRecordings)
{
    watch();
    const QString outside =
        QDir(m_fixture.folder(QStringLiteral("outside"))).filePath(QStringLiteral("o.m4a"));
    AudioFixtures::writeM4A(outside);
    recording(QStringLiteral("a.TMP.m4a"));
    recording(QStringLiteral(".hidden.m4a"));
    recording(QStringLiteral("x.M4A"));
    // Opening for writing creates the file and leaves it at zero bytes.
    QFile(QDir(m_folder).filePath(QStringLiteral("zero.m4a"))).open(QIODevice::WriteOnly);
    QDir(m_folder).mkdir(QStringLiteral("d.m4a"));
    // The link leads to a proper recording, so it can only be passed over for being a link.
    QFile::link(outside, QDir(m_folder).filePath(QStringLiteral("l.m4a")));
    LogRecorder log;

    step(0);
    step(3);
    ASSERT_TRUE(imported(1));
    // A file that was wrongly accepted but took longer to settle would turn up in these extra
    // looks.
    step(3);
    step(3);

    EXPECT_EQ(entryCount(), 1);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("journal-this: voice memo ")).size(), 1);
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("journal-this: voice memo x.M4A became ")).size() == 1);
}

TEST_F(JournalThisWatchTest, CandidatesComeAndGoAndAChangedSizeIsANewRecording)
{
    watch();
    const QString vanishing = recording(QStringLiteral("vanishing.m4a"));
    step(0);
    // Removed after it was noticed but before it settled, so the next scan has to drop it without
    // starting an import.
    QFile::remove(vanishing);
    step(3);
    step(3);
    EXPECT_EQ(controller().importedThisSession(), 0);

    // Two that settle in the same scan both start in it.
    const QString first = recording(QStringLiteral("first.m4a"));
    recording(QStringLiteral("second.m4a"));
    step(0);
    step(3);
    ASSERT_TRUE(imported(2));
    EXPECT_EQ(entryCount(), 2);

    // Kept from before the file grows. Afterwards the same path gives another key, and both
    // records stay in the index, each with its own entry.
    const QString before = keyOf(first);
    append(first);
    step(0);
    step(3);
    ASSERT_TRUE(imported(3));
    EXPECT_EQ(entryCount(), 3);
    EXPECT_TRUE(index().files.value(before).entryID.has_value());
    EXPECT_TRUE(index().files.value(keyOf(first)).entryID.has_value());
    EXPECT_NE(index().files.value(before).entryID, index().files.value(keyOf(first)).entryID);
}

TEST_F(JournalThisWatchTest, WithTheIndexDeletedTheNextScanLooksFirstAndImportsNothingAgain)
{
    watch();
    recording(QStringLiteral("kept.m4a"));
    step(0);
    step(3);
    ASSERT_TRUE(imported(1));
    recording(QStringLiteral("unseen.m4a"));
    // The index also holds which folders have had their first look, so deleting it makes the
    // folder new again. Both files are then noted and left alone: kept.m4a is not imported twice,
    // and unseen.m4a is not imported at all.
    ASSERT_TRUE(QFile::remove(VoiceMemosIndex::url(root())));
    LogRecorder log;

    step(0);
    step(3);
    step(3);

    EXPECT_EQ(
        log.linesStartingWith(QStringLiteral("journal-this: first look at Recordings: 2 memo(s)")).size(), 1);
    EXPECT_EQ(entryCount(), 1);
    EXPECT_EQ(index().files.size(), 2);
}

TEST_F(JournalThisWatchTest, AnImportRunningWhenTheWatchIsTurnedOffIsStillRecordedAndCounted)
{
    watch();
    const QString late = recording(QStringLiteral("late.m4a"));
    step(0);
    // Not step(), which would wait for the scan to end and give the import more time to finish
    // before the watch is turned off.
    m_fixture.clock->advance(3);
    controller().scan(QStringLiteral("test"));
    // A quick import may be over before the first check, so a finished one is accepted too;
    // waiting for a running one alone could time out.
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller().runningImports() == 1 || controller().importedThisSession() == 1; }));

    controller().setVoiceMemosEnabled(false);

    ASSERT_TRUE(imported(1));
    EXPECT_TRUE(index().files.value(keyOf(late)).entryID.has_value());
    EXPECT_EQ(controller().watchProblem(), std::nullopt);
}

// A finished import whose record cannot be written is still known for the
// session, and the next write that succeeds carries it.
TEST_F(JournalThisWatchTest, AnImportWhoseRecordFailsIsNotImportedAgain)
{
    watch();
    // Installed after watch(), so the first look is still written and only the record of the
    // import fails.
    controller().setIndexFileCalls(std::make_shared<FillingDisk>(0));
    const QString unrecorded = recording(QStringLiteral("unrecorded.m4a"));
    LogRecorder log;
    step(0);
    step(3);
    ASSERT_TRUE(imported(1));
    EXPECT_EQ(
        log.linesStartingWith(QStringLiteral("journal-this: could not write voice-memos.json: ")).size(), 1);
    // The file on disk knows nothing of the import, so what stops a second one here is the
    // controller's own memory.
    step(3);
    step(3);
    EXPECT_EQ(entryCount(), 1);

    // Puts working file calls back. The next import writes the index again, and that write has to
    // include the earlier record too.
    controller().setIndexFileCalls({});
    const QString later = recording(QStringLiteral("later.m4a"));
    step(0);
    step(3);
    ASSERT_TRUE(imported(2));
    EXPECT_TRUE(index().files.value(keyOf(unrecorded)).entryID.has_value());
    EXPECT_TRUE(index().files.value(keyOf(later)).entryID.has_value());
}

TEST_F(JournalThisWatchTest, WithoutAFolderTheWatchSaysSoAndSetsNoTimer)
{
    // The model may have timers of its own waiting, so the number is compared with this one and
    // not with zero.
    const int wakesBefore = m_fixture.clock->pendingWakes();
    controller().setVoiceMemosEnabled(true);

    EXPECT_EQ(controller().watchProblem(),
              QStringLiteral("The recordings folder was not found. Choose a folder with Change…"));
    EXPECT_FALSE(controller().watchProblemIsPermission());
    EXPECT_EQ(m_fixture.clock->pendingWakes(), wakesBefore);
    EXPECT_FALSE(controller().isScanning());
    EXPECT_EQ(controller().caption(), captionText);
}

// Every pass starts from a good listing, which has to clear the problem left by the pass before,
// and then fails in its own way twice in a row.
TEST_F(JournalThisWatchTest, AFailedListingNamesItsCauseOnceAndAGoodOneClearsIt)
{
    watch();
    struct Case {
        const char* what;
        int error;
        bool folderThere;
        QString problem;
        bool permission;
    };
    // EACCES and EPERM count as a matter of permission even if the folder cannot be found, and
    // ENOENT as a folder that is gone. Any other error is decided by whether the folder exists:
    // EIO gives the permission text when it does and the gone text when it does not.
    const QList<Case> cases = {
        {"refused", EACCES, true, permissionText, true},
        {"not permitted", EPERM, false, permissionText, true},
        {"removed", ENOENT, false, goneText, false},
        {"other, folder there", EIO, true, permissionText, true},
        {"other, folder gone", EIO, false, goneText, false},
    };
    // Only the parent is created, so this path does not exist.
    const QString missing = m_fixture.folder(QStringLiteral("outside")) + QStringLiteral("/missing");
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.what);
        controller().setFolderLister(VoiceMemosFolder::list);
        ASSERT_TRUE(scanned([&] { controller().setFolder(m_folder); }));
        ASSERT_EQ(controller().watchProblem(), std::nullopt);
        controller().setFolderLister([&failure](const QString&) {
            return VoiceMemosFolder::Listing{{}, failure.error, QStringLiteral("failed")};
        });
        // Created after the good listing, so it collects only what this failure logs.
        LogRecorder log;

        // Setting the folder asks for a scan even when it is the same folder as before; the cases
        // that keep m_folder depend on that.
        ASSERT_TRUE(scanned([&] { controller().setFolder(failure.folderThere ? m_folder : missing); }));
        // A second scan that fails for the same cause must not add another line; the log check
        // below expects exactly one.
        step(0);

        EXPECT_EQ(controller().watchProblem(), failure.problem);
        EXPECT_EQ(controller().watchProblemIsPermission(), failure.permission);
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("journal-this: cannot read ")),
                  QStringList{QStringLiteral("journal-this: cannot read ") +
                              (failure.folderThere ? m_folder : missing) + QStringLiteral(": failed")});
    }
}

TEST_F(JournalThisWatchTest, SettingAndClearingTheFolderWritesAndRemovesBothKeys)
{
    // The watch stays off throughout: storing the folder does not depend on it.
    controller().setFolder(m_folder);
    EXPECT_EQ(m_fixture.preferences->string(JournalThisController::folderPathKey), m_folder);
    EXPECT_TRUE(m_fixture.preferences->data(JournalThisController::folderBookmarkKey).has_value());
    // Reads the folder back from the preferences alone, without going through the controller's
    // state.
    EXPECT_EQ(JournalThisController::storedFolder(*m_fixture.preferences), m_folder);

    // Both keys have to go, as either one left behind would still point to the folder that was
    // cleared.
    controller().setFolder(std::nullopt);

    EXPECT_FALSE(m_fixture.preferences->contains(JournalThisController::folderPathKey));
    EXPECT_FALSE(m_fixture.preferences->contains(JournalThisController::folderBookmarkKey));
    EXPECT_EQ(controller().voiceMemosFolder(), std::nullopt);
}

} // namespace

} // namespace jg
