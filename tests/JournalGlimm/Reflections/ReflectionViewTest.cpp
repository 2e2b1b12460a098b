// The weekly-reflection sheet's content over the real model and controller,
// a temporary library, the fake chat service and the fake clock: which rows
// the reading card holds in each state, the earlier weeks, the texts in both
// languages, the footer's switch and buttons, and the sheet's sizes.
#include "JournalGlimm/Reflections/ReflectionView.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Reflections/ReflectionStore.h"
#include "JournalCore/Reflections/ReflectionWeek.h"
#include "JournalGlimm/Ask/AskNoKeyCard.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Reflections/ReflectionBody.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/Reflections/ReflectionText.h"
#include "JournalGlimm/Reflections/ReflectionWriting.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalServices/Account/JournalSettingsService.h"
#include "support/AwaitTask.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeBusService.h"
#include "support/FakeChatService.h"
#include "support/FakeFileManager.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/RequestGate.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QAction>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace jg {

namespace {

using test::FakeChatService;
using test::ModelFixture;
using test::processEventsUntil;

// The clock starts on Friday 14 March 2025: the last complete week is
// 2025-W10 (3 to 9 March), the one before 2025-W09 (24 February to 2 March).
const QString lastWeek = QStringLiteral("2025-W10");
const QString weekBefore = QStringLiteral("2025-W09");

// Suite and name of the test that runChildTest() starts. It has to change together with that
// TEST's own names.
const QString textsChild = QStringLiteral("ReflectionTextsChild.ReportsTheTexts");

// Times are in UTC while the calendar is Jakarta's, seven hours ahead: the default 10:00 is 17:00
// there, still the same day. From 17:00 UTC on, an entry would count for the next day, and on a
// Sunday for the next week.
QDateTime at(int month, int day, int hour = 10)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, 0), QTimeZone::utc());
}

// A plain function, since its address is handed to the day clock as the calendar source.
CalendarContext jakarta()
{
    return CalendarContext{QTimeZone(QByteArrayLiteral("Asia/Jakarta")), Qt::Monday};
}

// Derives the day range from the week's id, so the two cannot disagree: 2025-W10 gives 3 to 9
// March. The id must be a valid week, as the result is used unchecked.
Reflection reflectionOf(const QString& week, const QString& text)
{
    const std::optional<ReflectionWeek::Days> days = ReflectionWeek::days(week, jakarta());
    Reflection reflection;
    reflection.id = week;
    reflection.weekStart = days->start;
    reflection.weekEnd = days->end;
    reflection.text = text;
    // Only the number of ids matters to the texts. No entries with these ids are put in the
    // library.
    reflection.entryIDs = {QStringLiteral("a"), QStringLiteral("b")};
    return reflection;
}

// The account's journal settings, answered at once with what was last set.
class InstantJournalSettings final : public JournalSettingsService {
public:
    JournalSettings fetch(const QString&, std::stop_token) override { return {weeklyReflections.load()}; }
    JournalSettings update(bool on, const QString&, std::stop_token) override
    {
        // Counts each call, also one that sets the value already held, so a test can tell "nothing
        // sent" from "sent without effect".
        ++updates;
        weeklyReflections = on;
        return {on};
    }

    // Atomic, so a test may read them even while a request is being answered on another thread.
    std::atomic<bool> weeklyReflections{true};
    std::atomic<int> updates{0};
};

class ReflectionViewTest : public test::EnglishInterfaceTest {
protected:
    // The view was built on *model and has to go before it. The order of the members below keeps
    // the same rule, as they are destroyed from the last to the first: view, model, then the
    // fixture and the chat service.
    ~ReflectionViewTest() override { view.reset(); }

    // The model, with a DeepSeek key when `withKey`, the controller started
    // with the switch off (no automatic write gets in the way) and signed out
    // unless a token is given.
    void make(bool withKey, std::optional<QString> token = std::nullopt)
    {
        // Endpoint, key and the own-keys setting are in place before fixture.make(), so the model
        // starts out with them.
        fixture.chatEndpoint = chat.endpoint();
        if (withKey) {
            fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
        }
        fixture.settings->setUseOwnKeys(true);
        model = fixture.make();
        ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
        // Loading the library does not promise that the key has been looked up, so its state is
        // awaited separately. Without this a case could open the sheet in the wrong state.
        ASSERT_TRUE(processEventsUntil([&] { return model->hasDeepSeekKey() == withKey; }));
        // The calendar and the overrides all come before start(), so the controller never works
        // with the real account or with another time zone's weeks.
        model->dayClock().setCalendarSource(&jakarta);
        reflections().setAutoEnabled(false);
        reflections().setSettingsOverride(settingsService);
        // The token is captured by value, because the controller may ask for it long after make()
        // has returned.
        reflections().setTokenOverride([token] { return token; });
        reflections().start(model.get());
    }

