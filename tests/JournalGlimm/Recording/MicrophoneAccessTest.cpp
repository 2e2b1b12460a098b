/*
 * Checks that opening the sound settings tries one program after another through an injected
 * starter, so the test launches no process itself, and that a refusal override makes the
 * microphone count as not granted.
 */
#include "JournalGlimm/Recording/MicrophoneAccess.h"

#include <gtest/gtest.h>

namespace jg {

TEST(MicrophoneAccessTest, TheSoundSettingsFallBackToTheMixerAndFailQuietly)
{
    QStringList started;
    QStringList available;
    const MicrophoneAccess::ProgramStarter startDetached = [&](const QString& program,
                                                               const QStringList& arguments) {
        // The attempt is noted before the answer is given, so a program that fails to start still
        // appears in the list.
        started.append((QStringList{program} + arguments).join(u' '));
        return available.contains(program);
    };

    available = {QStringLiteral("gnome-control-center"), QStringLiteral("pavucontrol")};
    MicrophoneAccess::openSoundSettings(startDetached);
    EXPECT_EQ(started, QStringList{QStringLiteral("gnome-control-center sound")});

    started.clear();
    available = {QStringLiteral("pavucontrol")};
    MicrophoneAccess::openSoundSettings(startDetached);
    EXPECT_EQ(started,
              (QStringList{QStringLiteral("gnome-control-center sound"), QStringLiteral("pavucontrol")}));

    started.clear();
    available.clear();
    MicrophoneAccess::openSoundSettings(startDetached);
    EXPECT_EQ(started.size(), 2);
}

TEST(MicrophoneAccessTest, ARefusedMicrophoneIsNeverAvailable)
{
    MicrophoneAccess::setRefusedForTesting(true);
    EXPECT_FALSE(MicrophoneAccess::granted());
    // The override is set on the class and not on an object, so it has to be put back for tests
    // that run later in the same process.
    MicrophoneAccess::setRefusedForTesting(false);
}

} // namespace jg
