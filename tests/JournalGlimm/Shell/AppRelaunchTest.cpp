/*
 * Checks how the application starts itself again: which arguments the new instance receives, that
 * it starts only once the old process is gone, and what happens when the start fails. The argument
 * rules are tested as a plain table. The order of exit and start needs a real process end, so one
 * test runs this same test program as a child, with a shell script standing in for the new
 * instance, and the two report through a file. The failure cases stay in this process, with a quit
 * controller whose quit action does nothing or only counts.
 */
#include "JournalGlimm/Shell/AppRelaunch.h"

#include "JournalGlimm/Shell/AppDelegate.h"
#include "support/ChildTestRun.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <thread>

namespace jg {

namespace {

using namespace std::chrono_literals;

// Stands first in the argument lists, as a process's own path does, and is never among the
// forwarded ones. In the child run the script named by APPIMAGE is started in its place.
const QString program = QStringLiteral("/opt/JournalGlimm/journalglimm");

TEST(AppRelaunchTest, ForwardsTheArgumentsWithoutLanguageAndOneShotSelfTestOptions)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList forwarded;
    };
    // An option with a value takes the value along: "-AppleLanguages (id)" loses both words. A
    // flag such as --self-test-export-panel goes alone, so the "--style ink" behind it stays. When
    // --self-test-export comes last there is no value to drop, and the list must not be read past
    // its end. An empty list has no program path to remove and gives an empty result.
    const QList<Case> cases = {
        {"library kept, languages and the relaunch lane dropped",
         {program, "--library", "/home/anna/Journal", "-AppleLanguages", "(id)", "--self-test-relaunch"},
         {"--library", "/home/anna/Journal"}},
        {"the language lane goes with its value",
         {program, "--self-test-language", "id", "--open-settings"},
         {"--open-settings"}},
        {"only the program path", {program}, {}},
        {"nothing at all", {}, {}},
        {"a process serial number goes, a look-alike stays",
         {program, "-psn_0_12345", "-psnX", "--open-ask"},
         {"-psnX", "--open-ask"}},
        {"an option that takes a value, given last, goes alone",
         {program, "--search", "x", "--self-test-export"},
         {"--search", "x"}},
        {"the other overrides",
         {program, "-appLanguage", "en", "-AppleLocale", "id_ID", "--self-test-export", "/tmp/out",
          "--self-test-export-panel", "--style", "ink"},
         {"--style", "ink"}},
        {"comparisons are exact",
         {program, "--Self-Test-Relaunch", "-applelanguages"},
         {"--Self-Test-Relaunch", "-applelanguages"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(AppRelaunch::forwardedArguments(testCase.arguments), testCase.forwarded);
    }
}

// The child quits through the delegate's quit path with a relaunch pending,
// then lives on a second after its event loop ended, and reports whether
// the stub had started by then.
TEST(AppRelaunchTest, ChildRelaunches)
{
    // In an ordinary run of all tests no child mode is set, and quitting the event loop and
    // sleeping here would serve nothing.
    if (test::childMode() != QLatin1String("relaunch")) {
        GTEST_SKIP() << "runs only as a child";
    }
    AppDelegate delegate(nullptr, QCoreApplication::arguments());
    // The timer fires inside exec(). A quit asked for before the loop runs would have no loop to
    // end, and the child would hang.
    QTimer::singleShot(0, qApp, [] {
        AppRelaunch::relaunch({program, QStringLiteral("--library"), QStringLiteral("/tmp/a journal"),
                               QStringLiteral("-AppleLanguages"), QStringLiteral("(id)"),
                               QStringLiteral("--self-test-relaunch"), QStringLiteral("--open-settings")});
    });
    QApplication::exec();
    // A script started too early needs time to write its file. Without the pause it could go
    // unnoticed by the check below.
    std::this_thread::sleep_for(1s);
    test::report("startedBeforeExit", QFile::exists(qEnvironmentVariable("JG_RELAUNCH_OUT")) ? "yes" : "no");
}

TEST(AppRelaunchTest, TheNewInstanceStartsOnlyAfterThisProcessHasExitedWithTheForwardedArguments)
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("started"));
    const QString stub = folder.filePath(QStringLiteral("stub"));
    QFile script(stub);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each argument goes on a line of its own, and the quoted "$@" keeps one with a space whole.
    // The text is written to a .part file and then renamed, so once the final name exists its
    // content is complete.
    script.write(
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$JG_RELAUNCH_OUT.part\" && mv \"$JG_RELAUNCH_OUT.part\" "
        "\"$JG_RELAUNCH_OUT\"\n");
    // Closing writes the buffered text out, and Linux refuses to execute a file that is still open
    // for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const test::ChildRun run =
        test::runChildTest(QStringLiteral("AppRelaunchTest.ChildRelaunches"), QStringLiteral("relaunch"),
                           {{QStringLiteral("APPIMAGE"), stub}, {QStringLiteral("JG_RELAUNCH_OUT"), out}});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.reported.value(QStringLiteral("startedBeforeExit")), "no") << run.output.toStdString();

    // The script starts after the child has ended, so the child's return does not mean the file is
    // there yet.
    ASSERT_TRUE(test::processEventsUntil([&] { return QFile::exists(out); }, 20s))
        << run.output.toStdString();
    QFile started(out);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    // Of the seven arguments given to relaunch(), the program path, the language pair and
    // --self-test-relaunch are gone. Three remain, in their order.
    EXPECT_EQ(QString::fromUtf8(started.readAll()), "--library\n/tmp/a journal\n--open-settings\n");
}

TEST(AppRelaunchTest, AStartThatFailsAtExitIsLoggedOnceAndNotTriedAgain)
{
    test::LogRecorder log;
    // The quit action is empty, so nothing here can end the test process.
    QuitController quit(nullptr, {.quit = [] {
                        }});
    int tries = 0;
    // The starter returns an error text to say that the start failed.
    quit.startWhenQuitting(QStringLiteral("/bin/sh"), {}, [&](const QString&, const QStringList&) {
        ++tries;
        return std::optional<QString>(QStringLiteral("execve: No such file or directory"));
    });
    // The first call uses up the pending start even though it fails, so the second has nothing to
    // try: one attempt, one log line.
    quit.startPending();
    quit.startPending();
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("relaunch failed: ")),
              QStringList{"relaunch failed: execve: No such file or directory"});
}

// A failed start must leave everything as it was: the user keeps a running application, and no
// start is left pending that a later quit would carry out. The log line names the shell's path so
// the cause can be found.
TEST(AppRelaunchTest, AShellThatCannotStartIsReportedAndTheApplicationKeepsRunning)
{
    test::LogRecorder log;
    int quits = 0;
    QuitController quit(nullptr, {.quit = [&quits] {
                            ++quits;
                        }});
    AppRelaunch::relaunchThrough(QStringLiteral("/nonexistent/sh"),
                                 {program, QStringLiteral("--open-settings")});
    const QStringList lines = log.linesStartingWith(QStringLiteral("relaunch failed: "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("/nonexistent/sh"))) << lines.first().toStdString();
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(quit.state(), QuitController::State::running);
    EXPECT_FALSE(quit.hasPendingStart());
}

} // namespace

} // namespace jg
