#pragma once

#include "JournalGlimm/Playback/AudioPlayerBackend.h"

#include <memory>
#include <optional>
#include <QString>

namespace jg::test {

// A playback engine without sound: it keeps the position it is given, and
// time passes and playback ends only when the test changes its state. The
// state lives in a shared record, so a test keeps reading and changing it
// after the player took the engine; fail() reports that the open file
// cannot be played after all, as a real engine does from its event loop.
class FakePlaybackBackend final : public AudioPlayerBackend {
public:
    struct State {
        std::optional<QString> openFile;
        int opens = 0;
        bool playing = false;
        double position = 0;
        float rate = 1;
        // Off: play() fails, as without an output device.
        bool canPlay = true;
    };

    FakePlaybackBackend() : m_state(std::make_shared<State>()) {}

    const std::shared_ptr<State>& state() const { return m_state; }

    void open(const QString& path) override
    {
        m_state->openFile = path;
        ++m_state->opens;
        m_state->playing = false;
        m_state->position = 0;
    }
    void close() override
    {
        m_state->openFile.reset();
        m_state->playing = false;
        m_state->position = 0;
    }
    bool play() override
    {
        if (!m_state->openFile || !m_state->canPlay) {
            return false;
        }
        m_state->playing = true;
        return true;
    }
    void pause() override { m_state->playing = false; }
    void stop() override
    {
        m_state->playing = false;
        m_state->position = 0;
    }
    bool isPlaying() const override { return m_state->playing; }
    double position() const override { return m_state->position; }
    void setPosition(double seconds) override { m_state->position = seconds; }
    void setRate(float rate) override { m_state->rate = rate; }

    void fail(const QString& reason) const { reportFailure(reason); }

private:
    std::shared_ptr<State> m_state;
};

} // namespace jg::test
