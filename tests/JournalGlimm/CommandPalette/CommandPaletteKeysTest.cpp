// The palette's keys in the real main window with its menu bar, offscreen:
// what the palette takes, what reaches the search field and what reaches
// the menu items bound to the same keys.
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Sidebar/SidebarView.h"
#include "support/LogRecorder.h"
#include "support/PaletteTestBed.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// Counts the key presses that reach a widget, leaving out the modifier
// keys QTest presses before a chord.
class KeySpy final : public QObject {
public:
    // Watches the key presses that get as far as the widget. A key taken earlier, by the palette
    // or by a menu shortcut, never shows up in the list, so an empty list means that the key was
    // consumed.
    explicit KeySpy(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    QList<int> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta) {
            keys << key;
        }
        // Returning false lets the event go on, so the widget still handles the keys that are
        // recorded.
        return false;
    }
};

class CommandPaletteKeysTest : public test::PaletteTestBed {
protected:
    void SetUp() override
    {
        PaletteTestBed::SetUp();
        // A failed ASSERT in the base class ends only that function, so the failure has to be
        // looked up here before a window is shown on a half-built bed.
        if (HasFatalFailure()) {
            return;
        }
        showWindow();
    }
    CommandPaletteViewModel* open()
    {
        CommandPaletteViewModel* palette = openReadyPalette();
        if (palette != nullptr) {
            // The field must have the focus before a test sends keys. A null palette is returned
            // as it is, and the callers assert on it.
            EXPECT_TRUE(processEventsUntil([&] { return window->focusWidget() == paletteView()->field(); }));
        }
        return palette;
    }
    int selectedRow(const CommandPaletteViewModel& palette) const
    {
        for (int row = 0; row < palette.items().size(); ++row) {
            if (palette.items()[row].id == palette.selectedID()) {
                return row;
            }
        }
        // No row carries the selected id, as when the list is empty or nothing is selected.
        return -1;
    }
};

} // namespace

TEST_F(CommandPaletteKeysTest, ThePalettesKeysAreTakenBeforeTheFieldAndTheMenus)
{
    // Each case starts from a fresh palette on row 0, so Down and Ctrl+N end on row 1, while Up
    // and Ctrl+P stay at 0. A chord with a modifier the palette does not use must reach the field
    // and leave the row alone.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool consumed;
        int rowAfter; // -1: the palette closed
    } cases[] = {
        {"Down", Qt::Key_Down, Qt::NoModifier, true, 1},
        {"Up", Qt::Key_Up, Qt::NoModifier, true, 0},
        {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, true, 1},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, true, 0},
        {"Ctrl+Shift+K", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, false, 0},
        {"Alt+K", Qt::Key_K, Qt::AltModifier, false, 0},
        {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, false, 0},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, true, -1},
        {"Ctrl+K", Qt::Key_K, Qt::ControlModifier, true, -1},
        {"Return", Qt::Key_Return, Qt::NoModifier, true, -1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, -1},
    };
    for (const auto& testCase : cases) {
        // Clears the entry opened by an earlier case, so the selection checked after the loop was
        // made by the last one, keypad Enter.
        model->setSelectedID(std::nullopt);
        CommandPaletteViewModel* palette = open();
        ASSERT_NE(palette, nullptr) << testCase.name;
        ASSERT_EQ(selectedRow(*palette), 0) << testCase.name;
        QLineEdit* field = paletteView()->field();
        KeySpy spy(field);

        QTest::keyClick(field, testCase.key, testCase.modifiers);
        EXPECT_EQ(spy.keys.isEmpty(), testCase.consumed) << testCase.name;
        if (testCase.rowAfter < 0) {
            EXPECT_FALSE(model->showingCommandPalette()) << testCase.name;
            // The flag drops at once, but the view goes later, in the event loop. Without the wait
            // the next case could meet the old view.
            ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; })) << testCase.name;
        } else {
            EXPECT_TRUE(model->showingCommandPalette()) << testCase.name;
            EXPECT_EQ(selectedRow(*palette), testCase.rowAfter) << testCase.name;
            model->setShowingCommandPalette(false);
            ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));
        }
    }
    // Return and Enter ran the first recent row: the newest entry.
    EXPECT_EQ(model->selectedID(), model->entries().first().id);
    // Ctrl+N moved the selection and never reached "New Recording".
    for (int turn = 0; turn < 10; ++turn) {
        // Gives a queued menu action several turns to run, so that the checks below would see it.
        // In this bed New Recording ends with the microphone denied, as another test here relies
        // on.
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(model->micDenied());
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);
}