    void addEntries(const QList<QDateTime>& times)
    {
        for (const QDateTime& time : times) {
            // The id is the time to the second plus a fixed ending: 5 March at 10:00 becomes
            // 2025-03-05_100000_abcde. Two entries of one call therefore need different times.
            model->store()->create(EntryStoreFixtures::sampleEntry(
                time.toString(QStringLiteral("yyyy-MM-dd_HHmmss_")) + QStringLiteral("abcde"), time));
        }
        // The entries went straight into the store, so the model has to read them again before the
        // controller can count them.
        model->reloadEntries();
    }

    // Writes to disk past the controller. The cases call it before open(), so that the week is
    // there when the sheet is opened.
    void store(const Reflection& reflection)
    {
        ReflectionStore(model->store()->rootURL()).saveGenerated(reflection, at(3, 10, 8));
    }

    // Opens the sheet as the menu command does and shows its view.
    void open(std::optional<QString> week = std::nullopt)
    {
        // Waits until the controller has finished opening, so the view is built on a settled
        // state. The view is a window of its own here, without the dialog around it, and hence
        // takes its size from the next lines.
        AwaitTask::result(reflections().open(week));
        view = std::make_unique<ReflectionView>(*model);
        view->resize(ReflectionView::preferredSheetSize);
        view->show();
    }

    ReflectionsController& reflections() { return model->reflections(); }

    // Looks only among the rows the card holds now, not among all children. Null means that no
    // such row is shown or that it is of another type than T.
    template <class T = QWidget> T* row(const QString& name) const
    {
        for (QWidget* shown : view->readingRows()) {
            if (shown->objectName() == name) {
                return qobject_cast<T*>(shown);
            }
        }
        return nullptr;
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (QWidget* shown : view->readingRows()) {
            names.append(shown->objectName());
        }
        return names;
    }
    // Waits for the view to show these rows, in this order.
    bool showsRows(const QStringList& names)
    {
        return processEventsUntil([&] { return rowNames() == names; });
    }
    // Call it only while a body row is shown: neither the row nor its opacity effect is checked
    // for null. The cases wait for their rows first.
    double bodyOpacity() const
    {
        auto* body = row<ReflectionBody>(QStringLiteral("ReflectionBody"));
        return static_cast<QGraphicsOpacityEffect*>(body->graphicsEffect())->opacity();
    }

    FakeChatService chat;
    ModelFixture fixture;
    std::shared_ptr<InstantJournalSettings> settingsService = std::make_shared<InstantJournalSettings>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ReflectionView> view;
};

} // namespace

// MARK: - States of the reading card

TEST_F(ReflectionViewTest, WithoutAKeyOrAStoredWeekOnlyTheKeyNoticeShowsAndItLeadsToSettings)
{
    // make() has assertions of its own, and a fatal one would only leave make(). The wrapper ends
    // the test as well, so no case goes on without a loaded model.
    ASSERT_NO_FATAL_FAILURE(make(false));
    open();
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionNoKeyCard")}));
    EXPECT_TRUE(view->needsKeyNote()->isVisible());
    EXPECT_EQ(view->needsKeyNote()->text(), QStringLiteral("Needs a DeepSeek key"));
    EXPECT_FALSE(view->regenerateButton()->isVisible());
    EXPECT_FALSE(view->showInFilesButton()->isVisible());
    EXPECT_EQ(view->subtitleLabel()->text(),
              QStringLiteral("A short note about your week, written from your entries."));

    // Notes the sheet's state at each request. The one-element list expected below thus proves
    // both the order, closed before the request, and that there was a single request.
    QList<bool> presentedAtRequest;
    QObject::connect(model.get(), &AppModel::settingsOpenRequestChanged, view.get(),
                     [&] { presentedAtRequest.append(reflections().isPresented()); });
    // The token grows with each request, so only the difference across the click has a meaning.
    const qint64 tabRequests = model->advancedSettings().tabToken();
    row<AskNoKeyCard>(QStringLiteral("ReflectionNoKeyCard"))->openSettingsButton()->click();
    EXPECT_EQ(presentedAtRequest, QList<bool>{false}) << "the sheet closes first, then Settings opens once";
    EXPECT_FALSE(reflections().isPresented());
    EXPECT_EQ(model->advancedSettings().tabToken(), tabRequests + 1)
        << "Settings opens on the tab of its Advanced section, where the key is set";
}

