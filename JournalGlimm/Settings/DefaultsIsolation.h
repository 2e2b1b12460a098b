#pragma once

#include <optional>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

namespace jg {

// A run started with "--library <path>" keeps every preference inside that
// library instead of the user's own, so a test run or a second library never
// changes them: the process's standard preferences store becomes the store
// in "<library>/.local-preferences.json". Installed once, first thing in the
// program, before anything reads a preference; permanent for the process.
namespace DefaultsIsolation {

inline constexpr QLatin1StringView failureLine{"--library: could not isolate preferences, quitting\n"};
inline constexpr int failureExitCode = 70;
// The name of the user's own preferences when no library is given.
inline constexpr QLatin1StringView applicationDomain{"JournalGlimm"};

// "<library>/.local-preferences" for the first "--library" and the argument
// after it (taken as it is, even when it begins with "--"), read as the launch
// options read it (UserPaths::absolute: "~" and "~name" expanded, a relative
// path made absolute against the current folder), so the preferences live in
// the library that is opened. Absent without "--library" or when it is the
// last argument.
std::optional<QString> suitePath(const QStringList& arguments);
// The file that holds a suite: its path plus ".json".
QString suiteFilePath(const QString& suitePath);

// The name of the preferences in use: the suite path once isolation is
// installed, else `applicationDomain`.
QString domainName();

// Makes the suite the standard preferences store and starts guarding the
// file dialogs' remembered state. Creates the library folder when missing.
// Throws JournalError::storage when the suite's store cannot be opened.
void install(const QString& suitePath);

// Isolates when the arguments ask for it; otherwise does nothing. When
// isolation fails, writes `failureLine` to standard error (no prefix, not
// through the log) and ends the process with status 70.
void installIfNeeded(const QStringList& arguments);

} // namespace DefaultsIsolation

// The guards that run at the very start of the process, in order.
namespace StartupGuards {

// The program's arguments as text, taken before the application object
// exists (it removes the options it knows from argv).
QStringList arguments(int argc, char** argv);

// Routes log lines to the rolling log (held until a library is open), then
// preference isolation, then the self-test watchdog.
void install(const QStringList& arguments);

} // namespace StartupGuards

} // namespace jg
