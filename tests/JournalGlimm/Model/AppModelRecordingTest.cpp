// Recording into an entry through the model: the recorder plays a fake
// input into a real library, and the pipeline talks to loopback fakes of
// the speech and chat services. Runs inside scripts/with-pulseaudio, whose
// private audio server gives the model an input device to allow.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/MainWindow/MainWindowDialogs.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/FloatingPanels.h"
#include "JournalGlimm/Recording/RecordingActions.h"
#include "JournalGlimm/Recording/RecordingSafety.h"
#include "JournalGlimm/Recording/RecoveryService.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalServices/Speech/AudioFileInfo.h"
#include "support/AppModelProbe.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeAudioSource.h"
#include "support/FakeChatService.h"
#include "support/FakePanels.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"
#include "support/ModelFixture.h"
#include "support/PrivatePulse.h"
#include "support/TopLevelWidgets.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::FakeChatService;
using test::FakePanels;
using test::LogRecorder;
using test::LoopbackServer;
using test::ModelFixture;
using test::processEventsUntil;

// The wording stays at 2 hours whatever limit is in force: the length limit test reaches its limit
// after 2 seconds of input and still expects this sentence. The demonstration test expects it too.
const QString lengthLimitNotice =
    QStringLiteral("The recording reached 2 hours, so it was stopped and saved.");

// Each test drives one real model over fakes that the fixture owns. Members are destroyed in
// reverse order of declaration, so the model, declared last, goes first, while the input, the
// servers and the settings it was built on still exist. Keep new fakes above it.
class AppModelRecordingTest : public ::testing::Test {
protected:
    // Fills in the fixture only and makes no model: a test may still change settings or the
    // library before it calls makeModel(), which builds from what it finds here.
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so without the
        // private audio server nothing below is set and no test touches a null model.
        if (const std::optional<QString> why = test::privatePulseUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        // A finished entry is also announced by a desktop notification: keep
        // it from reaching a desktop this test may run on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        // The clock is captured by value as a shared pointer, so the recorder's callback shares
        // ownership of it and does not reach back into this test object.
        const std::shared_ptr<test::FakeClock> clock = m_fixture.clock;
        // With the meter loop off, no timer ticks behind a test's back. The recorder meters when
        // record() ticks it, which makes lengths such as 1.49 and 1.5 seconds exact.
        m_fixture.recorder = {.audioSource = m_input.factory(),
                              .clock = [clock] { return clock->now(); },
                              .runsMeterLoop = false};
        m_fixture.speechEndpoint = m_speech.url(QStringLiteral("/v1/speech-to-text"));
        m_fixture.chatEndpoint = m_chat.endpoint();
        m_fixture.keychain->setSecret(QStringLiteral("xi-test"), SecretKey::elevenLabsAPIKey);
        m_fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
        m_fixture.settings->setUseOwnKeys(true);
    }

    AppModel& makeModel(const QStringList& arguments = {})
    {
        // A second call replaces the first model, and the old one is destroyed only after the new
        // one has been made. References from earlier calls dangle from then on, so a test must use
        // the newest one.
        m_model = m_fixture.make(arguments);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A model that
        // did not load is reported, and the test goes on.
        EXPECT_TRUE(ModelFixture::waitUntilLoaded(*m_model));
        return *m_model;
    }

    // Runs the event loop until the task has ended.
    static void finish(QCoro::Task<> task)
    {
        // The task is taken by value, so the coroutine lives until the wait is over. A failed
        // ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(processEventsUntil([&] { return task.isReady(); }));
    }

    // Plays `seconds` of the input into the running recording.
    void record(double seconds)
    {
        // Delivery comes first, so that the tick after it, which stands in for the disabled meter
        // loop, finds the new audio. Lengths add up over calls: 1.0 and then 1.0 again make a
        // recording of 2 seconds.
        m_input.deliver(seconds);
        m_model->recorder().meterTick();
    }

    // Starts through the record control and records `seconds`.
    void startRecording(double seconds)
    {
        finish(m_model->toggleRecording());
        // The refusal is printed with the failure, since a start that did not happen otherwise
        // shows only as a wrong state. Nothing is delivered in that case, as ASSERT returns before
        // record().
        ASSERT_EQ(m_model->recorder().state(), VoiceRecorder::State::recording)
            << m_model->recordingError().value_or(QString()).toStdString();
        record(seconds);
    }

