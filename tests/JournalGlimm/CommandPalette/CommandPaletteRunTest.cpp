// Running the palette's rows against the real model in the real window:
// every row closes the palette first; the actions that open something
// else wait 50 ms on the model's clock, so they start after it is gone.
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/EntryFilter.h"
#include "JournalGlimm/Sidebar/SidebarView.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "support/LogRecorder.h"
#include "support/PaletteTestBed.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

class CommandPaletteRunTest : public test::PaletteTestBed {
protected:
    void SetUp() override
    {
        PaletteTestBed::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        showWindow();
    }
    // Rows are run through the view model here, not with keys, so there is no need to wait for the
    // field to have the focus.
    CommandPaletteViewModel* open() { return openReadyPalette(); }
    // The action's row as the palette offers it now.
    static std::optional<CommandPaletteItem> actionRow(const CommandPaletteViewModel& palette,
                                                       PaletteAction action)
    {
        // Looks the row up by its id, not by its title, because the title can change, as it does
        // for the recording row.
        for (const CommandPaletteItem& item : palette.items()) {
            if (item.id == CommandPaletteItem::actionID(action)) {
                return item;
            }
        }
        return std::nullopt;
    }
    // Runs the action's row of a fresh opening; the palette has closed.
    void run(PaletteAction action)
    {
        CommandPaletteViewModel* palette = open();
        // A failed ASSERT here ends this helper but not the test that called it.
        ASSERT_NE(palette, nullptr);
        const std::optional<CommandPaletteItem> row = actionRow(*palette, action);
        ASSERT_TRUE(row) << CommandPaletteItem::actionID(action).toStdString();
        palette->run(*row);
        // The flag is already down when run() returns, while the view goes in a later turn of the
        // event loop. Callers can count on both being done, without the model's clock having
        // moved.
        EXPECT_FALSE(model->showingCommandPalette());
        ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));
    }
};

} // namespace

TEST_F(CommandPaletteRunTest, TheImmediateActionsActOnTheModelAsThePaletteCloses)
{
    const QString entry = model->entries().first().id;
    // Each case sets up a state that its action has to change, runs the row and then checks the
    // model. The cases share one model and run in order, so some of them build on those before.
    const struct {
        PaletteAction action;
        std::function<void()> before;
        std::function<bool()> done;
    } cases[] = {
        {PaletteAction::home,
         [&] {
             model->setSelectedID(entry);
             // Home has two things to undo, the open entry and the calendar, and must clear both.
             model->setShowingCalendar(true);
         },
         [&] {
             return !model->selectedID() && !model->showingCalendar();
         }},
        {PaletteAction::calendar, [&] { model->setSelectedID(entry); },
         [&] {
             return !model->selectedID() && model->showingCalendar();
         }},
        {PaletteAction::trends, [&] { model->setShowingCalendar(false); },
         [&] {
             return model->showingCalendar() && model->calendarTrendsRequest() == 1;
         }},
        {PaletteAction::settings, [] {},
         [&] {
             return model->settingsOpenRequest() == 1;
         }},
        {PaletteAction::biggerText, [] {},
         [&] {
             // The size moves by one step: 17 here, and back to 16 in the next case, so these two
             // cannot change places.
             return AppModel::bodyFontSize() == 17;
         }},
        {PaletteAction::smallerText, [] {},
         [&] {
             return AppModel::bodyFontSize() == 16;
         }},
        {PaletteAction::appearanceDark, [] {},
         [&] {
             // Dark, light and system follow one another, so each case has to change what the one
             // before it set.
             return model->settings().appearance() == AppearancePreference::dark;
         }},
        {PaletteAction::appearanceLight, [] {},
         [&] {
             return model->settings().appearance() == AppearancePreference::light;
         }},
        {PaletteAction::appearanceSystem, [] {},
         [&] {
             return model->settings().appearance() == AppearancePreference::system;
         }},
    };
    // The clock is never advanced in this test, so an action that waited for it would fail its
    // check.
    for (const auto& testCase : cases) {
        testCase.before();
        run(testCase.action);
        EXPECT_TRUE(testCase.done()) << CommandPaletteItem::actionID(testCase.action).toStdString();
    }

    // The lock row is run only after the lock has been enabled in the settings. It comes last,
    // since locking shuts the palette that the other cases need.
    model->settings().setLockEnabled(true);
    run(PaletteAction::lockJournal);
    EXPECT_TRUE(model->appLock().isLocked());
}

