/*
 * Checks how a menu bar is searched for an action by title or by shortcut, and how a shortcut is
 * written out as text. The title search enters a submenu before it moves on to the next item, and
 * the first exact match wins. A null bar or an empty title finds nothing.
 */
#include "JournalGlimm/Foundation/MenuSearch.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

using namespace jg;

namespace {

// File ▸ Open…, Edit ▸ Find ▸ Find in Entry… / Find Next: a title two menus
// deep and a same-named item after it.
struct SmallBar {
    QMenuBar bar;
    QAction* open;
    QAction* findInEntry;
    QAction* laterTwin;

    SmallBar()
    {
        QMenu* file = bar.addMenu(QStringLiteral("File"));
        open = file->addAction(QStringLiteral("Open…"));
        QMenu* edit = bar.addMenu(QStringLiteral("Edit"));
        // A separator is an action without text, so a search for the empty title must not return
        // it.
        edit->addSeparator();
        QMenu* find = edit->addMenu(QStringLiteral("Find"));
        findInEntry = find->addAction(QStringLiteral("Find in Entry…"));
        find->addAction(QStringLiteral("Find Next"));
        laterTwin = edit->addAction(QStringLiteral("Find in Entry…"));
    }
};

} // namespace

TEST(MenuSearchTest, ATitleInsideASubmenuIsFoundDepthFirst)
{
    SmallBar menus;
    // The twin sits one level higher but after the Find submenu, so a search level by level would
    // return it instead.
    EXPECT_EQ(MenuSearch::itemWithTitle(&menus.bar, QStringLiteral("Find in Entry…")), menus.findInEntry);
    EXPECT_EQ(MenuSearch::itemWithTitle(&menus.bar, QStringLiteral("Open…")), menus.open);
    // A submenu's own item answers to its title too.
    ASSERT_NE(MenuSearch::itemWithTitle(&menus.bar, QStringLiteral("Find")), nullptr);
    EXPECT_NE(MenuSearch::itemWithTitle(&menus.bar, QStringLiteral("Find"))->menu<QMenu*>(), nullptr);
}

TEST(MenuSearchTest, AMissingTitleOrNoMenuFindsNothing)
{
    SmallBar menus;
    // Only the capital differs, so this shows that case counts.
    EXPECT_EQ(MenuSearch::itemWithTitle(&menus.bar, QStringLiteral("find in entry…")), nullptr);
    EXPECT_EQ(MenuSearch::itemWithTitle(&menus.bar, QString()), nullptr);
    EXPECT_EQ(MenuSearch::itemWithTitle(nullptr, QStringLiteral("Open…")), nullptr);
}

TEST(MenuSearchTest, ShortcutTextIsWhatTheMenuPrints)
{
    // Modifiers are printed in the order Ctrl, Alt, Shift, and an action with no shortcut gives an
    // empty text.
    const struct {
        QKeySequence shortcut;
        const char* text;
    } cases[] = {
        {QKeySequence(), ""},
        {QKeySequence(Qt::CTRL | Qt::Key_F), "Ctrl+F"},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), "Ctrl+Alt+F"},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F), "Ctrl+Alt+Shift+F"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), "Ctrl+Shift+R"},
    };
    for (const auto& [shortcut, text] : cases) {
        QAction action(QStringLiteral("Item"));
        action.setShortcut(shortcut);
        EXPECT_EQ(MenuSearch::shortcutText(action).toStdString(), text);
    }
}

TEST(MenuSearchTest, AShortcutLookupTellsCtrlFFromCtrlAltF)
{
    QMenuBar bar;
    QMenu* edit = bar.addMenu(QStringLiteral("Edit"));
    QAction* inEntry = edit->addAction(QStringLiteral("Find in Entry…"));
    // The item with the extra Alt comes first, so a lookup that ignored Alt would return it for
    // Ctrl+F.
    inEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    QAction* entries = edit->addAction(QStringLiteral("Find Entries"));
    entries->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(MenuSearch::itemWithShortcut(&bar, QKeySequence(Qt::CTRL | Qt::Key_F)), entries);
    EXPECT_EQ(MenuSearch::itemWithShortcut(&bar, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)), inEntry);
}
