// A question asked through the controller goes to the chat service on
// loopback with the user's own key, and the answered turn's chips open the
// entries they cite.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Ask/AskCitationChip.h"
#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/Ask/AskTurnView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeChatService.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

namespace jg {
namespace {

using test::FakeChatService;
using test::ModelFixture;
using test::processEventsUntil;

// The Monday start matters: it puts last week at 3 to 9 March for a clock on the 14th.
CalendarContext utcContext()
{
    return CalendarContext{QTimeZone::utc(), Qt::Monday};
}

// The order of the members is needed: the chat service is declared first and so destroyed last,
// after the model that sends requests to it.
class AskEndToEndTest : public test::EnglishInterfaceTest {
protected:
    FakeChatService chat;
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

TEST_F(AskEndToEndTest, AQuestionAboutLastWeekIsAnsweredAndItsChipsOpenTheirEntries)
{
    // The endpoint, the key and the setting go into the fixture before make(), so that the model
    // starts with all three.
    fixture.chatEndpoint = chat.endpoint();
    fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
    fixture.settings->setUseOwnKeys(true);
    model = fixture.make();
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    model->dayClock().setCalendarSource(&utcContext);
    AskController& ask = model->ask();
    ask.start(model.get());
    // The stored key is read asynchronously; a question asked earlier would fail for want of an
    // assistant.
    ASSERT_TRUE(processEventsUntil([&] { return ask.hasAssistant(); }));

    // The clock stands on Friday 14 March 2025: last week is 3 to 9 March.
    const struct {
        const char* id;
        const char* title;
        int day;
    } written[] = {
        {"2025-03-04_090000_runaa", "Run by the river", 4},
        {"2025-03-06_090000_dinnr", "Dinner with Ana", 6},
        {"2025-03-12_090000_later", "This week's swim", 12},
    };
    // Two entries fall in last week and the one of 12 March in the current week, so retrieval must
    // leave out the third.
    for (const auto& entry : written) {
        Entry made = EntryStoreFixtures::sampleEntry(
            QString::fromUtf8(entry.id), QDateTime(QDate(2025, 3, entry.day), QTime(9, 0), QTimeZone::utc()));
        made.title = QString::fromUtf8(entry.title);
        model->store()->create(made);
    }
    model->reloadEntries();
    ASSERT_TRUE(processEventsUntil([&] { return model->entries().size() == 3; }));

    // The ask call gets a fixed reply whose [#n] markers refer to the sources by their place in
    // the context. It names the second source first on purpose, to show the renumbering; other
    // kinds of call get the default reply.
    chat.setAnswer([](const FakeChatService::Call& call) {
        if (call.kind == FakeChatService::CallKind::ask) {
            return FakeChatService::answerWithText(
                QStringLiteral("You had dinner with Ana [#2] after a run [#1]."));
        }
        return FakeChatService::defaultReply(call.request);
    });
    ask.setDraft(QStringLiteral("What did I do last week?"));
    ask.sendDraft();
    ASSERT_EQ(ask.turns().size(), 1);
    // The id, not a reference into the list, is what the view uses later to look the turn up.
    const QUuid id = ask.turns().first().id;
    ASSERT_TRUE(processEventsUntil([&] { return !ask.turns().first().isThinking; }));

    const AskTurn turn = ask.turns().first();
    ASSERT_TRUE(turn.answer.has_value()) << turn.error.value_or(QString()).toStdString();
    ASSERT_EQ(chat.calls().size(), 1);
    ASSERT_EQ(turn.sources.size(), 2) << "only last week's entries are sources";
    // The order of the sources is up to retrieval, so the ids are sorted before they are compared.
    QStringList sourceIDs = {turn.sources.at(0).entryID, turn.sources.at(1).entryID};
    sourceIDs.sort();
    EXPECT_EQ(sourceIDs, (QStringList{QStringLiteral("2025-03-04_090000_runaa"),
                                      QStringLiteral("2025-03-06_090000_dinnr")}));
    // Markers are renumbered by first appearance: [#2] comes first and becomes [1], [#1] becomes
    // [2].
    EXPECT_EQ(turn.answer->text, QStringLiteral("You had dinner with Ana [1] after a run [2]."));

    // Opened so that the closing caused by a chip's click can be seen.
    ask.open();
    // The view holds no turn of its own: it fetches one by id through the first function and
    // reports a chip's entry through the second. No retry action is needed for an answered turn.
    AskTurnView view(
        *model, [&ask, id] { return ask.turn(id); },
        [&ask](const QString& entryID) { ask.openEntry(entryID); }, {});
    // The reply cites source 2 first, so chip 1 is source 2.
    const QList<AskCitationChip*> chips = view.chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(0)->title(), turn.sources.at(1).title);
    EXPECT_EQ(chips.at(1)->title(), turn.sources.at(0).title);

    // Chip 2 stands for the source cited second, which is sources.at(0).
    chips.at(1)->click();
    EXPECT_FALSE(ask.isPresented());
    EXPECT_EQ(model->selectedID(), turn.sources.at(0).entryID);
    // The first click closed the sheet, so it is opened again before the other chip is tried.
    ask.open();
    chips.at(0)->click();
    EXPECT_EQ(model->selectedID(), turn.sources.at(1).entryID);
}

} // namespace
} // namespace jg
