/*
 * Makes AAC test audio by encoding a sine tone and putting a 7-byte ADTS header before each
 * packet, or by having the tone muxed into M4A. Other helpers walk such a stream by the lengths in
 * its headers, cut a file short, or build a lone frame whose header may disagree with its size.
 * Failures found here are thrown as std::runtime_error.
 */
#include "support/AudioFixtures.h"

#include <QFile>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace jg {

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("audio fixture: " + what);
}

int sampleRateIndex(int sampleRate)
{
    // The position in this table is the value the header stores, so the order matters: 48000 gives
    // 3.
    constexpr int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                             22050, 16000, 12000, 11025, 8000,  7350};
    for (int i = 0; i < 13; ++i) {
        if (rates[i] == sampleRate) {
            return i;
        }
    }
    fail("no ADTS index for " + std::to_string(sampleRate) + " Hz");
}

// The encoder's statistics lines would only clutter the test output.
void quietEncoder()
{
    av_log_set_level(AV_LOG_ERROR);
}

// `frameLength` counts the header too and is spread over bytes 3 to 5. For 300, byte 3 gets 0,
// byte 4 gets 37 and the top three bits of byte 5 get 4; frameOffsets() reads back 37 * 8 + 4 =
// 300.
QByteArray adtsHeader(int frameLength, int rateIndex, int channels)
{
    constexpr int aacLowProfile = 1; // object type 2, stored minus one
    QByteArray header(7, '\0');
    header[0] = char(0xFF);
    header[1] = char(0xF1); // MPEG-4, layer 0, no CRC
    header[2] = char((aacLowProfile << 6) | (rateIndex << 2) | ((channels >> 2) & 0x01));
    header[3] = char(((channels & 0x03) << 6) | ((frameLength >> 11) & 0x03));
    header[4] = char((frameLength >> 3) & 0xFF);
    header[5] = char(((frameLength & 0x07) << 5) | 0x1F);
    header[6] = char(0xFC); // buffer fullness all ones, one raw data block
    return header;
}

} // namespace

QByteArray AudioFixtures::adtsTone(const Tone& tone)
{
    // Looked up before encoding, so an unsupported rate fails at once.
    const int rateIndex = sampleRateIndex(tone.sampleRate);
    QByteArray adts;
    quietEncoder();
    SineTone::encode(tone, [&](const QByteArray& packet) {
        const qsizetype frameLength = packet.size() + 7;
        // The length field has 13 bits, so a packet may have at most 8191 - 7 = 8184 bytes.
        if (frameLength > 0x1FFF) {
            fail("AAC frame too long for ADTS");
        }
        adts.append(adtsHeader(int(frameLength), rateIndex, tone.channels));
        adts.append(packet);
    });
    return adts;
}

QByteArray AudioFixtures::writeADTS(const QString& path, const Tone& tone)
{
    const QByteArray adts = adtsTone(tone);
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(adts) != adts.size()) {
        fail("cannot write " + path.toStdString());
    }
    return adts;
}

void AudioFixtures::writeM4A(const QString& path, const Tone& tone)
{
    quietEncoder();
    SineTone::writeM4A(path, tone);
}

QList<qint64> AudioFixtures::frameOffsets(const QByteArray& adts)
{
    QList<qint64> offsets;
    qint64 offset = 0;
    // Fewer than 7 bytes at the end are ignored, but a last frame with a whole header and a cut
    // body is still listed.
    while (offset + 7 <= adts.size()) {
        const auto byte = [&](int i) {
            return quint8(adts[offset + i]);
        };
        const qint64 length =
            (qint64(byte(3) & 0x03) << 11) | (qint64(byte(4)) << 3) | (qint64(byte(5)) >> 5);
        // A length below the header's own size cannot be a frame, and 0 would keep the loop in
        // place for ever.
        if (length < 7) {
            break;
        }
        offsets.append(offset);
        offset += length;
    }
    return offsets;
}

void AudioFixtures::truncateFile(const QString& path, qint64 bytes)
{
    if (!QFile::resize(path, bytes)) {
        fail("cannot truncate " + path.toStdString());
    }
}

QByteArray AudioFixtures::syntheticFrame(int length, int sampleRateIndex, bool withCRC)
{
    const int headerSize = withCRC ? 9 : 7;
    // The header always fits: a `length` of 3 still gives 7 bytes, or 9 with a CRC, while the
    // header says 3.
    QByteArray frame(std::max(length, headerSize), '\0');
    frame[0] = char(0xFF);
    // The lowest bit set means no CRC; when it is clear, the two CRC bytes stay zero.
    frame[1] = char(withCRC ? 0xF0 : 0xF1);
    frame[2] = char((1 << 6) | ((sampleRateIndex & 0x0F) << 2));
    frame[3] = char((1 << 6) | ((length >> 11) & 0x03));
    frame[4] = char((length >> 3) & 0xFF);
    frame[5] = char(((length & 0x07) << 5) | 0x1F);
    frame[6] = char(0xFC);
    return frame;
}

} // namespace jg
