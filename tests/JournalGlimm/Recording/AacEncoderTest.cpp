/*
 * Runs AacEncoder on real files in a temporary folder and judges it by the bytes it leaves behind.
 * A generated sine goes in as mono 48 kHz floats; the file is then read back and scanned for whole
 * ADTS frames, and in the first test also decoded to hear whether the tone survived. Failures are
 * provoked with a disk that fills up and a folder that does not exist.
 */
#include "JournalGlimm/Recording/AacEncoder.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Recording/RecordingFiles.h"
#include "support/DecodedAudio.h"
#include "support/FillingDisk.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

namespace jg {
namespace {

std::vector<float> tone(double seconds, double frequency = 440, double amplitude = 0.4)
{
    // Rounding keeps a product that lands just under a whole number from losing a sample; 1.0 s
    // gives 48000.
    std::vector<float> samples(size_t(std::llround(seconds * 48000)));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / 48000));
    }
    return samples;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which the frame counts in the tests then catch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AacEncoderTest, WritesWholeADTSFramesOfTheTone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("segment.aac"));
    AacEncoder encoder(path);
    const std::vector<float> samples = tone(1.0);
    // Uneven pieces, as the capture delivers them.
    for (size_t offset = 0; offset < samples.size(); offset += 700) {
        // 48000 samples make 68 pieces of 700 and a last one of 400; the minimum keeps that one
        // inside the vector.
        encoder.encode(samples.data() + offset, qsizetype(std::min<size_t>(700, samples.size() - offset)));
    }
    EXPECT_EQ(encoder.samplesEncoded(), 48000);
    encoder.finish();

    const QByteArray bytes = readAll(path);
    const ADTS::Scan scan = ADTS::scan(bytes);
    EXPECT_EQ(scan.validBytes, bytes.size()) << "nothing but whole frames";
    EXPECT_EQ(scan.frames, encoder.framesWritten());
    EXPECT_EQ(scan.sampleRate, 48000);
    // One second is 46.875 frames; the priming frame and the padded last
    // frame come on top.
    EXPECT_GE(scan.frames, 47);
    EXPECT_LE(scan.frames, 49);

    const DecodedAudio::Samples decoded = DecodedAudio::decode(path);
    EXPECT_EQ(decoded.sampleRate, 48000);
    // Skips the first quarter second, where the priming lies. The end iterator needs at least
    // 48000 decoded samples to be valid.
    const std::vector<float> middle(decoded.mono.begin() + 12000, decoded.mono.begin() + 12000 + 36000);
    EXPECT_GT(DecodedAudio::toneShare(middle, 48000, 440), 0.9);
}

TEST(AacEncoderTest, AFullDiskLeavesOnlyWholeFramesAndStopsTheEncoder)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("segment.aac"));
    FillingDisk disk(2000); // a few frames and part of the next
    AacEncoder encoder(path, disk);
    const std::vector<float> samples = tone(2.0);
    try {
        encoder.encode(samples.data(), qsizetype(samples.size()));
        FAIL() << "the full disk went unnoticed";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("segment.aac")));
    }
    const qint64 samplesBefore = encoder.samplesEncoded();
    encoder.encode(samples.data(), 1024); // ignored after a failure
    EXPECT_EQ(encoder.samplesEncoded(), samplesBefore);
    // The error was already thrown by encode(), so finishing afterwards must stay silent.
    EXPECT_NO_THROW(encoder.finish());

    const QByteArray bytes = readAll(path);
    const ADTS::Scan scan = ADTS::scan(bytes);
    EXPECT_GT(scan.frames, 0);
    EXPECT_EQ(scan.validBytes, bytes.size()) << "the torn frame was cut away";
    EXPECT_LE(bytes.size(), 2000);
}

TEST(AacEncoderTest, AFileThatCannotBeCreatedIsAStorageError)
{
    QTemporaryDir folder;
    EXPECT_THROW(AacEncoder(folder.filePath(QStringLiteral("missing/segment.aac"))), JournalError);
}

} // namespace
} // namespace jg
