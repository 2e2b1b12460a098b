/*
 * Samples are gathered into frames of fixed size and given to the codec, which hands each packet
 * back through a callback that writes it to the file behind its own ADTS header. As every packet
 * carries its header, the file can be played up to its last whole frame whenever writing stops. An
 * error while encoding is remembered: later samples are ignored, and finish() then only flushes
 * and closes what was already written.
 */
#include "JournalGlimm/Recording/AacEncoder.h"

#include "JournalCore/Media/MediaModule.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Recording/AudioInput.h"
#include "JournalGlimm/Recording/RecorderError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <unistd.h>

namespace jg {

namespace {

constexpr int adtsHeaderBytes = 7;
// The header's length field has 13 bits and counts the header too, so a payload can be at most
// 8191 - 7 = 8184 bytes.
constexpr int adtsMaximumFrameBytes = 0x1FFF;
constexpr int sampleRateIndex48k = 3;

// The detail goes to the log alone; the caller gets couldNotStart even when the codec fails in the
// middle of a recording.
[[noreturn]] void codecFailed(const QString& step, const QString& why)
{
    log(QStringLiteral("recorder: aac encoder: ") + step + QStringLiteral(": ") + why);
    throw RecorderError::couldNotStart();
}

[[noreturn]] void codecFailed(const MediaCodecs::Failed& failure)
{
    codecFailed(QString::fromLatin1(failure.what()), MediaModule::codecs().errorText(failure.status()));
}

// Error texts name the file without its folders. Without a slash lastIndexOf gives -1, and the
// whole path is returned.
QString fileName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString withErrno(const QString& text, int error)
{
    return text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The 7-byte ADTS header without CRC: MPEG-4, AAC-LC, 48 kHz, mono.
void putADTSHeader(char* header, int frameLength)
{
    constexpr int lowComplexityProfile = 1; // object type 2, stored minus one
    constexpr int channelConfiguration = AudioInput::channels;
    header[0] = char(0xFF);
    header[1] = char(0xF1);
    header[2] =
        char((lowComplexityProfile << 6) | (sampleRateIndex48k << 2) | ((channelConfiguration >> 2) & 0x1));
    // The length is spread over three bytes as 2, 8 and 3 bits. For 300 these are 0, 37 and 4,
    // since 37 * 8 + 4 = 300.
    header[3] = char(((channelConfiguration & 0x3) << 6) | ((frameLength >> 11) & 0x3));
    header[4] = char((frameLength >> 3) & 0xFF);
    header[5] = char(((frameLength & 0x7) << 5) | 0x1F);
    header[6] = char(0xFC); // buffer fullness "variable", one raw data block
}

} // namespace

// The sink captures the encoder's `this`, so the encoder has to stay at its address while this
// exists.
struct AacEncoder::Codec {
    std::unique_ptr<MediaCodecs::AacStream> stream;
    MediaCodecs::AacStream::PacketSink write;
};

AacEncoder::AacEncoder(const QString& path, const FileSystemCalls& calls) : m_path(path), m_calls(calls)
{
    m_fd = m_calls.open(QFile::encodeName(path), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        throw JournalError::storage(withErrno(QStringLiteral("Could not create ") + fileName(path), errno));
    }
    try {
        m_codec = std::make_unique<Codec>();
        try {
            m_codec->stream =
                MediaModule::codecs().openAacStream(AudioInput::sampleRate, AudioInput::channels, bitRate,
                                                    MediaCodecs::Configuration::inEveryFrame);
        } catch (const MediaCodecs::Failed& failure) {
            codecFailed(failure);
        } catch (const JournalError& error) {
            // The codecs' module could not be loaded.
            codecFailed(QStringLiteral("module"), QString::fromUtf8(error.what()));
        }
        m_codec->write = [this](const unsigned char* payload, int size) {
            writeFrame(payload, size);
        };
    } catch (...) {
        // The destructor does not run when a constructor throws, so the descriptor and the empty
        // file are cleared away here.
        closeFile();
        QFile::remove(path);
        throw;
    }
    m_pending.reserve(frameSamples);
    m_frameBuffer.resize(adtsMaximumFrameBytes);
}

// Without finish() the samples still pending and those the codec holds back are lost; the frames
// already written stay.
AacEncoder::~AacEncoder()
{
    closeFile();
}

void AacEncoder::encode(const float* samples, qsizetype count)
{
    if (m_failed || m_finished) {
        return;
    }
    try {
        while (count > 0) {
            // If a frame lacks 100 samples and 250 arrive, 100 complete it and the other 150 go on
            // to the next.
            const qsizetype take = std::min<qsizetype>(count, frameSamples - qsizetype(m_pending.size()));
            m_pending.insert(m_pending.end(), samples, samples + take);
            samples += take;
            count -= take;
            m_samplesEncoded.fetch_add(take, std::memory_order_relaxed);
            if (qsizetype(m_pending.size()) == frameSamples) {
                sendFrame(false);
            }
        }
    } catch (...) {
        m_failed = true;
        throw;
    }
}

// Covers the frames already written; samples waiting in m_pending are not included.
void AacEncoder::flushToDisk()
{
    if (m_fd < 0) {
        return;
    }
    if (m_calls.fsync(m_fd) != 0) {
        throw JournalError::storage(withErrno(QStringLiteral("Could not flush ") + fileName(m_path), errno));
    }
}

void AacEncoder::finish()
{
    if (m_finished) {
        return;
    }
    // Set before the work, so a finish() that throws is not repeated by a second call.
    m_finished = true;
    try {
        if (!m_failed) {
            if (!m_pending.empty()) {
                sendFrame(true);
            }
            try {
                m_codec->stream->finish(m_codec->write);
            } catch (const MediaCodecs::Failed& failure) {
                codecFailed(failure);
            }
        }
        flushToDisk();
    } catch (...) {
        closeFile();
        throw;
    }
    // The descriptor is given up before closing, so that the destructor cannot close it again,
    // even if this close reports an error.
    const int fd = m_fd;
    m_fd = -1;
    if (m_calls.close(fd) != 0) {
        throw JournalError::storage(withErrno(QStringLiteral("Could not close ") + fileName(m_path), errno));
    }
}

void AacEncoder::sendFrame(bool last)
{
    // Only the last frame may be short; the encoder pads it. The encoder takes
    // planar float only; for one channel that is the interleaved float the
    // capture delivers.
    const int count = last ? int(m_pending.size()) : frameSamples;
    const float* planes[] = {m_pending.data()};
    try {
        m_codec->stream->encode(planes, count, m_codec->write);
    } catch (const MediaCodecs::Failed& failure) {
        codecFailed(failure);
    }
    m_pending.clear();
}

void AacEncoder::writeFrame(const unsigned char* payload, int size)
{
    const int frameLength = adtsHeaderBytes + size;
    if (size <= 0 || frameLength > adtsMaximumFrameBytes) {
        codecFailed(QStringLiteral("frame of ") + QString::number(size) + QStringLiteral(" bytes"),
                    QStringLiteral("not an ADTS frame"));
    }
    putADTSHeader(m_frameBuffer.data(), frameLength);
    std::memcpy(m_frameBuffer.data() + adtsHeaderBytes, payload, size_t(size));
    // Header and payload go out in one call, so a kill between frames never
    // leaves a header without its payload. A short write (a full disk) is
    // continued; a failure cuts the file back to its last whole frame.
    qint64 written = 0;
    while (written < frameLength) {
        const ssize_t result =
            m_calls.write(m_fd, m_frameBuffer.data() + written, size_t(frameLength - written));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk.
            const int error = result < 0 ? errno : ENOSPC;
            // With 1000 bytes of whole frames in the file and 120 of the next written, the file is
            // cut back to 1000. The offset is moved as well, because ftruncate leaves it where it
            // was.
            if (written > 0) {
                [[maybe_unused]] const int ignored = ::ftruncate(m_fd, off_t(m_fileBytes));
                ::lseek(m_fd, off_t(m_fileBytes), SEEK_SET);
            }
            throw JournalError::storage(
                withErrno(QStringLiteral("Could not write ") + fileName(m_path), error));
        }
        written += result;
    }
    // Counted only once the whole frame is out, which makes m_fileBytes the place to cut back to.
    m_fileBytes += frameLength;
    m_framesWritten.fetch_add(1, std::memory_order_relaxed);
}

void AacEncoder::closeFile()
{
    if (m_fd >= 0) {
        m_calls.close(m_fd);
        m_fd = -1;
    }
}

} // namespace jg