    QStringList recoveryFiles() const
    {
        // The recorder's file work may still be under way when a stop or discard returns, so
        // listing the folder without this wait could show files that are about to go. The result
        // is sorted by name, which lets tests compare it with a fixed list.
        m_model->recorder().waitForFileWork();
        return QDir(m_model->store()->recoveryFolderURL()).entryList(QDir::Files, QDir::Name);
    }

    // Asks the store and not the model's list, so a count does not depend on whether the model has
    // handled its events yet.
    QList<Entry> storedEntries() const { return m_model->store()->listAll(true); }

    // The transcriptions asked of the speech fake (a warm-up's HEAD aside).
    QList<LoopbackServer::Request> transcriptions() const
    {
        QList<LoopbackServer::Request> posts;
        for (const LoopbackServer::Request& request : m_speech.requests()) {
            if (request.method == "POST") {
                posts.append(request);
            }
        }
        return posts;
    }

    FakeAudioInput m_input;
    // The same transcript answers whatever is asked, the warm-up's HEAD included, so a test need
    // not prepare answers in order.
    LoopbackServer m_speech{[](const LoopbackServer::Request&) {
        const QJsonObject answer{{"language_code", "eng"},
                                 {"text", "I walked along the river after work."},
                                 {"words", QJsonArray{}}};
        return LoopbackServer::Reply::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    }};
    FakeChatService m_chat;
    // No test passes this to the model, yet the model's panel calls arrive here, as the counts of
    // shows and hides prove. A test that wants no panels has to take them away with
    // setFloatingPanels(nullptr).
    FakePanels m_panels;
    ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
};

TEST_F(AppModelRecordingTest, ARecordingOf1Point5SecondsBecomesTheSelectedEntryThatThePipelineFinishes)
{
    AppModel& model = makeModel();
    // 1.5 seconds is the shortest length that a user's stop saves; the next test shows 1.49 being
    // dropped. The same toggle then stops the recording, because one is running.
    startRecording(1.5);
    finish(model.toggleRecording());

    EXPECT_EQ(model.recordingError(), std::nullopt);
    const QList<Entry> entries = storedEntries();
    ASSERT_EQ(entries.size(), 1);
    const Entry& saved = entries.first();
    EXPECT_EQ(model.selectedID(), saved.id);
    EXPECT_EQ(saved.source, EntrySource::voice);
    // The test never advances the fake clock, so the creation time can be compared exactly.
    EXPECT_EQ(saved.createdAt, m_fixture.clock->now());
    ASSERT_TRUE(saved.audio.has_value());
    // The hash is computed again from the file in the library, so it has to describe the audio
    // that arrived there.
    EXPECT_EQ(saved.audio->sha256, AudioFileInfo::sha256(m_model->store()->audioURL(saved)));
    EXPECT_EQ(recoveryFiles(), QStringList()) << "the recording's files are gone once it is an entry";
    // Checked before the test waits on the pipeline, because the mark goes away once the run has
    // ended, as the wait further down expects.
    EXPECT_TRUE(model.processingStartedAt().contains(saved.id));

    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<Entry> listed = model.entry(saved.id);
        return listed && listed->pipeline.stage == PipelineStage::done;
    }));
    EXPECT_EQ(model.entry(saved.id)->transcript.raw, "I walked along the river after work.");
    // The list may show the stored stage before the runner's event for it
    // has been handled.
    EXPECT_TRUE(processEventsUntil([&] { return !model.processingStartedAt().contains(saved.id); }));
    ASSERT_EQ(transcriptions().size(), 1);
    EXPECT_EQ(transcriptions().first().header("xi-api-key"), "xi-test");
    // The start warmed the connections to the model's services, not the vendors'.
    ASSERT_TRUE(m_speech.waitForRequests(2));
    EXPECT_EQ(m_speech.requests().first().method, "HEAD");
    EXPECT_EQ(m_speech.requests().first().path, "/");
}

