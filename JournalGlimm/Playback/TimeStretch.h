#pragma once

#include <QtGlobal>
#include <vector>

namespace jg {

// Plays interleaved float samples faster or slower at their own pitch, as a
// listener expects a voice at 2× to sound: by overlap-adding short windows
// of the input, each taken where it best continues the waveform of the one
// before (waveform-similarity overlap-add). At 1× the output is the input.
//
// A new rate applies from the next window on, and the windows overlap, so a
// change while playing is heard without a gap or a click. Input goes in with
// push() as it is decoded, output comes out with pull(); one owner at a time.
class TimeStretch {
public:
    TimeStretch(int sampleRate, int channels);

    // Input frames per output frame from the next window on; above 0.
    void setRate(double rate);
    double rate() const { return m_rate; }

    // Starts over with no input (after a seek); the rate stays.
    void reset();
    // Appends `frames` frames of input.
    void push(const float* samples, qsizetype frames);
    // No more input comes: the rest plays out.
    void finish();

    // Appends up to `frames` frames of output to `out` and returns how many:
    // fewer when more input is needed, or at the end.
    qsizetype pull(std::vector<float>& out, qsizetype frames);
    // Every frame of the finished input was given out.
    bool atEnd() const;
    // The input frame (counted from the last reset) that the next frame
    // pulled stands for.
    double inputPosition() const { return m_outputPosition; }

    // The window length and hop in frames, and how far from its nominal
    // place a window may be taken.
    qsizetype window() const { return m_window; }
    qsizetype hop() const { return m_window / 2; }
    qsizetype tolerance() const { return m_tolerance; }

private:
    bool canMakeHop() const;
    void makeHop();
    qsizetype bestStart(qsizetype natural, qsizetype nominal) const;
    // Sample of absolute input frame `frame`; silence past the end.
    float sample(qsizetype frame, int channel) const;
    float mono(qsizetype frame) const;
    qsizetype inputEnd() const;
    void dropInputBefore(qsizetype frame);

    int m_channels;
    qsizetype m_window;
    qsizetype m_tolerance;
    // Every how many frames the waveforms are compared.
    qsizetype m_compareStride;
    std::vector<float> m_shape;

    double m_rate = 1;
    std::vector<float> m_input;
    std::vector<float> m_inputMono;
    // The absolute frame of m_input's first frame.
    qsizetype m_inputBase = 0;
    bool m_finished = false;

    // Where the last window was taken, and where the next one belongs.
    qsizetype m_previous = 0;
    double m_nominal = 0;
    bool m_started = false;
    // The second half of the last window, to be added to the next one's first.
    std::vector<float> m_tail;

    // The last hop made and how much of it was pulled.
    std::vector<float> m_hop;
    qsizetype m_hopPulled = 0;
    double m_hopRate = 1;
    double m_outputPosition = 0;
    bool m_done = false;
};

} // namespace jg
