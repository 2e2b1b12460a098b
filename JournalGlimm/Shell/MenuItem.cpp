/*
 * Maps each menu item to its key in one switch. Most keys are spelled out, while undo, cut, copy,
 * paste and select all take the platform's standard binding. An item without a case gets an empty
 * sequence, which Qt treats as no shortcut. Keys must stay distinct: Qt triggers neither of two
 * actions enabled in one window with the same key.
 */
#include "JournalGlimm/Shell/MenuItem.h"

namespace jg {

QKeySequence menuShortcut(MenuItem item)
{
    switch (item) {
    case MenuItem::newRecording:
        return QKeySequence(Qt::CTRL | Qt::Key_N);
    case MenuItem::newWrittenEntry:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
    case MenuItem::pauseRecording:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    case MenuItem::exportEntry:
        return QKeySequence(Qt::CTRL | Qt::Key_E);
    case MenuItem::exportJournal:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
    case MenuItem::quit:
        return QKeySequence(Qt::CTRL | Qt::Key_Q);
    case MenuItem::undo:
        return QKeySequence::Undo;
    case MenuItem::redo:
        // Spelled out because the standard Redo key differs between platforms, Ctrl+Y on some.
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    case MenuItem::cut:
        return QKeySequence::Cut;
    case MenuItem::copy:
        return QKeySequence::Copy;
    case MenuItem::paste:
        return QKeySequence::Paste;
    case MenuItem::selectAll:
        return QKeySequence::SelectAll;
    case MenuItem::findEntries:
        return QKeySequence(Qt::CTRL | Qt::Key_F);
    case MenuItem::findInEntry:
        // Alt narrows Ctrl+F from the entries to the open one; Shift then adds replacing.
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F);
    case MenuItem::findAndReplaceInEntry:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F);
    case MenuItem::replaceInJournal:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
    case MenuItem::settings:
        return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case MenuItem::toggleSidebar:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    case MenuItem::home:
        return QKeySequence(Qt::CTRL | Qt::Key_0);
    case MenuItem::askYourJournal:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
    case MenuItem::jumpTo:
        return QKeySequence(Qt::CTRL | Qt::Key_K);
    // Ctrl+Alt+L locks the whole screen on common desktops.
    case MenuItem::lockJournal:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
    case MenuItem::biggerText:
        // Matches the plus key itself; a Ctrl+= press arrives as Key_Equal and goes through
        // KeyMonitor instead.
        return QKeySequence(Qt::CTRL | Qt::Key_Plus);
    case MenuItem::smallerText:
        return QKeySequence(Qt::CTRL | Qt::Key_Minus);
    case MenuItem::copyText:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    case MenuItem::previousEntry:
        return QKeySequence(Qt::CTRL | Qt::Key_Up);
    case MenuItem::nextEntry:
        return QKeySequence(Qt::CTRL | Qt::Key_Down);
    case MenuItem::deleteEntry:
        // Without a modifier this key is also an editing key: a focused text field claims it
        // through Qt's shortcut override before the menu acts.
        return QKeySequence(Qt::Key_Delete);
    // Also catches items added to the enum without a case, so a forgotten key shows up as no
    // shortcut, not as a compiler warning.
    default:
        return {};
    }
}

} // namespace jg
