#pragma once

#include <functional>
#include <QStringList>

namespace jg {

class AppModel;

// The launch options that share one step of the launch work: switching the
// app language ("--self-test-language"), relaunching ("--self-test-relaunch"),
// exporting the journal without a panel ("--self-test-export <folder>") and
// opening the real export panel ("--self-test-export-panel"). Writes its
// language line at once and starts the rest as tasks that begin 2 s later.
namespace Lane2SelfTest {

// How the application relaunches itself: this process's arguments as taken
// before the application object removed the options it knows, the arguments
// the new instance gets from them, and the relaunch. The shell installs its
// own.
struct Relauncher {
    QStringList arguments;
    std::function<QStringList(const QStringList& arguments)> forwardedArguments;
    std::function<void(const QStringList& arguments)> relaunch;
};
void setRelauncher(Relauncher relauncher);

// The process arguments a relaunch forwards from: the relauncher's, else
// the application's.
QStringList processArguments();

void run(AppModel& model);

} // namespace Lane2SelfTest

} // namespace jg
