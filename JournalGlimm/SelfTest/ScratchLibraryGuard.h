#pragma once

#include <optional>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

namespace jg {

// A scenario that edits, deletes or resets what it runs on (an entry deleted
// for good, the account cache removed) must never meet the user's own
// journal. Such a run is refused unless "--library" names a scratch folder:
// not the default library and not the library kept in the user's own
// preferences. Checked first thing in the process, before preference
// isolation creates the library folder and writes into it.
namespace ScratchLibraryGuard {

inline constexpr QLatin1StringView refusal{
    "FAIL this self-test changes the library it runs on; start it with --library and a scratch copy"};
inline constexpr int refusalExitCode = 1;

// The line to refuse with ("self-test-write: FAIL …"), or none when the run
// may go ahead. `defaultLibrary` and `userLibrary` are the folders that are
// the user's own journal.
std::optional<QString> refusalLine(const QStringList& arguments, const QString& defaultLibrary,
                                   const std::optional<QString>& userLibrary);

// The library path kept in the user's own preferences file, read without
// creating or changing anything.
std::optional<QString> userLibraryPath();

// Writes the refusal through the log and ends the process with exit code 1
// when the arguments call for it; otherwise does nothing.
void refuseIfNeeded(const QStringList& arguments);

} // namespace ScratchLibraryGuard

} // namespace jg
