#include "JournalAudio/QtAudioCapture.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

namespace jg {

namespace {

using namespace std::chrono_literals;

constexpr auto pollInterval = 10ms;
constexpr qint64 bufferMicroseconds = 100'000;

QString audioErrorName(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return QStringLiteral("no error");
    case QAudio::OpenError:
        return QStringLiteral("open error");
    case QAudio::IOError:
        return QStringLiteral("input/output error");
    case QAudio::UnderrunError:
        return QStringLiteral("underrun");
    case QAudio::FatalError:
        return QStringLiteral("fatal error");
    }
    return QStringLiteral("unknown error");
}

// The format we ask the audio server for; it converts from the device's own.
// Float is what the encoder takes; 16-bit integers are the fallback every
// device offers.
QAudioFormat captureFormat(const QAudioDevice& device)
{
    QAudioFormat format;
    format.setSampleRate(AudioInput::sampleRate);
    format.setChannelCount(AudioInput::channels);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
    }
    return format;
}

} // namespace

QtAudioCapture::QtAudioCapture()
{
    m_thread.setObjectName(QStringLiteral("Journal Glimm capture"));
    m_context.moveToThread(&m_thread);
    m_thread.start();
}

QtAudioCapture::~QtAudioCapture()
{
    stop();
    m_thread.quit();
    m_thread.wait();
}

std::optional<AudioSystem::CaptureFailure> QtAudioCapture::start(AudioSource::Callbacks callbacks)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        return AudioSystem::CaptureFailure{};
    }
    QString failure;
    QMetaObject::invokeMethod(
        &m_context, [&] { failure = openOnCaptureThread(device, std::move(callbacks)); },
        Qt::BlockingQueuedConnection);
    if (!failure.isEmpty()) {
        return AudioSystem::CaptureFailure{device.description(), failure};
    }
    m_started = true;
    return std::nullopt;
}

void QtAudioCapture::stop()
{
    if (!m_started) {
        return;
    }
    m_started = false;
    m_running = false;
    QMetaObject::invokeMethod(
        &m_context, [this] { closeOnCaptureThread(); }, Qt::BlockingQueuedConnection);
}

QString QtAudioCapture::openOnCaptureThread(const QAudioDevice& device, AudioSource::Callbacks callbacks)
{
    const QAudioFormat format = captureFormat(device);
    m_callbacks = std::move(callbacks);
    m_format =
        format.sampleFormat() == QAudioFormat::Float ? PcmSampleFormat::float32 : PcmSampleFormat::int16;
    m_bytesPerSample = format.bytesPerSample();
    m_pending.clear();
    m_audio = new QAudioSource(device, format, &m_context);
    // A short buffer asks the server for low latency, so audio arrives in
    // small pieces and the meter follows the voice; the server keeps its own,
    // longer buffer for a busy moment on this thread.
    m_audio->setBufferSize(format.bytesForDuration(bufferMicroseconds));
    m_io = m_audio->start();
    if (m_io == nullptr || m_audio->error() != QAudio::NoError) {
        const QString reason = audioErrorName(m_audio->error());
        delete m_audio;
        m_audio = nullptr;
        m_io = nullptr;
        return reason;
    }
    m_running = true;
    // The PulseAudio backend of Qt 6.4 does not reliably announce new data
    // with readyRead, so the stream is also read on a short timer.
    QObject::connect(m_io, &QIODevice::readyRead, &m_context, [this] { deliver(); });
    m_poll = new QTimer(&m_context);
    QObject::connect(m_poll, &QTimer::timeout, &m_context, [this] { deliver(); });
    m_poll->start(pollInterval);
    QObject::connect(m_audio, &QAudioSource::stateChanged, &m_context, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_audio != nullptr && m_audio->error() != QAudio::NoError &&
            m_running.exchange(false)) {
            const QString message = QStringLiteral("the audio input stopped by itself (") +
                                    audioErrorName(m_audio->error()) + QStringLiteral(")");
            if (m_callbacks.onFailure) {
                m_callbacks.onFailure(message);
            }
        }
    });
    return QString();
}

void QtAudioCapture::closeOnCaptureThread()
{
    delete m_poll;
    m_poll = nullptr;
    if (m_audio != nullptr) {
        m_audio->disconnect(&m_context);
        if (m_io != nullptr) {
            m_io->disconnect(&m_context);
        }
        m_audio->stop();
        delete m_audio;
    }
    m_audio = nullptr;
    m_io = nullptr;
    m_callbacks = {};
}

void QtAudioCapture::deliver()
{
    if (m_io == nullptr || !m_callbacks.onAudio || !m_running) {
        return;
    }
    m_pending.append(m_io->readAll());
    const qsizetype frames = m_pending.size() / m_bytesPerSample;
    if (frames == 0) {
        return;
    }
    m_callbacks.onAudio(PcmChunk{m_pending.constData(), frames, m_format});
    // A sample split across two reads waits for its other half.
    m_pending.remove(0, frames * m_bytesPerSample);
}

} // namespace jg
