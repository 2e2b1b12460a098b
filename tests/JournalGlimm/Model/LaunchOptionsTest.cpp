/*
 * Checks how LaunchOptions::parse() turns a command line into a LaunchOptions value. The table of
 * cases compares whole values: each case starts from the defaults and applies only the differences
 * it expects, so a field set by mistake fails just like one left unset. Separate tests cover the
 * plain flags, the expansion of paths, numbers under a foreign locale and the set of self-tests
 * that need entries. Apart from that last one they all parse through parsed().
 */
#include "JournalGlimm/Model/LaunchOptions.h"

#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <QDir>
#include <QRegularExpression>

namespace jg {

namespace {

using Limits = LaunchOptions::RecordingLimits;

LaunchOptions parsed(QStringList arguments)
{
    // parse() gets the list as a program receives it, with its own path first; without this the
    // first option would stand in the path's place.
    arguments.prepend(QStringLiteral("/usr/bin/journalglimm"));
    return LaunchOptions::parse(arguments);
}

struct Case {
    const char* name;
    QStringList arguments;
    std::function<void(LaunchOptions&)> expect; // what differs from LaunchOptions()
};

class LaunchOptionsCases : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(LaunchOptionsCases, ParseAsTheRulesSay)
{
    const Case& c = GetParam();
    // An expect that does nothing therefore claims that the arguments leave no trace at all.
    LaunchOptions expected;
    c.expect(expected);
    EXPECT_EQ(parsed(c.arguments), expected) << c.name;
}

// Every edge case of the option rules, and numbers that are no numbers.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, LaunchOptionsCases,
    ::testing::Values(Case{"program path only",
                           {},
                           [](LaunchOptions&) {
                           }},
                      Case{"library as the last argument",
                           {"--library"},
                           [](LaunchOptions&) {
                           }},
                      Case{"a value option takes an option-looking value",
                           {"--search", "--open-ask"},
                           [](LaunchOptions& o) {
                               // The option takes the next argument whatever it looks like, so
                               // --open-ask is the text to search for here and does not act as a
                               // flag.
                               o.search = QStringLiteral("--open-ask");
                           }},
                      Case{"an unknown appearance clears an earlier one",
                           {"--appearance", "dark", "--appearance", "blue"},
                           [](LaunchOptions&) {
                           }},
                      Case{"appearance light",
                           {"--appearance", "light"},
                           [](LaunchOptions& o) {
                               // Only a known name sets the field. In the case above, blue is
                               // unknown and wipes out the dark given before it.
                               o.appearance = ColorScheme::light;
                           }},
                      Case{"recording limits",
                           {"--recording-limits", "600,1200"},
                           [](LaunchOptions& o) {
                               // Needs exactly two numbers, the warning first and above zero, the
                               // maximum second. The cases below break one rule each: 1200,600 has
                               // the warning above the maximum, 0,600 has no warning time, 600 is
                               // one number and 600,900,1200 are three. All of them leave the
                               // limits unset.
                               o.recordingLimits = Limits{600, 1200};
                           }},
                      Case{"limits with warn above max",
                           {"--recording-limits", "1200,600"},
                           [](LaunchOptions&) {
                           }},
                      Case{"limits with a zero warning",
                           {"--recording-limits", "0,600"},
                           [](LaunchOptions&) {
                           }},
                      Case{"limits with one number",
                           {"--recording-limits", "600"},
                           [](LaunchOptions&) {
                           }},
                      Case{"limits with three numbers",
                           {"--recording-limits", "600,900,1200"},
                           [](LaunchOptions&) {
                           }},
                      Case{"limits drop an unreadable piece",
                           {"--recording-limits", "600,x,1200"},
                           [](LaunchOptions& o) {
                               // Unreadable pieces are dropped before the numbers are counted:
                               // 600,x,1200 has two left and passes, where three readable numbers
                               // are refused.
                               o.recordingLimits = Limits{600, 1200};
                           }},
                      Case{"limits drop an empty piece",
                           {"--recording-limits", "600,,1200"},
                           [](LaunchOptions& o) {
                               // The empty piece between the commas goes the same way, which again
                               // leaves two numbers.
                               o.recordingLimits = Limits{600, 1200};
                           }},
                      Case{"a rejected limit keeps the earlier one",
                           {"--recording-limits", "300,600", "--recording-limits", "soon"},
                           [](LaunchOptions& o) {
                               // A bad value does not undo a good one here: "soon" is refused and
                               // 300,600 stays. The appearance option does the opposite and clears
                               // what came before.
                               o.recordingLimits = Limits{300, 600};
                           }},
                      Case{"a later limit wins",
                           {"--recording-limits", "300,600", "--recording-limits", "5.5,1e1"},
                           [](LaunchOptions& o) {
                               // Fractions and exponents are read, so 1e1 is 10. The later pair
                               // replaces the earlier one as a whole.
                               o.recordingLimits = Limits{5.5, 10};
                           }},
                      Case{"an infinite maximum is no number",
                           {"--recording-limits", "5,inf"},
                           [](LaunchOptions&) {
                           }},
                      Case{"infinity spelled out",
                           {"--recording-limits", "5,infinity"},
                           [](LaunchOptions&) {
                           }},
                      Case{"nan is no number",
                           {"--recording-limits", "nan,10"},
                           [](LaunchOptions&) {
                           }},
                      Case{"an overflowing maximum is no number",
                           {"--recording-limits", "5,1e400"},
                           [](LaunchOptions&) {
                           }},
                      Case{"hexadecimal is no number",
                           {"--recording-limits", "0x5,10"},
                           [](LaunchOptions&) {
                           }},
                      Case{"a decimal comma is no number",
                           {"--recording-limits", "1,5,10"},
                           [](LaunchOptions& o) {
                               // The comma only separates: 1,5,10 is three numbers, not 1.5 and
                               // 10, so no limits are set. The cases before this one, with
                               // infinity, nan, 1e400 (too large for a double) and 0x5, end
                               // without limits too.
                               o.recordingLimits = std::nullopt;
                           }},
                      Case{"self-test record with zero",
                           {"--self-test-record", "0"},
                           [](LaunchOptions&) {
                           }},
                      Case{"self-test record with a word",
                           {"--self-test-record", "ten"},
                           [](LaunchOptions&) {
                           }},
                      Case{"self-test record with infinity",
                           {"--self-test-record", "inf"},
                           [](LaunchOptions&) {
                           }},
                      Case{"self-test record with an overflow",
                           {"--self-test-record", "1e999"},
                           [](LaunchOptions&) {
                           }},
                      Case{"self-test record with seconds",
                           {"--self-test-record", "2.5"},
                           [](LaunchOptions& o) {
                               // Takes fractions of a second. The cases above show what is refused
                               // and leaves the field unset: zero, a word, infinity, and 1e999,
                               // which overflows a double.
                               o.selfTestRecordSeconds = 2.5;
                           }},
                      Case{"self-test record followed by another option",
                           {"--self-test-record", "--self-test-ui"},
                           [](LaunchOptions& o) {
                               // The argument after --self-test-record is not a number and is not
                               // used up as its value, so it still acts as an option of its own. A
                               // text option such as --search would have swallowed it.
                               o.selfTestUI = true;
                           }},
                      Case{"an option with an equals sign is skipped",
                           {"--library=/tmp/x"},
                           [](LaunchOptions&) {
                           }},
                      Case{"named values are case-sensitive",
                           {"--companion", "Luna", "--self-test-language", "de"},
                           [](LaunchOptions&) {
                           }},
                      Case{"named values",
                           {"--companion", "pip", "--style", "ink", "--decoration", "minimal",
                            "--self-test-language", "id"},
                           [](LaunchOptions& o) {
                               // Each name must match exactly; in the case above, Luna with a
                               // capital letter sets nothing. The four options do not affect one
                               // another.
                               o.companion = GlimmCharacter::pip;
                               o.style = AppStyle::ink;
                               o.decoration = DecorationLevel::minimal;
                               o.selfTestLanguage = AppLanguage::id;
                           }},
                      Case{"an empty search is an empty text",
                           {"--search", ""},
                           [](LaunchOptions& o) {
                               // QString() equals every empty string in Qt, so this does not tell
                               // a null text from an empty one.
                               o.search = QString();
                           }},
                      Case{"texts are kept exactly",
                           {"--draft-text", "  two  words ", "--account-server", "http://127.0.0.1:9"},
                           [](LaunchOptions& o) {
                               // Nothing is trimmed or joined: the spaces before, between and
                               // after the words all stay.
                               o.draftText = QStringLiteral("  two  words ");
                               o.accountServer = QStringLiteral("http://127.0.0.1:9");
                           }},
                      Case{"recordings take every argument after them, options included",
                           {"--library", "/tmp/lib", "--journal-this-recording", "/a/b.m4a", "--open-ask"},
                           [](LaunchOptions& o) {
                               // Given before --journal-this-recording, so it is still read as an
                               // option; after it, it would have been taken for a recording.
                               o.libraryOverride = QStringLiteral("/tmp/lib");
                               // Everything from here on is a file: --open-ask becomes a path of
                               // that name in the current folder, and its flag stays unset. Other
                               // options therefore have to come first on the command line.
                               o.journalThisRecording = QStringList{QStringLiteral("/a/b.m4a"),
                                                                    QDir::current().filePath("--open-ask")};
                           }},
                      Case{"recordings without files are an empty list",
                           {"--journal-this-recording"},
                           [](LaunchOptions& o) {
                               // The option may end the command line; it then yields a list with
                               // nothing in it.
                               o.journalThisRecording = QStringList();
                           }},
                      Case{"flags twice are flags once, and unknown arguments are skipped",
                           {"--no-keychain", "stray", "--no-keychain", "-v", "--lock-now"},
                           [](LaunchOptions& o) {
                               // "stray" and "-v" belong to no option, so they are passed over and
                               // --lock-now after them still counts.
                               o.noKeychain = true;
                               o.lockNow = true;
                           }}),
    [](const ::testing::TestParamInfo<Case>& param) {
        // GoogleTest takes only letters, digits and underscores in these names and wants each one
        // unique. "limits with one number" becomes limits_with_one_number, so two cases must not
        // differ in punctuation or spacing alone.
        QString name = QString::fromLatin1(param.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

TEST(LaunchOptionsTest, EveryFlagSetsItsOwnFieldOnly)
{
    const QStringList flags{"--self-test-ui",
                            "--self-test-notify",
                            "--demo-recording",
                            "--select-first",
                            "--open-settings",
                            "--no-keychain",
                            "--no-env",
                            "--self-test-relaunch",
                            "--self-test-export-panel",
                            "--open-calendar",
                            "--calendar-trends",
                            "--self-test-hud",
                            "--no-companion",
                            "--show-style-picker",
                            "--self-test-style",
                            "--log-search-timing",
                            "--open-composer",
                            "--self-test-write",
                            "--self-test-lock",
                            "--self-test-ask",
                            "--self-test-reflect",
                            "--self-test-import",
                            "--self-test-photos",
                            "--self-test-journal-this",
                            "--self-test-tags",
                            "--open-ask",
                            "--open-tags",
                            "--open-reflection",
                            "--self-test-account",
                            "--self-test-routing",
                            "--self-test-permissions",
                            "--self-test-diagnostics",
                            "--self-test-updates",
                            "--self-test-cloud",
                            "--self-test-onboarding",
                            "--show-onboarding",
                            "--open-account",
                            "--self-test-palette",
                            "--self-test-origin",
                            "--self-test-defaults",
                            "--self-test-replace",
                            "--open-palette",
                            "--lock-now",
                            "--journal-this-text"};
    // Pins the length of the list, so a flag lost in an edit is noticed. A new flag has to be
    // added above and counted here.
    ASSERT_EQ(flags.size(), 44);
    QList<LaunchOptions> seen;
    for (const QString& flag : flags) {
        const LaunchOptions options = parsed({flag});
        // A flag the parser does not know would be skipped and leave the defaults, so this also
        // catches a misspelt one.
        EXPECT_NE(options, LaunchOptions()) << flag.toStdString();
        EXPECT_EQ(parsed({flag, flag}), options) << flag.toStdString();
        // Two flags that set the same field would give equal options. This holds only as long as
        // the comparison of LaunchOptions takes in every flag's field.
        EXPECT_FALSE(seen.contains(options)) << flag.toStdString() << " sets the field of another flag";
        seen.append(options);
        // Flags match in lower case only: --NO-ENV is an unknown argument and changes nothing.
        EXPECT_EQ(parsed({flag.toUpper()}), LaunchOptions()) << flag.toStdString();
    }
}

TEST(LaunchOptionsTest, PathsBecomeAbsoluteWithTheirTildeExpanded)
{
    const QString home = QDir::homePath();
    // A tilde alone or before a slash is the current user's home folder.
    EXPECT_EQ(parsed({"--library", "~/Journal"}).libraryOverride, home + QStringLiteral("/Journal"));
    EXPECT_EQ(parsed({"--import", "~"}).importFile, home);
    // A relative path is taken from the current folder and tidied, so out/../export comes out as
    // export.
    EXPECT_EQ(parsed({"--self-test-export", "out/../export"}).selfTestExport,
              QDir::current().absoluteFilePath(QStringLiteral("export")));
    // "~name" is that user's home folder, as a shell reads it.
    const passwd* root = getpwnam("root");
    // Must stop the test here, since the pointer is used below. The folder is asked of the system
    // because it differs between platforms, for example /root and /var/root.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(parsed({"--library", "~root/lib"}).libraryOverride,
              QDir::cleanPath(QString::fromLocal8Bit(root->pw_dir) + QStringLiteral("/lib")));
    // For an unknown user the tilde is an ordinary character, and the text is a relative path like
    // any other.
    EXPECT_EQ(parsed({"--library", "~no-such-user-here/lib"}).libraryOverride,
              QDir::current().absoluteFilePath(QStringLiteral("~no-such-user-here/lib")));
}

TEST(LaunchOptionsTest, NumbersAreReadInTheCLocaleWhateverTheUsersLocale)
{
    // A QLocale made without arguments is the current default, kept here to be put back.
    const QLocale before;
    // Indonesian writes a decimal comma, so a reader that followed the user's locale could not
    // take 1.5 as one and a half.
    QLocale::setDefault(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    // The C library keeps its own numeric locale, which strtod() and its kin follow, so Qt's
    // default alone would not cover them. Where this locale is not installed the call changes
    // nothing.
    setlocale(LC_NUMERIC, "id_ID.UTF-8");
    const LaunchOptions options = parsed({"--recording-limits", "1.5,2.5", "--self-test-record", "0.5"});
    // Both are set back before the checks, so later tests do not run under the foreign locale.
    setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
    EXPECT_EQ(options.recordingLimits, (Limits{1.5, 2.5}));
    EXPECT_EQ(options.selfTestRecordSeconds, 0.5);
}

TEST(LaunchOptionsTest, TheSelfTestsNeedingEntriesAreTheNineScenariosOfALibraryWithEntries)
{
    // Compared as a whole set: an option too many fails as well as one missing, while the order
    // does not matter.
    EXPECT_EQ(LaunchOptions::selfTestsNeedingEntries(),
              (QSet<QString>{"--self-test-ui", "--self-test-cloud", "--self-test-routing",
                             "--self-test-reflect", "--self-test-ask", "--self-test-photos",
                             "--self-test-journal-this", "--self-test-tags", "--self-test-diagnostics"}));
}

} // namespace jg
