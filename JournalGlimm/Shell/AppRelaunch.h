#pragma once

#include <QStringList>

namespace jg {

// Restarts the application in place, so that a new interface language takes
// effect: a small shell waits until this process has exited and then starts
// the application again with this launch's arguments, minus the language
// overrides and the one-shot self-test options.
namespace AppRelaunch {

// The arguments for the new instance, from this process's whole argument
// list (program path first).
QStringList forwardedArguments(const QStringList& arguments);

// The shell's script: keeps the process id given first, checks every 0.2 s
// whether that process still exists and then becomes the command that follows.
QString waitScript();

// The shell that waits for this process and starts the new one.
inline constexpr const char* shell = "/bin/sh";

// Asks the application to quit (which may ask about a running recording)
// and, once quitting is certain, starts the waiting shell with the
// forwarded arguments. A quit that is cancelled starts nothing. When the
// shell cannot be started at all, logs "relaunch failed: " with the reason
// and the application keeps running.
void relaunch(const QStringList& arguments);
// The same through `shellProgram` in place of the shell.
void relaunchThrough(const QString& shellProgram, const QStringList& arguments);

} // namespace AppRelaunch

} // namespace jg