TEST_F(AppModelRecordingTest, AStopUnder1Point5SecondsSavesNothingUnlessTheApplicationQuits)
{
    AppModel& model = makeModel();
    // Just under the limit of 1.5 seconds, so the stop ends in a hint, with neither an entry nor
    // recovery files left over.
    startRecording(1.49);
    finish(model.stopRecording(AppModel::StopReason::user));
    EXPECT_EQ(model.recorder().state(), VoiceRecorder::State::idle);
    EXPECT_EQ(model.transientHint(), "Too short, nothing saved");
    EXPECT_TRUE(storedEntries().isEmpty());
    EXPECT_EQ(recoveryFiles(), QStringList());

    // Quitting keeps even a short recording, and leaves its processing to
    // the next launch.
    model.setSelectedID(std::nullopt);
    startRecording(1.0);
    // At 1.0 second this is shorter than the recording dropped above; only the reason for the stop
    // differs. The entry stays at the recorded stage, and the selection, cleared beforehand, stays
    // empty, unlike after a user's stop.
    finish(model.stopRecording(AppModel::StopReason::quitting));
    const QList<Entry> entries = storedEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().pipeline.stage, PipelineStage::recorded);
    EXPECT_EQ(model.selectedID(), std::nullopt);
    EXPECT_TRUE(model.processingStartedAt().isEmpty());
    EXPECT_TRUE(transcriptions().isEmpty());
}

TEST_F(AppModelRecordingTest, TheLengthLimitSavesShowsTheNoticeOnTheHomePageAndProcesses)
{
    // Stored before the model loads, so that there is another entry to select during the
    // recording. It is a day older than the new one, which is therefore the first in the list
    // below.
    EntryStore(m_fixture.library)
        .create(EntryStoreFixtures::sampleEntry(QStringLiteral("2025-03-13_080000_abcde"),
                                                EntryStoreFixtures::march14(8).addDays(-1)));
    AppModel& model = makeModel({"--recording-limits", "1,2"});
    startRecording(1.0);
    // Being on another entry when the limit strikes makes the later check mean something: the stop
    // has to clear this selection to bring the home page, where the notice shows.
    model.setSelectedID(QStringLiteral("2025-03-13_080000_abcde"));
    // This brings the total to 1.0 + 1.0 = 2 seconds, the second of the two limits given. The test
    // calls no stop itself, so it has to wait for the notice to learn that the model did.
    record(1.0);

    ASSERT_TRUE(processEventsUntil([&] { return model.recordingNotice().has_value(); }));
    EXPECT_EQ(model.recordingNotice(), lengthLimitNotice);
    EXPECT_EQ(model.selectedID(), std::nullopt);
    EXPECT_EQ(model.recorder().state(), VoiceRecorder::State::idle);
    const QList<Entry> entries = storedEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(model.processingStartedAt().contains(entries.first().id)) << "the new entry is processed";
}

TEST_F(AppModelRecordingTest, StoppingADemonstrationMakesNoEntry)
{
    AppModel& model = makeModel();
    // The user's stop goes first, while no notice has been set. The length limit then shows its
    // notice even though a demonstration has nothing to save.
    for (const AppModel::StopReason reason :
         {AppModel::StopReason::user, AppModel::StopReason::lengthLimit}) {
        model.recorder().startDemo();
        finish(model.stopRecording(reason));
        EXPECT_EQ(model.recorder().state(), VoiceRecorder::State::idle);
        EXPECT_EQ(model.recordingNotice(), reason == AppModel::StopReason::lengthLimit
                                               ? std::optional(lengthLimitNotice)
                                               : std::nullopt);
    }
    EXPECT_TRUE(storedEntries().isEmpty());
}

TEST_F(AppModelRecordingTest, AStopWhileSavingOrIdleDoesNothing)
{
    AppModel& model = makeModel();
    // Nothing is recording, so this must not be taken for a recording of no length: the hint about
    // a short one stays away.
    finish(model.stopRecording(AppModel::StopReason::user));
    EXPECT_EQ(model.transientHint(), std::nullopt);

    startRecording(2.0);
    // The task is kept and not waited for, so the save is still open while the next calls arrive.
    // The state has already changed to finishing when the call returns.
    QCoro::Task<> saving = model.stopRecording(AppModel::StopReason::user);
    ASSERT_EQ(model.recorder().state(), VoiceRecorder::State::finishing);
    // While a save is open, the toggle must neither start a new recording nor stop the old one
    // twice. A second save would show in the count of one entry below.
    finish(model.toggleRecording());
    finish(model.stopRecording(AppModel::StopReason::user));
    EXPECT_EQ(model.recorder().state(), VoiceRecorder::State::finishing);
    finish(std::move(saving));
    EXPECT_EQ(storedEntries().size(), 1);
    EXPECT_EQ(model.recordingError(), std::nullopt);
}

