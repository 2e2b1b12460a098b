// The weekly reflection card on the home page, fed by the real reflections
// controller over a fake chat service whose answers the test holds back.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/Home/IdlePanel.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/Reflections/WeekReflectionCard.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeChatService.h"
#include "support/HomeTestBed.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using Card = ReflectionsController::HomeCard;
using test::FakeChatService;
using test::processEventsUntil;

// The clock starts on Friday 14 March 2025, so the last complete week is
// 2025-W10.
const QString lastWeek = QStringLiteral("2025-W10");

// A time in March 2025, in UTC, the month in which the bed's clock starts.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), QTimeZone::utc());
}

// Builds a real model, controller and page over the fake chat service. `start()` has to run first
// in each test, because the helpers reach into the model and the view it makes.
class HomeReflectionCardTest : public test::EnglishInterfaceTest {
protected:
    // A model with a chat key, two entries last week and `today` entries
    // today, its reflections started with the automatic write `automatic`.
    void start(bool automatic, int today = 0)
    {
        // The endpoint, the key and the setting are in place before the model is made, so it
        // starts out with a chat service it can use.
        m_bed.fixture.chatEndpoint = m_chat.endpoint();
        m_bed.fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
        m_bed.fixture.settings->setUseOwnKeys(true);
        AppModel& model = m_bed.makeModel();
        // 5 and 6 March 2025 are a Wednesday and a Thursday in the week from 3 to 9 March, which
        // is 2025-W10.
        QList<QDateTime> times{at(5, 10), at(6, 10)};
        for (int index = 0; index < today; ++index) {
            // Ten minutes apart from 8:00 on, so four entries end at 8:30. More than six would ask
            // for minute 60, which is not a valid time.
            times.append(at(14, 8, index * 10));
        }
        for (const QDateTime& time : times) {
            // The id is built from the time, as in "2025-03-05_100000_abcde", so two entries must
            // not share a second.
            model.store()->create(EntryStoreFixtures::sampleEntry(
                time.toString(QStringLiteral("yyyy-MM-dd_HHmmss_")) + QStringLiteral("abcde"), time));
        }
        model.reloadEntries();
        // The automatic write is chosen before the controller starts, because starting is what may
        // set such a write going.
        reflections().setAutoEnabled(automatic);
        reflections().setTokenOverride([] { return std::nullopt; });
        reflections().start(&model);
        m_view = std::make_unique<HomeView>(model.homeContext());
        m_view->resize(760, 720);
        test::HomeTestBed::show(*m_view);
    }

    ReflectionsController& reflections() { return m_bed.model->reflections(); }
    IdlePanel& panel() { return *m_view->idlePanel(); }
    WeekReflectionCard* card()
    {
        // Looked up at each call, and null while the slot holds no card, so the waits below test
        // for null before they read it.
        return panel().reflectionSlot()->findChild<WeekReflectionCard*>(QString(),
                                                                        Qt::FindDirectChildrenOnly);
    }
    // Waits until the home page's card draws `expected`.
    bool cardShows(const Card& expected)
    {
        return processEventsUntil([&] { return card() && card()->card() == expected; });
    }
    bool writing()
    {
        return processEventsUntil(
            [&] { return card() && std::holds_alternative<ReflectionsController::Writing>(card()->card()); });
    }
    // The stored card of last week, once written.
    std::optional<ReflectionsController::StoredCard> written()
    {
        // Copied out of the card while waiting, since the card's own value may be replaced later.
        // It stays empty if no stored card turns up in time.
        std::optional<ReflectionsController::StoredCard> found;
        processEventsUntil([&] {
            const auto* stored =
                card() ? std::get_if<ReflectionsController::StoredCard>(&card()->card()) : nullptr;
            if (stored) {
                found = *stored;
            }
            return found.has_value();
        });
        return found;
    }

    // Declared first and so destroyed last: the model in the bed talks to this service's endpoint.
    FakeChatService m_chat;
    test::HomeTestBed m_bed;
    std::unique_ptr<HomeView> m_view;
};

// Four entries today show how the card costs one row: two links and "+2 more" with the card, three
// links and "+1 more" without it.
TEST_F(HomeReflectionCardTest, TheCardTakesItsSlotAndOneTodayRowWhileThereIsOne)
{
    start(false, 4);
    ASSERT_TRUE(cardShows(ReflectionsController::Offer{lastWeek, 2}));
    ASSERT_TRUE(processEventsUntil([&] { return panel().reflectionSlot()->isVisible(); }));
    EXPECT_TRUE(panel().inputs().hasReflectionCard);
    EXPECT_EQ(panel().todayLinks().size(), 2);
    EXPECT_EQ(panel().moreText(), QStringLiteral("+2 more"));
    EXPECT_EQ(card()->width(), WeekReflectionCard::widest);

    // Without a key there is nothing to offer.
    m_bed.fixture.keychain->setSecret(std::nullopt, SecretKey::deepSeekAPIKey);
    // The keychain was changed directly, so the model has to be told to look at its keys again
    // before the offer can go.
    m_bed.model->refreshKeyPresence();
    ASSERT_TRUE(processEventsUntil([&] { return !reflections().homeCard().has_value(); }));
    ASSERT_TRUE(processEventsUntil([&] { return panel().reflectionSlot()->isHidden(); }));
    EXPECT_FALSE(panel().inputs().hasReflectionCard);
    EXPECT_EQ(panel().todayLinks().size(), 3);
    EXPECT_EQ(panel().moreText(), QStringLiteral("+1 more"));
}

TEST_F(HomeReflectionCardTest, WritingOnRequestTurnsTheOfferIntoTheWritingRowAndThenTheReflection)
{
    start(false);
    ASSERT_TRUE(cardShows(ReflectionsController::Offer{lastWeek, 2}));
    // Kept to compare with the later cards: the same widget must go from offer to writing to
    // reflection. A widget built anew would fail these checks.
    WeekReflectionCard* offered = card();
    // Held back before the click, or the answer could arrive before the writing state was seen.
    m_chat.holdAnswers();
    QTest::mouseClick(offered->button(), Qt::LeftButton);
    ASSERT_TRUE(writing());
    EXPECT_EQ(card(), offered) << "the row changes in place";
    EXPECT_EQ(offered->button(), nullptr);

    m_chat.release(FakeChatService::reflectionKey);
    const std::optional<ReflectionsController::StoredCard> stored = written();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(card(), offered);
    EXPECT_EQ(stored->reflection.id, lastWeek);
    // Only an automatic write is marked new.
    EXPECT_FALSE(stored->isNew);
    EXPECT_FALSE(card()->showsBadge());
    EXPECT_EQ(card()->text(), stored->reflection.excerpt());
}

TEST_F(HomeReflectionCardTest, ReadOpensTheSheetOnTheNewWeekAndTheBadgeGoes)
{
    // Held before `start()`, because with the automatic write on, the writing begins there without
    // any click.
    m_chat.holdAnswers();
    start(true);
    ASSERT_TRUE(writing());
    m_chat.release(FakeChatService::reflectionKey);
    const std::optional<ReflectionsController::StoredCard> stored = written();
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->isNew);
    EXPECT_TRUE(card()->showsBadge());

    QTest::mouseClick(card()->button(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return reflections().isPresented(); }));
    EXPECT_EQ(reflections().shownID(), lastWeek);
    // Same reflection, no longer new: opening the sheet is what takes the mark away, and the card
    // follows through the event loop.
    ASSERT_TRUE(cardShows(ReflectionsController::StoredCard{stored->reflection, false}));
    EXPECT_FALSE(card()->showsBadge());
}

} // namespace

} // namespace jg
