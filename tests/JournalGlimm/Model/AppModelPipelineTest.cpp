// The model's side of the pipeline: entries handed to the runner, its events
// turned into model state, and a finished entry announced where the user
// is. Runs inside scripts/with-session-bus, where a fake notification
// service stands in for the desktop's.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Pipeline/PipelineEvents.h"
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "Platform/Notifications/DoneNotifier.h"
#include "support/AppModelProbe.h"
#include "support/AudioFixtures.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeChatService.h"
#include "support/FakeNotificationService.h"
#include "support/FakePanels.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace jg {

namespace {

using EntryStoreFixtures::march14;
using EntryStoreFixtures::sampleEntry;
using test::FakeChatService;
using test::FakeNotificationService;
using test::FakePanels;
using test::LogRecorder;
using test::LoopbackServer;
using test::ModelFixture;
using test::processEventsUntil;

// Checks what an AppModel keeps and what it tells the user as an entry moves through its stages.
// The first two tests push events straight into the model through report(), with entries written
// to the library by hand; the last lets a real run produce the events, with speech and chat
// answered on loopback. The fixture class starts the notification service before a model exists,
// and makeModel() must come before report(). Time comes from the fixture's clock, which moves only
// when a test advances it, so start and expiry times can be compared exactly.
const QString walkID = QStringLiteral("2025-03-14_080000_abcde");

class AppModelPipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is the reason the private bus cannot be used. GTEST_SKIP leaves SetUp() here,
        // so no notification service is made and the test body does not run.
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        m_notifications =
            std::make_unique<FakeNotificationService>(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        ASSERT_EQ(m_notifications->setUpError(), QString());
    }

    // A finished entry titled "A walk by the river" in the library.
    void addWalk()
    {
        Entry walk = sampleEntry(walkID, march14(8));
        // The padding is deliberate: announcement, notification and toast are all compared with
        // the bare title, so the model has to trim it.
        walk.title = QStringLiteral("  A walk by the river\n");
        EntryStore(m_fixture.library).create(walk);
    }

    // Entries the model should list from the start must be in the library before this call, which
    // returns after loading. The reference points into m_model, so a second call in the same test
    // would leave it dangling.
    AppModel& makeModel(const QStringList& arguments = {})
    {
        m_model = m_fixture.make(arguments);
        // EXPECT, not ASSERT: a fatal assertion needs a function returning void.
        EXPECT_TRUE(ModelFixture::waitUntilLoaded(*m_model));
        return *m_model;
    }

    void report(const PipelineEvent& event) { AppModelProbe::handle(*m_model, event); }

    // The notifications the model posted so far: a notification posted
    // after them makes the same calls in the same order, so once it has
    // arrived every earlier one has too.
    QList<FakeNotificationService::Notification> notificationsSoFar()
    {
        bool delivered = false;
        DoneNotifier::post(QStringLiteral("marker"), QString(), [&](bool) { delivered = true; });
        EXPECT_TRUE(processEventsUntil([&] { return delivered; }));
        QList<FakeNotificationService::Notification> posted = m_notifications->notifications();
        // Each call leaves another marker at the service, so earlier ones are filtered out as
        // well. The result counts the model's notifications alone, which lets callers use its size
        // as an offset.
        posted.erase(
            std::remove_if(posted.begin(), posted.end(),
                           [](const auto& notification) { return notification.summary == "marker"; }),
            posted.end());
        return posted;
    }

    // Members are destroyed in reverse order: the model goes first, while the fixture and the
    // notification service still exist.
    std::unique_ptr<FakeNotificationService> m_notifications;
    ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
};

