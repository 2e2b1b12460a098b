/*
 * Answers whether an input can be used and opens a sound settings program. Both settings functions
 * walk the same table, one starting programs and the other only looking them up, so a new entry
 * reaches both.
 */
#include "JournalGlimm/Recording/MicrophoneAccess.h"

#include "JournalGlimm/Recording/AudioInput.h"

#include <atomic>
#include <QStandardPaths>

namespace jg {

namespace {

std::atomic<bool> microphoneRefused{false};

struct SettingsProgram {
    const char* program;
    QStringList arguments;
};

// Order is preference: the first program that starts ends the search.
const SettingsProgram soundSettingsPrograms[] = {
    {"gnome-control-center", {QStringLiteral("sound")}},
    {"pavucontrol", {}},
};

} // namespace

bool MicrophoneAccess::granted()
{
    return !microphoneRefused && AudioInput::hasInputDevice();
}

void MicrophoneAccess::setRefusedForTesting(bool refused)
{
    microphoneRefused = refused;
}

bool MicrophoneAccess::openSoundSettings(const ProgramStarter& startDetached)
{
    for (const SettingsProgram& settings : soundSettingsPrograms) {
        if (startDetached(QString::fromLatin1(settings.program), settings.arguments)) {
            return true;
        }
    }
    return false;
}

bool MicrophoneAccess::canOpenSoundSettings()
{
    for (const SettingsProgram& settings : soundSettingsPrograms) {
        // Finding the executable does not prove it will start, so openSoundSettings() can still
        // return false after a true here.
        if (!QStandardPaths::findExecutable(QString::fromLatin1(settings.program)).isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace jg
