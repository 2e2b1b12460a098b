// The reflections controller on a real model over a temporary library: the
// stored switch, the Home card, automatic and requested writes, and the
// switch kept in step with a fake account service.
#include "JournalGlimm/Reflections/ReflectionsController.h"

#include "JournalCore/Ask/JournalAssistant.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Reflections/ReflectionStore.h"
#include "JournalCore/Reflections/ReflectionWeek.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalServices/Account/JournalSettingsClient.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeAccountService.h"
#include "support/FakeChatService.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/RequestGate.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

namespace jg {
namespace {

using test::FakeAccountService;
using test::FakeChatService;
using test::LogRecorder;
using test::ModelFixture;
using test::processEventsUntil;
using Card = ReflectionsController::HomeCard;

// The test week: the clock's default start is Friday 14 March 2025, so the
// last complete week is 2025-W10 (3 to 9 March) and the running one 2025-W11.
const QString lastWeek = QStringLiteral("2025-W10");
const QString runningWeek = QStringLiteral("2025-W11");

// Hours are UTC, so 10 is 17:00 in Jakarta on the same date. An hour of 17 or more would already
// fall on the next Jakarta day, and late on a Sunday it would move an entry into the next week.
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), QTimeZone::utc());
}

// Days are counted in Jakarta (UTC+7, weeks from Monday), never in the
// machine's own zone.
CalendarContext jakarta()
{
    return CalendarContext{QTimeZone(QByteArrayLiteral("Asia/Jakarta")), Qt::Monday};
}

// A typed entry made at `time`, its id named after it.
Entry entryAt(const QDateTime& time, const QString& suffix = QStringLiteral("abcde"))
{
    // The id is built from the time down to the second plus the suffix, so two entries made at the
    // same moment need different suffixes to have different ids.
    return EntryStoreFixtures::sampleEntry(time.toString(QStringLiteral("yyyy-MM-dd_HHmmss_")) + suffix,
                                           time);
}

// Builds an unsaved reflection whose bounds come from the week id in the Jakarta calendar. The
// week must be one that ReflectionWeek::days can resolve, because its result is read without a
// test.
Reflection reflectionOf(const QString& week, const QString& text)
{
    const std::optional<ReflectionWeek::Days> days = ReflectionWeek::days(week, jakarta());
    Reflection reflection;
    reflection.id = week;
    reflection.weekStart = days->start;
    reflection.weekEnd = days->end;
    reflection.text = text;
    return reflection;
}

// Shared ground for the tests: make() builds a loaded model, addEntries() fills its library, and
// start() sets the controller going. They run in that order, since the later ones use `model`.
// Whatever must already be true when the controller starts, such as the switch being off or
// answers being held, has to be set between make() and start().
class ReflectionsControllerTest : public test::EnglishInterfaceTest {
protected:
    // Gives a loaded model whose reflections controller has not been started. The chat endpoint,
    // key and settings go into the fixture first because the model is made from it. Passing false
    // leaves out both the key and the own-keys setting, so the model starts with no key set up
    // here.
    AppModel& make(bool withKey = true)
    {
        fixture.chatEndpoint = chat.endpoint();
        if (withKey) {
            fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
            fixture.settings->setUseOwnKeys(true);
        }
        model = fixture.make();
        EXPECT_TRUE(ModelFixture::waitUntilLoaded(*model));
        // Set before any test starts the controller, so that its first look at the weeks already
        // uses Jakarta days.
        model->dayClock().setCalendarSource(&jakarta);
        return *model;
    }

    // Writes straight into the store, behind the model's back, which is why the entries have to be
    // reloaded before the model can count them.
    void addEntries(const QList<QDateTime>& times)
    {
        for (const QDateTime& time : times) {
            model->store()->create(entryAt(time));
        }
        model->reloadEntries();
    }

    ReflectionsController& reflections() { return model->reflections(); }

    // Starts the controller with the session token given (none: signed out).
    void start(std::optional<QString> token = std::nullopt)
    {
        // The token source must be in place before start(), because starting can already lead to a
        // check with the account service. The lambda holds its own copy of the token, so it stays
        // valid after this call returns.
        reflections().setTokenOverride([token] { return token; });
        reflections().start(model.get());
    }

    // Runs the event loop until the card matches and gives false if it never does. Waiting for
    // nullopt proves little, since it succeeds at once while no card has been worked out yet.
    bool cardIs(const std::optional<Card>& card)
    {
        return processEventsUntil([&] { return reflections().homeCard() == card; });
    }