TEST_F(AppModelPipelineTest, AFinishedEntryIsAnnouncedWhereTheUserIs)
{
    struct Case {
        const char* name;
        bool windowInView;
        bool locked;
        bool panelOpen;
        // An empty string is not the same as none: it expects a notification whose body is empty.
        std::optional<QString> notificationBody; // none: no notification
        bool toast;
        bool attention;
    };
    const QString title = QStringLiteral("A walk by the river");
    // Rows two to four all have the window out of view and differ in one flag each. Locking keeps
    // the title out of the notification and drops the toast; an open recording panel drops only
    // the toast.
    const Case cases[] = {
        {"active with the window in view", true, false, false, std::nullopt, false, false},
        {"window out of view", false, false, false, title, true, true},
        {"locked", false, true, false, QString(), false, true},
        {"recording panel open", false, false, true, title, false, true},
    };
    addWalk();
    AppModel& model = makeModel();
    QWidget mainWindow;
    model.setMainWindow(&mainWindow);
    // The service keeps what earlier rows posted, so this offset cuts them off. It stays 0 after
    // the first row, is 1 after the second and 2 after the third, so the fourth row looks at
    // mid(2).
    qsizetype notified = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so the spoken texts, toasts and attention requests counted below
        // belong to this row alone.
        FakePanels panels;
        panels.hud().open = c.panelOpen;
        model.appLock().setLocked(c.locked);
        if (c.windowInView) {
            mainWindow.show();
            mainWindow.activateWindow();
            // Activation is asynchronous; without the wait the event could arrive while the
            // application still counts as inactive.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
            ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
        } else {
            mainWindow.hide();
        }
        ASSERT_EQ(model.isMainWindowVisible(), c.windowInView);
        // The counter runs on across rows, so each is measured against its own starting value: one
        // done event, one more sync.
        const qint64 syncs = model.syncRequestCount();

        report(PipelineEvent::stageChanged(walkID, PipelineStage::done));

        // The title is spoken in every row, even where no notification is due.
        EXPECT_EQ(panels.announcements().spoken, QStringList{"Entry ready: " + title});
        const auto posted = notificationsSoFar().mid(notified);
        notified += posted.size();
        // Fatal, because first() on an empty list below would be invalid.
        ASSERT_EQ(posted.size(), c.notificationBody ? 1 : 0);
        if (c.notificationBody) {
            EXPECT_EQ(posted.first().summary, "Your entry is ready");
            EXPECT_EQ(posted.first().body, *c.notificationBody);
        }
        ASSERT_EQ(panels.toast().shown.size(), c.toast ? 1 : 0);
        EXPECT_EQ(panels.announcements().attentionRequests.size(), c.attention ? 1 : 0);
        EXPECT_EQ(model.syncRequestCount(), syncs + 1);
        if (c.toast) {
            const ReadyToastHost::Toast& toast = panels.toast().shown.first();
            EXPECT_EQ(toast.title, "Your entry is ready");
            EXPECT_EQ(toast.body, title);
            EXPECT_EQ(toast.companion, m_fixture.settings->visibleCompanion());
            EXPECT_EQ(toast.decoration, m_fixture.settings->decorationInEffect());
            // Runs the callback the model gave the toast, which has to select the finished entry.
            toast.onOpen();
            EXPECT_EQ(model.selectedID(), walkID);
        }
    }
}

// The steps share one model and build on each other: the first undo must have expired before the
// failed re-run can show that it offers none.
TEST_F(AppModelPipelineTest, StageEventsKeepTheListTheProcessingTimesAndTheReRunUndo)
{
    addWalk();
    const QString lunchID = QStringLiteral("2025-03-14_120000_abcde");
    EntryStore(m_fixture.library).create(sampleEntry(lunchID, march14(12)));
    AppModel& model = makeModel({"--self-test-write"});
    // In place before the first event, since the line counts below are exact.
    LogRecorder log;
    const QDateTime started = m_fixture.clock->now();

    // The first stage seen starts the clock; later ones keep it.
    report(PipelineEvent::stageChanged(walkID, PipelineStage::transcribing));
    m_fixture.clock->advance(5);
    report(PipelineEvent::stageChanged(walkID, PipelineStage::refining));
    EXPECT_EQ(model.processingStartedAt().value(walkID), started);

    // Done offers the undo of a finished re-run for 30 s.
    RerunUndo undo;
    // No expiry is set here; the model derives it when done arrives. The clock then stands at
    // start + 5 s, so the offer ends at start + 35 s.
    undo.id = walkID;
    undo.title = QStringLiteral("Before the re-run");
    AppModelProbe::addPendingUndo(model, undo);
    report(PipelineEvent::stageChanged(walkID, PipelineStage::done));
    EXPECT_FALSE(model.processingStartedAt().contains(walkID));
    ASSERT_TRUE(model.rerunUndo().has_value());
    EXPECT_EQ(model.rerunUndo()->title, "Before the re-run");
    EXPECT_EQ(model.rerunUndo()->expiresAt, m_fixture.clock->now().addSecs(30));
    m_fixture.clock->advance(29.9);
    EXPECT_TRUE(model.rerunUndo().has_value());
    // Reaches exactly 30 s, where the undo is already gone: the end of the period is excluded.
    m_fixture.clock->advance(0.1);
    EXPECT_EQ(model.rerunUndo(), std::nullopt);
    EXPECT_EQ(
        model.selfTestStages().value(walkID),
        (QList<PipelineStage>{PipelineStage::transcribing, PipelineStage::refining, PipelineStage::done}));
    EXPECT_EQ(log.linesStartingWith("pipeline " + walkID + " -> ").size(), 3);

    // A failed re-run drops its snapshot: there is nothing to undo.
    undo.id = lunchID;
    AppModelProbe::addPendingUndo(model, undo);
    report(PipelineEvent::stageChanged(lunchID, PipelineStage::recorded));
    report(PipelineEvent::stageChanged(lunchID, PipelineStage::failed));
    // The message comes as an event of its own after the failed stage, and is expected in the log
    // once.
    report(PipelineEvent::failed(lunchID, QStringLiteral("DeepSeek is busy (429)")));
    EXPECT_FALSE(model.processingStartedAt().contains(lunchID));
    // A snapshot can be waiting or already on offer; both places must be empty.
    EXPECT_FALSE(AppModelProbe::hasPendingUndo(model, lunchID));
    EXPECT_EQ(model.rerunUndo(), std::nullopt);
    EXPECT_EQ(log.linesStartingWith("pipeline " + lunchID + " failed: DeepSeek is busy (429)").size(), 1);

    // An entry the list lacks brings a new listing; one deleted meanwhile
    // leaves the list and the selection.
    const QString eveningID = QStringLiteral("2025-03-14_190000_abcde");
    // Written behind the model's back after loading, so only the event can make it look again. The
    // listing arrives later, hence the wait.
    model.store()->create(sampleEntry(eveningID, march14(19)));
    report(PipelineEvent::stageChanged(eveningID, PipelineStage::done));
    EXPECT_TRUE(processEventsUntil([&] { return model.entry(eveningID).has_value(); }));
    // Selected first, so that the deletion has a selection to clear.
    model.setSelectedID(lunchID);
    model.store()->markDeleted(lunchID, m_fixture.clock->now());
    report(PipelineEvent::stageChanged(lunchID, PipelineStage::refining));
    EXPECT_FALSE(model.entry(lunchID).has_value());
    EXPECT_EQ(model.selectedID(), std::nullopt);
}

