#include "JournalGlimm/Recording/RecordingSafety.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Recording/RecordingSafetyDebug.h"
#include "JournalGlimm/Recording/RecoveryService.h"

#include <memory>
#include <mutex>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QPointer>
#include <QtConcurrent>

namespace jg::RecordingSafety {

namespace {

using namespace std::chrono_literals;

bool recoveringAfterWake = false;

// The recording the recorder holds, readable from the recovery's thread. Kept
// on every change of the recorder's state, so a recording started while the
// pass runs is left to the recorder too.
class LiveRecording {
public:
    void set(std::optional<QString> id)
    {
        const std::lock_guard lock(m_mutex);
        m_id = std::move(id);
    }
    bool is(const QString& id) const
    {
        const std::lock_guard lock(m_mutex);
        return m_id == id;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_id;
};

std::shared_ptr<LiveRecording> liveRecording(AppModel& model)
{
    static QPointer<AppModel> watched;
    static const std::shared_ptr<LiveRecording> live = std::make_shared<LiveRecording>();
    if (watched != &model) {
        watched = &model;
        VoiceRecorder& recorder = model.recorder();
        QObject::connect(&recorder, &VoiceRecorder::stateChanged, &recorder,
                         [&recorder] { live->set(recorder.currentID()); });
    }
    live->set(model.recorder().currentID());
    return live;
}

QCoro::Task<> recover(QPointer<AppModel> model, std::shared_ptr<EntryStore> store)
{
    co_await QCoro::sleepFor(2s);
    if (!model) {
        recoveringAfterWake = false;
        co_return;
    }
    const std::optional<QString> skipping = model->recorder().currentID();
    const std::shared_ptr<LiveRecording> live = liveRecording(*model);
    QFuture<RecoveryService::Report> pass = QtConcurrent::run([store, skipping, live] {
        RecoveryService::Environment environment;
        environment.isLive = [live](const QString& id) {
            return live->is(id);
        };
        return RecoveryService::recoverWithReport(*store, skipping, environment);
    });
    const RecoveryService::Report report = co_await pass;
    log(QStringLiteral("recovery after wake: ") + QString::number(report.recovered.size()) +
        QStringLiteral(" restored, ") + QString::number(report.unrecoverable.size()) +
        QStringLiteral(" unrecoverable, ") + QString::number(report.retryLater.size()) +
        QStringLiteral(" to retry"));
    if (model && !report.recovered.isEmpty()) {
        model->reloadEntries();
        for (const QString& id : report.recovered) {
            model->process(id);
        }
    }
    recoveringAfterWake = false;
}

void trackProcessing(AppModel& model)
{
    static QPointer<AppModel> tracked;
    if (tracked == &model) {
        return;
    }
    tracked = &model;
    const auto follow = [&model] {
        VoiceRecorder::setProcessing(!model.processingStartedAt().isEmpty());
    };
    follow();
    QObject::connect(&model, &AppModel::processingStartedAtChanged, &model, follow);
}

} // namespace

void install(AppModel& model, const std::function<void()>& requestQuit)
{
    PowerMonitor& monitor = PowerMonitor::shared();
    monitor.start(&model.recorder());
    // Idle sleep is held off while a recording runs.
    VoiceRecorder::setActivityProvider(monitor.activityProvider());
    const QPointer<AppModel> weak(&model);
    if (!model.recorder().hasOnAutoStop()) {
        model.recorder().setOnAutoStop([weak] {
            if (weak) {
                weak->stopRecording(AppModel::StopReason::user);
            }
        });
    }
    if (!monitor.hasOnWake()) {
        monitor.setOnWake([weak] {
            if (weak) {
                recoverAfterWake(*weak);
            }
        });
    }
    if (!monitor.hasOnTerminateSignal()) {
        monitor.setOnTerminateSignal([weak] {
            if (weak) {
                weak->finalizePendingDelete();
            }
        });
    }
    trackProcessing(model);
    RecordingSafetyDebug::parse(QCoreApplication::arguments()).apply(model, requestQuit);
}

void recoverAfterWake(AppModel& model)
{
    if (recoveringAfterWake || !model.store()) {
        return;
    }
    recoveringAfterWake = true;
    recover(&model, model.store());
}

} // namespace jg::RecordingSafety
