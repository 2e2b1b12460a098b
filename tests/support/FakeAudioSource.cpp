/*
 * Synthesizes a sine tone and pushes it chunk by chunk into a recorder's callbacks, on the
 * caller's thread or on one the source owns. The input and the sources from its factory hold one
 * Shared block, so a new level, frequency or format reaches a running source with its next chunk,
 * while the pace is read only in start(). A source enters itself there as the running one in
 * start() and leaves in stop() or fail(); deliver() and failRunning() find their target through
 * that pointer. The mutex is released before a callback runs, so a callback may use the input's
 * setters and getters.
 */
#include "support/FakeAudioSource.h"

#include "JournalGlimm/Recording/RecorderError.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace jg {

class FakeAudioSource;

struct FakeAudioInput::Shared {
    // Mutable because synthesize() locks it through a const reference.
    mutable std::mutex mutex;
    double level = -10;
    double frequency = 440;
    PcmSampleFormat format = PcmSampleFormat::float32;
    Pace pace = Pace::manual;
    bool failsToStart = false;
    int sourcesMade = 0;
    int starts = 0;
    // Not owned; null while nothing runs. If several sources start, the last one started holds
    // this place.
    FakeAudioSource* running = nullptr;
    // Atomic, so play() can add to it and a test can read it without the mutex.
    std::atomic<qint64> framesDelivered = 0;
};

namespace {

// Fills `bytes` with `frames` samples of the tone, continuing at `phase`.
void synthesize(const FakeAudioInput::Shared& settings, qsizetype frames, double& phase,
                std::vector<char>& bytes)
{
    double level;
    double frequency;
    PcmSampleFormat format;
    {
        const std::lock_guard lock(settings.mutex);
        level = settings.level;
        frequency = settings.frequency;
        format = settings.format;
    }
    // The RMS of a sine is its peak divided by the square root of 2, so the factor turns RMS into
    // peak: -10 dB gives 1.414 * 0.316, about 0.447. Above roughly -3 dB the peak exceeds 1 and
    // the clamp below flattens the wave.
    const double amplitude = std::isfinite(level) ? std::sqrt(2.0) * std::pow(10.0, level / 20.0) : 0.0;
    const double step = 2 * std::numbers::pi * frequency / AudioInput::sampleRate;
    const size_t sampleBytes = format == PcmSampleFormat::float32 ? sizeof(float) : sizeof(qint16);
    bytes.resize(size_t(frames) * sampleBytes);
    for (qsizetype i = 0; i < frames; ++i) {
        const double value = std::clamp(amplitude * std::sin(phase), -1.0, 1.0);
        // Wrapping keeps the phase small, so precision does not fade in long runs. The caller
        // keeps it between chunks, which joins them without a jump.
        phase = std::fmod(phase + step, 2 * std::numbers::pi);
        if (format == PcmSampleFormat::float32) {
            reinterpret_cast<float*>(bytes.data())[i] = float(value);
        } else {
            // The clamp bounds the result to -32767..32767, so the cast cannot overflow.
            reinterpret_cast<qint16*>(bytes.data())[i] = qint16(std::lround(value * 32767.0));
        }
    }
}

} // namespace

class FakeAudioSource final : public AudioSource {
public:
    explicit FakeAudioSource(std::shared_ptr<FakeAudioInput::Shared> shared) : m_shared(std::move(shared)) {}
    ~FakeAudioSource() override { stop(); }

    void start(Callbacks callbacks) override
    {
        // Ends an earlier run before its callbacks are replaced. It must come before the lock
        // below, because stop() takes the same non-recursive mutex.
        stop();
        FakeAudioInput::Pace pace;
        {
            const std::lock_guard lock(m_shared->mutex);
            if (m_shared->failsToStart) {
                // Thrown before the count goes up, so starts() counts successful starts only.
                throw RecorderError::couldNotStart();
            }
            ++m_shared->starts;
            m_callbacks = std::move(callbacks);
            m_shared->running = this;
            pace = m_shared->pace;
        }
        if (pace != FakeAudioInput::Pace::manual) {
            // The callbacks are already in place when the thread begins to use them.
            m_thread = std::jthread([this, pace](std::stop_token stop) { run(stop, pace); });
        }
    }

