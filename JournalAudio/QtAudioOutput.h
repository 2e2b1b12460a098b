#pragma once

#include "JournalGlimm/Recording/AudioSystem.h"

#include <memory>
#include <QAudioSink>
#include <QByteArray>

namespace jg {

// Playback through QAudioSink on the default output device.
class QtAudioOutput final : public AudioSystem::Output {
public:
    // Null when the stream does not open.
    static std::unique_ptr<QtAudioOutput> open(int sampleRate, int channels, qsizetype bufferBytes,
                                               std::function<void()> onFailure);
    ~QtAudioOutput() override;

    qsizetype bytesFree() const override;
    void write(const char* data, qsizetype size) override;
    qint64 playedMicroseconds() const override;
    bool isStopped() const override;

private:
    QtAudioOutput(QAudioSink* sink, QByteArray device, qsizetype bufferBytes);

    // Handed back to the pool of sinks, never destroyed: see QtAudioOutput.cpp.
    QAudioSink* m_sink;
    QByteArray m_device;
    qsizetype m_bufferBytes;
    QIODevice* m_stream = nullptr;
    QMetaObject::Connection m_failureWatch;
};

} // namespace jg
