#pragma once

#include <functional>
#include <QCoroTask>

namespace jg {

class AppModel;

// "--self-test-hud": hides the application and shows the floating recording
// panel through one demonstration recording (no microphone, no file, no
// entry), writing what it observes at each stage: the main window's
// visibility, the panel, the recorder's state and seconds, pause and resume,
// the silence hint and the state after stopping. A real recording running
// when it starts is discarded first, so it runs on a scratch library only.
namespace RecordingPanelSelfTest {

QCoro::Task<> run(AppModel& model);
// The same, asking the application to end through `quit` after "complete"
// (unless a screenshot hold is set).
QCoro::Task<> run(AppModel& model, std::function<void()> quit);

} // namespace RecordingPanelSelfTest

} // namespace jg
