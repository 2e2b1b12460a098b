// The audio module: Qt Multimedia's devices and streams behind the one entry
// point AudioModule finds (jg_audio_system).
#include "JournalAudio/QtAudioCapture.h"
#include "JournalAudio/QtAudioOutput.h"
#include "JournalCore/Modules/LoadableModule.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>

namespace jg {

namespace {

QList<QByteArray> idsOf(const QList<QAudioDevice>& devices)
{
    QList<QByteArray> ids;
    ids.reserve(devices.size());
    for (const QAudioDevice& device : devices) {
        ids.append(device.id());
    }
    return ids;
}

class QtAudioSystem final : public AudioSystem {
public:
    QList<QByteArray> inputs() const override { return idsOf(QMediaDevices::audioInputs()); }

    QByteArray defaultInput() const override { return QMediaDevices::defaultAudioInput().id(); }

    // Qt Multimedia reports one change signal for both the list and the
    // default input.
    QMetaObject::Connection addInputsListener(QObject* context, std::function<void()> listener) override
    {
        // The application object owns the notifier, so it goes before Qt
        // does; a later application gets a new one.
        if (!m_devices) {
            m_devices = new QMediaDevices(QCoreApplication::instance());
        }
        return QObject::connect(m_devices.data(), &QMediaDevices::audioInputsChanged, context,
                                std::move(listener));
    }

    std::unique_ptr<Capture> makeCapture() const override { return std::make_unique<QtAudioCapture>(); }

    bool hasOutput() const override { return !QMediaDevices::audioOutputs().isEmpty(); }

    std::unique_ptr<Output> openOutput(int sampleRate, int channels, qsizetype bufferBytes,
                                       std::function<void()> onFailure) const override
    {
        return QtAudioOutput::open(sampleRate, channels, bufferBytes, std::move(onFailure));
    }

private:
    // Touched on the application's thread only.
    QPointer<QMediaDevices> m_devices;
};

} // namespace

} // namespace jg

extern "C" __attribute__((visibility("default"))) jg::AudioSystem* jg_audio_system(int version)
{
    return jg::LoadableModule::moduleInterface<jg::AudioSystem, jg::QtAudioSystem>(version);
}