    // Counts the requests of the reflection kind alone, so other traffic to the fake chat service
    // does not disturb the numbers.
    int reflectionCalls() const
    {
        int count = 0;
        for (const FakeChatService::Call& call : chat.calls()) {
            count += call.kind == FakeChatService::CallKind::reflection ? 1 : 0;
        }
        return count;
    }

    // Holds for the rest of the test, not just for the next request. The body matters too: its
    // message "down" comes back in the sentence that a failed write shows.
    void failEveryAnswer()
    {
        chat.setAnswer([](const FakeChatService::Call&) {
            return test::LoopbackServer::Reply{500, QByteArrayLiteral("{\"error\":{\"message\":\"down\"}}")};
        });
    }

    // Declared first, so it is recording before the other members are built and until after they
    // are destroyed.
    LogRecorder logs;
    FakeChatService chat;
    ModelFixture fixture;
    // Declared last in this class, so it is destroyed before the fixture and the chat service it
    // was made with.
    std::unique_ptr<AppModel> model;
};

// MARK: - The stored switch

TEST_F(ReflectionsControllerTest, TheSwitchIsOnWithoutAPreferenceAndEveryFlipIsStoredAtOnce)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("preferences.json"));
    {
        // The inner block ends the first controller and its store before the file is opened again,
        // so the second reading can come only from disk.
        const auto defaults = PreferencesStore::open(file);
        ReflectionsController fresh(defaults);
        EXPECT_TRUE(fresh.autoEnabled());
        EXPECT_FALSE(fresh.pendingUpload());
        // Reading the default must not write it: the key stays absent until somebody flips the
        // switch.
        EXPECT_FALSE(defaults->contains(QStringLiteral("weeklyReflectionAuto")));

        fresh.setAutoEnabled(false);
        EXPECT_EQ(defaults->boolean(QStringLiteral("weeklyReflectionAuto")), false);
        // Puts the change on disk before the file is reopened below.
        defaults->flush();
    }
    const auto reopened = PreferencesStore::open(file);
    EXPECT_FALSE(ReflectionsController(reopened).autoEnabled());
}

// MARK: - Home card

