#pragma once

#include <functional>
#include <memory>

class QObject;

namespace jg {

class ModelClock;
class ModelTask;

namespace TimedAction {

// Runs `action` after `seconds` on the continuous clock, unless `task` is
// started again or cancelled first, or `owner` (which holds `task`) is gone:
// timed hints, flashes and undos clear themselves this way.
void runAfter(QObject* owner, ModelTask& task, std::shared_ptr<ModelClock> clock, double seconds,
              std::function<void()> action);

} // namespace TimedAction

} // namespace jg
