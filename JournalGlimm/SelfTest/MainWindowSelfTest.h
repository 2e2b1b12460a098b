#pragma once

#include <functional>
#include <QCoroTask>
#include <QString>

namespace jg {

class AppModel;
class SelfTestRun;

// "--self-test-ui": walks the main window's everyday operations on the first
// entry of the open library (search, playback, edits, the clipboard, keys
// and menu shortcuts, the settings window, a re-tidy with its undo, a sync,
// the filters, an export, delete with undo, the delete's undo window running
// out, the three styles) and writes one line per observed fact. No checks:
// whoever runs it compares the facts with what the operations promise. It
// edits and finally deletes that entry, so it runs on a scratch copy only.
namespace MainWindowSelfTest {

// How the run ends: 0 after "complete" (not called while a screenshot hold
// is set), 1 when there is no entry to test with.
using End = std::function<void(int exitCode)>;

QCoro::Task<> run(AppModel& model);
QCoro::Task<> run(AppModel& model, End end);

// The keyboard steps on the chosen entry: Space and Escape through the
// model's key handling, the search field and the menu's shortcuts.
void keyboard(AppModel& model, SelfTestRun& run, const QString& id);

} // namespace MainWindowSelfTest

} // namespace jg