TEST_F(AppModelPipelineTest, AnEntryHandedToTheRunnerIsReadBackDoneAndTheUserNotified)
{
    LoopbackServer speech([](const LoopbackServer::Request&) {
        const QJsonObject answer{{"language_code", "eng"},
                                 {"text", "I walked along the river after work."},
                                 {"words", QJsonArray{}}};
        return LoopbackServer::Reply::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    });
    FakeChatService chat;
    // Held answers keep the run in refining while the test hands the entry over again and swaps
    // the runner.
    chat.holdAnswers();
    m_fixture.speechEndpoint = speech.url(QStringLiteral("/v1/speech-to-text"));
    m_fixture.chatEndpoint = chat.endpoint();
    m_fixture.keychain->setSecret(QStringLiteral("xi-test"), SecretKey::elevenLabsAPIKey);
    m_fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
    m_fixture.settings->setUseOwnKeys(true);
    FakePanels panels;
    m_fixture.settings->setLanguage(LanguagePreference::indonesian);
    AppModel& model = makeModel();
    const QString recording = m_fixture.folder(QStringLiteral("audio")) + QStringLiteral("/walk.m4a");
    AudioFixtures::writeM4A(recording, AudioFixtures::Tone{2.0});
    const Entry recorded =
        model.store()->importAudio(recording, march14(8), 2.0, false, QStringLiteral("linux"));
    model.reloadEntries();
    // Fatal, since the lines below dereference model.entry() for this ID.
    ASSERT_TRUE(processEventsUntil([&] { return model.entry(recorded.id).has_value(); }));

    const QDateTime started = m_fixture.clock->now();
    model.process(recorded.id);
    EXPECT_EQ(model.processingStartedAt().value(recorded.id), started);
    ASSERT_TRUE(chat.waitForCalls(2));
    EXPECT_TRUE(processEventsUntil(
        [&] { return model.entry(recorded.id)->pipeline.stage == PipelineStage::refining; }));

    // A second hand-over joins the run and keeps its start; a new shared
    // runner leaves the run, and its events, to the one it began on.
    m_fixture.clock->advance(10);
    model.process(recorded.id);
    EXPECT_EQ(model.processingStartedAt().value(recorded.id), started);
    // Holding the old runner keeps its address taken, so the comparison below cannot be fooled by
    // a new runner allocated in the same place.
    const std::shared_ptr<PipelineRunner> first = model.runner();
    model.rebuildRunner();
    EXPECT_NE(model.runner(), first);
    chat.release(FakeChatService::labelKey);
    chat.release(1);

    ASSERT_TRUE(
        processEventsUntil([&] { return model.entry(recorded.id)->pipeline.stage == PipelineStage::done; }));
    EXPECT_EQ(model.entry(recorded.id)->title, "A walk by the river");
    // Waited for separately, as the entry's stage and the removal of its start time need not show
    // up together.
    EXPECT_TRUE(processEventsUntil([&] { return !model.processingStartedAt().contains(recorded.id); }));
    ASSERT_TRUE(m_notifications->waitForNotifications(1));
    const FakeNotificationService::Notification notification = m_notifications->notifications().first();
    EXPECT_EQ(notification.summary, "Your entry is ready");
    EXPECT_EQ(notification.body, "A walk by the river");
    // In the desktop notification protocol, 0 means that no earlier notification is replaced.
    EXPECT_EQ(notification.replacesID, 0u);
    EXPECT_EQ(panels.announcements().spoken, QStringList{"Entry ready: A walk by the river"});

    // The language setting is the transcription's hint.
    ASSERT_EQ(speech.requests().size(), 1);
    // Stays empty if the request has no such part, which fails the comparison below. The expected
    // "id" comes from the setting, not from the "eng" in the server's answer.
    QByteArray hint;
    for (const LoopbackServer::FilePart& part : speech.requests().first().parts) {
        if (part.name == "language_code") {
            hint = part.content;
        }
    }
    EXPECT_EQ(hint, "id");
}

} // namespace

} // namespace jg