TEST_F(ReflectionViewTest, WithoutAKeyAStoredWeekIsShownAndCannotBeRegenerated)
{
    ASSERT_NO_FATAL_FAILURE(make(false));
    store(reflectionOf(lastWeek, QStringLiteral("A quiet week.")));
    open();
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionBody")}));
    EXPECT_EQ(row<ReflectionBody>(QStringLiteral("ReflectionBody"))->text()->reflectionText(),
              QStringLiteral("A quiet week."));
    // A stored week keeps the button in view but disabled, whereas in the case above, with no week
    // at all, it is not shown.
    EXPECT_TRUE(view->regenerateButton()->isVisible());
    EXPECT_FALSE(view->regenerateButton()->isEnabled());
    EXPECT_TRUE(view->showInFilesButton()->isVisible());
    EXPECT_TRUE(view->needsKeyNote()->isVisible());
}

TEST_F(ReflectionViewTest, WithAKeyTheEmptyStateOffersLastWeekOnlyFromTwoEntries)
{
    ASSERT_NO_FATAL_FAILURE(make(true));
    // 5 March lies in 2025-W10, so last week has one entry, one short of the two it needs.
    addEntries({at(3, 5)});
    open();
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionEmptyState")}));
    // Both widgets are looked up once and used again after more entries arrive, so the empty state
    // has to update in place and not be built anew.
    auto* text = view->findChild<QLabel*>(QStringLiteral("ReflectionEmptyText"));
    auto* write = view->findChild<QPushButton*>(QStringLiteral("ReflectionWriteButton"));
    EXPECT_EQ(text->text(),
              QStringLiteral("Once a week has at least two entries, a reflection can be written for it."));
    EXPECT_FALSE(write->isVisible());
    EXPECT_FALSE(view->needsKeyNote()->isVisible());

    // Together with the first entry that makes three, the number the text names below.
    addEntries({at(3, 6), at(3, 7)});
    ASSERT_TRUE(processEventsUntil([&] { return write->isVisible(); }));
    EXPECT_EQ(text->text(),
              QStringLiteral("Last week has 3 entries. I can read them and write you a short note "
                             "about how it went."));

    // With the answer held back, the writing state lasts until release(). Otherwise it could be
    // over before the rows are looked at.
    chat.holdAnswers();
    write->click();
    // Nothing is stored for the week yet, so the writing row stands alone, without an old text
    // below it.
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionWriting")}));
    EXPECT_EQ(reflections().generatingWeek(), lastWeek);

    chat.release(FakeChatService::reflectionKey);
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionBody")}));
    EXPECT_EQ(reflections().shownID(), lastWeek) << "the written week replaces the offer";
    EXPECT_TRUE(view->regenerateButton()->isEnabled());
}