TEST_F(CommandPaletteRunTest, TheDeferredActionsStartFiftyMillisecondsAfterThePaletteClosed)
{
    run(PaletteAction::writeEntry);
    EXPECT_FALSE(model->showingComposer());
    // The clock counts in seconds: 0.049 stops one millisecond short, and the 0.001 below
    // completes the 50 ms. The events processed in between would let an action that started too
    // early show itself.
    fixture.clock->advance(0.049);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->showingComposer());
    fixture.clock->advance(0.001);
    ASSERT_TRUE(processEventsUntil([&] { return model->showingComposer(); }));
    // The composer is closed again before the next action, so that the export starts from the
    // plain window.
    model->setShowingComposer(false);
    ASSERT_TRUE(processEventsUntil([&] { return !model->showingComposer(); }));

    run(PaletteAction::exportJournal);
    // Finds the visible file dialog among the application's top-level windows. The cast at the end
    // gives both returns the same type, which the lambda needs.
    const auto folderPanel = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<QFileDialog*>(widget); panel != nullptr && panel->isVisible()) {
                return panel;
            }
        }
        return static_cast<QFileDialog*>(nullptr);
    };
    QCoreApplication::processEvents();
    EXPECT_EQ(folderPanel(), nullptr);
    fixture.clock->advance(0.05);
    ASSERT_TRUE(processEventsUntil([&] { return folderPanel() != nullptr; }));
    // Rejecting the dialog cancels the choice of a folder, so the export gets nowhere to write.
    folderPanel()->reject();

    run(PaletteAction::replaceInJournal);
    EXPECT_FALSE(model->findReplace().isPresented());
    fixture.clock->advance(0.05);
    ASSERT_TRUE(processEventsUntil([&] { return model->findReplace().isPresented(); }));
    model->findReplace().close();
}

TEST_F(CommandPaletteRunTest, FindEntriesClosesThePaletteAndThenPutsTheFocusInTheSearchField)
{
    const qint64 reveals = model->sidebarRevealRequest();
    run(PaletteAction::findEntries);
    // Revealing the sidebar does not wait for the clock: the request counter has gone up by one
    // before the time is advanced. Only the focus is deferred.
    EXPECT_EQ(model->sidebarRevealRequest(), reveals + 1);
    QLineEdit* search = window->sidebar()->searchField();
    // Wherever the closing left the focus, the step moves it.
    if (window->focusWidget() != nullptr) {
        // Takes the focus away from whatever has it, so that finding it in the search field later
        // is the work of the deferred step.
        window->focusWidget()->clearFocus();
    }
    fixture.clock->advance(0.049);
    QCoreApplication::processEvents();
    EXPECT_NE(window->focusWidget(), search);
    fixture.clock->advance(0.001);
    ASSERT_TRUE(processEventsUntil([&] { return window->focusWidget() == search; }));
    EXPECT_TRUE(window->isActiveWindow());

    CommandPaletteViewModel* palette = open();
    ASSERT_NE(palette, nullptr);
    // No entry matches this word, so the selected row is the one that searches all entries.
    // Running it puts the query into the sidebar's search at once, and the focus follows after the
    // 50 ms.
    palette->setQuery(QStringLiteral("zzqx"));
    ASSERT_TRUE(waitForResults(*palette, QStringLiteral("zzqx")));
    palette->runSelected();
    EXPECT_EQ(model->searchText(), QStringLiteral("zzqx"));
    if (window->focusWidget() != nullptr) {
        window->focusWidget()->clearFocus();
    }
    fixture.clock->advance(0.05);
    ASSERT_TRUE(processEventsUntil([&] { return window->focusWidget() == search; }));
}