    void stop() override
    {
        // Join before locking: the thread takes the mutex for each chunk, so joining with it held
        // would deadlock. For the same reason of waiting on itself, the source's own thread must
        // not call stop().
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
        const std::lock_guard lock(m_shared->mutex);
        // Another source may have started since; its entry must stay.
        if (m_shared->running == this) {
            m_shared->running = nullptr;
        }
        m_callbacks = {};
    }

    // The calling thread stands in for the capture thread.
    qint64 play(qsizetype frames, int chunkFrames)
    {
        qint64 delivered = 0;
        while (delivered < frames) {
            // The last chunk may be short: 1000 frames in chunks of 480 arrive as 480, 480 and 40.
            // chunkFrames must be positive, or the loop would not advance.
            const qsizetype chunk = std::min<qsizetype>(chunkFrames, frames - delivered);
            synthesize(*m_shared, chunk, m_phase, m_bytes);
            // The chunk points into m_bytes, which the next chunk overwrites, so a receiver that
            // keeps the audio has to copy it.
            m_callbacks.onAudio(PcmChunk{m_bytes.data(), chunk, formatNow()});
            delivered += chunk;
            m_shared->framesDelivered += chunk;
        }
        return delivered;
    }

    void fail(const QString& message)
    {
        // A copy, because the handler may call stop(), which clears m_callbacks while the handler
        // is still running.
        auto onFailure = m_callbacks.onFailure;
        {
            const std::lock_guard lock(m_shared->mutex);
            if (m_shared->running == this) {
                m_shared->running = nullptr;
            }
        }
        if (onFailure) {
            onFailure(message);
        }
    }

private:
    PcmSampleFormat formatNow() const
    {
        const std::lock_guard lock(m_shared->mutex);
        return m_shared->format;
    }

    void run(const std::stop_token& stop, FakeAudioInput::Pace pace)
    {
        constexpr int chunkFrames = AudioInput::sampleRate / 100; // 10 ms
        auto deadline = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            play(chunkFrames, chunkFrames);
            if (pace == FakeAudioInput::Pace::realTime) {
                // Counting from the previous deadline rather than from now keeps the time spent in
                // callbacks from adding up as drift.
                deadline += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(deadline);
            }
        }
    }

    std::shared_ptr<FakeAudioInput::Shared> m_shared;
    Callbacks m_callbacks;
    double m_phase = 0;
    std::vector<char> m_bytes;
    std::jthread m_thread;
};

FakeAudioInput::FakeAudioInput() : m_shared(std::make_shared<Shared>()) {}

FakeAudioInput::~FakeAudioInput() = default;

AudioSourceFactory FakeAudioInput::factory() const
{
    // Captures the shared block and not the input, so the factory stays usable after the input is
    // gone.
    return [shared = m_shared]() -> std::unique_ptr<AudioSource> {
        {
            const std::lock_guard lock(shared->mutex);
            ++shared->sourcesMade;
        }
        return std::make_unique<FakeAudioSource>(shared);
    };
}

void FakeAudioInput::setLevel(double decibels)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->level = decibels;
}

void FakeAudioInput::setFrequency(double hertz)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->frequency = hertz;
}

void FakeAudioInput::setFormat(PcmSampleFormat format)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->format = format;
}

void FakeAudioInput::setPace(Pace pace)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->pace = pace;
}

void FakeAudioInput::setFailsToStart(bool fails)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->failsToStart = fails;
}

int FakeAudioInput::sourcesMade() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->sourcesMade;
}

int FakeAudioInput::starts() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->starts;
}

bool FakeAudioInput::isRunning() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->running != nullptr;
}

qint64 FakeAudioInput::framesDelivered() const
{
    return m_shared->framesDelivered;
}

qint64 FakeAudioInput::deliver(double seconds, int chunkFrames)
{
    FakeAudioSource* source;
    {
        const std::lock_guard lock(m_shared->mutex);
        source = m_shared->running;
    }
    // The lock is already released here, since play() takes it again for each chunk.
    if (source == nullptr) {
        return 0;
    }
    return source->play(std::llround(seconds * AudioInput::sampleRate), chunkFrames);
}

void FakeAudioInput::failRunning(const QString& message)
{
    FakeAudioSource* source;
    {
        const std::lock_guard lock(m_shared->mutex);
        source = m_shared->running;
    }
    if (source != nullptr) {
        source->fail(message);
    }
}

} // namespace jg