TEST_F(ReflectionViewTest, WritingTheShownWeekDimsItAndAnotherWeekLeavesItAlone)
{
    ASSERT_NO_FATAL_FAILURE(make(true));
    // Two entries in each week, 25 and 26 February for W09 and 5 and 6 March for W10, so either
    // week has enough to be written.
    addEntries({at(2, 25), at(2, 26), at(3, 5), at(3, 6)});
    store(reflectionOf(lastWeek, QStringLiteral("A quiet week.")));
    open(lastWeek);
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionBody")}));
    EXPECT_EQ(bodyOpacity(), 1.0);

    chat.holdAnswers();
    view->regenerateButton()->click();
    // When the shown week itself is rewritten, its old text stays readable, dimmed, under the
    // writing row.
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionWriting"), QStringLiteral("ReflectionBody")}));
    EXPECT_EQ(bodyOpacity(), ReflectionView::writingOpacity);
    EXPECT_FALSE(view->regenerateButton()->isEnabled());
    chat.release(FakeChatService::reflectionKey);
    // Waits for the write to end before the next one starts further down, since only one may run
    // at a time.
    ASSERT_TRUE(processEventsUntil([&] { return !reflections().generatingWeek(); }));
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionBody")}));
    EXPECT_EQ(bodyOpacity(), 1.0);

    // Another week, held until it fails: the shown one stays as it is, but
    // no second write may start.
    const auto gate = std::make_shared<test::RequestGate>();
    // The handler waits at the gate and then answers with an error, so the test decides when the
    // write fails. The lambda shares ownership of the gate, which thus lives as long as the answer
    // is set.
    chat.setAnswer([gate](const FakeChatService::Call&) {
        gate->pass();
        return test::LoopbackServer::Reply{500, QByteArrayLiteral("{\"error\":{\"message\":\"down\"}}")};
    });
    reflections().generate(weekBefore);
    // One arrival means that the request is under way and held, so the checks below look at a
    // write that is running.
    ASSERT_TRUE(processEventsUntil([&] { return gate->arrived() == 1; }));
    ASSERT_EQ(reflections().generatingWeek(), weekBefore);
    ASSERT_TRUE(processEventsUntil([&] { return !view->regenerateButton()->isEnabled(); }));
    // No writing row and no dimming: the card speaks only of the week it shows, while the disabled
    // button speaks for any write.
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("ReflectionBody")});
    EXPECT_EQ(bodyOpacity(), 1.0);

    // The failure leaves its sentence above the reflection.
    gate->open();
    ASSERT_TRUE(processEventsUntil([&] { return reflections().lastError().has_value(); }));
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionError"), QStringLiteral("ReflectionBody")}));
    auto* error = row(QStringLiteral("ReflectionError"));
    // The row repeats the controller's sentence word for word.
    EXPECT_EQ(error->findChild<QLabel*>()->text(), *reflections().lastError());
    // A failed write must free the button again, or the user could not retry.
    EXPECT_TRUE(view->regenerateButton()->isEnabled());
}

// MARK: - Earlier weeks

TEST_F(ReflectionViewTest, EarlierWeeksListsTheHistoryNewestFirstWithTheShownWeekChecked)
{
    ASSERT_NO_FATAL_FAILURE(make(true));
    store(reflectionOf(weekBefore, QStringLiteral("The week before.")));
    open();
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionBody")}));
    EXPECT_FALSE(view->earlierWeeksButton()->isVisible()) << "one stored week";

    // The first view goes before the second week is stored, and open() then runs afresh. The
    // button is thus judged from a newly read history of two weeks.
    view.reset();
    store(reflectionOf(lastWeek, QStringLiteral("Last week.")));
    open();
    ASSERT_TRUE(view->earlierWeeksButton()->isVisible());
    const QList<QAction*> items = view->earlierWeeksMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    // Only the start is compared, as the form of the day range is covered by the texts case. Note
    // that 2025-W09 reads "Week 9", without its zero.
    EXPECT_TRUE(items.at(0)->text().startsWith(QStringLiteral("Week 10 · ")));
    EXPECT_TRUE(items.at(1)->text().startsWith(QStringLiteral("Week 9 · ")));
    EXPECT_TRUE(items.at(0)->isChecked());
    EXPECT_FALSE(items.at(1)->isChecked());

    items.at(1)->trigger();
    // The controller changes its week at once, while the card follows through the event loop and
    // has to be awaited.
    EXPECT_EQ(reflections().shownID(), weekBefore);
    ASSERT_TRUE(processEventsUntil([&] {
        auto* body = row<ReflectionBody>(QStringLiteral("ReflectionBody"));
        return body && body->reflection().id == weekBefore;
    }));
    // The actions are fetched from the menu again, since the menu may have been refilled after the
    // choice and the earlier list could be out of date.
    EXPECT_TRUE(view->earlierWeeksMenu()->actions().at(1)->isChecked());
    EXPECT_FALSE(view->earlierWeeksMenu()->actions().at(0)->isChecked());
}

