#include "JournalAudio/QtAudioOutput.h"

#include <mutex>
#include <QAudioFormat>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <vector>

namespace jg {

namespace {

// A sink is never destroyed. Whenever its stream runs dry the sink asks the
// sound server to drain it and names itself as the one to tell; stopping the
// stream does not withdraw that request, so the answer can arrive on the
// server's thread after the sink is gone and be delivered to freed memory. A
// stopped sink waits here instead for the next stream of the same device,
// format and thread, so their number stays that of the formats played.
struct KeptSink {
    QByteArray device;
    int sampleRate = 0;
    int channels = 0;
    qsizetype bufferBytes = 0;
    // Null once the thread is gone, so a later thread that happens to get
    // its address never takes a sink that lived there.
    QPointer<QThread> thread;
    QAudioSink* sink = nullptr;
};

class SinkPool {
public:
    static SinkPool& shared()
    {
        // Never freed, so no sink is destroyed when the process ends either.
        static auto* pool = new SinkPool;
        return *pool;
    }

    QAudioSink* take(const QByteArray& device, const QAudioFormat& format, qsizetype bufferBytes)
    {
        const std::lock_guard lock(m_mutex);
        for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
            if (kept->device == device && kept->sampleRate == format.sampleRate() &&
                kept->channels == format.channelCount() && kept->bufferBytes == bufferBytes &&
                kept->thread == QThread::currentThread()) {
                QAudioSink* const sink = kept->sink;
                m_kept.erase(kept);
                return sink;
            }
        }
        return nullptr;
    }

    void keep(const QByteArray& device, qsizetype bufferBytes, QAudioSink* sink)
    {
        const std::lock_guard lock(m_mutex);
        m_kept.push_back(KeptSink{device, sink->format().sampleRate(), sink->format().channelCount(),
                                  bufferBytes, sink->thread(), sink});
    }

private:
    std::mutex m_mutex;
    std::vector<KeptSink> m_kept;
};

} // namespace

std::unique_ptr<QtAudioOutput> QtAudioOutput::open(int sampleRate, int channels, qsizetype bufferBytes,
                                                   std::function<void()> onFailure)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Float);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioSink* sink = SinkPool::shared().take(device.id(), format, bufferBytes);
    if (sink == nullptr) {
        sink = new QAudioSink(device, format);
    }
    std::unique_ptr<QtAudioOutput> output(new QtAudioOutput(sink, device.id(), bufferBytes));
    // Asked again each time: an opened stream keeps the size the server
    // granted in place of the one asked for.
    sink->setBufferSize(bufferBytes);
    output->m_stream = sink->start();
    if (output->m_stream == nullptr || sink->error() != QAudio::NoError) {
        return nullptr;
    }
    // The handler may destroy this output: it reads nothing of it afterwards.
    output->m_failureWatch = QObject::connect(
        sink, &QAudioSink::stateChanged, sink, [sink, onFailure = std::move(onFailure)](QAudio::State state) {
            if (state == QAudio::StoppedState && sink->error() != QAudio::NoError && onFailure) {
                onFailure();
            }
        });
    return output;
}

QtAudioOutput::QtAudioOutput(QAudioSink* sink, QByteArray device, qsizetype bufferBytes)
    : m_sink(sink), m_device(std::move(device)), m_bufferBytes(bufferBytes)
{
}

QtAudioOutput::~QtAudioOutput()
{
    QObject::disconnect(m_failureWatch);
    m_sink->stop();
    SinkPool::shared().keep(m_device, m_bufferBytes, m_sink);
}

qsizetype QtAudioOutput::bytesFree() const
{
    return m_sink->bytesFree();
}

void QtAudioOutput::write(const char* data, qsizetype size)
{
    m_stream->write(data, size);
}

qint64 QtAudioOutput::playedMicroseconds() const
{
    return m_sink->processedUSecs();
}

bool QtAudioOutput::isStopped() const
{
    return m_sink->state() == QAudio::StoppedState;
}

} // namespace jg
