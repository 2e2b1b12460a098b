/*
 * Input is queued both as given and as a mono mix, and output is made one hop, half a window, at a
 * time. For each hop the mix picks where the next window starts, and the window's rising half is
 * added to the falling half kept from the window before. m_nominal advances by hop times rate
 * whatever start was picked, so small shifts never add up to drift. Positions are absolute frames
 * since reset(), and m_inputBase maps them onto the buffers as old input is dropped. pull() drives
 * all this and stops early when push() must bring more, until finish() lets the rest run out.
 */
#include "JournalGlimm/Playback/TimeStretch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace jg {

namespace {

// Windows of 25 ms hold a few periods of any voice; each may move 6 ms from
// its place to meet the waveform, more than a low voice's period takes.
constexpr double windowSeconds = 0.025;
constexpr double toleranceSeconds = 0.006;
// The waveforms are compared at about 11 kHz: enough for a voice's shape.
constexpr int compareRate = 11025;

} // namespace

// At 48000 Hz the window is 1200 frames, the hop 600, the tolerance 288 and the compare stride 4.
// The window is made even so that two hops fill it exactly, and the lower limits keep every size
// usable at very low sample rates.
TimeStretch::TimeStretch(int sampleRate, int channels)
    : m_channels(std::max(1, channels)),
      m_window(std::max<qsizetype>(64, qsizetype(std::lround(sampleRate * windowSeconds)) & ~qsizetype(1))),
      m_tolerance(std::max<qsizetype>(1, qsizetype(std::lround(sampleRate * toleranceSeconds)))),
      m_compareStride(std::max(1, sampleRate / compareRate))
{
    // A periodic Hann window: two of them half a window apart add up to one,
    // so windows taken in their natural order give the input back.
    m_shape.resize(size_t(m_window));
    for (qsizetype i = 0; i < m_window; ++i) {
        m_shape[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(m_window)));
    }
    reset();
}

// Zero, negative and NaN rates are ignored, because makeHop() divides by the rate.
void TimeStretch::setRate(double rate)
{
    if (rate > 0) {
        m_rate = rate;
    }
}

void TimeStretch::reset()
{
    m_input.clear();
    m_inputMono.clear();
    m_inputBase = 0;
    m_finished = false;
    m_previous = 0;
    m_nominal = 0;
    m_started = false;
    m_tail.assign(size_t(hop() * m_channels), 0.0f);
    m_hop.clear();
    m_hopPulled = 0;
    m_hopRate = m_rate;
    m_outputPosition = 0;
    m_done = false;
}

// The mix holds one value per frame, so its size is also the count of frames kept, which
// inputEnd() relies on. Both buffers must grow and shrink together.
void TimeStretch::push(const float* samples, qsizetype frames)
{
    m_input.insert(m_input.end(), samples, samples + frames * m_channels);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        float sum = 0;
        for (int channel = 0; channel < m_channels; ++channel) {
            sum += samples[frame * m_channels + channel];
        }
        m_inputMono.push_back(sum / float(m_channels));
    }
}

void TimeStretch::finish()
{
    m_finished = true;
}

qsizetype TimeStretch::inputEnd() const
{
    return m_inputBase + qsizetype(m_inputMono.size());
}

// Reading outside the kept input gives silence, which lets the last windows reach past the end
// without a special case.
float TimeStretch::sample(qsizetype frame, int channel) const
{
    if (frame < m_inputBase || frame >= inputEnd()) {
        return 0;
    }
    return m_input[size_t((frame - m_inputBase) * m_channels + channel)];
}

float TimeStretch::mono(qsizetype frame) const
{
    if (frame < m_inputBase || frame >= inputEnd()) {
        return 0;
    }
    return m_inputMono[size_t(frame - m_inputBase)];
}

bool TimeStretch::canMakeHop() const
{
    if (m_done) {
        return false;
    }
    if (m_finished) {
        return m_nominal < double(inputEnd());
    }
    // The search may pick a start as late as nominal + tolerance, and a whole window is read from
    // there. At 48000 Hz the first hop therefore waits for 288 + 1200 = 1488 frames. Once the
    // input is finished, one remaining frame is enough.
    const qsizetype natural = m_started ? m_previous + hop() : 0;
    const qsizetype nominal = qsizetype(std::llround(m_nominal));
    return inputEnd() >= std::max(nominal + m_tolerance, natural) + m_window;
}

