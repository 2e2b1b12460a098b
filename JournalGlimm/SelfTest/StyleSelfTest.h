#pragma once

#include <QCoroTask>

namespace jg {

class AppModel;

// "--self-test-style": switches the visual style through every style and
// back, logging the palette after each switch, then stays open.
namespace StyleSelfTest {

QCoro::Task<> run(AppModel& model);

} // namespace StyleSelfTest

} // namespace jg