// The switch is off in every case, which shows that it plays no part in the
// offer (and keeps the automatic write out of the way).
TEST_F(ReflectionsControllerTest, TheHomeCardOffersTheLastWeekOnlyWithTwoEntriesAndAKey)
{
    struct Case {
        const char* name;
        int entries;
        bool key;
        std::optional<Card> expected;
    };
    const Case cases[] = {
        {"two entries and a key", 2, true, Card(ReflectionsController::Offer{lastWeek, 2})},
        {"one entry", 1, true, std::nullopt},
        {"no key", 2, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fixture, so no entry, key or preference carries over from the
        // case before.
        ModelFixture own;
        own.chatEndpoint = chat.endpoint();
        if (c.key) {
            own.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
            own.settings->setUseOwnKeys(true);
        }
        const auto ownModel = own.make();
        ASSERT_TRUE(ModelFixture::waitUntilLoaded(*ownModel));
        ownModel->dayClock().setCalendarSource(&jakarta);
        for (int day = 0; day < c.entries; ++day) {
            // The days are 5 and 6 March, both inside 2025-W10, so the number of entries is also
            // the number counted for the last week.
            ownModel->store()->create(entryAt(at(5 + day, 10)));
        }
        ownModel->reloadEntries();
        ReflectionsController& controller = ownModel->reflections();
        controller.setAutoEnabled(false);
        controller.setTokenOverride([] { return std::nullopt; });
        controller.start(ownModel.get());
        EXPECT_TRUE(processEventsUntil([&] { return controller.homeCard() == c.expected; }));
        // Where no card is expected, the wait above succeeds at once. These extra 20 ms give a
        // wrong card time to appear before the second look.
        test::processEventsFor(std::chrono::milliseconds(20));
        EXPECT_EQ(controller.homeCard(), c.expected);
    }
}

// Entries on 5 and 6 March belong to 2025-W10, those on 11 and 12 March to 2025-W11. Both weeks
// have enough entries and a stored reflection, so the choice rests on which week comes first.
TEST_F(ReflectionsControllerTest, AStoredReflectionOfTheRunningWeekWinsOverTheLastWeek)
{
    make();
    addEntries({at(5, 10), at(6, 10), at(11, 10), at(12, 10)});
    const ReflectionStore store(model->store()->rootURL());
    store.saveGenerated(reflectionOf(lastWeek, QStringLiteral("Last week.")), at(10, 8));
    // The returned value is kept because the card and current() are compared with the reflection
    // as it was saved, not with the one handed in.
    const Reflection savedRunning =
        store.saveGenerated(reflectionOf(runningWeek, QStringLiteral("This week so far.")), at(13, 8));

    EXPECT_EQ(reflections().homeCard(), std::nullopt) << "nothing before the model is followed";
    reflections().setAutoEnabled(false);
    start();
    // The false says that the reflection is not marked new: it was found in the library, not
    // written by this controller in the background.
    ASSERT_TRUE(cardIs(Card(ReflectionsController::StoredCard{savedRunning, false})));
    EXPECT_EQ(reflections().current(), savedRunning);
}

TEST_F(ReflectionsControllerTest, TheOfferMovesToTheNewWeekAtMondayMidnightWithOneSignal)
{
    // Sunday 16 March, 23:40 in Jakarta.
    fixture.clock->setWallClock(QDateTime(QDate(2025, 3, 16), QTime(16, 40), QTimeZone::utc()));
    make();
    // Two entries fall in 2025-W10 and three in 2025-W11, so the count in the offer also tells
    // which week was counted.
    addEntries({at(5, 10), at(6, 10), at(11, 10), at(12, 10), at(13, 10)});
    reflections().setAutoEnabled(false);
    start();
    ASSERT_TRUE(cardIs(Card(ReflectionsController::Offer{lastWeek, 2})));
    // Created after the first offer has appeared, so the signals of starting up are not counted.
    QSignalSpy changes(&reflections(), &ReflectionsController::homeCardChanged);

    // 1300 s is 21 min 40 s, which takes 23:40 on Sunday to 00:01:40 on Monday 17 March in
    // Jakarta. The week of 10 to 16 March is then complete and becomes the last week.
    fixture.clock->advance(1300);
    ASSERT_TRUE(cardIs(Card(ReflectionsController::Offer{runningWeek, 3})));
    // The card is already right here; the extra time lets a second, needless signal show itself
    // before the count.
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(changes.count(), 1);
}

// The clock starts at 16:00 UTC, which is 23:00 in Jakarta, so midnight is exactly 3600 s away.
// After 3599 s the date is still 16 March, and one second more makes it the 17th.
TEST(DayClockTest, TellsOnlyWhenTheDateChanges)
{
    const auto clock =
        std::make_shared<test::FakeClock>(QDateTime(QDate(2025, 3, 16), QTime(16, 0), QTimeZone::utc()));
    DayClock days(clock);
    days.setCalendarSource(&jakarta);
    days.start();
    QSignalSpy changes(&days, &DayClock::dayChanged);
    ASSERT_EQ(days.today(), QDate(2025, 3, 16));

    // A check on an unchanged date must stay silent.
    days.check();
    clock->advance(3599);
    EXPECT_EQ(changes.count(), 0);
    clock->advance(1);
    ASSERT_TRUE(processEventsUntil([&] { return changes.count() == 1; }));
    EXPECT_EQ(days.today(), QDate(2025, 3, 17));
    // A wall clock moved by a day (a long sleep) is seen at the next check.
    clock->setWallClock(clock->now().addDays(1));
    days.check();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(days.today(), QDate(2025, 3, 18));
}

// MARK: - Writing

TEST_F(ReflectionsControllerTest, ADueWeekIsWrittenInTheBackgroundAndMarkedNewUntilOpened)
{
    make();
    addEntries({at(5, 10), at(6, 10)});
    // Holding the reply keeps the write in progress, so the Writing card can be seen. It must come
    // before start(), which sets off the automatic write because the switch is on by default.
    chat.holdAnswers();
    start();
    ASSERT_TRUE(cardIs(Card(ReflectionsController::Writing{})));
    // One write runs at a time, even for different weeks. The second request is refused at once;
    // if it waited for the first, this line would hang, since the held answer is released only
    // below.
    EXPECT_FALSE(AwaitTask::result(reflections().generate(runningWeek)));

    chat.release(FakeChatService::reflectionKey);
    ASSERT_TRUE(logs.waitFor(QStringLiteral("reflection: wrote 2025-W10 revision 1 (2 entries)")));
    // Exactly one such line shows that the week was not found due a second time while it was being
    // written.
    EXPECT_EQ(
        logs.linesStartingWith(QStringLiteral("reflection: 2025-W10 is due, writing it in the background"))
            .size(),
        1);
    const ReflectionStore store(model->store()->rootURL());
    EXPECT_TRUE(QFileInfo::exists(store.jsonURL(lastWeek)));
    EXPECT_TRUE(QFileInfo::exists(store.markdownURL(lastWeek)));
    const std::optional<Reflection> saved = store.load(lastWeek);
    ASSERT_TRUE(saved.has_value());
    // The true is the new mark, which a write in the background sets and which freshID() reports
    // as well.
    ASSERT_TRUE(cardIs(Card(ReflectionsController::StoredCard{*saved, true})));

    AwaitTask::result(reflections().open(QStringLiteral("2025-W09")));
    EXPECT_EQ(reflections().freshID(), lastWeek) << "another week keeps the mark";
    // With no week named, the opening chooses one itself. It lands on 2025-W10, and showing that
    // week is what clears its mark.
    AwaitTask::result(reflections().open(std::nullopt));
    EXPECT_TRUE(reflections().isPresented());
    EXPECT_EQ(reflections().shownID(), lastWeek);
    EXPECT_EQ(reflections().freshID(), std::nullopt);
    EXPECT_TRUE(cardIs(Card(ReflectionsController::StoredCard{*saved, false})));
}

TEST_F(ReflectionsControllerTest, ARewriteInTheOpenSheetRaisesTheRevisionAndKeepsTheWeekShown)
{
    make();
    addEntries({at(5, 10), at(6, 10)});
    // With the switch off, the requested writes below are the only ones, so the revision numbers
    // are certain.
    reflections().setAutoEnabled(false);
    start();
    ASSERT_TRUE(AwaitTask::result(reflections().generate(lastWeek)));
    const Reflection first = reflections().history().first();
    AwaitTask::result(reflections().open(lastWeek));

    // Moves the clock on between the two writes, so a creation time taken anew would differ from
    // the first one.
    fixture.clock->advance(60);
    ASSERT_TRUE(AwaitTask::result(reflections().generate(lastWeek)));
    // Still one item: a rewrite replaces the week's reflection and raises its revision instead of
    // adding a second one beside it.
    ASSERT_EQ(reflections().history().size(), 1);
    const Reflection second = reflections().history().first();
    EXPECT_EQ(reflections().shownID(), lastWeek);
    EXPECT_EQ(second.revision, 2);
    EXPECT_EQ(second.createdAt, first.createdAt);
    EXPECT_EQ(second.client, QStringLiteral("mac"));
    EXPECT_EQ(reflections().freshID(), std::nullopt) << "a requested write is not marked new";
}

// Opens the sheet and gives the week it shows the moment the opening ends.
QCoro::Task<std::optional<QString>> weekShownOnOpening(ReflectionsController& controller)
{
    // A QCoro task starts running when it is called, so the opening is already under way before it
    // is awaited. The shown week is read as soon as the opening resumes this coroutine. The
    // controller is held by reference and must outlive the task.
    auto opening = controller.open(std::nullopt);
    co_await opening;
    co_return controller.shownID();
}

TEST_F(ReflectionsControllerTest, AnOpeningOvertakenByAnotherReadingStillOpensOnTheStoredWeek)
{
    make();
    const QDateTime written(QDate(2025, 3, 10), QTime(8, 0), QTimeZone::utc());
    ReflectionStore(model->store()->rootURL())
        .saveGenerated(reflectionOf(lastWeek, QStringLiteral("A week.")), written);
    start();
    // Two openings read the history at once; either reading may end first,
    // and each opening must still find the stored week.
    for (int round = 0; round < 8; ++round) {
        // Both tasks are created before either is awaited, which is what makes the openings
        // overlap. The rounds are repeated because the order in which the readings finish can
        // vary.
        auto first = weekShownOnOpening(reflections());
        auto second = weekShownOnOpening(reflections());
        EXPECT_EQ(AwaitTask::result(std::move(first)), lastWeek) << "round " << round;
        EXPECT_EQ(AwaitTask::result(std::move(second)), lastWeek) << "round " << round;
    }
}

TEST_F(ReflectionsControllerTest, AFailedWriteShowsTheSentenceAndLeavesWhatIsStored)
{
    make();
    addEntries({at(5, 10), at(6, 10)});
    reflections().setAutoEnabled(false);
    start();
    // A first write that succeeds gives the failure something to damage: both the history in
    // memory and the file on disk are compared with it afterwards.
    ASSERT_TRUE(AwaitTask::result(reflections().generate(lastWeek)));
    const QList<Reflection> before = reflections().history();
    const ReflectionStore store(model->store()->rootURL());
    const QByteArray storedBefore = EntryStoreFixtures::readFile(store.jsonURL(lastWeek));

    failEveryAnswer();
    EXPECT_FALSE(AwaitTask::result(reflections().generate(lastWeek)));
    ASSERT_TRUE(reflections().lastError().has_value());
    EXPECT_EQ(*reflections().lastError(),
              HumanError::describe(JournalError::providerRejected(500, QStringLiteral("down")),
                                   QStringLiteral("DeepSeek")));
    // The running week must be cleared after a failure as well, or the controller would go on
    // looking busy.
    EXPECT_EQ(reflections().generatingWeek(), std::nullopt);
    EXPECT_EQ(reflections().history(), before);
    // Compared byte by byte, so even a rewrite with the same meaning but a changed field or format
    // would be noticed.
    EXPECT_EQ(EntryStoreFixtures::readFile(store.jsonURL(lastWeek)), storedBefore);
    EXPECT_EQ(logs.linesStartingWith(QStringLiteral("reflection: 2025-W10 failed: ")).size(), 1);

    // Opening the sheet afresh drops the old error, so it does not greet the user a second time.
    AwaitTask::result(reflections().open(std::nullopt));
    EXPECT_EQ(reflections().lastError(), std::nullopt);
}

// An assistant that answers at once with the reflection it was given.
class ScriptedAssistant final : public JournalAssistant {
public:
    explicit ScriptedAssistant(std::optional<QString> client) : m_client(std::move(client)) {}
    AskAnswer answer(const QString&, const AskContext&, const std::optional<QString>&,
                     std::stop_token) override
    {
        // These tests ask for reflections alone; a question that ends up here fails loudly instead
        // of getting an invented answer.
        throw JournalError::invalidResponse(QStringLiteral("not asked here"));
    }
    // The week and entry ids are taken from the input, so the result is stored under the week that
    // was asked for. The client is passed on as given and may be absent, which is the case under
    // test.
    Reflection reflect(const ReflectionInput& input, std::stop_token) override
    {
        Reflection reflection;
        reflection.id = input.weekID;
        reflection.weekStart = input.weekStart;
        reflection.weekEnd = input.weekEnd;
        reflection.entryIDs = input.entryIDs();
        reflection.text = QStringLiteral("A calm week.");
        reflection.client = m_client;
        return reflection;
    }

private:
    std::optional<QString> m_client;
};

TEST_F(ReflectionsControllerTest, AReplyWithoutClientIsStoredAsTheDesktopOne)
{
    // No key is needed, because the scripted assistant takes the place of the one a key would
    // give.
    make(false);
    addEntries({at(5, 10), at(6, 10)});
    reflections().setAutoEnabled(false);
    start();
    // Both rounds write the same week. A reply without a client is stored as "mac", and the second
    // round shows that a named client, "ios", is kept as it came, although the stored reflection
    // it replaces says "mac".
    for (const auto& [client, stored] :
         {std::pair{std::optional<QString>(), QStringLiteral("mac")},
          std::pair{std::optional<QString>(QStringLiteral("ios")), QStringLiteral("ios")}}) {
        reflections().setAssistantOverride(std::make_shared<ScriptedAssistant>(client));
        ASSERT_TRUE(AwaitTask::result(reflections().generate(lastWeek)));
        EXPECT_EQ(ReflectionStore(model->store()->rootURL()).load(lastWeek)->client, stored);
    }
}

TEST_F(ReflectionsControllerTest, AnotherLibraryIsReadBeforeTheNextAutomaticCheck)
{
    make();
    addEntries({at(5, 10), at(6, 10)});
    // In the first library 2025-W10 is due as well, so the switch stays off until the second one
    // is loaded. Otherwise a write there would spoil the count of calls.
    reflections().setAutoEnabled(false);
    start();
    ASSERT_TRUE(processEventsUntil([&] { return reflections().homeCard().has_value(); }));

    // The second library already holds the week.
    const QString second = fixture.folder(QStringLiteral("Second"));
    {
        // The block closes this store before the model opens the same folder.
        EntryStore other(second);
        for (const QDateTime& time : {at(5, 10), at(6, 10)}) {
            other.create(entryAt(time, QStringLiteral("fghij")));
        }
        ReflectionStore(second).saveGenerated(
            reflectionOf(lastWeek, QStringLiteral("Written on the other computer.")), at(10, 8));
    }
    model->useLibraryFolder(second);
    // The model may still be loaded with the old folder right after the change, so the store's
    // root is checked along with the loaded state.
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->isLoaded() && model->store() && model->store()->rootURL() == second; }));
    reflections().setAutoEnabled(true);
    // The check has to read the second library's history first. Going by the first one's empty
    // history, it would find 2025-W10 due, with two entries and no reflection, and send a request.
    AwaitTask::result(reflections().autoGenerateIfDue());

    EXPECT_EQ(reflectionCalls(), 0);
    ASSERT_EQ(reflections().history().size(), 1);
    EXPECT_EQ(reflections().history().first().text, QStringLiteral("Written on the other computer."));
}