TEST_F(AppModelRecordingTest, WithoutALibraryAStartIsRefusedAndAStopLeavesTheRecordingRunning)
{
    // The library's own error when there is one, else the general sentence.
    m_fixture.settings->setLibraryPath(m_fixture.folder(QStringLiteral("gone")) + QStringLiteral("/Journal"));
    AppModel& broken = makeModel();
    ASSERT_EQ(broken.store(), nullptr);
    finish(broken.toggleRecording());
    EXPECT_EQ(broken.recordingError(), broken.libraryError());
    EXPECT_EQ(broken.recorder().state(), VoiceRecorder::State::idle);

    m_fixture.settings->setLibraryPath(m_fixture.library);
    // This destroys the model behind `broken`, which must not be used from here on.
    AppModel& model = makeModel();
    startRecording(2.0);
    // The library goes away in the middle of a recording. A stop then has nowhere to save to, so
    // the recording keeps running instead of being lost.
    AppModelProbe::closeLibrary(model);
    finish(model.stopRecording(AppModel::StopReason::user));
    EXPECT_EQ(model.recorder().state(), VoiceRecorder::State::recording);
    // Ends the recording through the recorder itself, so that the next toggle is a start and meets
    // the refusal instead of being another stop.
    model.recorder().discard();
    finish(model.toggleRecording());
    EXPECT_EQ(model.recordingError(), "The journal folder is not available.");
    EXPECT_EQ(model.recorder().state(), VoiceRecorder::State::idle);
}

TEST_F(AppModelRecordingTest, AFailedSaveLeavesTheRecordingForRecoveryWhichMakesExactlyOneEntry)
{
    AppModel& model = makeModel();
    const std::shared_ptr<EntryStore> store = model.store();
    // The year's folder of the new entry cannot be made (a file is in its
    // place), as in a library that cannot be written.
    const QString yearFolder = store->rootURL() + QStringLiteral("/entries/2025");
    EntryStoreFixtures::writeFile(yearFolder, "in the way");
    LogRecorder log;
    startRecording(2.0);
    // Read while the recording runs, because the recovery files carry this ID in their names and
    // the test needs it after the stop.
    const QString id = *model.recorder().currentID();
    finish(model.toggleRecording());

    // The store's own error reaches the user and the log, not a wrapper's.
    EXPECT_EQ(model.recordingError(), "The file could not be saved.");
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("stop failed: Storage problem: ")).size(), 1);
    // A failed save keeps both the audio and the JSON file beside it. They are what recovery works
    // from further down.
    EXPECT_EQ(recoveryFiles(), (QStringList{id + ".m4a", id + ".recording.json"}));
    EXPECT_TRUE(storedEntries().isEmpty());
    EXPECT_EQ(model.selectedID(), std::nullopt);

    // With the obstacle gone the year's folder can be made, so recovery succeeds where the stop
    // failed. It then removes the files, which leaves nothing for a later recovery to turn into a
    // second entry.
    ASSERT_TRUE(QFile::remove(yearFolder));
    const QDateTime later = m_fixture.clock->now().addSecs(3600);
    const RecoveryService::Report report =
        RecoveryService::recoverWithReport(*store, std::nullopt, {.now = [later] {
            return later;
        }});
    EXPECT_EQ(report.recovered.size(), 1);
    EXPECT_EQ(storedEntries().size(), 1);
    EXPECT_EQ(recoveryFiles(), QStringList());
}

