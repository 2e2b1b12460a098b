/*
 * Tests the settings row that picks the app language and offers a relaunch when the choice needs
 * another language than the running one. Checks that can do with an English launch run in this
 * process, with a callback that records relaunches instead of carrying them out. Those that depend
 * on the launch language or the system's locale start a child process: it gets a language as its
 * mode and an environment, builds its own row, and reports named values that the parent compares.
 */
#include "JournalGlimm/SettingsWindow/AppLanguageRow.h"

#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace jg {

namespace {

// Keeps the menu's order, so one comparison checks both the wording and the sequence.
QStringList optionTexts(const AppLanguageRow& row)
{
    QStringList texts;
    for (const QAction* option : row.picker().options()) {
        texts.append(option->text());
    }
    return texts;
}

// Chooses as the user would, by triggering the option's action. The option is found by the raw
// value in its data, not by its text, because the text of "System" follows the interface language
// and the child runs need the same call to work. A missing option fails the test, but FAIL leaves
// only this helper and the caller goes on.
void pick(AppLanguageRow& row, AppLanguage choice)
{
    for (QAction* option : row.picker().options()) {
        if (option->data() == AppLanguages::rawValue(choice)) {
            option->trigger();
            return;
        }
    }
    FAIL() << "no option " << AppLanguages::rawValue(choice).toStdString();
}

// Must match the suite and test name of the TEST below, which is how the child run is selected.
const QString childTest = QStringLiteral("AppLanguageRowChild.ReportsTheRowOfThisLaunch");

} // namespace

// Does nothing in a normal run; started by the tests below in a launch of
// the language the mode names, it reports the options and what choosing
// "System" shows.
TEST(AppLanguageRowChild, ReportsTheRowOfThisLaunch)
{
    const QString mode = test::childMode();
    if (mode.isEmpty()) {
        GTEST_SKIP() << "runs only as a child of the tests below";
    }
    // Comes before the model and the row are made, so both are built in the launch's language. The
    // mode has to be a raw value AppLanguages knows, such as "en" or "id", because the result is
    // dereferenced.
    ASSERT_TRUE(L10n::setLaunchLanguage(*AppLanguages::fromRawValue(mode)));
    test::ModelFixture fixture;
    const auto model = fixture.make();
    // The stored choice starts equal to the launch language, so whatever the line shows afterwards
    // comes from choosing "System".
    model->settings().setAppLanguage(*AppLanguages::fromRawValue(mode));
    AppLanguageRow row(*model, {}, [](const QStringList&) {});
    test::report("options", optionTexts(row).join(QLatin1Char('|')));
    pick(row, AppLanguage::system);
    test::report("system.face", row.picker().label());
    // The row is never shown here, so isVisible would be false in every case; isHidden tells
    // whether the line itself was hidden.
    test::report("system.line",
                 row.relaunchLine().isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"));
    test::report("system.message", row.relaunchMessage().text());
    test::report("system.button", row.relaunchButton().text());
}

class AppLanguageRowTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    // The callback captures the fixture, so a row holding it must not outlive the test. The rows
    // here are locals of the test bodies.
    AppLanguageRow::Relaunch recordRelaunches()
    {
        return [this](const QStringList& arguments) {
            relaunches.append(arguments);
        };
    }

    // One entry per relaunch asked for, each the full argument list it was given.
    QList<QStringList> relaunches;
};

TEST_F(AppLanguageRowTest, ListsSystemThenTheLanguagesByTheirOwnNames)
{
    AppLanguageRow row(*model, {}, recordRelaunches());
    EXPECT_EQ(optionTexts(row), (QStringList{"System", "Bahasa Indonesia", "English"}));
    QStringList values;
    for (const QAction* option : row.picker().options()) {
        values.append(option->data().toString());
    }
    EXPECT_EQ(values, (QStringList{"system", "id", "en"}));
    EXPECT_EQ(row.picker().title(), "App language");

    // The Indonesian table translates "English" and "System"; only "System"
    // may follow it.
    const test::ChildRun run =
        test::runChildTest(childTest, QStringLiteral("id"), {{"LANGUAGE", "id"}, {"LANG", "id_ID.UTF-8"}});
    // Checked first, since values from a failed child mean nothing; its output then explains the
    // failure.
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.reported.value("options"), "Sistem|Bahasa Indonesia|English");
    EXPECT_EQ(run.reported.value("system.face"), "Sistem");
}