TEST_F(ReflectionsControllerTest, AFailedAutomaticWriteIsNotSentAgainAtEveryActivation)
{
    make();
    addEntries({at(5, 10), at(6, 10)});
    failEveryAnswer();
    start();
    ASSERT_TRUE(logs.waitFor(QStringLiteral("reflection: 2025-W10 failed: ")));
    // Kept as a baseline, so the test does not depend on how many requests one failed write sends.
    const int afterFailure = reflectionCalls();
    ASSERT_GE(afterFailure, 1);

    for (int activation = 0; activation < 5; ++activation) {
        // Each round goes both ways, through the activation signal and through a direct call whose
        // end is awaited, and neither may send anything.
        emit model->didBecomeActive();
        AwaitTask::result(reflections().autoGenerateIfDue());
    }
    EXPECT_EQ(reflectionCalls(), afterFailure);

    // The next loop tick tries again; a write the user asks for runs at once.
    fixture.clock->advance(ReflectionsController::loopSeconds);
    // The last argument asks for two matching lines. The first failure has already logged one, so
    // a wait for a single line would end at once.
    ASSERT_TRUE(logs.waitFor(QStringLiteral("reflection: 2025-W10 failed: "), std::chrono::seconds(10), 2));
    const int afterTick = reflectionCalls();
    EXPECT_GT(afterTick, afterFailure);
    // The automatic attempt has just failed again, yet a requested write is not held back by that:
    // it sends a request and reports its own failure.
    EXPECT_FALSE(AwaitTask::result(reflections().generate(lastWeek)));
    EXPECT_GT(reflectionCalls(), afterTick);
}

