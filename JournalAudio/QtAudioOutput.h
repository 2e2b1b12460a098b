#pragma once

#include "JournalGlimm/Recording/AudioSystem.h"

#include <memory>
#include <QAudioSink>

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
    explicit QtAudioOutput(std::unique_ptr<QAudioSink> sink);

    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_stream = nullptr;
    QMetaObject::Connection m_failureWatch;
};

} // namespace jg
