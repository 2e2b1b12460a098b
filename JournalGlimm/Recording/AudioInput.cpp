#include "JournalGlimm/Recording/AudioInput.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Recording/AudioModule.h"
#include "JournalGlimm/Recording/RecorderError.h"

namespace jg {

namespace {

// The capture itself lives in the audio module, which loads at the first
// start: a module that cannot be loaded is a microphone that cannot be
// opened (the loader logs why).
class SystemAudioSource final : public AudioSource {
public:
    void start(Callbacks callbacks) override
    {
        if (!m_capture) {
            try {
                m_capture = AudioModule::system().makeCapture();
            } catch (const JournalError&) {
                throw RecorderError::couldNotStart();
            }
        }
        const std::optional<AudioSystem::CaptureFailure> failure = m_capture->start(std::move(callbacks));
        if (!failure) {
            return;
        }
        if (failure->device.isEmpty()) {
            log(QStringLiteral("recorder: no audio input device"));
        } else {
            log(QStringLiteral("recorder: audio input ") + failure->device +
                QStringLiteral(" did not start: ") + failure->reason);
        }
        throw RecorderError::couldNotStart();
    }

    void stop() override
    {
        if (m_capture) {
            m_capture->stop();
        }
    }

private:
    std::unique_ptr<AudioSystem::Capture> m_capture;
};

} // namespace

std::unique_ptr<AudioSource> AudioInput::makeSystemSource()
{
    return std::make_unique<SystemAudioSource>();
}

AudioSourceFactory AudioInput::systemSourceFactory()
{
    return [] {
        return makeSystemSource();
    };
}

bool AudioInput::hasInputDevice()
{
    return AudioModule::answerOr(false, [](AudioSystem& audio) { return !audio.inputs().isEmpty(); });
}

} // namespace jg