// MARK: - Switch sync

class ReflectionsSwitchSyncTest : public ReflectionsControllerTest {
protected:
    // Opens a session on the fake account service for each test. The token goes to the controller
    // only where a test passes it on, so a test can still run signed out.
    void SetUp() override
    {
        token = account.addSession(
            QStringLiteral("ana@example.com"),
            DeviceInfo{QStringLiteral("web"), QStringLiteral("web"), QStringLiteral("1.0"), std::nullopt});
    }

    // Needs the model from make(), and must come before start() if the first check is to reach
    // this service.
    void useService(const QUrl& base)
    {
        reflections().setSettingsOverride(std::make_shared<JournalSettingsClient>(base));
    }

    // Sets the server's switch as another client of the account would.
    void setServerSwitch(bool on)
    {
        JournalSettingsClient(account.baseURL()).update(on, token, {});
        // The update above is itself a request to the settings path. Moving the mark past it keeps
        // it out of what settingsMethods() reports.
        requestsBefore = account.requests().size();
    }

    // Gives the HTTP methods of the settings requests in the order they arrived, starting from the
    // mark set by setServerSwitch(). Requests to other paths, such as those of the account's own
    // start, are left out.
    QList<QByteArray> settingsMethods() const
    {
        QList<QByteArray> methods;
        const QList<test::LoopbackServer::Request> all = account.requests();
        for (qsizetype i = requestsBefore; i < all.size(); ++i) {
            if (all[i].path.endsWith("journal/settings")) {
                methods.append(all[i].method);
            }
        }
        return methods;
    }