TEST_F(CommandPaletteRunTest, TheRecordingRowTogglesTheRecorderAndKeepsItsFormWhileOpen)
{
    CommandPaletteViewModel* palette = open();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(actionRow(*palette, PaletteAction::newRecording));
    EXPECT_EQ(actionRow(*palette, PaletteAction::newRecording)->title, QStringLiteral("New recording"));
    // A recording started while the palette is open leaves the row as it was.
    model->recorder().startDemo();
    // A new query makes the rows anew, so the unchanged title shows that the recording state was
    // taken when the palette opened and is not read again for each search.
    palette->setQuery(QStringLiteral("rec"));
    ASSERT_TRUE(waitForResults(*palette, QStringLiteral("rec")));
    ASSERT_TRUE(actionRow(*palette, PaletteAction::newRecording));
    EXPECT_EQ(actionRow(*palette, PaletteAction::newRecording)->title, QStringLiteral("New recording"));
    model->setShowingCommandPalette(false);
    ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));

    // The next opening offers to stop it, and stopping it does.
    palette = open();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->context().isRecording);
    // The row keeps its id, so it is found as newRecording although it now stops the recording.
    EXPECT_EQ(actionRow(*palette, PaletteAction::newRecording)->title, QStringLiteral("Stop recording"));
    palette->run(*actionRow(*palette, PaletteAction::newRecording));
    ASSERT_TRUE(
        processEventsUntil([&] { return model->recorder().state() != VoiceRecorder::State::recording; }));
}

TEST_F(CommandPaletteRunTest, TagMoodDayAndCalendarRowsActOnTheModel)
{
    using Kind = CommandPaletteItem::Kind;
    using Command = CommandPaletteCommand;
    // Each query is chosen to offer a row of one kind, and the command that row carries decides
    // which check below applies.
    const struct {
        const char* query;
        Kind kind;
    } cases[] = {
        {"garden", Kind::tag}, {"happy", Kind::mood}, {"yesterday", Kind::day}, {"12 oct", Kind::month}};
    for (const auto& testCase : cases) {
        CommandPaletteViewModel* palette = open();
        ASSERT_NE(palette, nullptr);
        const QString query = QString::fromUtf8(testCase.query);
        palette->setQuery(query);
        ASSERT_TRUE(waitForResults(*palette, query)) << testCase.query;
        std::optional<CommandPaletteItem> row;
        for (const CommandPaletteItem& item : palette->items()) {
            if (item.kind == testCase.kind) {
                // The row is copied, because its command is read again after run() has closed the
                // palette.
                row = item;
                break;
            }
        }
        ASSERT_TRUE(row) << testCase.query;
        palette->run(*row);
        EXPECT_FALSE(model->showingCommandPalette()) << testCase.query;
        const auto& command = row->command.value;
        if (const auto* tag = std::get_if<Command::FilterTag>(&command)) {
            EXPECT_EQ(model->activeFilter(), EntryFilter::tag(tag->tag));
        } else if (const auto* mood = std::get_if<Command::FilterMood>(&command)) {
            EXPECT_EQ(model->activeFilter(), EntryFilter::mood(mood->mood));
        } else if (const auto* day = std::get_if<Command::GoToDay>(&command)) {
            // A day row opens the entry that its command names, whereas the month row below shows
            // the calendar and leaves no entry selected.
            EXPECT_EQ(model->selectedID(), day->entryID);
        } else if (const auto* month = std::get_if<Command::OpenCalendar>(&command)) {
            EXPECT_TRUE(model->showingCalendar());
            EXPECT_EQ(model->calendarMonth(), month->month);
            EXPECT_EQ(model->selectedID(), std::nullopt);
        } else {
            // A command of some other type would otherwise pass without being checked.
            ADD_FAILURE() << testCase.query << ": an unexpected command";
        }
        ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));
    }
}

} // namespace jg
