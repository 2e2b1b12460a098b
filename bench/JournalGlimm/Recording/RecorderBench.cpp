// CPU cost of recording: what capturing a minute of 48 kHz mono audio costs
// in metering, AAC encoding and segment writes. The budget is 2 % of one core
// while recording, that is under 1.2 s of CPU per 60 s of audio; the counters
// report CPU seconds per minute of audio and the share of one core.
#include "JournalGlimm/Recording/AacEncoder.h"
#include "JournalGlimm/Recording/AudioInput.h"
#include "JournalGlimm/Recording/LevelMeter.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <numbers>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int chunkFrames = jg::AudioInput::sampleRate / 100; // 10 ms, as the audio server delivers
constexpr double audioSeconds = 60;

// A minute of a voice-like signal: two tones under a slow swell.
const std::vector<float>& minuteOfAudio()
{
    static const std::vector<float> samples = [] {
        std::vector<float> result(size_t(audioSeconds * jg::AudioInput::sampleRate));
        for (size_t i = 0; i < result.size(); ++i) {
            const double t = double(i) / jg::AudioInput::sampleRate;
            const double swell = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.7 * t);
            result[i] = float(swell * (0.2 * std::sin(2 * std::numbers::pi * 180 * t) +
                                       0.1 * std::sin(2 * std::numbers::pi * 2300 * t)));
        }
        return result;
    }();
    return samples;
}

double processCPUSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void reportPerMinute(benchmark::State& state, double cpuSeconds, double iterations)
{
    const double perMinute = cpuSeconds / iterations * (60.0 / audioSeconds);
    state.counters["cpu_s_per_audio_min"] = perMinute;
    state.counters["percent_of_one_core"] = perMinute / 60.0 * 100.0;
}

// The capture thread's work: meter and encode each 10 ms chunk and write its
// frames; the segment is finished (and flushed to disk) at the end.
void BM_CaptureAndEncodeOneMinute(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::vector<float>& audio = minuteOfAudio();
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCPUSeconds();
        jg::LevelMeter meter;
        jg::AacEncoder encoder(folder.filePath(QStringLiteral("bench.aac")));
        for (size_t offset = 0; offset < audio.size(); offset += chunkFrames) {
            const qsizetype count = qsizetype(std::min<size_t>(chunkFrames, audio.size() - offset));
            meter.accumulate(audio.data() + offset, count);
            encoder.encode(audio.data() + offset, count);
        }
        encoder.finish();
        cpu += processCPUSeconds() - before;
        benchmark::DoNotOptimize(encoder.framesWritten());
    }
    reportPerMinute(state, cpu, double(state.iterations()));
}
BENCHMARK(BM_CaptureAndEncodeOneMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

// Delivers the minute of audio from a thread of its own as fast as the
// recorder takes it, as a capture thread would in real time.
class PushSource final : public jg::AudioSource {
public:
    explicit PushSource(std::atomic<bool>& done) : m_done(done) {}
    ~PushSource() override { stop(); }

    void start(Callbacks callbacks) override
    {
        m_thread = std::jthread([this, callbacks = std::move(callbacks)](std::stop_token stop) {
            const std::vector<float>& audio = minuteOfAudio();
            for (size_t offset = 0; offset < audio.size() && !stop.stop_requested(); offset += chunkFrames) {
                const qsizetype count = qsizetype(std::min<size_t>(chunkFrames, audio.size() - offset));
                callbacks.onAudio(jg::PcmChunk{audio.data() + offset, count, jg::PcmSampleFormat::float32});
            }
            m_done = true;
        });
    }

    void stop() override
    {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
    }

private:
    std::atomic<bool>& m_done;
    std::jthread m_thread;
};

// A whole recording: start, a minute of capture with the meter ticking as it
// does every 50 ms (cpu_s_per_audio_min), then the stop's export to M4A with
// its read-back, a one-time cost at the end (stop_cpu_s). CPU of every thread
// counts.
void BM_RecordOneMinuteAndExport(benchmark::State& state)
{
    int argc = 1;
    char name[] = "RecorderBench";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    QTemporaryDir library;
    double cpu = 0;
    double stopCPU = 0;
    for (auto _ : state) {
        std::atomic<bool> done = false;
        jg::VoiceRecorder::Options options;
        options.audioSource = [&done] {
            return std::make_unique<PushSource>(done);
        };
        options.runsMeterLoop = false;
        jg::VoiceRecorder recorder(std::move(options));
        const double before = processCPUSeconds();
        recorder.start(library.filePath(QStringLiteral("recovery")));
        const int ticks = int(audioSeconds / jg::LevelMeter::tickSeconds);
        for (int tick = 0; tick < ticks; ++tick) {
            recorder.meterTick();
        }
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        recorder.waitForFileWork();
        const double captured = processCPUSeconds();
        cpu += captured - before;
        const jg::VoiceRecorder::StoppedRecording stopped = QCoro::waitFor(recorder.stop());
        recorder.finish(stopped.id, library.filePath(QStringLiteral("recovery")));
        recorder.waitForFileWork();
        stopCPU += processCPUSeconds() - captured;
        QFile::remove(stopped.url);
    }
    reportPerMinute(state, cpu, double(state.iterations()));
    state.counters["stop_cpu_s"] = stopCPU / double(state.iterations());
}
BENCHMARK(BM_RecordOneMinuteAndExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
