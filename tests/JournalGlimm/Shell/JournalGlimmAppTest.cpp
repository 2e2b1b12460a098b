// The application end to end: the built executable, offscreen, on libraries
// of the test's own, without the keyring.
#include "JournalGlimm/Shell/JournalGlimmApp.h"

#include "JournalGlimm/Style/SystemLook.h"
#include "support/AppRun.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

using test::AppRun;

// Waiting for this line tells that a run has got as far as its window. Its absence tells that a
// launch handed over instead.
const QString windowShown = QStringLiteral("[JournalGlimm] window: main window shown");

} // namespace

// All four runs share one runtime folder, so only the library path can decide whether a launch
// hands over or opens a window of its own.
TEST(JournalGlimmAppTest, OneRunPerLibraryTheSecondLaunchHandsOverAndACrashedRunIsReplaced)
{
    QTemporaryDir runtime;
    QTemporaryDir first;
    QTemporaryDir second;
    const QStringList onFirst{QStringLiteral("--library"), first.path(), QStringLiteral("--no-keychain")};

    auto running = std::make_unique<AppRun>(runtime.path(), onFirst);
    ASSERT_TRUE(running->waitForOutput(windowShown)) << running->output().toStdString();
    // The folder was empty before, so the file shows that the first run set up the library there.
    EXPECT_TRUE(QFileInfo::exists(first.filePath(QStringLiteral("library.json"))));

    AppRun again(runtime.path(),
                 onFirst + QStringList{QStringLiteral("--search"), QStringLiteral("kopi pagi")});
    ASSERT_TRUE(again.waitForExit());
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0) << again.output().toStdString();
    EXPECT_FALSE(again.output().contains(windowShown));
    // The first run logs the arguments it was passed, without the program path. Only the value
    // with a space is quoted.
    EXPECT_TRUE(running->waitForOutput(QStringLiteral("single instance: another launch passed: --library ") +
                                       first.path() +
                                       QStringLiteral(" --no-keychain --search \"kopi pagi\"")))
        << running->output().toStdString();

    // The same runtime folder with another library: this launch must open its own window and leave
    // the first run alone.
    AppRun beside(runtime.path(),
                  {QStringLiteral("--library"), second.path(), QStringLiteral("--no-keychain")});
    ASSERT_TRUE(beside.waitForOutput(windowShown)) << beside.output().toStdString();
    EXPECT_TRUE(running->isRunning());
    EXPECT_TRUE(beside.isRunning());

    // A run that crashed leaves its socket behind; the next launch takes over.
    running->crash();
    // The crashed process must be gone before the next launch, which would otherwise hand over to
    // it and show no window.
    ASSERT_TRUE(running->waitForExit());
    running.reset();
    AppRun replacement(runtime.path(), onFirst);
    ASSERT_TRUE(replacement.waitForOutput(windowShown)) << replacement.output().toStdString();
    EXPECT_TRUE(replacement.isRunning());
}

TEST(JournalGlimmAppTest, WindowManagersShowTheProductsNameWhileFilesKeepTheShortOne)
{
    // The tests' own name keeps their files apart from the user's.
    const QString testsName = QCoreApplication::applicationName();
    // Three names are set for three uses: the display name with a space for people, the
    // application name that Qt builds file locations from, and the lower-case name of the desktop
    // file.
    JournalGlimmApp::nameApplication();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Journal Glimm"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("JournalGlimm"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("journalglimm"));
    // Put back because later tests in this process would otherwise use the user's own file
    // locations.
    QCoreApplication::setApplicationName(testsName);
}

TEST(JournalGlimmAppTest, TheLogShowsArgumentsWithoutTypedEntryText)
{
    // The program path is left out. The draft's text becomes <text>, and the link becomes <link>
    // as a whole because its query can carry entry text too. An empty value is shown as "" so that
    // --search does not seem to take --open-ask as its value.
    EXPECT_EQ(JournalGlimmApp::describe({QStringLiteral("/usr/bin/journalglimm"),
                                         QStringLiteral("--draft-text"), QStringLiteral("Dear diary"),
                                         QStringLiteral("--search"), QString(), QStringLiteral("--open-ask"),
                                         QStringLiteral("JournalGlimm://new?text=Dear%20diary")}),
              QStringLiteral("--draft-text <text> --search \"\" --open-ask <link>"));
}

TEST(JournalGlimmAppTest, TheLookFollowsTheLaunchAppearanceThenTheSetting)
{
    test::ModelFixture fixture;
    // With followsDesktop off, the machine's own dark or light setting cannot change the result,
    // and with setsApplicationPalette off the other tests keep their palette.
    SystemLook look(SystemLook::Options{.followsDesktop = false, .setsApplicationPalette = false});
    const auto launchedDark = fixture.make({QStringLiteral("--appearance"), QStringLiteral("dark")});
    JournalGlimmApp::followLook(look, *launchedDark, *fixture.settings);
    EXPECT_TRUE(look.isDark());

    // A second look starts afresh, so the dark appearance from the launch arguments above cannot
    // carry over.
    SystemLook settingLook(SystemLook::Options{.followsDesktop = false, .setsApplicationPalette = false});
    const auto model = fixture.make();
    JournalGlimmApp::followLook(settingLook, *model, *fixture.settings);
    EXPECT_FALSE(settingLook.isDark());
    // The setting changes after followLook() was called, and the look must follow without a second
    // call.
    fixture.settings->setAppearance(AppearancePreference::dark);
    EXPECT_TRUE(settingLook.isDark());
    fixture.settings->setAppearance(AppearancePreference::system);
    // The system setting leaves the choice to the desktop. As this look does not follow one, it
    // falls back to light.
    EXPECT_FALSE(settingLook.isDark());
}

} // namespace jg
