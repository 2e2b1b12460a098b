#pragma once

#include <functional>
#include <QCoroTask>
#include <QString>

class QWidget;

namespace jg {

class AppModel;

// "--self-test-replace": seeds six entries sharing one unusual word, opens
// Replace in Journal through the Edit menu, checks the preview while it
// switches the options, replaces in three entries and reads their files
// back, searches the sidebar for the replacement and undoes. Then it checks
// finding inside one entry: the Edit menu's find items, the entry's find
// bar, Ctrl+F in and outside the editor, and that one edit in the editor is
// saved as one revision. At the end its entries are purged again.
//
// Only the seeded entries are ever replaced: entries of the user's own that
// happen to hold the word are left out of the replace.
namespace ReplaceSelfTest {

// The word the seeded entries share, and what replaces it.
const QString& testWord();
const QString& replacement();

struct Options {
    // Asks the application to end; the harness's own quit when empty.
    std::function<void()> quit;
};

QCoro::Task<> run(AppModel& model);
QCoro::Task<> run(AppModel& model, Options options);

// Writes the Edit menu of `bar` through `say`, one "menu Edit ▸ <title>
// <shortcut>" line per item and its submenus' items. The Edit menu is the
// first menu that directly holds "Find Entries".
void logEditMenu(const QWidget* bar, const std::function<void(const QString&)>& say);

} // namespace ReplaceSelfTest

} // namespace jg