TEST_F(CommandPaletteKeysTest, ReturnWithNoRowsIsTakenAndThePaletteStays)
{
    ASSERT_NE(open(), nullptr);
    // The search function is replaced by one that finds no groups, because the usual search offers
    // a row even for a query without matches. It is attached to the same model, since a detached
    // view model takes no keys.
    CommandPaletteViewModel empty([](const QString&, const CommandPaletteIndex&, const QDateTime&,
                                     const QString&, const CommandPaletteContext&,
                                     std::stop_token) { return QList<CommandPaletteGroup>(); });
    empty.attach(*model);
    empty.setQuery(QStringLiteral("anything"));
    // Results arrive later than setQuery(), so the test waits for the answer to this very query
    // before it looks at the rows.
    ASSERT_TRUE(waitForResults(empty, QStringLiteral("anything")));
    ASSERT_TRUE(empty.items().isEmpty());

    // True means the key was taken although there was no row to run, and the palette must stay
    // open.
    EXPECT_TRUE(empty.handleKey(Qt::Key_Return, QString(), Qt::NoModifier, window.get(), false));
    EXPECT_TRUE(empty.handleKey(Qt::Key_Enter, QString(), Qt::KeypadModifier, window.get(), false));
    EXPECT_TRUE(model->showingCommandPalette());
}

TEST_F(CommandPaletteKeysTest, WhileAnInputMethodComposesReturnAndEscapeGoToTheFieldAndArrowsStillMove)
{
    CommandPaletteViewModel* palette = open();
    ASSERT_NE(palette, nullptr);
    QLineEdit* field = paletteView()->field();
    // Text that is being composed but not committed puts the field in the middle of a composition,
    // and it stays there because nothing commits it.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(field, &composing);
    KeySpy spy(field);

    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(selectedRow(*palette), 1);
    EXPECT_TRUE(spy.keys.isEmpty());
    QTest::keyClick(field, Qt::Key_Escape);
    // Escape now belongs to the field, where it cancels a composition, so the palette must let it
    // through and stay open. The earlier Down is missing from the list because the palette took
    // it.
    EXPECT_EQ(spy.keys, QList<int>{Qt::Key_Escape});
    EXPECT_TRUE(model->showingCommandPalette());
    // Return is the field's: here it submits the field, which runs the
    // selected row (an input method would have taken it first).
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(spy.keys, (QList<int>{Qt::Key_Escape, Qt::Key_Return}));
    EXPECT_FALSE(model->showingCommandPalette());
}

TEST_F(CommandPaletteKeysTest, KeysOfAnotherWindowOrUnderADialogPassAndNothingIsTakenAfterClosing)
{
    CommandPaletteViewModel* palette = open();
    ASSERT_NE(palette, nullptr);

    // A line edit without a parent is a window of its own. Both keys must arrive there while the
    // palette, still open in the main window, neither moves nor closes.
    QLineEdit other;
    other.show();
    KeySpy otherSpy(&other);
    QTest::keyClick(&other, Qt::Key_Down);
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_EQ(otherSpy.keys.size(), 2);
    EXPECT_EQ(selectedRow(*palette), 0);
    EXPECT_TRUE(model->showingCommandPalette());
    other.hide();

    {
        // The block ends the sheet's life before the palette is closed and the main window is used
        // again.
        QDialog sheet(window.get());
        sheet.setWindowModality(Qt::WindowModal);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // Input to the window is blocked while the sheet is up, so the
        // palette is asked directly.
        EXPECT_FALSE(palette->handleKey(Qt::Key_Down, QString(), Qt::NoModifier, window.get(), false));
        EXPECT_FALSE(palette->handleKey(Qt::Key_Escape, QString(), Qt::NoModifier, window.get(), false));
        EXPECT_EQ(selectedRow(*palette), 0);
        EXPECT_TRUE(model->showingCommandPalette());
    }

    model->setShowingCommandPalette(false);
    ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));
    // The other windows may have taken the activation, and both the focus and the menu shortcuts
    // depend on the main window being active.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* search = window->sidebar()->searchField();
    search->setFocus();
    KeySpy spy(search);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(spy.keys.size(), 1) << "Down reaches the window; Ctrl+N is the menu's again";
    ASSERT_TRUE(processEventsUntil([&] { return model->micDenied(); })) << "Ctrl+N reached New Recording";
}

TEST_F(CommandPaletteKeysTest, WhileLockedOrDetachedTheViewModelTakesNoKey)
{
    CommandPaletteViewModel* palette = open();
    ASSERT_NE(palette, nullptr);
    // Down gives moveDown while the palette is open and unlocked, so the two later answers of none
    // come from the lock and from the detaching.
    EXPECT_EQ(palette->keyAction(Qt::Key_Down, QString(), Qt::NoModifier, window.get(), false),
              CommandPaletteViewModel::KeyAction::moveDown);
    const QPointer<CommandPaletteViewModel> held(palette);
    model->appLock().lock(AppLock::Trigger::manual);
    EXPECT_FALSE(model->showingCommandPalette()) << "locking closes the palette";
    // Locking closes the palette, and the QPointer would be null if the view model had gone with
    // it. The calls below need it alive.
    ASSERT_TRUE(held);
    EXPECT_EQ(palette->keyAction(Qt::Key_Down, QString(), Qt::NoModifier, window.get(), false),
              CommandPaletteViewModel::KeyAction::none);
    held->detach();
    EXPECT_EQ(held->keyAction(Qt::Key_Down, QString(), Qt::NoModifier, window.get(), false),
              CommandPaletteViewModel::KeyAction::none);
}

} // namespace jg
