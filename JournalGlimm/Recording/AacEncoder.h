#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <atomic>
#include <memory>
#include <QString>
#include <vector>

namespace jg {

// Encodes 48 kHz mono float PCM into AAC-LC and appends each frame to a
// segment file as one ADTS frame, with one write(2) per frame: a process that
// is killed leaves a file of whole frames (at worst a torn last one, which the
// joiner drops). The encoder works in frames of 1024 samples and holds back
// about two frames (its 1024-sample priming plus look-ahead) until finish().
//
// encode() runs on the capture thread; flushToDisk() may run on another thread
// at the same time; finish() runs once, after the last encode().
class AacEncoder {
public:
    static constexpr int frameSamples = 1024;
    static constexpr int bitRate = 96000;

    // Creates (or truncates) the segment file, user-only, and opens the codec.
    // Throws JournalError::storage when the file cannot be created and
    // RecorderError::couldNotStart when the codec cannot be opened (the file
    // is removed again).
    explicit AacEncoder(const QString& path, const FileSystemCalls& calls = FileSystemCalls::posix());
    ~AacEncoder();

    AacEncoder(const AacEncoder&) = delete;
    AacEncoder& operator=(const AacEncoder&) = delete;

    // Encodes the samples and writes every completed frame. Throws
    // JournalError::storage when a write fails (the file is cut back to its
    // last whole frame) and RecorderError::couldNotStart when the codec fails;
    // the encoder takes nothing more after a failure.
    void encode(const float* samples, qsizetype count);

    // Pushes what was written so far to the disk. Throws JournalError::storage.
    void flushToDisk();

    // Encodes the held-back samples, writes the last frames, flushes the file
    // to disk and closes it. Throws like encode() and flushToDisk(); the file
    // is closed either way. Later calls do nothing.
    void finish();

    // Samples taken by encode(): the playing time of the segment so far is
    // samplesEncoded() / 48000 s. Readable from any thread.
    qint64 samplesEncoded() const { return m_samplesEncoded.load(std::memory_order_relaxed); }
    qint64 framesWritten() const { return m_framesWritten.load(std::memory_order_relaxed); }
    const QString& path() const { return m_path; }

private:
    struct Codec;

    void sendFrame(bool last);
    void writeFrame(const unsigned char* payload, int size);
    void closeFile();

    QString m_path;
    const FileSystemCalls& m_calls;
    int m_fd = -1;
    std::unique_ptr<Codec> m_codec;
    std::vector<float> m_pending; // samples waiting for a whole frame
    std::vector<char> m_frameBuffer;
    qint64 m_fileBytes = 0;
    bool m_failed = false;
    bool m_finished = false;
    std::atomic<qint64> m_samplesEncoded = 0;
    std::atomic<qint64> m_framesWritten = 0;
};

} // namespace jg
