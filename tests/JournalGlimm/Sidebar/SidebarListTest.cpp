/*
 * Checks the sidebar's list widget: the context menu of a row, the delete keys, the timer that
 * pulses unfinished dots, and how few rows are made for a large result. The list is built on a
 * real model's inputs, and a test can replace the actions to record what would be requested. Menus
 * are compared as text or triggered as a whole. Tests of timing and layout show the widget and
 * process events, since its state follows visibility and scrolling.
 */
#include "JournalGlimm/Sidebar/SidebarList.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/SidebarInputs.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "JournalGlimm/Style/RoleMenu.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/GeneratedJournal.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <memory>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace jg {

namespace {

using test::processEventsUntil;
using namespace test::SidebarJournal;

// The actions of a menu as "Title", "Title (disabled)", "---" for separators
// and "Title > [...]" for submenus.
QStringList listMenuTexts(const QMenu& menu)
{
    QStringList items;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            items.append(QStringLiteral("---"));
            continue;
        }
        QString item = action->text();
        if (!action->isEnabled()) {
            item += QStringLiteral(" (disabled)");
        }
        // A submenu is described by the same function and appended after the mark for a disabled
        // action, which gives "Re-run AI (disabled) > [Re-tidy]".
        if (const QMenu* submenu = action->menu<QMenu*>()) {
            item += QStringLiteral(" > [") + listMenuTexts(*submenu).join(QStringLiteral(", ")) + u']';
        }
        items.append(item);
    }
    return items;
}

// A row built by hand, not taken from the list: the menu depends on the row it is given, and the
// id "any" shows up again in the recorded calls.
RowModel rowIn(PipelineStage stage, bool typed)
{
    RowModel row;
    row.id = QStringLiteral("any");
    row.stage = stage;
    row.isTyped = typed;
    return row;
}

// Triggers every action of the menu and its submenus, top to bottom.
void triggerAll(const QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        // The action that opens a submenu is not triggered itself; its place in the order is taken
        // by the actions inside.
        if (const QMenu* submenu = action->menu<QMenu*>()) {
            triggerAll(*submenu);
        } else if (!action->isSeparator()) {
            action->trigger();
        }
    }
}

// The list as the sidebar builds it on the model, asking `actions` instead
// of the model's own operations when given.
std::unique_ptr<SidebarList> listOn(AppModel& model, std::optional<SidebarActions> actions = std::nullopt)
{
    // The tests create the model before the list, so the list is destroyed first, while the parts
    // of the model it was given still exist.
    SidebarInputs inputs = model.sidebarInputs();
    return std::make_unique<SidebarList>(inputs.entries, inputs.sidebar, inputs.clock,
                                         actions.value_or(std::move(inputs.actions)));
}

class SidebarListTest : public test::EnglishInterfaceTest {
protected:
    // The style environment is given a pointer to a look that lives on a test's stack. Resetting
    // it here also covers a test that an ASSERT ends early, so that the next test does not meet a
    // dangling pointer.
    void TearDown() override { StyleEnvironment::setSystemLook(nullptr); }

    test::ModelFixture fixture;
};

} // namespace

