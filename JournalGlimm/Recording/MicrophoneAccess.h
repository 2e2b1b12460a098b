#pragma once

#include <functional>
#include <QString>
#include <QStringList>

namespace jg {

// Whether the microphone may be used, and where the user goes to choose it.
namespace MicrophoneAccess {

// Starts a desktop program on its own; true when it started.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

// What may be known of the microphone without asking. This system decides
// nothing per application: only authorized and denied occur outside tests.
enum class Status { notDetermined, restricted, denied, authorized };

// Linux asks no permission for the microphone: it may be used when there is
// an input device, unless a test refused it.
bool granted();
// Makes granted() refuse, for tests and self-tests.
void setRefusedForTesting(bool refused);
// Opens the desktop's sound settings, where the input device is chosen:
// GNOME's panel first, the PulseAudio mixer where that does not start.
// False when neither starts.
bool openSoundSettings(const ProgramStarter& startDetached);
// Whether a program openSoundSettings() tries is installed: without one a
// button that would open the sound settings is not shown.
bool canOpenSoundSettings();

} // namespace MicrophoneAccess

} // namespace jg
