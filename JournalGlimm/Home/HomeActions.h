#pragma once

#include "JournalGlimm/Style/ColorScheme.h"

#include <functional>
#include <optional>
#include <QString>

class QObject;

namespace jg {

// What the home page asks of the application model beyond the state owners
// it reads: the operations its links and cards start, and the values only
// the model holds, each with a way to follow its changes. The operations do
// nothing once the model is gone.
struct HomeActions {
    // Calls `changed` after each change of a value, for as long as
    // `receiver` lives.
    using Follow = std::function<void(QObject* receiver, std::function<void()> changed)>;

    // MARK: Operations

    // Opens the composer with nothing filled in (a saved draft comes back).
    std::function<void()> openComposer;
    // Empties the composer and deletes its saved draft.
    std::function<void()> clearComposerText;
    std::function<void()> openMicrophoneSettings;
    // Asks for the Settings window.
    std::function<void()> openSettings;
    // The same, opened at the Advanced section, where the own keys are.
    std::function<void()> openAdvancedSettings;
    // Lets the user pick the library folder and opens it.
    std::function<void()> chooseLibraryFolder;
    // Forgets the chosen folder and opens the default library.
    std::function<void()> useDefaultLibraryFolder;

    // MARK: The model's own values

    // A library is open.
    std::function<bool()> hasLibrary;
    Follow followLibrary;
    // Why the library folder did not open; none while it did.
    std::function<std::optional<QString>()> libraryError;
    Follow followLibraryError;
    std::function<bool()> hasElevenLabsKey;
    std::function<bool()> hasDeepSeekKey;
    Follow followKeys;
    std::function<bool()> showingComposer;
    Follow followShowingComposer;
    // "3 entries this week · 2 min"; none without an entry this week.
    std::function<std::optional<QString>()> homeStatsText;
    // The colour scheme forced on the main window; none for the desktop's.
    std::function<std::optional<ColorScheme>()> preferredColorScheme;
};

} // namespace jg