TEST_F(AppModelRecordingTest, ADiscardAsksOnlyAfter10SecondsInThePanelOrAnAlert)
{
    AppModel& model = makeModel();
    // The alert comes from these dialogs, which the model is not given by makeModel(); the last
    // part of the test depends on them.
    model.setDialogs(std::make_shared<MainWindowDialogs>(model));
    const auto recordingRuns = [&] {
        return model.recorder().state() == VoiceRecorder::State::recording;
    };

    // Exactly 10 seconds still counts as short and is dropped at once; the 10.1 seconds used from
    // here on is enough to be asked about.
    startRecording(10.0);
    model.requestDiscardRecording();
    EXPECT_FALSE(recordingRuns()) << "10 s or less is thrown away without asking";
    EXPECT_EQ(model.transientHint(), "Recording discarded, nothing saved");
    EXPECT_EQ(recoveryFiles(), QStringList());

    // With the panel open, the panel asks.
    startRecording(10.1);
    // An open panel takes the question over: the request only raises the confirming flag and the
    // recording runs on, until discardRecording() ends it and clears the flag.
    m_panels.hud().open = true;
    model.requestDiscardRecording();
    EXPECT_TRUE(recordingRuns());
    EXPECT_TRUE(model.hudConfirmingDiscard());
    model.discardRecording();
    EXPECT_FALSE(model.hudConfirmingDiscard());
    m_panels.hud().open = false;

    // Else an alert: on the main window when it is in view, else on its own.
    QWidget mainWindow;
    struct Case {
        bool windowShown;
        const char* answer;
        bool discarded;
    };
    // The order matters. The case without a window has to come first, because the main window
    // stays set afterwards. The cancelled case leaves its recording running, and the last case
    // goes on with that one instead of starting another.
    for (const Case c :
         {Case{false, "Discard", true}, Case{true, "Cancel", false}, Case{true, "Discard", true}}) {
        if (c.windowShown) {
            model.setMainWindow(&mainWindow);
            mainWindow.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
        }
        if (!recordingRuns()) {
            startRecording(10.1);
        }
        model.requestDiscardRecording();
        QMessageBox* alert = nullptr;
        // The alert appears while the event loop runs, not within the request. The lambda stores
        // what it finds, so the pointer is set once the wait succeeds.
        ASSERT_TRUE(processEventsUntil(
            [&] { return (alert = test::visibleTopLevelWidget<QMessageBox>()) != nullptr; }));
        EXPECT_EQ(alert->text(), "Discard this recording?");
        EXPECT_EQ(alert->informativeText(), "Nothing is saved.");
        EXPECT_EQ(alert->windowModality(), c.windowShown ? Qt::WindowModal : Qt::ApplicationModal);
        EXPECT_EQ(alert->parentWidget(), c.windowShown ? &mainWindow : nullptr);
        ASSERT_EQ(alert->buttons().size(), 2);
        QAbstractButton* button = nullptr;
        for (QAbstractButton* candidate : alert->buttons()) {
            if (candidate->text() == QLatin1String(c.answer)) {
                button = candidate;
            }
        }
        ASSERT_NE(button, nullptr);
        // The pointer turns null when the alert is deleted. Waiting for that, and not just for the
        // click, keeps the next round from finding the old alert and lets the answer take effect
        // before the state is read.
        const QPointer<QMessageBox> closing(alert);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(processEventsUntil([&] { return closing.isNull(); }));
        EXPECT_EQ(recordingRuns(), !c.discarded) << c.answer;
    }
}

TEST_F(AppModelRecordingTest, ANewerHintGetsItsFull3Seconds)
{
    AppModel& model = makeModel();
    startRecording(1.0);
    finish(model.toggleRecording());
    EXPECT_EQ(model.transientHint(), "Too short, nothing saved");
    // The first hint, shown at 0 s, would end at 3 s; the second comes at 1 s and lasts until 4 s.
    // The steps below look at 3.9 s, when a timer left from the first would have cleared it, and
    // at 4.0 s, when it must be gone.
    m_fixture.clock->advance(1);
    startRecording(1.0);
    model.discardRecording();
    EXPECT_EQ(model.transientHint(), "Recording discarded, nothing saved");
    m_fixture.clock->advance(2.9);
    EXPECT_EQ(model.transientHint(), "Recording discarded, nothing saved") << "the first hint's time is up";
    m_fixture.clock->advance(0.1);
    EXPECT_EQ(model.transientHint(), std::nullopt);
}

