// Quitting through the one quit path with a real recorder and a real library.
// The private PulseAudio server (scripts/with-pulseaudio) gives the model an
// input device to allow; the recorder records a fake input, so a recording
// is exactly as long as the test says. The event loop is never ended: the
// test sees the quit as a call.
#include "JournalGlimm/Shell/QuitController.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/RecordingFiles.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/SelfTest/SelfTests.h"
#include "JournalGlimm/Shell/AppDelegate.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeAudioSource.h"
#include "support/FakeClock.h"
#include "support/FakePanels.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/PrivatePulse.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QWidget>

namespace jg {

namespace {

using test::processEventsUntil;
using State = QuitController::State;
using Reply = QuitController::Reply;

// Asks for a quit in each state the recorder can be in and checks the reply, the question shown
// and what reaches the store. Some tests call QuitController directly, others go through
// AppDelegate and the main window. The quit itself is replaced by a counter. A reply of “later”
// means the count rises once the recording is dealt with, so most tests run the event loop until
// it does. Recordings are made by hand: startRecording waits for the recorder and record feeds it
// sound.
const QString systemQuitLine =
    QStringLiteral("quit: log out, restart or shut down; saving the recording without asking");

// A scenario that stays running until the clock moves one second.
QCoro::Task<> sleepOn(std::shared_ptr<test::FakeClock> clock)
{
    // Suspends until the test moves the fake clock on. The clock is taken by value, so the
    // coroutine holds its own share of it while it sleeps.
    co_await clock->sleep(1);
}

class QuitControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp before the model is made, and TearDown still runs afterwards; that
        // is why it checks the pointer first.
        if (const std::optional<QString> why = test::privatePulseUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        // Nothing may reach a desktop this test runs on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        // The delegate's launch wiring starts the power monitor: never on the
        // machine's own logind.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        // The input must be in the fixture before make builds the model from it. The meter loop is
        // off, so the recorder is ticked by record and not by a timer.
        fixture.recorder = {.audioSource = input.factory(), .runsMeterLoop = false};
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        window.resize(400, 300);
        window.show();
        model->setMainWindow(&window);
    }

    void TearDown() override
    {
        // A test may end with a recording still running, as those do that cancel the quit; it is
        // dropped before the model goes.
        if (model && model->recorder().isActive()) {
            model->recorder().discard();
        }
    }

    // Both functions look at the fixture when they are called. A test can therefore set systemQuit
    // after the controller was made, and several controllers share one count.
    QuitController::Options options()
    {
        return {.quit = [this] { ++quits; },
                .isSystemQuit =
                    [this] {
                        return systemQuit;
                    }};
    }

    // Starts a recording through the record control and records `seconds`.
    void startRecording(double seconds)
    {
        QCoro::Task<> starting = model->toggleRecording();
        // toggleRecording is a coroutine, so the event loop has to run until it is done. A failed
        // assertion here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(processEventsUntil([&] { return starting.isReady(); }));
        ASSERT_EQ(model->recorder().state(), VoiceRecorder::State::recording)
            << model->recordingError().value_or(QString()).toStdString();
        record(seconds);
    }

    void record(double seconds)
    {
        input.deliver(seconds);
        // Takes the place of the meter loop that is switched off: without the tick the recorder
        // would not take note of the sound just delivered.
        model->recorder().meterTick();
    }

    // Finds the button by its role and not by its label. For false it clicks the first button that
    // does not accept, which cancels the quit. Fails when no question is open.
    void answer(QuitController& quit, bool saveAndQuit)
    {
        QMessageBox* question = quit.question();
        ASSERT_NE(question, nullptr);
        for (QAbstractButton* button : question->buttons()) {
            const bool isSave = question->buttonRole(button) == QMessageBox::AcceptRole;
            if (isSave == saveAndQuit) {
                button->click();
                return;
            }
        }
        FAIL() << "no such button";
    }

    // Reads the store and not the model's list, so it shows what was really saved.
    QList<Entry> storedEntries() const { return model->store()->listAll(true); }

