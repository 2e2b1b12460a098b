#pragma once

#include <QCoroTask>

namespace jg {

class AppModel;

// "--self-test-defaults" with "--library <path>": checks that the
// preferences this run writes land in the library's own preferences file
// and never in the user's, and that a file dialog leaves Qt's remembered
// dialog state as it was. Ends the process itself: status 0 when every
// check passed, 1 otherwise (also without "--library").
namespace DefaultsSelfTest {

QCoro::Task<> run(AppModel& model);

} // namespace DefaultsSelfTest

} // namespace jg
