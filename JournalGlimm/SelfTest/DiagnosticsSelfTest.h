#pragma once

#include <functional>
#include <QCoroTask>

namespace jg {

class AppModel;

// "--self-test-diagnostics": checks the library's rolling log (folder, line
// format, the early-line buffer, rotation), the masking of secrets, e-mail
// addresses, the home path and known session values, the Help menu and its
// links, the support mail, and the diagnostics archive, which it unpacks
// and searches for entry titles, entry text and secrets. It writes marker,
// filler and probe lines into the library's log and rotates it, so it runs
// only on a scratch library. "GL_DIAGNOSTICS_KEEP" names a folder that gets
// a copy of the archive. The shared log's limit and secrets are put back as
// they were when the run ends, whichever way it ends.
namespace DiagnosticsSelfTest {

QCoro::Task<> run(AppModel& model);
// The same, asking the application to end through `quit`.
QCoro::Task<> run(AppModel& model, std::function<void()> quit);

} // namespace DiagnosticsSelfTest

} // namespace jg