TEST_F(ReflectionViewTest, AWeekWrittenInTheBackgroundJoinsTheMenuAndIsShown)
{
    ASSERT_NO_FATAL_FAILURE(make(true));
    // W10 is complete, has two entries and is not stored, so it is due for an automatic write. W09
    // is stored and gives the sheet something to show first.
    addEntries({at(3, 5), at(3, 6)});
    store(reflectionOf(weekBefore, QStringLiteral("The week before.")));
    open();
    ASSERT_TRUE(showsRows({QStringLiteral("ReflectionBody")}));
    EXPECT_FALSE(view->earlierWeeksButton()->isVisible());

    // make() turned the switch off, so the automatic write has to be allowed here before it is
    // asked for.
    reflections().setAutoEnabled(true);
    AwaitTask::result(reflections().autoGenerateIfDue());
    ASSERT_TRUE(processEventsUntil([&] { return view->earlierWeeksMenu()->actions().size() == 2; }));
    EXPECT_TRUE(view->earlierWeeksButton()->isVisible());
    EXPECT_TRUE(view->earlierWeeksMenu()->actions().at(0)->isChecked());
    auto* body = row<ReflectionBody>(QStringLiteral("ReflectionBody"));
    // The sheet was opened on W09. The new week not only joins the menu but takes the card over,
    // without a choice by the user.
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->reflection().id, lastWeek);
}

// MARK: - The body

