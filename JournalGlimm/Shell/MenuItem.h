#pragma once

#include <QKeySequence>

namespace jg {

// The items of the main window's menus. Their keys live here, below the
// shell, so that everything that prints a command's key (the menus, the
// command palette's labels) reads the one table and they never disagree.
enum class MenuItem {
    newRecording,
    newWrittenEntry,
    pauseRecording,
    importMenu,
    importDayOne,
    importAppleJournal,
    exportEntry,
    exportJournal,
    syncNow,
    quit,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    findEntries,
    findInEntry,
    findAndReplaceInEntry,
    replaceInJournal,
    settings,
    toggleSidebar,
    home,
    askYourJournal,
    weeklyReflection,
    jumpTo,
    lockJournal,
    biggerText,
    smallerText,
    addPhoto,
    manageTags,
    copyText,
    rerunMenu,
    retranscribe,
    retidy,
    showInFinder,
    previousEntry,
    nextEntry,
    deleteEntry,
    checkForUpdates,
    about,
};

// The item's key; none for most.
QKeySequence menuShortcut(MenuItem item);

} // namespace jg
