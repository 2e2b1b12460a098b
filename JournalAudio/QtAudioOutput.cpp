#include "JournalAudio/QtAudioOutput.h"

#include <QAudioFormat>
#include <QMediaDevices>

namespace jg {

std::unique_ptr<QtAudioOutput> QtAudioOutput::open(int sampleRate, int channels, qsizetype bufferBytes,
                                                   std::function<void()> onFailure)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Float);
    std::unique_ptr<QtAudioOutput> output(
        new QtAudioOutput(std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format)));
    QAudioSink& sink = *output->m_sink;
    sink.setBufferSize(bufferBytes);
    output->m_stream = sink.start();
    if (output->m_stream == nullptr || sink.error() != QAudio::NoError) {
        return nullptr;
    }
    // The handler may destroy this output: it reads nothing of it afterwards.
    output->m_failureWatch = QObject::connect(&sink, &QAudioSink::stateChanged, &sink,
                                              [&sink, onFailure = std::move(onFailure)](QAudio::State state) {
                                                  if (state == QAudio::StoppedState &&
                                                      sink.error() != QAudio::NoError && onFailure) {
                                                      onFailure();
                                                  }
                                              });
    return output;
}

QtAudioOutput::QtAudioOutput(std::unique_ptr<QAudioSink> sink) : m_sink(std::move(sink)) {}

QtAudioOutput::~QtAudioOutput()
{
    QObject::disconnect(m_failureWatch);
    m_sink->stop();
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
