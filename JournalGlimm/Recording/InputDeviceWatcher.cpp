/*
 * Ties a recorder to the input it started on. attach() has the recorder's input watch call start()
 * and stop(): start() stores the default input's id and subscribes to changes, each change runs
 * check(), and check() reports once when the stored id is gone from the inputs. The report goes
 * through the stored handler back to the recorder.
 */
#include "JournalGlimm/Recording/InputDeviceWatcher.h"

#include "JournalGlimm/Recording/AudioModule.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"

#include <QPointer>

namespace jg {

namespace {

// The system's inputs as the audio module reports them. Without the module
// there is no input to watch (the loader logs why).
class SystemInputs : public InputDeviceWatcher::Inputs {
public:
    QByteArray defaultInput() const override
    {
        return AudioModule::answerOr(QByteArray(), [](AudioSystem& audio) { return audio.defaultInput(); });
    }

    bool isAlive(const QByteArray& id) const override
    {
        return AudioModule::answerOr(false,
                                     [&id](AudioSystem& audio) { return audio.inputs().contains(id); });
    }

    QMetaObject::Connection addListener(QObject* context, std::function<void()> listener) override
    {
        return AudioModule::answerOr(QMetaObject::Connection(), [&](AudioSystem& audio) {
            return audio.addInputsListener(context, std::move(listener));
        });
    }
};

} // namespace

std::shared_ptr<InputDeviceWatcher::Inputs> InputDeviceWatcher::systemInputs()
{
    return std::make_shared<SystemInputs>();
}

InputDeviceWatcher::InputDeviceWatcher(std::shared_ptr<Inputs> inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
}

InputDeviceWatcher* InputDeviceWatcher::attach(VoiceRecorder& recorder, std::shared_ptr<Inputs> inputs)
{
    auto* watcher = new InputDeviceWatcher(std::move(inputs), &recorder);
    // The recorder holds these callbacks separately from the watcher, so the guard turns them into
    // no-ops once the watcher is deleted.
    QPointer<InputDeviceWatcher> guarded(watcher);
    recorder.setInputWatch(
        [guarded] {
            if (guarded) {
                guarded->start();
            }
        },
        [guarded] {
            if (guarded) {
                guarded->stop();
            }
        });
    QPointer<VoiceRecorder> owner(&recorder);
    watcher->setOnDeviceLost([owner] {
        if (owner) {
            owner->inputDeviceLost();
        }
    });
    return watcher;
}

InputDeviceWatcher::~InputDeviceWatcher()
{
    stop();
}

void InputDeviceWatcher::setOnDeviceLost(std::function<void()> handler)
{
    m_onDeviceLost = std::move(handler);
}

void InputDeviceWatcher::start()
{
    // A repeated start would otherwise leave the earlier listener connected and run check() twice
    // per change.
    stop();
    m_device = m_inputs->defaultInput();
    m_reported = false;
    QPointer<InputDeviceWatcher> self(this);
    const QMetaObject::Connection connection = m_inputs->addListener(this, [self] {
        if (self) {
            self->check();
        }
    });
    if (connection) {
        m_listeners.append(connection);
    }
}

void InputDeviceWatcher::stop()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_listeners)) {
        QObject::disconnect(connection);
    }
    m_listeners.clear();
}

void InputDeviceWatcher::check()
{
    // The id is empty when start() found no input or no module; isAlive() would then answer false
    // and report a loss that never happened.
    if (m_reported || m_device.isEmpty()) {
        return;
    }
    if (m_inputs->isAlive(m_device)) {
        return;
    }
    // Set before the call: a handler that leads back into check() reports nothing more, and one
    // that calls start() keeps the flag cleared.
    m_reported = true;
    if (m_onDeviceLost) {
        m_onDeviceLost();
    }
}

} // namespace jg
