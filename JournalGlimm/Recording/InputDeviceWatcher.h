#pragma once

#include <functional>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>

namespace jg {

class VoiceRecorder;

// Tells the recorder when the microphone it records from goes away (a headset
// unplugged, an interface switched off). It remembers the default input at
// `start()` and, on every change of the default input or of the list of
// inputs, checks whether that device is still there. A loss is reported once
// per start; switching the default to another device while the recorded one
// stays connected is no loss. Lives on the GUI thread.
class InputDeviceWatcher : public QObject {
    Q_OBJECT

public:
    // The audio inputs as the watcher needs them, so tests can plug and
    // unplug devices.
    class Inputs {
    public:
        virtual ~Inputs() = default;
        // The id of the default input; empty when there is none.
        virtual QByteArray defaultInput() const = 0;
        // Whether the input with this id is still connected.
        virtual bool isAlive(const QByteArray& id) const = 0;
        // Calls `listener` on `context`'s thread after each change of the
        // default input or of the list of inputs. The connection removes it.
        virtual QMetaObject::Connection addListener(QObject* context, std::function<void()> listener) = 0;
    };

    // The system's inputs, as the audio module (AudioModule) reports them.
    static std::shared_ptr<Inputs> systemInputs();

    explicit InputDeviceWatcher(std::shared_ptr<Inputs> inputs = systemInputs(), QObject* parent = nullptr);
    ~InputDeviceWatcher() override;

    // Gives `recorder` a watcher of its own (a child object): started when
    // a segment opens, stopped when it closes, and reporting a loss to the
    // recorder's inputDeviceLost().
    static InputDeviceWatcher* attach(VoiceRecorder& recorder,
                                      std::shared_ptr<Inputs> inputs = systemInputs());

    // Called on the GUI thread when the watched device is found gone.
    void setOnDeviceLost(std::function<void()> handler);

    // Forgets earlier listeners, takes the current default input, clears the
    // reported flag and listens for changes.
    void start();
    // Removes the listeners the last start added.
    void stop();

    // The default input at the last start; empty when there was none.
    QByteArray device() const { return m_device; }
    bool isListening() const { return !m_listeners.isEmpty(); }

private:
    void check();

    std::shared_ptr<Inputs> m_inputs;
    std::function<void()> m_onDeviceLost;
    QByteArray m_device;
    QList<QMetaObject::Connection> m_listeners;
    bool m_reported = false;
};

} // namespace jg
