// The Ask sheet from the menu command to a question and back, in the real
// main window over the real model: the sheet holds the Ask view, Escape
// closes it, and reopening shows the same conversation and draft.
#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/Ask/AskTurnView.h"
#include "JournalGlimm/Ask/AskView.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "support/EnglishInterface.h"
#include "support/LatchedAssistant.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;
using Sheet = FeatureSheets::Sheet;

// Adds a real main window and a held-back assistant to the loaded model. The window works on a
// model that the base class owns, so it must be gone before the base is torn down.
class AskSheetEndToEndTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // Nothing may reach a desktop bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        // Changed before the base class's SetUp(), so that it already holds while the base
        // prepares the test.
        fixture.recorder.runsMeterLoop = false;
        LoadedModelTest::SetUp();
    }
    void TearDown() override
    {
        // The window goes first, while the model it refers to still exists; then the calls still
        // waiting are let go, so that no worker outlives the test in a wait.
        window.reset();
        assistant->releaseAll();
    }

    // The menu bar's item of this title, submenus included.
    QAction* menuItem(const QString& title) const
    {
        // findChildren() searches the whole tree below the menu bar, which is how submenus are
        // reached. The title must match exactly, and a missing item gives null.
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (action->text() == title) {
                    return action;
                }
            }
        }
        return nullptr;
    }

    // Null while no Ask sheet is up, or when the sheet holds another kind of view, so tests can
    // poll it until the view appears.
    AskView* shownView() const
    {
        FeatureSheet* sheet = window->sheets()->sheet(Sheet::ask);
        return sheet ? qobject_cast<AskView*>(sheet->view()) : nullptr;
    }

    std::unique_ptr<MainWindow> window;
    std::shared_ptr<test::LatchedAssistant> assistant = std::make_shared<test::LatchedAssistant>();
};

} // namespace

TEST_F(AskSheetEndToEndTest, TheMenuOpensTheAskSheetAndEscapeKeepsTheConversationForNextTime)
{
    window = std::make_unique<MainWindow>(*model);
    new AppCommands(*model, *window->menuBar(), {}, window.get());
    window->show();
    // Focus and key handling need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    AskController& ask = model->ask();
    // The override must be in place before the question is sent, since this journal has no key.
    ask.setAssistantOverride(assistant);

    QAction* item = menuItem(QStringLiteral("Ask Your Journal…"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    // The sheet appears through the event loop, not within trigger().
    ASSERT_TRUE(processEventsUntil([this] { return shownView() != nullptr; }));
    EXPECT_TRUE(ask.isPresented());
    FeatureSheet* sheet = window->sheets()->sheet(Sheet::ask);
    EXPECT_EQ(sheet->minimumSize(), AskView::minimumSheetSize) << "the keeper holds the sheet's window";

    AskView* view = shownView();
    // Focus arrives after the view does, so it is waited for as well; a user can then type at
    // once.
    ASSERT_TRUE(processEventsUntil([&] { return view->field()->hasFocus(); }));
    QTest::keyClicks(view->field(), QStringLiteral("What did I do?"));
    // Return sends the question instead of adding a line. The answer is released afterwards, and
    // the wait below covers the time it takes to arrive.
    QTest::keyClick(view->field(), Qt::Key_Return);
    assistant->release();
    ASSERT_TRUE(
        processEventsUntil([&] { return !ask.turns().isEmpty() && !ask.turns().constLast().isThinking; }));
    // Typed but not sent, to leave a draft behind when the sheet closes.
    QTest::keyClicks(view->field(), QStringLiteral("And then?"));

    // Escape goes to the text field, so this also shows that the field does not swallow it.
    QTest::keyClick(view->field(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([this] { return window->sheets()->sheet(Sheet::ask) == nullptr; }));
    EXPECT_FALSE(ask.isPresented());

    item->trigger();
    ASSERT_TRUE(processEventsUntil([this] { return shownView() != nullptr; }));
    // The view is fetched again, because the earlier pointer belongs to the sheet that has closed.
    view = shownView();
    // The new view must rebuild the turn and the draft from the controller, which outlives the
    // sheet.
    ASSERT_EQ(view->turnViews().size(), 1);
    EXPECT_EQ(view->turnViews().constFirst()->question()->text(), QStringLiteral("What did I do?"));
    EXPECT_EQ(view->field()->toPlainText(), QStringLiteral("And then?"));

    view->doneButton()->click();
    EXPECT_TRUE(processEventsUntil([this] { return window->sheets()->sheet(Sheet::ask) == nullptr; }));
    EXPECT_FALSE(ask.isPresented());
}

TEST_F(AskSheetEndToEndTest, TheOpenAskOptionPresentsTheSheetOnceTheWindowHasStarted)
{
    // The model made in SetUp() started without the option, so it is dropped and another is made
    // with it.
    model.reset();
    model = fixture.make({QStringLiteral("--open-ask")});
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    window = std::make_unique<MainWindow>(*model);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The option waits a moment of the model's clock after the launch.
    ASSERT_TRUE(processEventsUntil([this] {
        // Each poll moves the fixture's clock on by 0.25, so the delay passes without the test
        // having to know its length.
        fixture.clock->advance(0.25);
        return shownView() != nullptr;
    }));
    EXPECT_TRUE(model->ask().isPresented());
    // Unlike the test above, this one sets no assistant override, so the view shows the card for a
    // missing key.
    EXPECT_NE(shownView()->noKeyCard(), nullptr) << "no key in this journal's keychain";
}

} // namespace jg