    test::FakePanels panels;
    FakeAudioInput input;
    test::ModelFixture fixture;
    // Declared after the fixture and the input it is built from and before the window. Members are
    // destroyed in reverse order, so the window goes first, then the model, then its sources.
    std::unique_ptr<AppModel> model;
    QWidget window;
    int quits = 0;
    bool systemQuit = false;
};

// Neither state holds anything to save, so the quit happens within the call and no event loop is
// needed. The second part uses a new controller, as the first one has already quit.
TEST_F(QuitControllerTest, IdleAndDemoQuitAtOnceAndSaveNothing)
{
    QuitController quit(model.get(), options());
    EXPECT_EQ(quit.requestQuit(), Reply::now);
    EXPECT_EQ(quits, 1);

    QuitController demo(model.get(), options());
    model->recorder().startDemo();
    EXPECT_EQ(demo.requestQuit(), Reply::now);
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(demo.question(), nullptr);
    model->recorder().stopDemo();
    EXPECT_TRUE(storedEntries().isEmpty());
}

// Goes through the question twice, first cancelled and then accepted. A start registered for after
// the quit must be dropped by the cancel, and the accepted quit must store the recording without
// processing it.
TEST_F(QuitControllerTest, RecordingAsksOnTheMainWindowCancelKeepsItAndSaveAndQuitStoresItUnprocessed)
{
    QuitController quit(model.get(), options());
    startRecording(0.3);
    int started = 0;
    // Counts its calls instead of starting a program; the empty result stands for no error.
    quit.startWhenQuitting(QStringLiteral("/bin/true"), {}, [&](const QString&, const QStringList&) {
        ++started;
        return std::optional<QString>();
    });

    EXPECT_EQ(quit.requestQuit(), Reply::later);
    EXPECT_EQ(quit.state(), State::asking);
    ASSERT_NE(quit.question(), nullptr);
    EXPECT_EQ(quit.question()->parentWidget(), &window);
    EXPECT_EQ(quit.question()->text(), "Stop and save the recording before quitting?");
    EXPECT_EQ(quit.question()->informativeText(),
              "Your recording is kept and written into an entry the next time you open Journal Glimm.");
    // A second quit while asking brings the same question forward.
    QMessageBox* first = quit.question();
    EXPECT_EQ(quit.requestQuit(), Reply::later);
    EXPECT_EQ(quit.question(), first);

    answer(quit, false);
    EXPECT_EQ(quit.state(), State::running);
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::recording);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(quit.hasPendingStart()) << "a relaunch whose quit was cancelled is forgotten";
    // Called after the cancel on purpose: the count must stay at 0.
    quit.startPending();
    EXPECT_EQ(started, 0);

    // Asked again; paused asks the same, and a recording of only about a
    // second is kept when quitting.
    record(0.7);
    model->togglePause();
    ASSERT_EQ(model->recorder().state(), VoiceRecorder::State::paused);
    ASSERT_LT(model->recorder().elapsed(), 1.5) << "a stop for the user would discard it";
    EXPECT_EQ(quit.requestQuit(), Reply::later);
    EXPECT_EQ(quit.state(), State::asking);
    answer(quit, true);
    // Saving runs through the event loop, so the quit follows the click only after a while.
    ASSERT_TRUE(processEventsUntil([&] { return quits == 1; }));
    EXPECT_EQ(quit.state(), State::exiting);
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);
    const QList<Entry> entries = storedEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().pipeline.stage, PipelineStage::recorded);
    EXPECT_GE(entries.first().duration, 0.9);
    EXPECT_TRUE(model->processingStartedAt().isEmpty()) << "processed at the next launch, not now";
}

// The same start as in the test before, but with the system asking: the reply is still “later”, as
// the recording has to be saved first, yet no question is made.
TEST_F(QuitControllerTest, ASystemQuitSavesWithoutAskingAndLogsWhy)
{
    test::LogRecorder log;
    QuitController quit(model.get(), options());
    startRecording(0.5);
    // Set only now; the controller asks for it at the time of the quit.
    systemQuit = true;

    EXPECT_EQ(quit.requestQuit(), Reply::later);
    EXPECT_EQ(quit.question(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return quits == 1; }));
    // Compares the whole list, so any further line with this beginning would fail the test.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("quit: ")), QStringList{systemQuitLine});
    const QList<Entry> entries = storedEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().pipeline.stage, PipelineStage::recorded);
}

// The stop is already under way when the quit is asked for. The quit must neither ask nor stop
// again, but follow once the recorder has left the finishing state, and one entry is stored.
TEST_F(QuitControllerTest, WhileTheRecordingIsBeingSavedQuittingAsksNothingAndWaitsForIt)
{
    QuitController quit(model.get(), options());
    startRecording(2.0);
    // The task is kept in a variable so that the test can later wait for its end. The event loop
    // has not run yet, so the recorder is still finishing on the next line.
    QCoro::Task<> stopping = model->stopRecording(AppModel::StopReason::user);
    ASSERT_EQ(model->recorder().state(), VoiceRecorder::State::finishing);

    EXPECT_EQ(quit.requestQuit(), Reply::later);
    EXPECT_EQ(quit.question(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return quits == 1; }));
    EXPECT_NE(model->recorder().state(), VoiceRecorder::State::finishing);
    ASSERT_TRUE(processEventsUntil([&] { return stopping.isReady(); }));
    EXPECT_EQ(storedEntries().size(), 1);
}

