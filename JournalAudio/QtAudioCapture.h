#pragma once

#include "JournalGlimm/Recording/AudioSystem.h"

#include <atomic>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QThread>

class QAudioDevice;
class QAudioSource;
class QIODevice;
class QTimer;

namespace jg {

// Capture through QAudioSource. QAudioSource delivers on the thread that owns
// it, driven by that thread's event loop, so each capture gets a thread of its
// own and the source is created, read and destroyed there. The owner's thread
// only waits for start and stop.
class QtAudioCapture final : public AudioSystem::Capture {
public:
    QtAudioCapture();
    ~QtAudioCapture() override;

    std::optional<AudioSystem::CaptureFailure> start(AudioSource::Callbacks callbacks) override;
    void stop() override;

private:
    QString openOnCaptureThread(const QAudioDevice& device, AudioSource::Callbacks callbacks);
    void closeOnCaptureThread();
    void deliver();

    QThread m_thread;
    QObject m_context;      // lives on the capture thread; owns the QAudioSource
    bool m_started = false; // owner's side: a stream is open on the capture thread
    // Cleared by stop() or by the first failure, so a failure is reported once
    // and a stop we asked for is never taken for one.
    std::atomic<bool> m_running = false;
    // Touched on the capture thread only.
    QAudioSource* m_audio = nullptr;
    // Qt deletes the stream's device itself when the stream fails.
    QPointer<QIODevice> m_io;
    QTimer* m_poll = nullptr;
    AudioSource::Callbacks m_callbacks;
    PcmSampleFormat m_format = PcmSampleFormat::float32;
    int m_bytesPerSample = 4;
    QByteArray m_pending;
};

} // namespace jg
