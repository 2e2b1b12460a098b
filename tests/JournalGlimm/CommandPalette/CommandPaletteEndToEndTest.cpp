// The palette from the menu to an opened entry, in the real main window
// over the real model and the palette journal: Ctrl+K, "garden", Down,
// Return; and what typing into it repaints.
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/CommandPalette/PaletteList.h"
#include "support/LogRecorder.h"
#include "support/PaletteTestBed.h"

#include <gtest/gtest.h>
#include <QAbstractAnimation>
#include <QLineEdit>
#include <QTest>
#include <QVariantAnimation>

namespace jg {

namespace {

using test::processEventsUntil;

class CommandPaletteEndToEndTest : public test::PaletteTestBed {};

// Counts the paint events of every widget it watches.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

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

TEST_F(CommandPaletteEndToEndTest, TypingRepaintsThePaletteAndNothingOfTheWindowBehindIt)
{
    showWindow();
    CommandPaletteViewModel* palette = openReadyPalette();
    ASSERT_NE(palette, nullptr);
    CommandPaletteView* view = paletteView();
    ASSERT_TRUE(processEventsUntil([&] {
        return view->entrance() != nullptr && view->entrance()->state() == QAbstractAnimation::Stopped;
    }));
    // The backdrop is a picture of the window behind, the view's size.
    EXPECT_EQ(view->backdrop().deviceIndependentSize(), QSizeF(view->size()));

    QWidget* layer = view->parentWidget();
    QWidget* content = layer->parentWidget();
    PaintCounter behind;
    PaintCounter list;
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        if (widget != layer && !layer->isAncestorOf(widget)) {
            widget->installEventFilter(&behind);
        }
    }
    view->list()->installEventFilter(&list);
    for (QWidget* widget : view->list()->findChildren<QWidget*>()) {
        widget->installEventFilter(&list);
    }
    QCoreApplication::processEvents();
    behind.paints = 0;

    QTest::keyClicks(view->field(), QStringLiteral("garden"));
    ASSERT_TRUE(waitForResults(*palette, QStringLiteral("garden")));
    ASSERT_TRUE(processEventsUntil([&] { return list.paints > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(behind.paints, 0);
}

} // namespace jg