TEST_F(QuitControllerTest, ARecorderThatStaysFinishingHoldsTheQuitOnlyUpToTheLimit)
{
    test::LogRecorder log;
    QuitController::Options limited = options();
    // With no time allowed the limit is reached inside requestQuit, so the count is checked
    // without running the event loop, although the reply is “later”.
    limited.finishingLimit = std::chrono::milliseconds(0);
    QuitController quit(model.get(), limited);
    startRecording(2.0);
    QCoro::Task<> stopping = model->stopRecording(AppModel::StopReason::user);
    ASSERT_EQ(model->recorder().state(), VoiceRecorder::State::finishing);

    EXPECT_EQ(quit.requestQuit(), Reply::later);
    EXPECT_EQ(quits, 1) << "a limit of nothing quits at once";
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("quit: ")),
              QStringList{"quit: the recording was still being saved after 0.0 s; quitting, the next launch "
                          "recovers it"});
    // The stop goes on after the quit was called; it is run to its end while the model is still
    // there.
    ASSERT_TRUE(processEventsUntil([&] { return stopping.isReady(); }));
}

// Sets up two unfinished things, a delete that can still be undone and a running recording, and
// calls willTerminate directly. Both must be settled when it returns, as no event loop runs
// between the call and the checks.
TEST_F(QuitControllerTest, TheExitFlushMakesAPendingDeleteFinalAndClosesTheOpenSegment)
{
    Entry entry = EntryStoreFixtures::sampleEntry(QStringLiteral("2025-03-14_080000_abcde"),
                                                  EntryStoreFixtures::march14(8));
    // Made a voice entry with an audio file, so that the final delete has a file to remove.
    entry.source = EntrySource::voice;
    entry.audio = AudioInfo{QStringLiteral("audio.m4a"), 5, std::nullopt};
    const Entry stored = model->store()->create(entry);
    const QString audio = model->store()->audioURL(stored);
    {
        QFile file(audio);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("audio");
    }
    model->reloadEntries();
    model->requestDelete(stored.id);
    model->confirmDelete();
    ASSERT_TRUE(model->deleteUndo().has_value());
    startRecording(0.3);
    // Taken before the flush, as the marker's file name is built from it.
    const QString id = *model->recorder().currentID();

    AppDelegate delegate(model.get(), {}, options());
    delegate.willTerminate();

    EXPECT_EQ(model->deleteUndo(), std::nullopt);
    // A final delete keeps the entry's record, marked as deleted, and removes only the audio.
    EXPECT_TRUE(model->store()->load(stored.id).deleted);
    EXPECT_FALSE(QFileInfo::exists(audio));
    // The marker in the recovery folder must say that the recording was interrupted, not that it
    // is still running.
    QFile markerFile(model->store()->recoveryFolderURL() + u'/' + RecordingFiles::markerName(id));
    ASSERT_TRUE(markerFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(RecordingMarker::fromJson(QJsonDocument::fromJson(markerFile.readAll()).object())
                    .hasState(RecordingMarker::State::interrupted));
}

// Closing has two meanings. Without a tray it asks to quit and the window stays while the question
// is open; with a tray it only hides the window, and the recording runs on without a question.
TEST_F(QuitControllerTest, ClosingTheMainWindowWithoutATrayIsAQuit)
{
    AppDelegate delegate(model.get(), {}, options());
    startRecording(0.3);
    window.close();
    EXPECT_TRUE(window.isVisible()) << "the question keeps the window";
    EXPECT_EQ(delegate.quitController().state(), State::asking);
    answer(delegate.quitController(), false);

    delegate.setTrayShown(true);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(delegate.quitController().state(), State::running);
    EXPECT_EQ(quits, 0);
}

// No tray is set, so closing would otherwise count as a quit. The self-test keeps running until
// the clock is moved, which holds that state for as long as the checks need.
TEST_F(QuitControllerTest, WhileASelfTestRunsClosingTheMainWindowOnlyClosesIt)
{
    AppDelegate delegate(model.get(), {}, options());
    const auto clock = std::make_shared<test::FakeClock>();
    SelfTests::addTask(QStringLiteral("self-test-closing"), [clock](AppModel&) { return sleepOn(clock); });
    SelfTests::start(*model, QStringLiteral("self-test-closing"));
    ASSERT_TRUE(SelfTests::isRunning());

    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(delegate.quitController().state(), State::running);
    EXPECT_EQ(quits, 0);

    // Ends the sleep in sleepOn, and with it the self-test; the event loop must still run before
    // isRunning turns false.
    clock->advance(1);
    EXPECT_TRUE(processEventsUntil([] { return !SelfTests::isRunning(); }));
    // Tasks are registered on the class and not on an object of this test, so the name is given an
    // empty function at the end.
    SelfTests::addTask(QStringLiteral("self-test-closing"), {});
}

} // namespace

} // namespace jg