TEST_F(ReflectionViewTest, ABodyShowsOnlyTheRowsItsReflectionHas)
{
    Reflection bare = reflectionOf(lastWeek, QStringLiteral("Only text."));
    const ReflectionBody plain(bare);
    // A part the reflection lacks is never built, so its accessor gives null and not a hidden
    // widget. Callers have to check.
    EXPECT_EQ(plain.themes(), nullptr);
    EXPECT_EQ(plain.mood(), nullptr);
    EXPECT_EQ(plain.questionBox(), nullptr);
    ASSERT_NE(plain.footer(), nullptr);

    Reflection full = bare;
    full.themes = {QStringLiteral("rest"), QStringLiteral("family")};
    full.moodSummary = QStringLiteral("Calm, a little tired.");
    full.question = QStringLiteral("What would make Monday lighter?");
    const ReflectionBody body(full);
    ASSERT_NE(body.themes(), nullptr);
    // The row of chips reads as one phrase to a screen reader instead of as loose words.
    EXPECT_EQ(body.themes()->accessibleName(), QStringLiteral("Themes: rest, family"));
    ASSERT_EQ(body.themeChips().size(), 2);
    EXPECT_EQ(body.themeChips().at(0)->text(), QStringLiteral("rest"));
    EXPECT_EQ(body.themeChips().at(0)->tone(), ChipView::Tone::violet);
    EXPECT_EQ(body.mood()->text(), QStringLiteral("Calm, a little tired."));
    EXPECT_EQ(body.question()->text(), QStringLiteral("What would make Monday lighter?"));
    EXPECT_TRUE(body.question()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The body writes its label in capitals, unlike the menu's "Week 10".
    EXPECT_TRUE(body.weekLabel()->text().startsWith(QStringLiteral("WEEK 10 · ")));
}

// MARK: - Texts

TEST(ReflectionTextsChild, ReportsTheTexts)
{
    // Empty in an ordinary run of the test program, where this case skips itself. The child
    // process gets the language code here.
    const QString language = test::childMode();
    if (language.isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the texts case";
    }
    // Set before the first text is built, so each of them comes out in the language asked for.
    ASSERT_TRUE(
        L10n::setLaunchLanguage(language == QStringLiteral("id") ? AppLanguage::id : AppLanguage::en));
    Reflection reflection;
    // A week across the end of a month, so both ends of the range must name their month.
    reflection.id = QStringLiteral("2026-W05");
    reflection.weekStart = QStringLiteral("2026-01-26");
    reflection.weekEnd = QStringLiteral("2026-02-01");
    for (int entry = 0; entry < 6; ++entry) {
        reflection.entryIDs.append(QString::number(entry));
    }
    // An hour and a minute below ten show that the zeros are kept, and the languages differ in the
    // separator: 07:05 against 07.05.
    reflection.updatedAt = QDateTime(QDate(2026, 2, 2), QTime(7, 5), QTimeZone::utc());
    // The names given to report() are the keys of the tables in the case below, so both have to
    // change together.
    test::report("subtitle", ReflectionView::subtitle(reflection));
    test::report("weekLabel", ReflectionView::weekLabel(reflection));
    test::report("footer", ReflectionBody::footerText(reflection));

    // English needs its singular, "1 entry", while Indonesian says "entri" for any number.
    Reflection one = reflection;
    one.entryIDs = {QStringLiteral("only")};
    test::report("subtitleOne", ReflectionView::subtitle(one));
    test::report("footerOne", ReflectionBody::footerText(one));

    Reflection unreadable = reflection;
    // One unreadable end is enough to drop the whole range, and the week's id stands in its place.
    unreadable.weekEnd = QStringLiteral("soon");
    test::report("subtitleUnreadable", ReflectionView::subtitle(unreadable));
    test::report("weekLabelUnreadable", ReflectionView::weekLabel(unreadable));
    Reflection loose = reflection;
    // A month without its zero counts as unreadable too: dates are taken strictly as yyyy-MM-dd.
    loose.weekStart = QStringLiteral("2026-1-26");
    test::report("weekLabelLoose", ReflectionView::weekLabel(loose));
}

// The child runs without the user's language variables and in UTC, so the
// locales are the interface's fallbacks, en_GB and id_ID; ICU sets the
// range's dash between thin spaces.
TEST(ReflectionTextsTest, RangesCountsAndWeekLabelsReadInBothLanguages)
{
    const struct {
        const char* language;
        QHash<QString, QString> expected;
    } cases[] = {
        {"en",
         {{QStringLiteral("subtitle"), QStringLiteral("26 January\u2009–\u20091 February 2026 · 6 entries")},
          {QStringLiteral("weekLabel"), QStringLiteral("Week 5 · 26 Jan\u2009–\u20091 Feb")},
          {QStringLiteral("footer"), QStringLiteral("Written from 6 entries · 2 Feb, 07:05")},
          {QStringLiteral("subtitleOne"), QStringLiteral("26 January\u2009–\u20091 February 2026 · 1 entry")},
          {QStringLiteral("footerOne"), QStringLiteral("Written from 1 entry · 2 Feb, 07:05")},
          {QStringLiteral("subtitleUnreadable"), QStringLiteral("2026-W05 · 6 entries")},
          {QStringLiteral("weekLabelUnreadable"), QStringLiteral("Week 5 · 2026-W05")},
          {QStringLiteral("weekLabelLoose"), QStringLiteral("Week 5 · 2026-W05")}}},
        {"id",
         {{QStringLiteral("subtitle"), QStringLiteral("26 Januari\u2009–\u20091 Februari 2026 · 6 entri")},
          {QStringLiteral("weekLabel"), QStringLiteral("Minggu 5 · 26 Jan\u2009–\u20091 Feb")},
          {QStringLiteral("footer"), QStringLiteral("Ditulis dari 6 entri · 2 Feb, 07.05")},
          {QStringLiteral("subtitleOne"), QStringLiteral("26 Januari\u2009–\u20091 Februari 2026 · 1 entri")},
          {QStringLiteral("footerOne"), QStringLiteral("Ditulis dari 1 entri · 2 Feb, 07.05")},
          {QStringLiteral("subtitleUnreadable"), QStringLiteral("2026-W05 · 6 entri")},
          {QStringLiteral("weekLabelUnreadable"), QStringLiteral("Minggu 5 · 2026-W05")},
          {QStringLiteral("weekLabelLoose"), QStringLiteral("Minggu 5 · 2026-W05")}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.language);
        // A process of its own for each language, so neither run sees the other's choice or that
        // of the surrounding tests.
        const test::ChildRun run = test::runChildTest(textsChild, QString::fromLatin1(testCase.language));
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        for (auto it = testCase.expected.cbegin(); it != testCase.expected.cend(); ++it) {
            // A key the child did not report yields an empty string, which matches none of the
            // expected texts, so a missing report fails as well.
            EXPECT_EQ(run.reported.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

// MARK: - Footer

TEST_F(ReflectionViewTest, TheSignedInNoteShowsOnlyWhileSignedIn)
{
    ASSERT_NO_FATAL_FAILURE(make(true, QStringLiteral("session-token")));
    open();
    // The token is asked for in the course of events, so being signed in is awaited, and then the
    // note that follows from it.
    ASSERT_TRUE(processEventsUntil([&] { return reflections().signedIn(); }));
    EXPECT_TRUE(processEventsUntil([&] { return view->signedInNote()->isVisible(); }));
    EXPECT_EQ(view->signedInNote()->maximumWidth(), ReflectionView::noteWidth);
    // Its own width, not the switch's above it, and the height of its two
    // lines there: nothing of them is cut.
    const HomeText& note = *view->signedInNote();
    EXPECT_EQ(note.width(), ReflectionView::noteWidth);
    EXPECT_EQ(note.shownLines().size(), ReflectionView::noteLines);
    // The height has to suffice for the note's own narrow width, where the text wraps, and not for
    // a wider single line.
    EXPECT_GE(note.height(), note.heightForWidth(note.width()));
}

TEST_F(ReflectionViewTest, FlippingTheSwitchWhileSignedOutChangesOnlyTheLocalValue)
{
    ASSERT_NO_FATAL_FAILURE(make(true));
    open();
    ASSERT_FALSE(reflections().signedIn());
    EXPECT_FALSE(view->signedInNote()->isVisible());
    // Off because make() set it so, which makes the click below a change to on.
    EXPECT_FALSE(view->autoSwitch()->isChecked());
    EXPECT_EQ(view->autoSwitch()->toolTip(),
              QStringLiteral("When a week with at least two entries is over, its "
                             "reflection is written in the background."));

    view->autoSwitch()->click();
    EXPECT_TRUE(reflections().autoEnabled());
    EXPECT_TRUE(view->autoSwitch()->isChecked());
    EXPECT_EQ(fixture.preferences->boolean(QStringLiteral("weeklyReflectionAuto")), true);
    // That nothing is sent cannot be polled for, so a stray upload gets 20 ms to show itself
    // before the count is read.
    test::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(settingsService->updates.load(), 0) << "nothing is sent while signed out";
    // The change is not kept for a later upload either.
    EXPECT_FALSE(reflections().pendingUpload());
}

TEST_F(ReflectionViewTest, ShowInFilesAsksTheFileManagerForTheMarkdownFile)
{
    if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
        GTEST_SKIP() << why->toStdString();
    }
    test::FakeFileManager fileManager;
    ASSERT_EQ(fileManager.serve(), QString());
    ASSERT_NO_FATAL_FAILURE(make(true));
    store(reflectionOf(lastWeek, QStringLiteral("A quiet week.")));
    open();
    ASSERT_TRUE(processEventsUntil([&] { return view->showInFilesButton()->isVisible(); }));
    EXPECT_EQ(view->showInFilesButton()->text(), QStringLiteral("Show in Files"));

    view->showInFilesButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !fileManager.shown.isEmpty(); }));
    const QString markdown = ReflectionStore(model->store()->rootURL()).markdownURL(lastWeek);
    // The file manager is given an encoded file URL, not a path. Comparing whole lists also rules
    // out a second request.
    EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(markdown).toString(QUrl::FullyEncoded)});
}

