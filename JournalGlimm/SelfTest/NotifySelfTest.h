#pragma once

#include <QCoroTask>

namespace jg {

class AppModel;

// "--self-test-notify": reports whether desktop notifications can be shown,
// then puts the application out of sight and announces the first entry as
// done, to show what the user would see; the application stays hidden.
namespace NotifySelfTest {

QCoro::Task<> run(AppModel& model);

} // namespace NotifySelfTest

} // namespace jg