TEST_F(SidebarListTest, ReRunsAreOfferedForFinishedEntriesAndReTranscribingOnlyForRecordings)
{
    const auto model = fixture.make();
    const auto list = listOn(*model);
    const QString reRun = QStringLiteral("Re-run AI > [Re-transcribe, Re-tidy]");
    // Done and failed both count as finished and enable the submenu. In the other stages it stays
    // in the menu, disabled. A typed entry has no recording, so "Re-transcribe" is missing for it
    // in any stage listed here.
    const struct {
        PipelineStage stage;
        bool typed;
        QString rerun;
    } cases[] = {
        {PipelineStage::done, false, reRun},
        {PipelineStage::failed, false, reRun},
        {PipelineStage::done, true, QStringLiteral("Re-run AI > [Re-tidy]")},
        {PipelineStage::recorded, false, QStringLiteral("Re-run AI (disabled) > [Re-transcribe, Re-tidy]")},
        {PipelineStage::transcribing, false,
         QStringLiteral("Re-run AI (disabled) > [Re-transcribe, Re-tidy]")},
        {PipelineStage::refining, true, QStringLiteral("Re-run AI (disabled) > [Re-tidy]")},
    };
    for (const auto& testCase : cases) {
        // The caller owns the menu that contextMenu() returns, hence the unique_ptr.
        const std::unique_ptr<QMenu> menu(list->contextMenu(rowIn(testCase.stage, testCase.typed)));
        EXPECT_EQ(listMenuTexts(*menu),
                  QStringList({QStringLiteral("Copy Text"), QStringLiteral("Show in Files"), testCase.rerun,
                               QStringLiteral("---"), QStringLiteral("Delete…")}))
            << PipelineStages::rawValue(testCase.stage).toStdString() << (testCase.typed ? " typed" : "");
    }
}

TEST_F(SidebarListTest, TheRowMenuActsOnItsEntryAndTheDeleteKeysOnTheSelection)
{
    const auto model = fixture.make();
    QStringList calls;
    // Starts from the model's own actions and replaces those the menu and keys should reach, so
    // that the calls are recorded and nothing is done to a journal.
    SidebarActions actions = model->sidebarInputs().actions;
    actions.copyMarkdown = [&](const QString& id) {
        calls.append(QStringLiteral("copy ") + id);
    };
    actions.showInFinder = [&](const QString& id) {
        calls.append(QStringLiteral("show ") + id);
    };
    actions.requestRerun = [&](const QString& id, RerunMode mode) {
        calls.append((mode == RerunMode::tidy ? QStringLiteral("tidy ") : QStringLiteral("transcribe ")) +
                     id);
    };
    // The menu passes the id of its row. The keys pass no id, which stands for the current
    // selection.
    actions.requestDelete = [&](const std::optional<QString>& id) {
        calls.append(QStringLiteral("delete ") + id.value_or(QStringLiteral("(selected)")));
    };
    const auto list = listOn(*model, actions);

    const std::unique_ptr<QMenu> menu(list->contextMenu(rowIn(PipelineStage::done, false)));
    // Only "Delete…" carries the destructive role, in a menu that draws it.
    ASSERT_NE(qobject_cast<RoleMenu*>(menu.get()), nullptr);
    QStringList destructive;
    for (const QAction* action : menu->actions()) {
        if (RoleMenu::isDestructive(action)) {
            destructive.append(action->text());
        }
    }
    EXPECT_EQ(destructive, QStringList{QStringLiteral("Delete…")});
    // Runs the menu from top to bottom, so the recorded calls also prove the order of its items,
    // "Re-transcribe" before "Re-tidy".
    triggerAll(*menu);
    // Nothing is selected in this list, yet both keys send their request: working out what the
    // selection is falls to the receiver.
    QTest::keyClick(list.get(), Qt::Key_Delete);
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    EXPECT_EQ(calls, QStringList({QStringLiteral("copy any"), QStringLiteral("show any"),
                                  QStringLiteral("transcribe any"), QStringLiteral("tidy any"),
                                  QStringLiteral("delete any"), QStringLiteral("delete (selected)"),
                                  QStringLiteral("delete (selected)")}));
}

