// The Ask sheet's content over the real model and controller: what it shows
// with and without an assistant, the question field's keys, the busy state,
// the suggestions, the way to Settings, and the conversation keeping its
// end in view.
#include "JournalGlimm/Ask/AskView.h"

#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/Ask/AskEmptyState.h"
#include "JournalGlimm/Ask/AskNoKeyCard.h"
#include "JournalGlimm/Ask/AskSuggestionButton.h"
#include "JournalGlimm/Ask/AskTurnView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Palette.h"
#include "support/AppModelProbe.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/LatchedAssistant.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace jg {

namespace {

using test::LatchedAssistant;
using test::ModelFixture;
using test::processEventsUntil;

// Suite and test name of the child case further down, joined by a dot. It is plain text to the
// compiler, so a rename there has to be repeated here by hand.
const QString indonesianChild = QStringLiteral("AskSuggestionsIndonesianChild.ReportsTheTagSuggestion");

// Makes one entry per tag list on consecutive days from 1 March 2025, 09:00 UTC, so the last list
// belongs to the newest entry. The day number feeds both the ID and the date: the second list gets
// 2025-03-02_090000_abcde. More than 31 lists would run past the end of March.
QList<Entry> journalTagged(const QList<QStringList>& tagsPerEntry)
{
    QList<Entry> entries;
    int day = 1;
    for (const QStringList& tags : tagsPerEntry) {
        Entry entry = EntryStoreFixtures::sampleEntry(
            QStringLiteral("2025-03-%1_090000_abcde").arg(day, 2, 10, QChar(u'0')),
            QDateTime(QDate(2025, 3, day), QTime(9, 0), QTimeZone::utc()));
        entry.tags = tags;
        entries.append(entry);
        ++day;
    }
    return entries;
}

// Tests call make() or makeWithAssistant() first and show() second, since show() builds the view
// on the model. The helpers assert inside themselves, and a fatal failure there returns only from
// the helper, so the tests wrap the calls in ASSERT_NO_FATAL_FAILURE.
class AskViewTest : public test::EnglishInterfaceTest {
protected:
    ~AskViewTest() override
    {
        // This body runs before the members are destroyed, so the view goes and the waiting
        // workers are let go while the model still exists.
        view.reset();
        // No worker may be left waiting when the test ends.
        assistant->releaseAll();
    }

    // The model, with a DeepSeek key when `withKey`, and the view shown as
    // the active window.
    void make(bool withKey)
    {
        // The key has to be in the keychain before the model is built from the fixture.
        if (withKey) {
            fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
        }
        fixture.settings->setUseOwnKeys(true);
        model = fixture.make();
        ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
        // The key state may settle after the entries have loaded. Without this wait a test could
        // build its view while the model still reports the other state.
        ASSERT_TRUE(processEventsUntil([&] { return model->hasDeepSeekKey() == withKey; }));
        ask().start(model.get());
        ask().open();
    }
    // No key is stored; the override takes its place, so the field works as it does with a key.
    // The assistant holds an answer back until release(), which lets a test look at the thinking
    // state for as long as it needs.
    void makeWithAssistant()
    {
        make(false);
        ask().setAssistantOverride(assistant);
    }
    void show()
    {
        view = std::make_unique<AskView>(*model);
        view->show();
        // Activation is granted by the window system some time after the request, so the request
        // is repeated at each poll until it takes. The focus and key checks depend on it.
        ASSERT_TRUE(processEventsUntil([&] {
            view->activateWindow();
            return QApplication::activeWindow() == view.get();
        }));
    }

    AskController& ask() { return model->ask(); }
    // Looks at the newest turn alone, and holds for an answer and an error alike. A question just
    // asked makes it false again, so it can be waited on once per question.
    bool settled() { return !ask().turns().isEmpty() && !ask().turns().constLast().isThinking; }

    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<LatchedAssistant> assistant = std::make_shared<LatchedAssistant>();
    // Declared after the model it refers to, so that it is destroyed before it.
    std::unique_ptr<AskView> view;
};

} // namespace