    FakeAccountService account;
    QString token;
    // An index into the service's list of requests. It stays 0, so that all are looked at, unless
    // setServerSwitch() is called.
    qsizetype requestsBefore = 0;
};

// A keychain that notes every read of the session token made on the GUI
// thread, where the keychain's D-Bus round trip would hold up the window.
class GuiThreadReadsNoted final : public SecretStore {
public:
    std::optional<QString> secret(SecretKey key) const override
    {
        if (key == SecretKey::sessionToken && QThread::currentThread() == qApp->thread()) {
            ++guiThreadReads;
        }
        return m_values.secret(key);
    }
    void setSecret(const std::optional<QString>& value, SecretKey key) override
    {
        m_values.setSecret(value, key);
    }

    // Mutable because the count goes up inside the const secret().
    mutable std::atomic<int> guiThreadReads = 0;

private:
    InMemorySecretStore m_values;
};

TEST_F(ReflectionsSwitchSyncTest, TheChecksReadTheSessionTokenOffTheGuiThread)
{
    const auto keychain = std::make_shared<GuiThreadReadsNoted>();
    keychain->setSecret(token, SecretKey::sessionToken);
    // Must be in place before make(), which builds the model on the fixture's keyring.
    fixture.keyring = keychain;
    setServerSwitch(false);
    make(false);
    // Making the model reads every known secret once, to mask it in logs.
    keychain->guiThreadReads = 0;
    useService(account.baseURL());
    // The account's start makes the token store and restores the session.
    model->account().start();
    // Started directly, not through start(), whose token override would keep the controller from
    // going to the keychain at all.
    reflections().start(model.get());
    ASSERT_TRUE(logs.waitFor(QStringLiteral("reflection: weekly reflections off from the server")));
    EXPECT_TRUE(reflections().signedIn());

    // The clock has not moved since the check at the start, so this opening is too early for
    // another fetch. The second GET becomes due only after the advance below.
    AwaitTask::result(reflections().open(std::nullopt));
    fixture.clock->advance(ReflectionsController::serverCheckSpacingSeconds);
    AwaitTask::result(reflections().syncWithServer(false, 5));
    EXPECT_EQ(settingsMethods(), (QList<QByteArray>{"GET", "GET"}));
    EXPECT_EQ(keychain->guiThreadReads, 0);
}

