#pragma once

#include <functional>
#include <QCoroTask>

namespace jg {

class AppModel;

// "--self-test-lock": drives the app lock inside the running application
// with scripted authentication answers and its own switch for "the app is in
// front", cut off from real activity and system notices: when the lock must
// and must not engage, the lock screen and the keyboard, the shortcuts that
// pass, failed, cancelled and successful unlocks, recordings that defer a
// lock, the automatic prompt, the surfaces the lock puts away and brings
// back, and the persisted settings. It puts the three lock settings back and
// ends the application.
namespace LockSelfTest {

QCoro::Task<> run(AppModel& model);
// The same, asking the application to end through `quit`.
QCoro::Task<> run(AppModel& model, std::function<void()> quit);

} // namespace LockSelfTest

} // namespace jg