TEST_F(SidebarListTest, OneTimerPulsesUnfinishedDotsOnlyWhileOneIsVisibleAndMotionIsAllowed)
{
    // Declared before the model and the list, so it outlives both. The explicit override makes the
    // test independent of the motion setting of the desktop it runs on.
    SystemLook look({.followsDesktop = false, .setsApplicationPalette = false});
    look.setReduceMotionOverride(false);
    StyleEnvironment::setSystemLook(&look);
    const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());
    fixture.clock->setWallClock(now);
    // The entry being transcribed is the newest and stands at the top, so that scrolling to the
    // end can take its dot out of view.
    write(fixture.library,
          entries({{5 * minute, QString(), EntrySource::voice, 30, PipelineStage::transcribing},
                   {hour, QStringLiteral("Morning pages")},
                   {2 * hour, QStringLiteral("Breakfast")},
                   {3 * hour, QStringLiteral("Dawn")}},
                  now));
    const auto model = fixture.make();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));

    const auto owned = listOn(*model);
    SidebarList& list = *owned;
    list.resize(300, 400);
    EXPECT_FALSE(list.isPulsing()) << "not on screen";
    list.show();
    ASSERT_TRUE(processEventsUntil([&] { return list.isPulsing(); }));

    // Reducing motion stops the timer before the setter returns. The restart is waited for, as it
    // may need a turn of the event loop.
    look.setReduceMotionOverride(true);
    EXPECT_FALSE(list.isPulsing());
    look.setReduceMotionOverride(false);
    ASSERT_TRUE(processEventsUntil([&] { return list.isPulsing(); }));

    // Scrolled out of sight, the dot stops the timer.
    list.resize(300, 60);
    ASSERT_TRUE(processEventsUntil([&] {
        // Set again on each pass, because the maximum can still grow while the list lays out its
        // lines; a single jump could stop short of the end.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        return !list.isPulsing();
    }));

    list.hide();
    EXPECT_FALSE(list.isPulsing());
}

} // namespace jg

namespace jg {

// Guards the cost of a broad search: the result holds 3000 entries, but a row is made when its
// line is first read, and laying out and painting should read few of them.
TEST_F(SidebarListTest, ASearchHittingTheWholeJournalMakesOnlyTheRowsLaidOutFirstAndShown)
{
    const auto model = fixture.make();
    const auto list = listOn(*model);
    // The widget counts as shown, with layout and visible lines, but no window appears on the
    // screen.
    list->setAttribute(Qt::WA_DontShowOnScreen);
    list->resize(280, 680);
    list->show();
    SidebarRequest request;
    request.entries = GeneratedJournal::bilingualEntries(3000);
    request.infos = SidebarEntryInfo::build(request.entries, {}, QTimeZone::utc(), QStringLiteral("en_US"));
    request.generation = 1;
    request.query = QStringLiteral("s");
    request.timeZone = QTimeZone::utc();
    request.localeId = QStringLiteral("en_US");
    SidebarSearchService service(2);
    const std::optional<SidebarResult> hits = service.results(request);
    ASSERT_TRUE(hits);
    // The query has to match all the entries, or the small number of rows made would prove
    // nothing.
    ASSERT_EQ(hits->orderedIDs.size(), 3000);

    list->items().apply({hits->sections, true, {}, {}, request.entries.first().createdAt, QTimeZone::utc()});
    // Forces the first layout now, without returning to the event loop, where the remaining lines
    // would follow.
    list->doItemsLayout();
    QImage canvas(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // Painting into an image reads the visible lines just as painting on the screen does.
    list->viewport()->render(&canvas);

    // The list lays out its first lines at once and the rest in later turns;
    // painting reads the lines on screen. Headers have no row to make.
    const SidebarListModel& items = list->items();
    int entryLines = 0;
    int made = 0;
    for (int row = 0; row < items.rowCount(); ++row) {
        // A line not made yet is an entry's; reading a made one makes nothing.
        const bool wasMade = items.isLineMade(row);
        if (!wasMade || items.item(row).kind == SidebarListItem::Kind::entry) {
            ++entryLines;
            made += wasMade ? 1 : 0;
        }
    }
    EXPECT_EQ(entryLines, 3000);
    EXPECT_GT(made, 0);
    // At most 150 of 3000, a twentieth of the result.
    EXPECT_LE(made, 150);
    // Looking up a row by id does not make its line, so the last hit can be found and still be
    // reported as not made.
    EXPECT_TRUE(items.isLineMade(*items.rowOf(hits->orderedIDs.first())));
    EXPECT_FALSE(items.isLineMade(*items.rowOf(hits->orderedIDs.last())));
}

} // namespace jg