TEST_F(AskViewTest, WithoutAKeyTheNoticeHeadsTheCardAndNothingCanBeAsked)
{
    ASSERT_NO_FATAL_FAILURE(make(false));
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NE(view->noKeyCard(), nullptr);
    EXPECT_EQ(view->conversationItems(), QList<QWidget*>{view->noKeyCard()});
    EXPECT_EQ(view->emptyState(), nullptr) << "no suggestions";
    EXPECT_FALSE(view->field()->isEnabled());
    EXPECT_FALSE(view->sendButton()->isEnabled());
    EXPECT_FALSE(view->clearButton()->isVisible());

    // A question from elsewhere fails at once and stands below the notice.
    ask().ask(QStringLiteral("Anything?"));
    // No events are processed between the question and these checks, so the failed turn and its
    // view have to be in place by the time ask() returns.
    ASSERT_EQ(view->turnViews().size(), 1);
    EXPECT_EQ(view->conversationItems(),
              (QList<QWidget*>{view->noKeyCard(), view->turnViews().constFirst()}));
    EXPECT_TRUE(view->clearButton()->isVisible());
}

TEST_F(AskViewTest, WithAKeyTheSuggestionsShowAndTheFieldTakesTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(make(true));
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_EQ(view->noKeyCard(), nullptr);
    ASSERT_NE(view->emptyState(), nullptr);
    // Compared with the function's own result for the same entries, because the third suggestion
    // depends on the tags the loaded journal happens to hold.
    EXPECT_EQ(view->emptyState()->suggestions(), AskView::suggestions(model->entries()));
    EXPECT_EQ(view->emptyState()->buttons().size(), 3);
    EXPECT_FALSE(view->clearButton()->isVisible());
    EXPECT_TRUE(view->field()->isEnabled());
    EXPECT_TRUE(processEventsUntil([&] { return view->field()->hasFocus(); }));
    EXPECT_EQ(view->inputBorder(), (AskView::Border{&Palette::accent(), AskView::focusedBorderOpacity}));
}

