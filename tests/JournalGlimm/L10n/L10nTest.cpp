/*
 * Checks how the interface language is chosen, how texts are looked up and filled in, and how
 * translation tables are read. The language is fixed once per process, so the launch tests write a
 * preferences file, start this program again as a child with a chosen environment, and compare the
 * name and value pairs the child reports. The other tests run in this process, those on L10nTest
 * with an English interface. They cover the rules for resolving a language and a locale, the
 * shipped tables, the placeholder rules of FormatString and the parser in StringTable.
 */
#include "JournalGlimm/L10n/L10n.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/L10n/FormatString.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/L10n/StringTable.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace jg {

namespace {

// The launch language is chosen once per process, so every launch below is
// this test program started again with only the child test selected; the
// child reports what its launch chose.
const QString childTest = QStringLiteral("L10nLaunchChild.ReportsWhatThisLaunchChose");
// Child and parent both use this constant: the child reports it formatted, the parent works out
// the expected weekday and month from it. UTC keeps the hour independent of the machine's time
// zone, and 15:05 tells a 24-hour clock from a 12-hour one.
const QDateTime reportedDate(QDate(2024, 3, 4), QTime(15, 5), QTimeZone::utc()); // a Monday

using test::report;

// Reports are text, so the parent compares with the words "true" and "false".
void reportBool(const QByteArray& name, bool value)
{
    report(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

// The prefix keeps two reports of one child apart: "before.language" and "after.language" come
// from the same process.
void reportLaunch(const QByteArray& prefix)
{
    report(prefix + "language", L10n::language());
    report(prefix + "locale", L10n::localeId());
    reportBool(prefix + "relaunch.system", L10n::needsRelaunch(AppLanguage::system));
    reportBool(prefix + "relaunch.id", L10n::needsRelaunch(AppLanguage::id));
    reportBool(prefix + "relaunch.en", L10n::needsRelaunch(AppLanguage::en));
}

// Covers the helpers that build their own texts on top of the tables, so that an Indonesian launch
// can be checked beyond a plain lookup.
void reportTexts()
{
    report("cancelled", L10n::string(QStringLiteral("Cancelled.")));
    // The values sit on the edges of the rounding: 10 seconds still count as one minute, 89 round
    // down to 1, 90 round up to 2, 3600 switch to hours and minutes, and 0 stays 0.
    for (const int seconds : {10, 89, 90, 3600, 0}) {
        report(QByteArray("talk.") + QByteArray::number(seconds), TimeText::talkTime(seconds));
    }
    // A mood without a filter key would be reported as an empty text, which the parent's
    // comparison with "happy" rejects.
    report("mood.senang.key", MoodText::filterKey(QStringLiteral("senang")).value_or(QString()));
    report("mood.senang", MoodText::display(QStringLiteral("senang")));
    report("mood.rainyDay", MoodText::display(QStringLiteral("rainy day")));
    // The first error has no provider and needs the general subject, the second puts a name and a
    // number into the translated sentence.
    report("error.404", HumanError::describe(JournalError::providerRejected(404, QStringLiteral("x"))));
    report("error.418", HumanError::describe(JournalError::providerRejected(418, QStringLiteral("x")),
                                             QStringLiteral("DeepSeek")));
    report("fullDate", TimeText::fullDate(reportedDate));
}

using test::ChildRun;

// A launch with the preferences in `configHome` and the languages of `environment`.
ChildRun runLaunch(const QString& mode, const QString& configHome, QHash<QString, QString> environment)
{
    // Points the child at the test's own folder, replacing such an entry if the caller passed one.
    // The hash is taken by value, so the caller's copy stays as it was.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    return test::runChildTest(childTest, mode, environment);
}

// A user preferences file in `configHome` holding `appLanguage` (nothing:
// no such key; a number: stored as a number).
void storeAppLanguage(const QString& configHome, const std::optional<QVariant>& appLanguage)
{
    // The path below configHome has to match the place where the child looks for its standard
    // preferences, since runLaunch hands over only the folder.
    const auto store = PreferencesStore::open(configHome + QStringLiteral("/JournalGlimm/preferences.json"));
    if (appLanguage) {
        store->setValue(QStringLiteral("appLanguage"), *appLanguage);
    }
    // The child is another process and can read only what is on disk, so the value must be written
    // out before the launch.
    store->flush();
}

} // namespace

// Does nothing in a normal run; started by the launch tests below, it reports
// what this launch chose and, for "choose-indonesian", chooses Indonesian in
// the settings as the language row does.
TEST(L10nLaunchChild, ReportsWhatThisLaunchChose)
{
    // The mode is empty unless a parent test started this process, which keeps the child test out
    // of ordinary runs.
    const QString mode = test::childMode();
    if (mode.isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the launch tests";
    }
    // The language is reported on both sides of the change to show that storing a new choice
    // leaves the running process alone.
    if (mode == QLatin1String("choose-indonesian")) {
        reportLaunch("before.");
        AppSettings settings(PreferencesStore::standard());
        settings.setAppLanguage(AppLanguage::id);
        // Has to happen before the process ends: the next launch reads the choice from the file.
        PreferencesStore::standard()->flush();
        reportLaunch("after.");
    } else {
        // This mode chooses nothing; it reports the language and the texts without a prefix.
        reportLaunch("");
        reportTexts();
    }
}

// Not based on the English fixture, because the language under test is chosen in the child. Each
// test gets a fresh folder, which is deleted with the fixture.
class L10nLaunchTest : public ::testing::Test {
protected:
    QString configHome() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

// A valid stored choice wins; otherwise the languages of the system decide. "EN" and the number 1
// are not valid choices, so LANGUAGE=id still leads to Indonesian. The locale is checked along
// with the language: "en" stored on a German system gives en_GB, since de_DE does not speak
// English.
TEST_F(L10nLaunchTest, TheLaunchLanguageFollowsTheStoredChoiceThenTheSystem)
{
    const QString english = QStringLiteral("en_US.UTF-8");
    const struct {
        const char* name;
        std::optional<QVariant> stored;
        QHash<QString, QString> environment;
        const char* language;
        const char* locale;
    } cases[] = {
        {"absent follows LANGUAGE", std::nullopt, {{"LANGUAGE", "id"}, {"LANG", english}}, "id", "id_ID"},
        {"absent on an English system", std::nullopt, {{"LANG", english}}, "en", "en_US"},
        {"id on an English system", QVariant("id"), {{"LANG", english}}, "id", "id_ID"},
        {"EN is no choice: the system decides",
         QVariant("EN"),
         {{"LANGUAGE", "id"}, {"LANG", english}},
         "id",
         "id_ID"},
        {"a number is no choice", QVariant(1), {{"LANGUAGE", "id"}}, "id", "id_ID"},
        {"en on an Indonesian system",
         QVariant("en"),
         {{"LANGUAGE", "id"}, {"LANG", "id_ID.UTF-8"}},
         "en",
         "en_GB"},
        {"en on a German system", QVariant("en"), {{"LANG", "de_DE.UTF-8"}}, "en", "en_GB"},
        {"a system in no table speaks English", std::nullopt, {{"LANG", "de_DE.UTF-8"}}, "en", "en_GB"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new folder for each row, so that no choice stored by an earlier row is found.
        QTemporaryDir home;
        storeAppLanguage(home.path(), testCase.stored);
        const ChildRun run = runLaunch(QStringLiteral("report"), home.path(), testCase.environment);
        // Without a clean exit the reports may be incomplete, so the test stops here and shows the
        // child's output.
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_EQ(run.reported.value("language"), testCase.language);
        EXPECT_EQ(run.reported.value("locale"), testCase.locale);
        // The setting this run started with never needs a relaunch.
        const QString launchSetting =
            testCase.stored && AppLanguages::fromRawValue(testCase.stored->toString())
                ? testCase.stored->toString()
                : QStringLiteral("system");
        // For a row whose stored value is no valid choice the setting in force is "system": "EN"
        // is not a raw value, so "relaunch.system" is looked at.
        EXPECT_EQ(run.reported.value("relaunch." + launchSetting), "false");
    }
}

// Runs two launches one after the other on the same folder. The first starts in English and stores
// Indonesian, the second must come up in Indonesian with no other change.
TEST_F(L10nLaunchTest, ChoosingIndonesianTakesEffectAtTheNextLaunch)
{
    const QHash<QString, QString> englishSystem{{"LANG", "en_US.UTF-8"}};
    // Creates the preferences without a choice, so the first launch follows the English system.
    storeAppLanguage(configHome(), std::nullopt);

    const ChildRun choosing = runLaunch(QStringLiteral("choose-indonesian"), configHome(), englishSystem);
    ASSERT_EQ(choosing.exitCode, 0) << choosing.output.toStdString();
    EXPECT_EQ(choosing.reported.value("before.language"), "en");
    // Tested before the choice is stored: the answer depends on the setting passed in and on the
    // running language, not on what is saved.
    EXPECT_EQ(choosing.reported.value("before.relaunch.id"), "true");
    // A different setting that lands on the running language needs none.
    EXPECT_EQ(choosing.reported.value("before.relaunch.en"), "false");
    EXPECT_EQ(choosing.reported.value("after.language"), "en") << "the running language never changes";

    // The environment is still English, so only the stored choice can make this launch Indonesian.
    const ChildRun next = runLaunch(QStringLiteral("report"), configHome(), englishSystem);
    ASSERT_EQ(next.exitCode, 0) << next.output.toStdString();
    EXPECT_EQ(next.reported.value("language"), "id");
    EXPECT_EQ(next.reported.value("locale"), "id_ID");
    EXPECT_EQ(next.reported.value("cancelled"), "Dibatalkan.");
    EXPECT_EQ(next.reported.value("relaunch.id"), "false");
    // The answers have swapped sides: with Indonesian running, English is now the setting that
    // needs a relaunch.
    EXPECT_EQ(next.reported.value("relaunch.en"), "true");
}

// The system is English here, so an Indonesian text or date can come only from the stored choice.
// This catches a helper that formats with the system's locale instead of the interface's.
TEST_F(L10nLaunchTest, AnIndonesianLaunchWritesTimesMoodsAndErrorsInIndonesian)
{
    storeAppLanguage(configHome(), QVariant("id"));
    const ChildRun run = runLaunch(QStringLiteral("report"), configHome(), {{"LANG", "en_US.UTF-8"}});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    EXPECT_EQ(run.reported.value("talk.10"), "1 mnt");
    EXPECT_EQ(run.reported.value("talk.89"), "1 mnt");
    EXPECT_EQ(run.reported.value("talk.90"), "2 mnt");
    EXPECT_EQ(run.reported.value("talk.3600"), "1 j 00 m");
    EXPECT_EQ(run.reported.value("talk.0"), "0 mnt");
    // An Indonesian mood word is matched to its key first and then shown with the table's text for
    // that key: "senang" becomes "happy" and reads "Bahagia". A mood without a key, such as "rainy
    // day", keeps its words and only gets capitals.
    EXPECT_EQ(run.reported.value("mood.senang.key"), "happy");
    EXPECT_EQ(run.reported.value("mood.senang"), "Bahagia");
    EXPECT_EQ(run.reported.value("mood.rainyDay"), "Rainy Day");
    EXPECT_EQ(run.reported.value("error.404"), "Layanan tidak menemukan yang diminta. Periksa pengaturan.");
    EXPECT_EQ(run.reported.value("error.418"), "DeepSeek menolak permintaan (galat 418).");

    // The date in Indonesian, then the 24-hour clock id_ID prefers.
    const QString fullDate = run.reported.value("fullDate");
    // Weekday and month come from DatePattern with the same locale, and the check for "Senin"
    // makes sure that this expectation is itself Indonesian.
    const QString weekday = DatePattern(QStringLiteral("EEEE"), QStringLiteral("id_ID")).format(reportedDate);
    const QString month = DatePattern(QStringLiteral("MMMM"), QStringLiteral("id_ID")).format(reportedDate);
    EXPECT_EQ(weekday, "Senin");
    EXPECT_TRUE(fullDate.startsWith(weekday)) << fullDate.toStdString();
    EXPECT_LT(fullDate.indexOf(QStringLiteral(" 4 ")), fullDate.indexOf(month)) << fullDate.toStdString();
    EXPECT_TRUE(fullDate.endsWith(QStringLiteral("2024 \u00B7 15:05"))) << fullDate.toStdString();
}

// For tests that need the launch language of this process to be English.
class L10nTest : public test::EnglishInterfaceTest {};

// A key that no table holds is returned as it is, so a text missing from the tables shows up as
// its key and not as an empty label.
TEST_F(L10nTest, LooksKeysUpInTheLaunchLanguageOnly)
{
    EXPECT_EQ(L10n::launchAppLanguage(), AppLanguage::en);
    EXPECT_EQ(L10n::language(), "en");
    EXPECT_EQ(L10n::string(QStringLiteral("Cancelled.")), "Cancelled.");
    EXPECT_EQ(L10n::string(QStringLiteral("A key no table holds")), "A key no table holds");
    EXPECT_FALSE(L10n::needsRelaunch(AppLanguage::en));
    EXPECT_TRUE(L10n::needsRelaunch(AppLanguage::id));

    // Once chosen, the language stays for the life of the process.
    EXPECT_FALSE(L10n::setLaunchLanguage(AppLanguage::id));
    EXPECT_EQ(L10n::language(), "en");
    // Reading another language's table works at any time and does not change the language in use.
    EXPECT_EQ(L10n::table(QStringLiteral("id")).value(QStringLiteral("Cancelled.")), "Dibatalkan.");
}

// Guards the translation files themselves. A key added to one file only, a translation with other
// placeholders or a blank text fails here; at run time a text with wrong placeholders would be
// replaced by its English key.
TEST_F(L10nTest, ShippedTablesHoldTheSameKeysAndEveryTranslationTakesItsKeysArguments)
{
    EXPECT_EQ(L10n::availableCodes(), (QStringList{"en", "id"}));
    const QHash<QString, QString> english = L10n::table(QStringLiteral("en"));
    const QHash<QString, QString> indonesian = L10n::table(QStringLiteral("id"));
    ASSERT_FALSE(english.isEmpty());
    // Compares sets, because a QHash gives its keys in no fixed order.
    const auto keys = [](const QHash<QString, QString>& table) {
        const QList<QString> list = table.keys();
        return QSet<QString>(list.cbegin(), list.cend());
    };
    EXPECT_EQ(keys(english), keys(indonesian)) << "every key needs an English and an Indonesian text";

    for (const auto& [code, table] : {std::pair{"en", english}, std::pair{"id", indonesian}}) {
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            // No value means that the translation can take the arguments of its key. The key
            // serves as the format to compare with, in the English table too.
            EXPECT_EQ(FormatString::mismatch(it.key(), it.value()), std::nullopt)
                << code << ": " << it.key().toStdString() << " → " << it.value().toStdString();
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << code << ": " << it.key().toStdString();
        }
    }
}

// A code is a bare name, never a path or a file name. "../i18n/en" and "en.ts" must give an empty
// table even though an English table exists.
TEST_F(L10nTest, TablesAreNamedByPlainCodesOnly)
{
    for (const char* code : {"xx", "", "../i18n/en", "en.ts", "Base"}) {
        EXPECT_TRUE(L10n::table(QString::fromLatin1(code)).isEmpty()) << code;
    }
}

// With "system" the preferences are tried in order and compared by their language part: "id-ID"
// matches "id", and "de-DE" is passed over for "id-Latn-ID". If none matches, the result is
// English. An explicit choice ignores the preferences.
TEST_F(L10nTest, ResolvesAChoiceOverTheAvailableLanguages)
{
    const QStringList both{"en", "id"};
    const struct {
        AppLanguage choice;
        QStringList preferences;
        QStringList available;
        const char* expected;
    } cases[] = {
        {AppLanguage::system, {"id"}, both, "id"},
        {AppLanguage::system, {"id-ID", "en"}, both, "id"},
        {AppLanguage::system, {"in"}, both, "id"}, // the legacy code of Indonesian
        {AppLanguage::system, {"de-DE", "id-Latn-ID", "en"}, both, "id"},
        {AppLanguage::system, {"en-US", "id"}, both, "en"},
        {AppLanguage::system, {"de-DE", "fr"}, both, "en"},
        {AppLanguage::system, {"C"}, both, "en"},
        {AppLanguage::system, {}, both, "en"},
        {AppLanguage::system, {"id"}, {}, "en"},
        {AppLanguage::id, {"en"}, both, "id"},
        {AppLanguage::en, {"id"}, both, "en"},
        {AppLanguage::en, {}, {"id"}, "id"}, // only an Indonesian table: the first available
        {AppLanguage::id, {}, {}, "id"},     // no tables at all: the choice itself
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(L10n::resolve(testCase.choice, testCase.preferences, testCase.available), testCase.expected)
            << AppLanguages::rawValue(testCase.choice).toStdString() << " over "
            << testCase.preferences.join(",").toStdString() << " in "
            << testCase.available.join(",").toStdString();
    }
}

// The user's own locale is kept when its language is the interface's, so en_AU stays en_AU.
// Otherwise the language's default steps in, id_ID or en_GB, so that an Indonesian interface
// doesn't show English month names.
TEST_F(L10nTest, FormatsInTheUsersLocaleOnlyWhenItSpeaksTheInterfaceLanguage)
{
    const struct {
        const char* language;
        const char* current;
        const char* expected;
    } cases[] = {
        {"id", "en_US", "id_ID"}, {"en", "de_DE", "en_GB"}, {"en", "en_US", "en_US"},
        {"id", "id_ID", "id_ID"}, {"en", "C", "en_GB"},     {"en", "en_AU", "en_AU"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(L10n::formattingLocale(testCase.language, QLocale(testCase.current)).name(),
                  testCase.expected)
            << testCase.language << " with " << testCase.current;
    }
}

// The translation may reorder or repeat arguments by position: "%2$d: %1$@, %1$@" with "X" and 3
// gives "3: X, X". Inserted text is not scanned again, so an argument containing "%d" or "%n"
// appears literally. Digits follow the locale, but 12345678901 gets no group separators.
TEST(FormatStringTest, FillsATranslationThatTakesTheKeysArguments)
{
    const QLocale english(QStringLiteral("en_US"));
    const struct {
        const char* key;
        const char* translation;
        QList<FormatString::Argument> arguments;
        QLocale locale;
        const char* expected;
    } cases[] = {
        {"%@ rejected the key.", "%@ menolak kunci.", {"ElevenLabs"}, english, "ElevenLabs menolak kunci."},
        {"%d h %02d m", "%d j %02d m", {1, 5}, english, "1 j 05 m"},
        {"%lld entries", "%lld catatan", {qint64(12345678901)}, english, "12345678901 catatan"},
        {"%ld left", "%ld lagi", {-3L}, english, "-3 lagi"},
        {"%03d", "%03d", {-5}, english, "-05"}, // the sign counts in the width, as in printf
        {"%3d|", "%3d|", {7}, english, "  7|"},
        {"%@ and %@", "%2$@ dan %1$@", {"A", "B"}, english, "B dan A"},
        {"%1$@ (%2$d)", "%2$d: %1$@, %1$@", {"X", 3}, english, "3: X, X"},
        {"100%% of %d", "%d: 100%%", {3}, english, "3: 100%"},
        {"%@ says %d", "%@ says %d", {"%d %@ %n", 1}, english, "%d %@ %n says 1"},
        {"%02d", "%02d", {7}, QLocale(QStringLiteral("ar_EG")), "\u0660\u0667"},
        {"No placeholder", "Tanpa", {}, english, "Tanpa"},
    };
    for (const auto& testCase : cases) {
        // Starts with a text so that the check below proves fill clears it on success and doesn't
        // just leave it untouched.
        QString problem = QStringLiteral("unset");
        EXPECT_EQ(FormatString::fill(testCase.key, testCase.translation, testCase.arguments, testCase.locale,
                                     &problem),
                  QString::fromUtf8(testCase.expected))
            << testCase.translation;
        EXPECT_EQ(problem, QString()) << testCase.translation;
    }
}

// In these rows the translation is given up as a whole and the key is filled instead, so the
// reader gets a correct English sentence. "Galat %d oleh %@." is refused because its first
// placeholder would take the name "X" as a number; with positions, as in "%2$d", the same order
// would be possible.
TEST(FormatStringTest, ATranslationWithOtherPlaceholdersIsNeverFilled)
{
    const QLocale english(QStringLiteral("en_US"));
    const struct {
        const char* key;
        const char* translation;
        QList<FormatString::Argument> arguments;
        const char* expected; // the key, filled
    } cases[] = {
        {"%@ refused (error %d).", "Galat %d oleh %@.", {"X", 418}, "X refused (error 418)."}, // order
        {"%@ rejected.", "%d menolak.", {"X"}, "X rejected."},                                 // type
        {"%d min", "%@ mnt", {5}, "5 min"},                                                    // type
        {"%@ rejected.", "%@ %@ menolak.", {"X"}, "X rejected."},                              // number
        {"%@ rejected.", "Ditolak.", {"X"}, "X rejected."},                                    // number
        {"%d min", "%n mnt", {5}, "5 min"},                                                    // stray %n
        {"%d min", "%s mnt", {5}, "5 min"},
        {"%d min", "%x mnt", {5}, "5 min"},
        {"%@ and %@", "%1$@ dan %@", {"A", "B"}, "A and B"}, // positional mixed with sequential
        {"%@", "%2$@", {"A"}, "A"},                          // an argument that does not exist
        {"%d", "%99999999999d", {1}, "1"},                   // a width that would allocate gigabytes
        {"%@", "100% %@", {"A"}, "A"},                       // "% %" is no placeholder
        {"%@", "%@ 100%", {"A"}, "A"},                       // a lone "%" at the end
        {"%@", "%1$d", {"A"}, "A"},
    };
    for (const auto& testCase : cases) {
        QString problem;
        // The expected text is the filled key, so a partly filled translation fails as well.
        EXPECT_EQ(
            FormatString::fill(testCase.key, testCase.translation, testCase.arguments, english, &problem),
            testCase.expected)
            << testCase.translation;
        EXPECT_FALSE(problem.isEmpty()) << testCase.translation;
        // mismatch must agree with fill: it is what the test of the shipped tables relies on to
        // find such texts.
        EXPECT_NE(FormatString::mismatch(testCase.key, testCase.translation), std::nullopt)
            << testCase.translation;
    }
}

// Here the translations match their keys and the arguments are at fault: a text for %d, or one
// argument for two placeholders. There is no correct text to fall back on, so the key comes back
// with its placeholders.
TEST(FormatStringTest, ArgumentsThatDoNotFitTheKeyLeaveItUnfilled)
{
    const QLocale english(QStringLiteral("en_US"));
    QString problem;
    EXPECT_EQ(FormatString::fill("%d entries", "%d catatan", {"many"}, english, &problem), "%d entries");
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(FormatString::fill("%@ and %@", "%@ dan %@", {"A"}, english, &problem), "%@ and %@");
    EXPECT_FALSE(problem.isEmpty());
}

TEST_F(L10nTest, TheFormatterLogsARefusedKeyOnceAndShowsTheKey)
{
    // Must exist before the first call to format, or the one line that is expected would be
    // missed.
    const test::LogRecorder recorder;
    // This key is in no table and is used by no other test here. The refusal is logged once per
    // key, so an earlier use in the same process would leave nothing to record.
    const QString key = QStringLiteral("%d things nobody translated");
    EXPECT_EQ(L10n::format(key, "not a number"), key);
    // The repeated call returns the key again but must not add a second line; a label that is
    // redrawn often would otherwise flood the log.
    EXPECT_EQ(L10n::format(key, "not a number"), key);
    const QStringList lines = recorder.linesStartingWith(QStringLiteral("l10n: "));
    ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.first().contains(key)) << lines.first().toStdString();

    // Well-formed keys still format after a refusal, and the width in "%02d" turns 7 into "07".
    EXPECT_EQ(L10n::format(QStringLiteral("%@ rejected the key."), QStringLiteral("DeepSeek")),
              "DeepSeek rejected the key.");
    EXPECT_EQ(L10n::format(QStringLiteral("%d h %02d m"), 2, 7), "2 h 07 m");
}

// Only finished, plain messages become entries. The unfinished, vanished and numerus messages are
// left out, so their keys fall back like unknown ones. XML entities are decoded in source and
// translation, which turns "&lt;Jerry&gt;" into "<Jerry>".
TEST(StringTableTest, ReadsEachMessageOfALinguistFile)
{
    // Wraps the messages in a full document with a DOCTYPE, a comment and a context name, all of
    // which the reader has to pass over.
    const auto file = [](const QByteArray& messages) {
        return QByteArray(
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<!-- how to add a key -->\n"
                   "<TS version=\"2.1\" language=\"id_ID\"><context><name>JournalGlimm</name>") +
               messages + "</context></TS>\n";
    };
    // If reading fails, the marker entry makes the comparison below fail with a visible
    // difference.
    const QHash<QString, QString> table =
        StringTable::read(
            file("<message><location filename=\"x.cpp\" line=\"3\"/>"
                 "<source>Cancelled.</source><comment>a button</comment>"
                 "<translation>Dibatalkan.</translation></message>"
                 "<message><source>Empty</source><translation></translation></message>"
                 "<message><source>Unfinished</source>"
                 "<translation type=\"unfinished\">Belum</translation></message>"
                 "<message><source>Gone</source><translation type=\"vanished\">Hilang</translation>"
                 "</message>"
                 "<message numerus=\"yes\"><source>%n items</source><translation>"
                 "<numerusform>%n butir</numerusform></translation></message>"
                 "<message><source>Tom &amp; &lt;Jerry&gt;</source>"
                 "<translation>Tom &amp; Jerry → ok</translation></message>"))
            .value_or(QHash<QString, QString>{{"unreadable", ""}});
    const QHash<QString, QString> expected{{"Cancelled.", "Dibatalkan."},
                                           {"Empty", ""},
                                           {"Tom & <Jerry>", QString::fromUtf8("Tom & Jerry → ok")}};
    EXPECT_EQ(table, expected);
    // value() gives an empty string for a missing key too, so contains() is needed to tell an
    // empty translation from an absent one.
    EXPECT_TRUE(table.value("Empty").isEmpty() && table.contains("Empty")) << "an empty text is a text";
}

// A damaged table must not be used in part, because a screen would then mix two languages. read
// reports the failure to its caller, while load turns it into an empty table and a log line.
TEST(StringTableTest, AnUnreadableOrTruncatedTableLoadsEmptyAndLogsItsName)
{
    // The shipped table is the source for the damaged copies, so they are cut from real content.
    QFile shipped(QStringLiteral(":/i18n/id.ts"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray whole = shipped.readAll();

    // The second input holds all the messages and lacks only the end from "</TS>" on, so a reader
    // that keeps what it parsed before the error would fail here.
    for (const QByteArray& broken :
         {whole.left(whole.size() / 2), whole.left(whole.lastIndexOf("</TS>")), QByteArray("not xml at all"),
          QByteArray("<?xml version=\"1.0\"?><html><body/></html>"), QByteArray("\xff\xfe\x00<")}) {
        QString error;
        EXPECT_EQ(StringTable::read(broken, &error), std::nullopt) << broken.left(60).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("id.ts"));
    QFile truncated(path);
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(whole.left(whole.size() / 2));
    // Closing writes out the buffered bytes before load opens the same path.
    truncated.close();
    const test::LogRecorder recorder;
    EXPECT_TRUE(StringTable::load(path).isEmpty());
    // A file that does not exist also gives an empty table but logs nothing, which is why one line
    // is expected from two loads.
    EXPECT_TRUE(StringTable::load(folder.filePath(QStringLiteral("missing.ts"))).isEmpty());
    const QStringList lines = recorder.linesStartingWith(QStringLiteral("l10n: "));
    // Asserted, since first() on an empty list is not allowed.
    ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.first().contains(path));
}

} // namespace jg