TEST_F(AppModelRecordingTest, ThePanelComesWithANewRecordingOutOfViewOfTheMainWindowAndGoesWithIt)
{
    AppModel& model = makeModel();
    FakePanels::RecordingHUD& hud = m_panels.hud();
    startRecording(1.0);
    ASSERT_TRUE(processEventsUntil([&] { return hud.shows == 1; }));

    // The user put it away: pausing and resuming do not bring it back.
    hud.open = false;
    model.togglePause();
    EXPECT_EQ(model.recorder().state(), VoiceRecorder::State::paused);
    // Lets a queued update of the panel run. Without this the count of shows could stay at 1
    // merely because nothing had been handled yet.
    QCoreApplication::processEvents();
    model.togglePause();
    EXPECT_EQ(model.recorder().state(), VoiceRecorder::State::recording);
    QCoreApplication::processEvents();
    EXPECT_EQ(hud.shows, 1);
    // Brings the recording to 2 seconds, past the 1.5 needed for an entry. The last part of the
    // test selects that entry.
    record(1.0);

    // Raised by hand, so that the check after the stop shows a recording's end clearing a question
    // that was still open.
    model.setHudConfirmingDiscard(true);
    finish(model.toggleRecording());
    ASSERT_TRUE(processEventsUntil([&] { return hud.hides > 0; }));
    EXPECT_FALSE(model.hudConfirmingDiscard());

    // With the main window active and in view, its own recording bar shows.
    QWidget mainWindow;
    model.setMainWindow(&mainWindow);
    mainWindow.show();
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    QCoreApplication::processEvents();
    // The panel was hidden before, when the first recording ended, so only a count above this one
    // shows that the new recording hid it again.
    const int hidesBefore = hud.hides;
    startRecording(1.0);
    ASSERT_TRUE(processEventsUntil([&] { return hud.hides > hidesBefore; }));
    EXPECT_EQ(hud.shows, 1);

    // Its button brings the home page.
    model.setSelectedID(storedEntries().first().id);
    model.setShowingCalendar(true);
    model.setHudConfirmingDiscard(true);
    mainWindow.hide();
    bool reopened = false;
    model.setOpenMainWindowAction([&] { reopened = true; });
    model.openHomeFromHUD();
    EXPECT_EQ(model.selectedID(), std::nullopt);
    EXPECT_FALSE(model.showingCalendar());
    EXPECT_FALSE(model.hudConfirmingDiscard());
    // Either way of bringing the window back counts: the action given above, or the hidden window
    // being shown again.
    EXPECT_TRUE(reopened || mainWindow.isVisible());
    model.discardRecording();
}

TEST_F(AppModelRecordingTest, AModelWithoutFloatingPanelsShowsNone)
{
    AppModel& model = makeModel();
    model.setFloatingPanels(nullptr);
    startRecording(1.0);
    model.refreshRecordingHUD();
    EXPECT_EQ(m_panels.hud().shows, 0);
    // Even a fake that claims to be open must not make the model report a panel, since the model
    // has none of its own now.
    m_panels.hud().open = true;
    EXPECT_FALSE(model.floatingPanels().isRecordingPanelShowing()) << "the installed host is not asked";
    model.discardRecording();
}

// The floating panel and the power handlers keep what the model handed them
// for as long as the process lives, so each of its operations has to be safe
// to call, and each read to answer, after the model went.
TEST(AppModelRecordingHandlesTest, TheHandedOutOperationsAndReadsDoNothingOnceTheModelIsGone)
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.make();
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    // Both sets are taken while the model lives and used after it is gone. The checks that follow
    // make sure the handles work first, so that empty answers later are due to the reset.
    const RecordingActions actions = model->recordingActions();
    const RecordingSafety::Host safety = model->recordingSafetyHost();
    ASSERT_FALSE(safety.recording.isNull());
    ASSERT_NE(safety.store(), nullptr);

    model.reset();
    EXPECT_TRUE(safety.recording.isNull());
    EXPECT_TRUE(safety.debug.recording.isNull());
    EXPECT_EQ(safety.store(), nullptr);
    EXPECT_FALSE(safety.isProcessing());
    EXPECT_EQ(safety.debug.mainWindow(), nullptr);
    EXPECT_FALSE(safety.debug.isRecordingPanelShowing());
    // Nothing is compared here: the test passes if each call returns without touching the
    // destroyed model.
    for (const std::function<void()>& operation :
         {actions.start, actions.stop, actions.discard, actions.requestDiscard, actions.openHome,
          safety.reloadEntries, safety.stopRecording, safety.finalizePendingDelete}) {
        operation();
    }
    safety.process(QStringLiteral("2025-03-14_080000_abcde"));
    safety.onProcessingChanged([] {});
    // The task has to be finished already, since a caller awaiting it would otherwise wait for a
    // model that cannot resume it.
    const QCoro::Task<> toggling = safety.debug.toggleRecording();
    EXPECT_TRUE(toggling.isReady());
}

} // namespace

} // namespace jg
