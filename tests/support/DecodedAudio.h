#pragma once

#include <QString>
#include <vector>

namespace jg {

// Reads back what a test recorded: the first audio track of a file decoded
// with libavcodec, mixed down to mono float.
namespace DecodedAudio {

struct Samples {
    std::vector<float> mono;
    int sampleRate = 0;

    double seconds() const { return sampleRate > 0 ? double(mono.size()) / sampleRate : 0; }
};

// Throws std::runtime_error when the file cannot be opened or decoded.
Samples decode(const QString& path);

// The root-mean-square level of the samples in dB relative to full scale;
// minus infinity for silence or no samples.
double rmsDecibels(const std::vector<float>& samples);

// The share (0…1) of the samples' power that lies at `frequency`, measured
// with the Goertzel algorithm: close to 1 for a pure tone at that frequency,
// close to 0 for other tones or noise.
double toneShare(const std::vector<float>& samples, int sampleRate, double frequency);

// The frequency from `low` to `high` (in steps of `step` Hz) that holds the
// largest share of the samples' power.
double dominantFrequency(const std::vector<float>& samples, int sampleRate, double low, double high,
                         double step = 1);

} // namespace DecodedAudio

} // namespace jg
