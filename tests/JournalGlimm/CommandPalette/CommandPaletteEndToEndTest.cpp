// The palette from the menu to an opened entry, in the real main window
// over the real model and the palette journal: Ctrl+K, "garden", Down,
// Return.
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "support/LogRecorder.h"
#include "support/PaletteTestBed.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

class CommandPaletteEndToEndTest : public test::PaletteTestBed {};

} // namespace

TEST_F(CommandPaletteEndToEndTest, CtrlKTypingDownAndReturnOpenTheSecondGardenEntry)
{
    showWindow();
    QWidget* focus = window->focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil(
        [&] { return paletteView() != nullptr && paletteView()->palette().indexReady(); }));
    CommandPaletteView* view = paletteView();
    ASSERT_TRUE(processEventsUntil([&] { return window->focusWidget() == view->field(); }));

    QTest::keyClicks(view->field(), QStringLiteral("garden"));
    ASSERT_TRUE(waitForResults(view->palette(), QStringLiteral("garden")));
    // "Go to" the tag first, then the entries, newest first.
    EXPECT_EQ(view->palette().selectedID(), QStringLiteral("tag:garden"));
    QTest::keyClick(view->field(), Qt::Key_Down);
    EXPECT_EQ(view->palette().selectedID(), QStringLiteral("entry:2026-10-19_170000_aaa"));
    QTest::keyClick(view->field(), Qt::Key_Return);

    EXPECT_FALSE(model->showingCommandPalette());
    EXPECT_EQ(model->selectedID(), QStringLiteral("2026-10-19_170000_aaa"));
    ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));
    EXPECT_EQ(CommandPaletteViewModel::current(), nullptr);
}

} // namespace jg
