/*
 * Records for the requested number of seconds by toggling the model's recording on and off, and
 * reports each stage through SelfTestRun. Every wait is followed by a check that the model still
 * exists and the run has not been stopped, and an error reported by the model ends the run early.
 */
#include "JournalGlimm/SelfTest/RecordSelfTest.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"

#include <QPointer>

namespace jg {

namespace {

constexpr double startDelay = 1.0;

} // namespace

QCoro::Task<> RecordSelfTest::run(AppModel& model)
{
    // An absent option counts as 0, so the run ends before it waits or prints anything.
    const double seconds = model.launchOptions().selfTestRecordSeconds.value_or(0);
    if (seconds <= 0) {
        co_return;
    }
    // `model` is a plain reference and may dangle after a suspension; test this pointer after each
    // co_await, before touching the model again.
    QPointer<AppModel> alive(&model);
    SelfTestRun run({QStringLiteral("self-test: "), model.clock().shared_from_this(), {}});
    co_await run.pause(startDelay);
    if (!alive || run.isStopped()) {
        co_return;
    }
    run.say(QStringLiteral("starting recording"));
    co_await model.toggleRecording();
    if (!alive || run.isStopped()) {
        co_return;
    }
    if (model.micDenied()) {
        run.say(QStringLiteral("microphone access denied"));
        co_return;
    }
    if (const std::optional<QString>& error = model.recordingError()) {
        run.say(QStringLiteral("start failed: ") + *error);
        co_return;
    }
    run.say(QStringLiteral("recording, state=") + VoiceRecorder::caseName(model.recorder().state()));
    co_await run.pause(seconds);
    if (!alive || run.isStopped()) {
        co_return;
    }
    run.say(QStringLiteral("stopping recording"));
    // The same toggle that started the recording now ends it, so the two calls must stay paired.
    co_await model.toggleRecording();
    if (!alive || run.isStopped()) {
        co_return;
    }
    if (const std::optional<QString>& error = model.recordingError()) {
        run.say(QStringLiteral("stop failed: ") + *error);
        co_return;
    }
    const std::optional<QString>& selected = model.selectedID();
    run.say(QStringLiteral("saved entry ") + selected.value_or(QStringLiteral("<none>")));
}

} // namespace jg
