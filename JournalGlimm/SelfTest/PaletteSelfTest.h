#pragma once

#include <functional>
#include <QCoroTask>
#include <QPointF>
#include <QString>
#include <Qt>

class QWidget;

namespace jg {

class AppModel;

// "--self-test-palette": drives the real "Jump to…" palette over the main
// window as a user would: opens it through the model, types queries into
// its view model, presses keys and clicks with synthetic events while the
// main window is the active one (through the view model's own keyboard
// operations when it is not), and checks the rows and what running them
// does. Then the fixed table of result checks, a query benchmark on a
// worker and a typing run under a stall probe, a screenshot pose, the
// summary, and the application's end. Runs on any library, empty or not.
namespace PaletteSelfTest {

struct Options {
    // Asks the application to end; by default the event loop's quit.
    std::function<void()> quit;
    // Whether the run brings the main window to the front first, as a user
    // starting it would; off, the window stays as it is.
    bool bringToFront = true;
};

QCoro::Task<> run(AppModel& model);
QCoro::Task<> run(AppModel& model, Options options);

// Key codes of the other desktop's keyboard the scenario speaks in: Down
// (125), Up (126), Escape (53), Command-K (40) and Return (36), sent to
// `window` as Qt's key (Ctrl stands for Command) as a press and a release.
// False for any other code.
bool sendKey(int keyCode, QWidget* window);
// A left click (press and release) at `point` in the window's content,
// measured from its bottom-left corner; delivered through the window as
// the system would. False without a window.
bool click(const QPointF& point, QWidget* window);

} // namespace PaletteSelfTest

} // namespace jg
