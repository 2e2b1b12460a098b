// The weekly-reflection sheet in the real main window over the real model:
// the menu command opens it on the current week, Escape closes it, and the
// launch option opens it a moment after the window has started.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Reflections/ReflectionStore.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Reflections/ReflectionBody.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/Reflections/ReflectionView.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;
using Sheet = FeatureSheets::Sheet;

// The clock starts on Friday 14 March 2025, in the week 2025-W11.
Reflection stored(const QString& week, const QString& start, const QString& end)
{
    // Fills in only the identity, the day range and the text. Themes, mood, question and entry
    // list keep their defaults, so the sheet has a body to show and little else.
    Reflection reflection;
    reflection.id = week;
    reflection.weekStart = start;
    reflection.weekEnd = end;
    reflection.text = QStringLiteral("A week.");
    return reflection;
}

class ReflectionSheetEndToEndTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // Nothing may reach a desktop bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        fixture.recorder.runsMeterLoop = false;
        // Comes last, so whatever the base class sets up already finds the bus address and the
        // recorder's setting in place.
        LoadedModelTest::SetUp();
    }
    // The window was built on *model, so it goes here, while the model still lives.
    void TearDown() override { window.reset(); }

    // Searches the QMenus under the menu bar at any depth and compares the whole text, so the
    // title must match the English interface to the character, including the single "…" sign. Null
    // means no such item.
    QAction* menuItem(const QString& title) const
    {
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (action->text() == title) {
                    return action;
                }
            }
        }
        return nullptr;
    }

    // Null both while no reflections sheet is open and when its view is of another class, so the
    // cases can poll it for "not there yet".
    ReflectionView* shownView() const
    {
        FeatureSheet* sheet = window->sheets()->sheet(Sheet::reflections);
        return sheet ? qobject_cast<ReflectionView*>(sheet->view()) : nullptr;
    }

    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(ReflectionSheetEndToEndTest, TheMenuOpensTheSheetOnTheCurrentWeekAndEscapeClosesIt)
{
    // A second store over the same root as the model's library. Both weeks are on disk before the
    // window exists, so the menu command finds them when it opens the sheet.
    const ReflectionStore store(model->store()->rootURL());
    const QDateTime written(QDate(2025, 3, 10), QTime(8, 0), QTimeZone::utc());
    store.saveGenerated(
        stored(QStringLiteral("2025-W09"), QStringLiteral("2025-02-24"), QStringLiteral("2025-03-02")),
        written);
    store.saveGenerated(
        stored(QStringLiteral("2025-W10"), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-09")),
        written);
    window = std::make_unique<MainWindow>(*model);
    new AppCommands(*model, *window->menuBar(), {}, window.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    QAction* item = menuItem(QStringLiteral("Weekly Reflection…"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    // The sheet comes up through the event loop, not within trigger(), so it is polled for. The
    // lines below may then use shownView() without a null check.
    ASSERT_TRUE(processEventsUntil([this] { return shownView() != nullptr; }));
    EXPECT_TRUE(model->reflections().isPresented());
    // The clock stands in 2025-W11, which has nothing stored. Of the two stored weeks the newer
    // one, W10, is shown and not W09.
    EXPECT_EQ(model->reflections().shownID(), QStringLiteral("2025-W10"));
    FeatureSheet* sheet = window->sheets()->sheet(Sheet::reflections);
    EXPECT_EQ(sheet->minimumSize(), ReflectionView::minimumSheetSize)
        << "the keeper holds the sheet's window";
    // A view that exists need not have its rows yet. The first ReflectionBody among the rows
    // decides, and rows of other kinds are passed over.
    ASSERT_TRUE(processEventsUntil([this] {
        for (QWidget* row : shownView()->readingRows()) {
            if (auto* body = qobject_cast<ReflectionBody*>(row)) {
                return body->reflection().id == QStringLiteral("2025-W10");
            }
        }
        return false;
    }));

    QTest::keyClick(sheet, Qt::Key_Escape);
    // Asks the window for its sheet again instead of using the local pointer, which may be
    // dangling once the sheet has closed.
    ASSERT_TRUE(
        processEventsUntil([this] { return window->sheets()->sheet(Sheet::reflections) == nullptr; }));
    // Escape acts on the sheet's window, yet the controller has to learn of it too, or it would
    // still count the sheet as presented.
    EXPECT_FALSE(model->reflections().isPresented());
}

TEST_F(ReflectionSheetEndToEndTest, TheOpenReflectionOptionPresentsTheSheetOnceTheWindowHasStarted)
{
    // The model from SetUp() was made without the launch option. It is destroyed first, because a
    // plain assignment would build the new one while the old still worked on the same fixture.
    model.reset();
    model = fixture.make({QStringLiteral("--open-reflection")});
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    window = std::make_unique<MainWindow>(*model);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The option waits a second of the model's clock after the launch.
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(shownView(), nullptr) << "not before its second";
    // Each poll moves the model's clock by a quarter, so the second is over after four polls (4 ×
    // 0.25 = 1), however little real time has passed.
    ASSERT_TRUE(processEventsUntil([this] {
        fixture.clock->advance(0.25);
        return shownView() != nullptr;
    }));
    EXPECT_TRUE(model->reflections().isPresented());
    EXPECT_NE(shownView()->findChild<QWidget*>(QStringLiteral("ReflectionNoKeyCard")), nullptr)
        << "no key in this journal's keychain";
}

} // namespace jg