TEST_F(AskViewTest, ReturnSendsShiftReturnBreaksTheLineAndBlanksSendNothing)
{
    ASSERT_NO_FATAL_FAILURE(makeWithAssistant());
    ASSERT_NO_FATAL_FAILURE(show());
    QPlainTextEdit* field = view->field();
    ASSERT_TRUE(processEventsUntil([&] { return field->hasFocus(); }));

    // Three spaces count as blank for sending, yet they still reach the draft unchanged.
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_EQ(ask().draft(), QStringLiteral("   "));
    EXPECT_FALSE(view->sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(ask().turns().isEmpty());
    EXPECT_EQ(ask().draft(), QStringLiteral("   ")) << "a blank draft keeps its text";

    field->clear();
    QTest::keyClicks(field, QStringLiteral("Where"));
    // Shift+Return must put a newline into the draft and nothing else: the field grows to two
    // lines and no turn appears.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, QStringLiteral("and when?"));
    EXPECT_EQ(ask().draft(), QStringLiteral("Where\nand when?"));
    EXPECT_EQ(view->fieldLines(), 2);
    EXPECT_TRUE(ask().turns().isEmpty());
    EXPECT_TRUE(view->sendButton()->isEnabled());

    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(ask().turns().size(), 1);
    EXPECT_EQ(ask().turns().constFirst().question, QStringLiteral("Where\nand when?"));
    // Sending empties the field, which also brings it back from two lines to one.
    EXPECT_EQ(field->toPlainText(), QString());
    EXPECT_EQ(view->fieldLines(), 1);

    // Ctrl+Return sends as the send button does.
    assistant->release();
    // The first answer has to be in before the second question, because sending is off while a
    // turn is thinking.
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    QTest::keyClicks(field, QStringLiteral("Again?"));
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    // A shortcut clicks its button after a short press animation.
    ASSERT_TRUE(processEventsUntil([&] { return ask().turns().size() == 2; }));
    EXPECT_EQ(ask().turns().constLast().question, QStringLiteral("Again?"));
}

TEST_F(AskViewTest, WhileAQuestionThinksTheFieldStaysEditableButSendAndClearAreOff)
{
    ASSERT_NO_FATAL_FAILURE(makeWithAssistant());
    ASSERT_NO_FATAL_FAILURE(show());
    // Asked through the controller, so the field stays empty and the draft typed next is clearly
    // the user's own. The turn keeps thinking until the release below.
    ask().ask(QStringLiteral("What happened?"));
    ASSERT_TRUE(ask().turns().constLast().isThinking);
    QTest::keyClicks(view->field(), QStringLiteral("Next one"));
    EXPECT_EQ(ask().draft(), QStringLiteral("Next one"));
    EXPECT_TRUE(view->field()->isEnabled());
    EXPECT_FALSE(view->field()->isReadOnly());
    EXPECT_FALSE(view->sendButton()->isEnabled());
    EXPECT_TRUE(view->clearButton()->isVisible());
    EXPECT_FALSE(view->clearButton()->isEnabled());

    assistant->release();
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    // The send button comes back because the draft typed meanwhile is not blank; with an empty
    // field it would stay off.
    EXPECT_TRUE(view->sendButton()->isEnabled());
    EXPECT_TRUE(view->clearButton()->isEnabled());
    // Clearing removes the turns and brings back the empty state, but leaves the unsent draft
    // alone.
    view->clearButton()->click();
    EXPECT_TRUE(ask().turns().isEmpty());
    EXPECT_NE(view->emptyState(), nullptr) << "the suggestions come back";
    EXPECT_EQ(ask().draft(), QStringLiteral("Next one"));
}

TEST_F(AskViewTest, ASuggestionIsAskedAsItIsAndTheDraftStays)
{
    ASSERT_NO_FATAL_FAILURE(makeWithAssistant());
    // Replaces the loaded entries with a single one tagged "work" before the view is built, which
    // fixes the wording of the third suggestion.
    AppModelProbe::applyEntries(*model, journalTagged({{QStringLiteral("work")}}));
    ASSERT_NO_FATAL_FAILURE(show());
    ask().setDraft(QStringLiteral("half typed"));
    ASSERT_NE(view->emptyState(), nullptr);
    // value() gives a null pointer when there are fewer than three buttons, so the next assertion
    // fails cleanly where an index would run out of range.
    AskSuggestionButton* third = view->emptyState()->buttons().value(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->text(), QStringLiteral("When did I last write about work?"));

    third->click();
    ASSERT_EQ(ask().turns().size(), 1);
    EXPECT_EQ(ask().turns().constFirst().question, QStringLiteral("When did I last write about work?"));
    // The draft is checked in the controller and in the field, since a suggestion that travelled
    // through the field would overwrite both.
    EXPECT_EQ(ask().draft(), QStringLiteral("half typed"));
    EXPECT_EQ(view->field()->toPlainText(), QStringLiteral("half typed"));
    EXPECT_EQ(view->emptyState(), nullptr);
}

TEST_F(AskViewTest, TheThirdSuggestionFollowsTheMostUsedTag)
{
    // In the first case "work" stands on three entries and "home" on two, so the third suggestion
    // names "work". Without a tag to name, a fixed question takes that place; the first two
    // suggestions are the same throughout.
    const struct {
        const char* name;
        QList<QStringList> tags;
        const char* third;
    } cases[] = {
        {"top tag work",
         {{QStringLiteral("work"), QStringLiteral("home")},
          {QStringLiteral("work")},
          {QStringLiteral("home")},
          {QStringLiteral("work")}},
         "When did I last write about work?"},
        {"no tags", {{}, {}}, "What have I been worried about lately?"},
        {"no entries", {}, "What have I been worried about lately?"},
    };
    for (const auto& testCase : cases) {
        const QStringList suggestions = AskView::suggestions(journalTagged(testCase.tags));
        EXPECT_EQ(suggestions,
                  (QStringList{QStringLiteral("What made me happy this month?"),
                               QStringLiteral("How did last week feel?"), QString::fromUtf8(testCase.third)}))
            << testCase.name;
    }
}

// Runs only as the child of the Indonesian case below.
TEST(AskSuggestionsIndonesianChild, ReportsTheTagSuggestion)
{
    // In an ordinary run the child mode is empty and the case steps aside. The language is then
    // switched only in a separate process, and the English texts the other tests compare with stay
    // as they are.
    if (test::childMode().isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the Indonesian case";
    }
    ASSERT_TRUE(L10n::setLaunchLanguage(AppLanguage::id));
    test::report("third", AskView::suggestions(journalTagged({{QStringLiteral("kerja")}})).value(2));
}

TEST_F(AskViewTest, AnIndonesianInterfaceFillsItsOwnFormatWithTheTag)
{
    const test::ChildRun run = test::runChildTest(indonesianChild, QStringLiteral("indonesian"));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // A child that skipped its case would also exit with 0, but it would report nothing, and this
    // comparison would fail. The name "third" must match the one the child reports under.
    EXPECT_EQ(run.reported.value("third"), QStringLiteral("Kapan terakhir saya menulis tentang kerja?"));
}

TEST_F(AskViewTest, OpenSettingsClosesTheSheetBeforeEachRequest)
{
    ASSERT_NO_FATAL_FAILURE(make(false));
    ASSERT_NO_FATAL_FAILURE(show());
    // The slot records whether the sheet is open at the moment the request is signalled. Checking
    // after the click would show that both things happened, but not in which order.
    QList<bool> presentedAtRequest;
    QObject::connect(model.get(), &AppModel::settingsOpenRequestChanged, view.get(),
                     [&] { presentedAtRequest.append(ask().isPresented()); });
    const qint64 before = model->settingsOpenRequest();
    ASSERT_TRUE(ask().isPresented());

    view->noKeyCard()->openSettingsButton()->click();
    EXPECT_EQ(model->settingsOpenRequest(), before + 1);
    // The request is a counter, so a second click is a change of its own even though the sheet is
    // already closed: two clicks give two records, both false.
    view->noKeyCard()->openSettingsButton()->click();
    EXPECT_EQ(model->settingsOpenRequest(), before + 2);
    EXPECT_EQ(presentedAtRequest, (QList<bool>{false, false}));
}

TEST_F(AskViewTest, HoveringASuggestionDeepensItsCapsuleAndTintsItsText)
{
    AskSuggestionButton button(QStringLiteral("How did last week feel?"), {});
    button.resize(button.sizeHint());
    // grab() renders the button without showing it. The painted look describes the last paint, so
    // a grab has to follow each change before it is read.
    button.grab();
    EXPECT_EQ(button.paintedLook(),
              (AskSuggestionButton::Look{0.07, &Palette::ink(), &Palette::accentText()}));

    // The button is never shown and no pointer can enter it, so the enter and leave events are
    // sent by hand.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(&button, &enter);
    button.grab();
    EXPECT_EQ(button.paintedLook(),
              (AskSuggestionButton::Look{0.12, &Palette::accentText(), &Palette::accentText()}));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    button.grab();
    EXPECT_EQ(button.paintedLook().fillOpacity, 0.07);
}

TEST_F(AskViewTest, AnAddedAnsweredOrFailedTurnScrollsTheConversationToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(makeWithAssistant());
    ASSERT_NO_FATAL_FAILURE(show());
    QScrollBar* bar = view->conversation()->verticalScrollBar();
    // Enough answered turns that the conversation overflows its card.
    for (int question = 0; question < 8 && bar->maximum() == 0; ++question) {
        // Released before the question is asked, so these answers are not held back. The loop ends
        // at the first overflow, or after eight questions, when the assertion below it fails.
        assistant->release();
        ask().ask(QStringLiteral("Question %1").arg(question));
        ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
        // The scroll range grows with a later layout pass. Running out of time here is no failure;
        // it means another question is needed.
        processEventsUntil([&] { return bar->maximum() > 0; }, std::chrono::milliseconds(500));
    }
    ASSERT_GT(bar->maximum(), 0);
    const auto atEnd = [bar] {
        // An empty range has value and maximum both at 0 and would count as being at the end,
        // hence the first condition.
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    };

    // Going back to the top before each step makes sure that the end is reached because of that
    // step and not left over from the one before.
    bar->setValue(0);
    ask().ask(QStringLiteral("Added"));
    EXPECT_TRUE(processEventsUntil(atEnd)) << "added";

    bar->setValue(0);
    assistant->release();
    EXPECT_TRUE(processEventsUntil([&] { return settled() && atEnd(); })) << "answered";

    ask().ask(QStringLiteral("Failing"));
    // Adding the question scrolls too. That scroll has to be over before the bar is reset, or it
    // could be mistaken for the one the failure causes.
    ASSERT_TRUE(processEventsUntil(atEnd));
    bar->setValue(0);
    // Set while the worker is still held, so that it meets the failure once it is released.
    assistant->failure = JournalError::network(QStringLiteral("offline"));
    assistant->release();
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    EXPECT_TRUE(ask().turns().constLast().error.has_value());
    EXPECT_TRUE(processEventsUntil(atEnd)) << "failed";
}

} // namespace jg
