#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Style/ColorScheme.h"

#include <optional>
#include <QSet>
#include <QString>
#include <QStringList>

namespace jg {

// The command-line options of one run, parsed once at start and kept
// unchanged by the model. Parsing never fails and reports nothing: an
// argument that is no option is skipped, and a missing or unreadable value
// leaves its field as the rules below say. Option texts match exactly, with
// case; "--library=x" is no option.
//
// A value option takes the next argument whatever it looks like (also one
// beginning with "--") and is ignored when it is the last argument. For a
// repeated option the last occurrence decides, except that a rejected
// "--recording-limits" or "--self-test-record" keeps an earlier accepted
// value. Paths are absolute (UserPaths::absolute); texts are kept exactly,
// an empty one included. Numbers are plain decimals read in the C locale;
// "inf", "nan" and values too large for a double are not numbers.
struct LaunchOptions {
    struct RecordingLimits {
        double warn = 0;
        double max = 0;
        bool operator==(const RecordingLimits&) const = default;
    };

    std::optional<QString> libraryOverride;         // --library <folder>
    std::optional<QString> importFile;              // --import <file>
    std::optional<double> selfTestRecordSeconds;    // --self-test-record <seconds above 0>
    bool selfTestUI = false;                        // --self-test-ui
    bool selfTestNotify = false;                    // --self-test-notify
    std::optional<ColorScheme> appearance;          // --appearance dark|light
    bool demoRecording = false;                     // --demo-recording
    std::optional<RecordingLimits> recordingLimits; // --recording-limits <warn>,<max>, 0 < warn < max
    bool selectFirst = false;                       // --select-first
    bool openSettings = false;                      // --open-settings
    bool noKeychain = false;                        // --no-keychain
    bool noEnv = false;                             // --no-env
    std::optional<QString> settingsTab;             // --settings-tab <name>
    std::optional<QString> search;                  // --search <text>
    std::optional<QString> filterTag;               // --filter-tag <tag>
    std::optional<QString> selfTestExport;          // --self-test-export <folder>
    std::optional<AppLanguage> selfTestLanguage;    // --self-test-language system|id|en
    bool selfTestRelaunch = false;                  // --self-test-relaunch
    bool selfTestExportPanel = false;               // --self-test-export-panel
    bool openCalendar = false;                      // --open-calendar
    bool calendarTrends = false;                    // --calendar-trends
    bool selfTestHUD = false;                       // --self-test-hud
    std::optional<GlimmCharacter> companion;        // --companion luna|pip
    std::optional<AppStyle> style;                  // --style paper|ink|midnight
    std::optional<DecorationLevel> decoration;      // --decoration playful|calm|minimal
    bool noCompanion = false;                       // --no-companion
    bool showStylePicker = false;                   // --show-style-picker
    bool selfTestStyle = false;                     // --self-test-style
    bool logSearchTiming = false;                   // --log-search-timing
    bool openComposer = false;                      // --open-composer
    std::optional<QString> draftText;               // --draft-text <text>
    bool selfTestWrite = false;                     // --self-test-write
    bool selfTestLock = false;                      // --self-test-lock
    bool selfTestAsk = false;                       // --self-test-ask
    bool selfTestReflect = false;                   // --self-test-reflect
    bool selfTestImport = false;                    // --self-test-import
    bool selfTestPhotos = false;                    // --self-test-photos
    bool selfTestJournalThis = false;               // --self-test-journal-this
    bool selfTestTags = false;                      // --self-test-tags
    bool openAsk = false;                           // --open-ask
    bool openTags = false;                          // --open-tags
    bool openReflection = false;                    // --open-reflection
    bool selfTestAccount = false;                   // --self-test-account
    bool selfTestRouting = false;                   // --self-test-routing
    bool selfTestPermissions = false;               // --self-test-permissions
    bool selfTestDiagnostics = false;               // --self-test-diagnostics
    bool selfTestUpdates = false;                   // --self-test-updates
    bool selfTestCloud = false;                     // --self-test-cloud
    std::optional<QString> cloudServer;             // --cloud-server <address>
    bool selfTestOnboarding = false;                // --self-test-onboarding
    bool showOnboarding = false;                    // --show-onboarding
    std::optional<QString> aiProxy;                 // --ai-proxy <address>
    bool openAccount = false;                       // --open-account
    std::optional<QString> accountServer;           // --account-server <address>
    bool selfTestPalette = false;                   // --self-test-palette
    bool selfTestOrigin = false;                    // --self-test-origin
    bool selfTestDefaults = false;                  // --self-test-defaults
    bool selfTestReplace = false;                   // --self-test-replace
    bool openPalette = false;                       // --open-palette
    bool lockNow = false;                           // --lock-now
    // Hands standard input over as a text to journal.
    bool journalThisText = false; // --journal-this-text
    // Hands these files over as recordings to journal: every argument after
    // the option, made absolute.
    std::optional<QStringList> journalThisRecording; // --journal-this-recording <file>…

    bool operator==(const LaunchOptions&) const = default;

    // The process arguments, element 0 (the program) skipped.
    static LaunchOptions parse(const QStringList& arguments);

    // The self-test options that only make sense in a library with entries.
    static const QSet<QString>& selfTestsNeedingEntries();
    // The self-test options this run was given, as written ("--self-test-ui").
    QStringList selfTests() const;
};

} // namespace jg