TEST_F(ReflectionsSwitchSyncTest, SignedOutAFlipStaysOnThisComputer)
{
    make();
    useService(account.baseURL());
    start();
    // No task comes back, since there is nothing to send. No unsent mark is left either, so a
    // later check has no old flip to upload.
    EXPECT_FALSE(reflections().setAutoEnabledByUser(false).has_value());
    EXPECT_FALSE(reflections().autoEnabled());
    EXPECT_FALSE(reflections().signedIn());
    EXPECT_FALSE(reflections().pendingUpload());
    // Gives a stray request time to arrive before the list is found empty.
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(account.requests().isEmpty());
}

TEST_F(ReflectionsSwitchSyncTest, TheServersOffWinsAtStartAndNothingIsWritten)
{
    setServerSwitch(false);
    make();
    addEntries({at(5, 10), at(6, 10)});
    useService(account.baseURL());
    start(token);
    ASSERT_TRUE(logs.waitFor(QStringLiteral("reflection: weekly reflections off from the server")));
    EXPECT_FALSE(reflections().autoEnabled());
    EXPECT_TRUE(reflections().signedIn());
    // The server's value is taken over without being sent back: one GET and no PATCH.
    EXPECT_EQ(settingsMethods(), QList<QByteArray>{"GET"});
    AwaitTask::result(reflections().autoGenerateIfDue());
    EXPECT_EQ(reflectionCalls(), 0);

    // Activations closer than 600 s to the last check stay away from the server.
    fixture.clock->advance(599);
    // 599 s after the last check an unforced call does nothing. One second later, at 600 s, the
    // activation below fetches again.
    AwaitTask::result(reflections().syncWithServer(false, 5));
    EXPECT_EQ(settingsMethods().size(), 1);
    fixture.clock->advance(1);
    emit model->didBecomeActive();
    ASSERT_TRUE(processEventsUntil([&] { return settingsMethods().size() == 2; }));
    EXPECT_EQ(settingsMethods().last(), "GET");
}

TEST_F(ReflectionsSwitchSyncTest, AStalledServerAtStartTimesOutAndTheDueCheckStillRuns)
{
    const auto gate = std::make_shared<test::RequestGate>();
    account.setSwitches({.stall = gate});
    make();
    addEntries({at(5, 10), at(6, 10)});
    useService(account.baseURL());
    // Keeps the write that follows the timeout from finishing, as the test cares only that it
    // begins.
    chat.holdAnswers();
    start(token);
    ASSERT_TRUE(processEventsUntil([&] { return gate->arrived() == 1; }));
    // The due check waits for the settings check, because a switch turned off on the server must
    // be known before anything is written.
    EXPECT_EQ(logs.linesStartingWith(QStringLiteral("reflection: 2025-W10 is due")).size(), 0);

    // The deadline runs on the fake clock, so the stalled request times out without a real wait.
    // The switch then keeps its local value, on, and the due check goes ahead.
    fixture.clock->advance(ReflectionsController::syncDeadlineSeconds);
    ASSERT_TRUE(logs.waitFor(QStringLiteral("reflection: settings check failed, keeping on: timed out")));
    EXPECT_TRUE(logs.waitFor(QStringLiteral("reflection: 2025-W10 is due")));
    EXPECT_EQ(logs.linesStartingWith(QStringLiteral("reflection: settings check failed")).size(), 1);
    EXPECT_TRUE(reflections().autoEnabled());
    gate->open();
}