TEST_F(AppLanguageRowTest, ChoosingIndonesianShowsTheLineInIndonesianAndGoingBackFadesItOut)
{
    model->settings().setAppLanguage(AppLanguage::en);
    AppLanguageRow row(*model, {}, recordRelaunches());
    row.show();
    EXPECT_TRUE(row.relaunchLine().isHidden());
    EXPECT_EQ(row.picker().label(), "English");

    pick(row, AppLanguage::id);
    EXPECT_EQ(model->settings().appLanguage(), AppLanguage::id);
    EXPECT_EQ(row.picker().label(), "Bahasa Indonesia");
    EXPECT_EQ(row.picker().selection().toString(), "id");
    EXPECT_FALSE(row.relaunchLine().isHidden());
    // The words are in the language just chosen, although the interface still runs in English.
    EXPECT_EQ(row.relaunchMessage().text(), "Buka ulang untuk menerapkan");
    EXPECT_EQ(row.relaunchButton().text(), "Buka ulang sekarang");

    pick(row, AppLanguage::en);
    EXPECT_EQ(row.picker().label(), "English");
    EXPECT_FALSE(row.relaunchLine().isHidden()) << "leaves with a fade";
    EXPECT_EQ(row.relaunchMessage().text(), "Buka ulang untuk menerapkan") << "keeps its words while fading";
    // The line is hidden only once the fade has ended, and the fade needs the event loop to run.
    EXPECT_TRUE(test::processEventsUntil([&row] { return row.relaunchLine().isHidden(); }));
}

// Each child launches in English and then chooses "System". With de_DE no table fits and English
// stays in use, so there is nothing to relaunch for; with id_ID the system's language is
// Indonesian, which differs from the launch, so the line shows, in Indonesian.
TEST_F(AppLanguageRowTest, SystemShowsTheLineOnlyWhenTheSystemSpeaksAnotherLanguage)
{
    const struct {
        const char* name;
        QHash<QString, QString> environment;
        const char* line;
        const char* message;
    } cases[] = {
        {"an English system", {{"LANG", "en_US.UTF-8"}}, "hidden", ""},
        {"a system in no table", {{"LANG", "de_DE.UTF-8"}}, "hidden", ""},
        {"an Indonesian system",
         {{"LANGUAGE", "id"}, {"LANG", "id_ID.UTF-8"}},
         "shown",
         "Buka ulang untuk menerapkan"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const test::ChildRun run = test::runChildTest(childTest, QStringLiteral("en"), testCase.environment);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_EQ(run.reported.value("system.face"), "System");
        EXPECT_EQ(run.reported.value("system.line"), testCase.line);
        // An empty message marks a case whose line is hidden, where the words do not matter.
        if (*testCase.message != '\0') {
            EXPECT_EQ(run.reported.value("system.message"), testCase.message);
        }
    }
}

// The English text is the key: a key the target table lacks comes back unchanged, so a missing
// translation reads as English rather than as nothing.
TEST_F(AppLanguageRowTest, TextsComeFromTheTargetTableAndFallBackToEnglish)
{
    EXPECT_EQ(AppLanguageRow::textIn(AppLanguage::id, QStringLiteral("Relaunch now")), "Buka ulang sekarang");
    EXPECT_EQ(AppLanguageRow::textIn(AppLanguage::id, QStringLiteral("A key no table holds")),
              "A key no table holds");
    EXPECT_EQ(AppLanguageRow::textIn(AppLanguage::en, QStringLiteral("Relaunch now")), "Relaunch now");
}

TEST_F(AppLanguageRowTest, RelaunchNowHandsOverTheWholeArgumentList)
{
    const QStringList arguments{"/opt/journalglimm",    "--library", "/tmp/journal", "-appLanguage", "id",
                                "--self-test-relaunch", "--style",   "ink"};
    model->settings().setAppLanguage(AppLanguage::id);
    AppLanguageRow row(*model, arguments, recordRelaunches());
    row.relaunchButton().click();
    // Exactly one relaunch, with the list unchanged in content and order; a second call would add
    // an entry and fail this.
    EXPECT_EQ(relaunches, QList<QStringList>{arguments});
}

TEST_F(AppLanguageRowTest, RelaunchNowWaitsForTheRecorderToBeIdle)
{
    model->settings().setAppLanguage(AppLanguage::id);
    AppLanguageRow row(*model, {}, recordRelaunches());
    EXPECT_TRUE(row.relaunchButton().isEnabled());

    VoiceRecorder& recorder = model->recorder();
    recorder.startDemo();
    EXPECT_FALSE(row.relaunchButton().isEnabled());
    recorder.pause();
    ASSERT_EQ(recorder.state(), VoiceRecorder::State::paused);
    // A paused recording is still unfinished, so the button stays off until the recorder has
    // stopped.
    EXPECT_FALSE(row.relaunchButton().isEnabled());
    // A click on a disabled button does nothing in Qt, so the callback is not reached.
    row.relaunchButton().click();
    EXPECT_TRUE(relaunches.isEmpty());

    recorder.stopDemo();
    EXPECT_TRUE(row.relaunchButton().isEnabled());
}

} // namespace jg
