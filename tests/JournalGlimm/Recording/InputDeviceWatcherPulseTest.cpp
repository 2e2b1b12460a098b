// Watches the inputs of a real audio server: scripts/with-pulseaudio starts a
// private PulseAudio whose sine source is the default input.
#include "JournalGlimm/Recording/AudioModule.h"
#include "JournalGlimm/Recording/InputDeviceWatcher.h"
#include "support/PrivatePulse.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

TEST(InputDeviceWatcherPulseTest, TheSystemInputsAreTheServersThroughTheAudioModule)
{
    if (const std::optional<QString> why = test::privatePulseUnavailable()) {
        GTEST_SKIP() << why->toStdString();
    }
    const std::shared_ptr<InputDeviceWatcher::Inputs> inputs = InputDeviceWatcher::systemInputs();
    InputDeviceWatcher watcher(inputs);
    watcher.start();
    EXPECT_TRUE(AudioModule::isLoaded());
    EXPECT_EQ(watcher.device(), "sine440") << "the server's default input";
    EXPECT_TRUE(inputs->isAlive(watcher.device()));
    EXPECT_FALSE(inputs->isAlive("no such input"));
    EXPECT_TRUE(watcher.isListening()) << "the module's change notice is connected";
    watcher.stop();
    EXPECT_FALSE(watcher.isListening());
}

} // namespace

} // namespace jg
