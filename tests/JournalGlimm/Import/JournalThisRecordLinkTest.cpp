// Record links against the model's real recorder. Runs inside
// scripts/with-pulseaudio, whose private audio server records a 440 Hz sine.
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/PrivatePulse.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using test::LogRecorder;
using test::ModelFixture;
using test::processEventsUntil;
using State = RecorderStatus::State;

} // namespace

// One recorder is taken through recording, paused and idle in turn, since each check depends on
// the state the previous one left behind.
TEST(JournalThisRecordLinkTest, ARecordLinkStartsARecordingAndNeverStopsOrResumesOne)
{
    if (const std::optional<QString> why = test::privatePulseUnavailable()) {
        GTEST_SKIP() << why->toStdString();
    }
    // A finished entry is announced by a notification: keep it off any desktop.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    ModelFixture fixture;
    const std::unique_ptr<AppModel> model = fixture.make();
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    JournalThisController& controller = model->journalThis();
    controller.setConfirmsExternalActions(false);
    controller.start(model.get());
    const RecorderStatus& status = model->recorderStatus();
    const QString record = QStringLiteral("journalglimm://record");

    LogRecorder log;
    // The first link finds the recorder idle, and the state is read right after the call, so the
    // recording must have begun by the time handle() gives its result.
    EXPECT_EQ(AwaitTask::result(controller.handle(record)), std::nullopt);
    ASSERT_EQ(status.state(), State::recording) << model->recordingError().value_or(QString()).toStdString();
    EXPECT_TRUE(log.lines().contains(QStringLiteral("journal-this: url record")));

    // The same link again must not act as a toggle.
    AwaitTask::result(controller.handle(record));
    EXPECT_EQ(status.state(), State::recording);

    model->togglePause();
    // Pausing completes through the event loop. Without this wait the link could arrive while
    // still recording, and the paused case would go unchecked.
    ASSERT_TRUE(processEventsUntil([&] { return status.state() == State::paused; }));
    AwaitTask::result(controller.handle(record));
    EXPECT_EQ(status.state(), State::paused);

    // Ends the paused recording, so the model is idle before it is destroyed.
    AwaitTask::result(model->toggleRecording());
    EXPECT_TRUE(processEventsUntil([&] { return status.state() == State::idle; }));
}

} // namespace jg
