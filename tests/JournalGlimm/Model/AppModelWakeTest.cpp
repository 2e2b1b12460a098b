// A wake with a pipeline run under way, in a process of its own: the run
// waits on a chat service that holds its answer.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeChatService.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using test::FakeChatService;
using test::LogRecorder;
using test::ModelFixture;
using test::processEventsUntil;

const QString afterWakeLine = QStringLiteral("resuming unfinished entries (after wake)");

} // namespace

TEST(AppModelWakeTest, AWakeCancelsTheRunInFlightThenResumesIt)
{
    FakeChatService chat;
    chat.holdAnswers();
    ModelFixture fixture;
    fixture.chatEndpoint = chat.endpoint();
    fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
    fixture.keychain->setSecret(QStringLiteral("xi-test"), SecretKey::elevenLabsAPIKey);
    fixture.settings->setUseOwnKeys(true);
    EntryStore(fixture.library)
        .createText(QStringLiteral("Entry"), EntryStoreFixtures::march14(8), true, QStringLiteral("mac"));
    const auto model = fixture.make();
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    model->start();
    // The launch work resumed the entry: its tidying (the label and the one
    // part, asked side by side) waits on the service.
    ASSERT_TRUE(processEventsUntil([&] { return chat.calls().size() == 2; }));

    const qsizetype callsBefore = chat.calls().size();
    LogRecorder logs;
    PowerMonitor::shared().handleDidWake(QStringLiteral("test"));
    ASSERT_TRUE(logs.waitFor(afterWakeLine).has_value());
    const QStringList lines = logs.lines().filter(QRegularExpression(QStringLiteral("^(wake|resuming)")));
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("wake: cancelled 1 pipeline run(s)"));
    EXPECT_EQ(lines.at(1), afterWakeLine);
    EXPECT_TRUE(processEventsUntil([&] { return chat.calls().size() > callsBefore; }))
        << "the entry is tidied again";
}

} // namespace jg
