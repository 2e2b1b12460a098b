#pragma once

#include <QCoroTask>

namespace jg {

class AppModel;

// "--self-test-record <seconds>": makes a real recording of that length with
// the microphone, saves it like any recording and reports the entry; the
// application stays open.
namespace RecordSelfTest {

QCoro::Task<> run(AppModel& model);

} // namespace RecordSelfTest

} // namespace jg