// MARK: - The sheet

TEST_F(ReflectionViewTest, TheSheetTakesItsSizeFromTheWindowWithinItsLimits)
{
    ASSERT_NO_FATAL_FAILURE(make(true));
    const struct {
        // The second window is 500 high but its sheet 520: a small window does not press the sheet
        // below its lower limit, even if it then stands out over the window.
        QSize parent;
        QSize sheet;
    } cases[] = {{QSize(1000, 760), QSize(720, 660)}, {QSize(640, 500), QSize(620, 520)}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.parent.width());
        QWidget parent;
        parent.resize(testCase.parent);
        parent.show();
        // Declared after its parent, so it is destroyed first. In the other order the parent would
        // delete a dialog that lives on the stack.
        QDialog sheet(&parent);
        auto* column = new QVBoxLayout(&sheet);
        // Without margins the dialog and the view have the same size, so the sizes in the table
        // hold for both.
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new ReflectionView(*model));
        sheet.show();
        ASSERT_TRUE(processEventsUntil([&] { return sheet.size() == testCase.sheet; }))
            << sheet.width() << " × " << sheet.height();
        // The view passes its minimum on to the dialog around it, so the user cannot drag the
        // sheet smaller either.
        EXPECT_EQ(sheet.minimumSize(), ReflectionView::minimumSheetSize);
    }
}

TEST_F(ReflectionViewTest, DoneClosesTheSheet)
{
    ASSERT_NO_FATAL_FAILURE(make(true));
    open();
    ASSERT_TRUE(reflections().isPresented());
    // No dialog surrounds the view in this case, so what is checked is that the button tells the
    // controller, which holds the presented state.
    view->doneButton()->click();
    EXPECT_FALSE(reflections().isPresented());
}

} // namespace jg
