#include "JournalGlimm/Model/LaunchOptions.h"

#include "JournalCore/Files/UserPaths.h"
#include "JournalCore/Support/DecimalNumber.h"
#include "JournalGlimm/SelfTest/SelfTests.h"

#include <QHash>
#include <QList>

namespace jg {

namespace {

// How an option's argument is read.
enum class Reading {
    flag,
    path,
    text,
    appearance,
    language,
    companion,
    style,
    decoration,
    recordingLimits,
    recordSeconds,
    files,
};

struct Option {
    const char* text;
    Reading reading;
    // The field of a flag, a path or a text; the other readings name their
    // field in apply().
    bool LaunchOptions::*flag = nullptr;
    std::optional<QString> LaunchOptions::*value = nullptr;
};

using L = LaunchOptions;

const Option options[] = {
    {"--library", Reading::path, nullptr, &L::libraryOverride},
    {"--import", Reading::path, nullptr, &L::importFile},
    {"--self-test-record", Reading::recordSeconds},
    {"--self-test-ui", Reading::flag, &L::selfTestUI},
    {"--self-test-notify", Reading::flag, &L::selfTestNotify},
    {"--appearance", Reading::appearance},
    {"--demo-recording", Reading::flag, &L::demoRecording},
    {"--recording-limits", Reading::recordingLimits},
    {"--select-first", Reading::flag, &L::selectFirst},
    {"--open-settings", Reading::flag, &L::openSettings},
    {"--no-keychain", Reading::flag, &L::noKeychain},
    {"--no-env", Reading::flag, &L::noEnv},
    {"--settings-tab", Reading::text, nullptr, &L::settingsTab},
    {"--search", Reading::text, nullptr, &L::search},
    {"--filter-tag", Reading::text, nullptr, &L::filterTag},
    {"--self-test-export", Reading::path, nullptr, &L::selfTestExport},
    {"--self-test-language", Reading::language},
    {"--self-test-relaunch", Reading::flag, &L::selfTestRelaunch},
    {"--self-test-export-panel", Reading::flag, &L::selfTestExportPanel},
    {"--open-calendar", Reading::flag, &L::openCalendar},
    {"--calendar-trends", Reading::flag, &L::calendarTrends},
    {"--self-test-hud", Reading::flag, &L::selfTestHUD},
    {"--companion", Reading::companion},
    {"--style", Reading::style},
    {"--decoration", Reading::decoration},
    {"--no-companion", Reading::flag, &L::noCompanion},
    {"--show-style-picker", Reading::flag, &L::showStylePicker},
    {"--self-test-style", Reading::flag, &L::selfTestStyle},
    {"--log-search-timing", Reading::flag, &L::logSearchTiming},
    {"--open-composer", Reading::flag, &L::openComposer},
    {"--draft-text", Reading::text, nullptr, &L::draftText},
    {"--self-test-write", Reading::flag, &L::selfTestWrite},
    {"--self-test-lock", Reading::flag, &L::selfTestLock},
    {"--self-test-ask", Reading::flag, &L::selfTestAsk},
    {"--self-test-reflect", Reading::flag, &L::selfTestReflect},
    {"--self-test-import", Reading::flag, &L::selfTestImport},
    {"--self-test-photos", Reading::flag, &L::selfTestPhotos},
    {"--self-test-journal-this", Reading::flag, &L::selfTestJournalThis},
    {"--self-test-tags", Reading::flag, &L::selfTestTags},
    {"--open-ask", Reading::flag, &L::openAsk},
    {"--open-tags", Reading::flag, &L::openTags},
    {"--open-reflection", Reading::flag, &L::openReflection},
    {"--self-test-account", Reading::flag, &L::selfTestAccount},
    {"--self-test-routing", Reading::flag, &L::selfTestRouting},
    {"--self-test-permissions", Reading::flag, &L::selfTestPermissions},
    {"--self-test-diagnostics", Reading::flag, &L::selfTestDiagnostics},
    {"--self-test-updates", Reading::flag, &L::selfTestUpdates},
    {"--self-test-cloud", Reading::flag, &L::selfTestCloud},
    {"--cloud-server", Reading::text, nullptr, &L::cloudServer},
    {"--self-test-onboarding", Reading::flag, &L::selfTestOnboarding},
    {"--show-onboarding", Reading::flag, &L::showOnboarding},
    {"--ai-proxy", Reading::text, nullptr, &L::aiProxy},
    {"--open-account", Reading::flag, &L::openAccount},
    {"--account-server", Reading::text, nullptr, &L::accountServer},
    {"--self-test-palette", Reading::flag, &L::selfTestPalette},
    {"--self-test-origin", Reading::flag, &L::selfTestOrigin},
    {"--self-test-defaults", Reading::flag, &L::selfTestDefaults},
    {"--self-test-replace", Reading::flag, &L::selfTestReplace},
    {"--open-palette", Reading::flag, &L::openPalette},
    {"--lock-now", Reading::flag, &L::lockNow},
    {"--journal-this-text", Reading::flag, &L::journalThisText},
    {"--journal-this-recording", Reading::files},
};
static_assert(std::size(options) == 62);

const QHash<QString, const Option*>& optionsByText()
{
    static const QHash<QString, const Option*> table = [] {
        QHash<QString, const Option*> result;
        for (const Option& option : options) {
            result.insert(QString::fromLatin1(option.text), &option);
        }
        return result;
    }();
    return table;
}

// Every piece between commas that reads as a number, in order; empty and
// unreadable pieces are dropped. Set only for exactly two numbers with
// 0 < warn < max, so a limit of "inf" can never keep a recording going.
std::optional<LaunchOptions::RecordingLimits> recordingLimits(const QString& value)
{
    QList<double> numbers;
    for (const QString& piece : value.split(u',', Qt::SkipEmptyParts)) {
        if (const std::optional<double> number = DecimalNumber::parse(piece)) {
            numbers.append(*number);
        }
    }
    if (numbers.size() != 2 || !(numbers[0] > 0) || !(numbers[0] < numbers[1])) {
        return std::nullopt;
    }
    return LaunchOptions::RecordingLimits{numbers[0], numbers[1]};
}

// Applies a value option's argument.
void apply(LaunchOptions& result, const Option& option, const QString& value)
{
    switch (option.reading) {
    case Reading::path:
        result.*option.value = UserPaths::absolute(value);
        break;
    case Reading::text:
        result.*option.value = value;
        break;
    case Reading::appearance:
        result.appearance = ColorSchemes::fromRawValue(value);
        break;
    case Reading::language:
        result.selfTestLanguage = AppLanguages::fromRawValue(value);
        break;
    case Reading::companion:
        result.companion = GlimmCharacters::fromRawValue(value);
        break;
    case Reading::style:
        result.style = AppStyles::fromRawValue(value);
        break;
    case Reading::decoration:
        result.decoration = DecorationLevels::fromRawValue(value);
        break;
    case Reading::recordingLimits:
        if (const auto limits = recordingLimits(value)) {
            result.recordingLimits = limits;
        }
        break;
    case Reading::flag:
    case Reading::recordSeconds:
    case Reading::files:
        break;
    }
}

} // namespace

LaunchOptions LaunchOptions::parse(const QStringList& arguments)
{
    LaunchOptions result;
    qsizetype index = 1;
    while (index < arguments.size()) {
        const Option* option = optionsByText().value(arguments.at(index));
        const bool hasNext = index + 1 < arguments.size();
        if (!option) {
            index += 1;
        } else if (option->reading == Reading::flag) {
            result.*option->flag = true;
            index += 1;
        } else if (option->reading == Reading::files) {
            // As a file manager passes them: every argument that follows.
            QStringList files;
            for (qsizetype file = index + 1; file < arguments.size(); ++file) {
                files.append(UserPaths::absolute(arguments.at(file)));
            }
            result.journalThisRecording = files;
            index = arguments.size();
        } else if (option->reading == Reading::recordSeconds) {
            // Only a number of seconds is taken as its value; anything else
            // is examined as an argument of its own.
            const std::optional<double> seconds =
                hasNext ? DecimalNumber::parse(arguments.at(index + 1)) : std::nullopt;
            if (seconds && *seconds > 0) {
                result.selfTestRecordSeconds = seconds;
                index += 2;
            } else {
                index += 1;
            }
        } else if (!hasNext) {
            index += 1;
        } else {
            apply(result, *option, arguments.at(index + 1));
            index += 2;
        }
    }
    return result;
}

QStringList LaunchOptions::selfTests() const
{
    static const QLatin1StringView selfTestPrefix("--self-test-");
    QStringList result;
    for (const Option& option : options) {
        const QLatin1StringView text(option.text);
        if (!text.startsWith(selfTestPrefix)) {
            continue;
        }
        bool given = false;
        if (option.flag) {
            given = this->*option.flag;
        } else if (option.value) {
            given = (this->*option.value).has_value();
        } else if (option.reading == Reading::recordSeconds) {
            given = selfTestRecordSeconds.has_value();
        } else if (option.reading == Reading::language) {
            given = selfTestLanguage.has_value();
        }
        if (given) {
            result.append(text);
        }
    }
    return result;
}

const QSet<QString>& LaunchOptions::selfTestsNeedingEntries()
{
    return SelfTests::flagsNeedingEntries();
}

} // namespace jg