TEST_F(ReflectionsSwitchSyncTest, AnOfflineFlipIsSentByTheNextCheckWithoutAFetch)
{
    setServerSwitch(true);
    make();
    reflections().setAutoEnabled(true);
    // The upload is meant to fail at the connection, as no service is set up on this port. The
    // controller is never started in this test, so the token and clock are given by hand and no
    // check runs besides those made here.
    useService(QUrl(QStringLiteral("http://127.0.0.1:1/api/v1")));
    reflections().setTokenOverride([this] { return std::optional<QString>(token); });
    reflections().setClockOverride(fixture.clock);

    AwaitTask::result(*reflections().setAutoEnabledByUser(false));
    EXPECT_FALSE(reflections().autoEnabled());
    EXPECT_TRUE(reflections().pendingUpload());
    // The mark is kept in the preferences and not just in memory, next to the switch it belongs
    // to.
    EXPECT_EQ(fixture.preferences->boolean(QStringLiteral("weeklyReflectionAutoUnsent")), true);
    const QStringList failures = logs.linesStartingWith(QStringLiteral("reflection: settings check failed"));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(
        QStringLiteral("reflection: settings check failed, keeping off (unsent): ")));

    useService(account.baseURL());
    AwaitTask::result(reflections().syncWithServer(true, 5));
    // A single PATCH and no GET: the server still says on, and fetching first could have undone
    // the user's flip to off.
    EXPECT_EQ(settingsMethods(), QList<QByteArray>{"PATCH"});
    EXPECT_FALSE(account.weeklyReflections(QStringLiteral("ana@example.com")));
    EXPECT_FALSE(reflections().autoEnabled());
    EXPECT_FALSE(reflections().pendingUpload());
    EXPECT_TRUE(logs.waitFor(QStringLiteral("reflection: weekly reflections off sent to the server")));
}

TEST_F(ReflectionsSwitchSyncTest, AnExpiredSessionDropsTheMarkQuietly)
{
    make();
    useService(account.baseURL());
    reflections().setTokenOverride([this] { return std::optional<QString>(token); });
    account.setSwitches({.sessionExpired = true});

    // Unlike a failed connection, an expired session removes the unsent mark. The flip itself
    // stays on this computer, and no error is shown.
    AwaitTask::result(*reflections().setAutoEnabledByUser(false));
    EXPECT_FALSE(reflections().autoEnabled());
    EXPECT_FALSE(reflections().pendingUpload());
    EXPECT_EQ(reflections().lastError(), std::nullopt);
    EXPECT_EQ(logs.linesStartingWith(QStringLiteral("reflection: settings check: session expired")).size(),
              1);
}

TEST_F(ReflectionsSwitchSyncTest, ACallDuringARunAddsAPassOnlyWhenForced)
{
    const auto gate = std::make_shared<test::RequestGate>();
    account.setSwitches({.stall = gate});
    make();
    useService(account.baseURL());
    reflections().setTokenOverride([this] { return std::optional<QString>(token); });

    auto run = reflections().syncWithServer(true, std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return gate->arrived() == 1; }));
    // These three calls end while the gate is still closed, so a call made during a run does not
    // wait for it. The unforced one adds nothing, and the two forced ones together ask for one
    // more pass.
    AwaitTask::result(reflections().syncWithServer(false, std::nullopt));
    AwaitTask::result(reflections().syncWithServer(true, std::nullopt));
    AwaitTask::result(reflections().syncWithServer(true, std::nullopt));
    gate->open();
    AwaitTask::result(std::move(run));
    // One GET belongs to the run itself and one to the added pass. Had each forced call counted
    // separately, there would be three.
    EXPECT_EQ(settingsMethods(), (QList<QByteArray>{"GET", "GET"}));
}

TEST_F(ReflectionsSwitchSyncTest, FlipsDuringAHeldPatchEndWithTheLastValueOnTheServer)
{
    const auto gate = std::make_shared<test::RequestGate>();
    account.setSwitches({.stall = gate});
    make();
    useService(account.baseURL());
    reflections().setTokenOverride([this] { return std::optional<QString>(token); });

    auto push = *reflections().setAutoEnabledByUser(false);
    ASSERT_TRUE(processEventsUntil([&] { return gate->arrived() == 1; }));
    EXPECT_FALSE(reflections().setAutoEnabledByUser(false).has_value()) << "the same value sends nothing";
    // This flip arrives while the PATCH with off is held, so that request can no longer carry it.
    // A second PATCH has to follow, or the server would be left at off while this computer says
    // on.
    auto second = *reflections().setAutoEnabledByUser(true);
    gate->open();
    AwaitTask::result(std::move(push));
    AwaitTask::result(std::move(second));

    EXPECT_EQ(settingsMethods(), (QList<QByteArray>{"PATCH", "PATCH"}));
    EXPECT_TRUE(account.weeklyReflections(QStringLiteral("ana@example.com")));
    // The mark may go only once the last value has been sent, not when the first PATCH returns.
    EXPECT_FALSE(reflections().pendingUpload());
}

} // namespace
} // namespace jg
