/*
 * Delays an action in a coroutine that nobody awaits; its state travels as parameters, which the
 * coroutine keeps, while captures would die with the temporary lambda.
 */
#include "JournalGlimm/Model/TimedAction.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/ModelTask.h"

#include <QCoroTask>
#include <QPointer>

namespace jg {

void TimedAction::runAfter(QObject* owner, ModelTask& task, std::shared_ptr<ModelClock> clock, double seconds,
                           std::function<void()> action)
{
    // The handle is reached only while its owner lives.
    [](QPointer<QObject> alive, ModelTask* handle, std::shared_ptr<ModelClock> sleeper, double delay,
       std::function<void()> then, std::stop_token stop) -> QCoro::Task<> {
        if (!co_await sleeper->sleep(delay, stop) || !alive) {
            co_return;
        }
        // Comes before the action, which may start the same task again or delete the owner.
        handle->finished(stop);
        then();
    }(owner, &task, std::move(clock), seconds, std::move(action), task.restart());
}

} // namespace jg
