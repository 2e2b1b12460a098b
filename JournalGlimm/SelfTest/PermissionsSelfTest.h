#pragma once

#include <functional>
#include <QCoroTask>

namespace jg {

class AppModel;

// "--self-test-permissions": drives the model behind the Permissions block
// of Settings with injected microphone states, a readable, a locked and a
// missing Voice Memos folder, the keyring state of this launch and both
// notification branches, and records the settings links the rows open
// instead of opening them. Nothing is asked of the system and nothing is
// written to the library; the controller's hooks are put back at the end.
namespace PermissionsSelfTest {

QCoro::Task<> run(AppModel& model);
// `quit` replaces the harness's own quit (tests).
QCoro::Task<> run(AppModel& model, std::function<void()> quit);

} // namespace PermissionsSelfTest

} // namespace jg