// The start near `nominal` whose first half looks most like what follows
// the last window (`natural`), by normalised correlation.
qsizetype TimeStretch::bestStart(qsizetype natural, qsizetype nominal) const
{
    const qsizetype low = std::max<qsizetype>(0, nominal - m_tolerance);
    const qsizetype high = nominal + m_tolerance;
    const qsizetype compared = hop();
    std::vector<float> wanted;
    for (qsizetype j = 0; j < compared; j += m_compareStride) {
        wanted.push_back(mono(natural + j));
    }
    // Copied once, so that the inner loop below indexes plain memory instead of checking bounds
    // for each sample.
    std::vector<float> region(size_t(high - low + compared));
    for (qsizetype j = 0; j < qsizetype(region.size()); ++j) {
        region[size_t(j)] = mono(low + j);
    }
    qsizetype best = std::clamp(natural, low, high);
    double bestScore = -std::numeric_limits<double>::infinity();
    for (qsizetype start = low; start <= high; ++start) {
        const float* candidate = region.data() + (start - low);
        double dot = 0;
        double energy = 0;
        for (size_t j = 0; j < wanted.size(); ++j) {
            const double value = candidate[qsizetype(j) * m_compareStride];
            dot += double(wanted[j]) * value;
            energy += value * value;
        }
        // The energy of `wanted` is the same for every candidate and is left out, as it cannot
        // change the order. The small constant avoids dividing by zero in silence, where all
        // scores are 0 and the earliest start wins.
        const double score = dot / std::sqrt(energy + 1e-12);
        if (score > bestScore) {
            bestScore = score;
            best = start;
        }
    }
    return best;
}

void TimeStretch::makeHop()
{
    const qsizetype half = hop();
    const qsizetype natural = m_started ? m_previous + half : 0;
    const qsizetype nominal = qsizetype(std::llround(m_nominal));
    if (!m_started) {
        // As if a window had been taken half a window before the start.
        for (qsizetype i = 0; i < half; ++i) {
            for (int channel = 0; channel < m_channels; ++channel) {
                // The falling half of the shape over the first frames complements the rising half
                // added below, so the sound begins at full level instead of fading in.
                m_tail[size_t(i * m_channels + channel)] = sample(i, channel) * m_shape[size_t(half + i)];
            }
        }
        m_started = true;
    }
    // At the normal rate the natural continuation is the input itself.
    const qsizetype start =
        m_rate == 1.0 && std::abs(natural - nominal) <= m_tolerance ? natural : bestStart(natural, nominal);

    qsizetype frames = half;
    if (m_finished) {
        // The last hop stops where the input does.
        const double left = double(inputEnd()) - m_nominal;
        if (left <= double(half) * m_rate) {
            // At 2× with 500 input frames left, 250 output frames remain to be made. A full hop of
            // 600 would have used up 1200.
            frames = std::clamp<qsizetype>(qsizetype(std::ceil(left / m_rate)), 0, half);
            m_done = true;
        }
    }
    m_hop.resize(size_t(frames * m_channels));
    for (qsizetype i = 0; i < half; ++i) {
        for (int channel = 0; channel < m_channels; ++channel) {
            const size_t at = size_t(i * m_channels + channel);
            if (i < frames) {
                m_hop[at] = m_tail[at] + sample(start + i, channel) * m_shape[size_t(i)];
            }
            // The old tail value has to be read above before it is replaced here. The tail is
            // refilled even beyond a shortened last hop.
            m_tail[at] = sample(start + half + i, channel) * m_shape[size_t(half + i)];
        }
    }
    m_hopPulled = 0;
    m_hopRate = m_rate;
    // The position follows the nominal place, not the start picked, so it does not jitter by the
    // tolerance.
    m_outputPosition = m_nominal;
    m_previous = start;
    m_nominal += double(half) * m_rate;
    // The next hop needs input from its natural continuation and from the earliest place its
    // search may reach, so only what lies before both can go.
    dropInputBefore(std::min(start + half, qsizetype(std::llround(m_nominal)) - m_tolerance));
}

void TimeStretch::dropInputBefore(qsizetype frame)
{
    // In batches: the kept input moves to the front of its buffer.
    const qsizetype dropped = frame - m_inputBase;
    if (dropped < 4 * m_window) {
        return;
    }
    // At high rates the next nominal place can lie beyond what was pushed so far, so no more is
    // removed than is there.
    const qsizetype removed = std::min(dropped, qsizetype(m_inputMono.size()));
    m_input.erase(m_input.begin(), m_input.begin() + removed * m_channels);
    m_inputMono.erase(m_inputMono.begin(), m_inputMono.begin() + removed);
    m_inputBase += removed;
}

qsizetype TimeStretch::pull(std::vector<float>& out, qsizetype frames)
{
    qsizetype made = 0;
    while (made < frames) {
        const qsizetype hopFrames = qsizetype(m_hop.size()) / m_channels;
        if (m_hopPulled == hopFrames) {
            if (!canMakeHop()) {
                if (m_finished) {
                    m_done = true;
                }
                break;
            }
            makeHop();
            continue;
        }
        const qsizetype taken = std::min(frames - made, hopFrames - m_hopPulled);
        const auto from = m_hop.begin() + m_hopPulled * m_channels;
        out.insert(out.end(), from, from + taken * m_channels);
        m_hopPulled += taken;
        made += taken;
        // The rate this hop was made with counts here, since setRate() may have changed m_rate
        // while the hop is only partly pulled.
        m_outputPosition += double(taken) * m_hopRate;
    }
    return made;
}

bool TimeStretch::atEnd() const
{
    const bool hopPulled = m_hopPulled == qsizetype(m_hop.size()) / m_channels;
    // The nominal place is checked as well, because finish() may come after the last hop was
    // pulled, before another pull() could set m_done.
    return m_finished && hopPulled && (m_done || m_nominal >= double(inputEnd()));
}

} // namespace jg
