/*
 * Checks the process-wide start-up guards: preferences kept inside the library folder, file-dialog
 * keys put back after a run, and a watchdog that ends a hanging self-test. The tests prepare files
 * in a temporary folder, start this program again through runChild with that folder as
 * configuration home, and then inspect the exit status, the output and the files left behind. The
 * child picks its behaviour from environment variables, installs the guards and acts out one mode.
 * Parent and child share nothing but environment, output and files, so a variable or mode name
 * changed on one side has to change on the other.
 */
#include "JournalGlimm/Settings/DefaultsIsolation.h"

#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PanelKeyGuard.h"
#include "JournalGlimm/Settings/PreferencesStore.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <thread>

namespace jg {

namespace {

// The start-up guards change the whole process for good and some end it, so
// they run in a child: this test program started again with only the
// child-only test selected and JG_CHILD_MODE saying what to do.
const QString childTest = QStringLiteral("StartupGuardsChild.ActsAsTheChildProcess");

// The initial values describe a failed run, so a result that was not filled in cannot pass for a
// normal exit with status 0.
struct ChildRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray standardOutput;
    QByteArray standardError;
    qint64 elapsedMilliseconds = 0;

    // The last line written to standard error, without its line feed.
    QByteArray lastErrorLine() const
    {
        // Output ending in a line feed splits into a last piece that is empty, so the search runs
        // backwards to the first piece with content. It returns an empty array when nothing was
        // written.
        const QList<QByteArray> lines = standardError.split('\n');
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            if (!it->isEmpty()) {
                return *it;
            }
        }
        return {};
    }
};

// Blocks until the child has ended. The given variables are laid over the inherited environment,
// so callers pass just what differs.
ChildRun runChild(const QString& mode, const QHash<QString, QString>& environment)
{
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    // Watchdog variables set in the developer's shell would leak into the child and alter the
    // results. They are removed before the caller's entries are added, so a test can still set
    // them itself.
    childEnvironment.remove(QStringLiteral("GL_SELFTEST_HOLD"));
    childEnvironment.remove(QStringLiteral("GL_SELFTEST_TIMEOUT"));
    childEnvironment.insert(QStringLiteral("JG_CHILD_MODE"), mode);
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        childEnvironment.insert(it.key(), it.value());
    }
    QProcess process;
    process.setProcessEnvironment(childEnvironment);
    process.setProgram(QCoreApplication::applicationFilePath());
    // The filter confines the child to the one test that acts on the mode; without it the child
    // would run the whole suite and start children of its own.
    process.setArguments({QStringLiteral("--gtest_filter=") + childTest});
    QElapsedTimer clock;
    clock.start();
    process.start();
    ChildRun run;
    // Two minutes is well above the longest mode, which sleeps 60 seconds. After a kill the second
    // wait lets QProcess collect the exit status that is read below.
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
    }
    run.elapsedMilliseconds = clock.elapsed();
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing against non-empty content also
    // checks that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves this helper but not the calling test, which carries on and is marked
    // as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString childEnvironment(const char* name)
{
    // An unset variable comes back as an empty string, so callers need not tell unset from empty.
    return qEnvironmentVariable(name);
}

// Changes, adds and removes file-dialog keys and one unrelated key.
void disturbDialogKeys()
{
    QSettings settings(PanelKeyGuard::defaultDomain(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///tmp/isolated-run"));
    settings.setValue(QStringLiteral("FileDialog/added"), QStringLiteral("new"));
    settings.remove(QStringLiteral("FileDialog/history"));
    settings.setValue(QStringLiteral("Other/key"), QStringLiteral("changed"));
    // Writes the changes to the file at once, so the guard and the parent process can see them
    // there.
    settings.sync();
}

// The state the dialog file starts from. It must agree with the values in expectDialogKeysAsBefore
// and with the keys that disturbDialogKeys changes.
const QByteArray dialogSettings = "[FileDialog]\n"
                                  "history=file:///home/me/Music\n"
                                  "lastVisited=file:///home/me/Documents\n"
                                  "\n"
                                  "[Other]\n"
                                  "key=original\n";

} // namespace

// Does nothing in a normal run; in a child started by the tests below it
// installs the guards as the program entry does and then acts out its mode.
TEST(StartupGuardsChild, ActsAsTheChildProcess)
{
    const QString mode = childEnvironment("JG_CHILD_MODE");
    if (mode.isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the start-up guard tests";
    }
    // The guards get a made-up command line, because the real one holds the GoogleTest filter.
    QStringList arguments{QStringLiteral("journalglimm")};
    if (!childEnvironment("JG_CHILD_LIBRARY").isEmpty()) {
        arguments << QStringLiteral("--library") << childEnvironment("JG_CHILD_LIBRARY");
    }
    // Splits at spaces, so a single argument here cannot contain one; the library path has its own
    // variable and is not split.
    arguments << childEnvironment("JG_CHILD_ARGUMENTS").split(u' ', Qt::SkipEmptyParts);
    // Has to come before the first use of the standard store, since the guards decide which file
    // that store uses. With a library that cannot hold preferences the process ends inside this
    // call.
    StartupGuards::install(arguments);

    if (mode == QLatin1String("settings")) {
        AppSettings settings(PreferencesStore::standard());
        settings.setStyle(AppStyle::ink);
        PreferencesStore::standard()->setString(QStringLiteral("journalThis.lastFolder"),
                                                QStringLiteral("/L"));
        std::printf("domain=%s\n", qPrintable(DefaultsIsolation::domainName()));
        // Standard output is a pipe here and so is buffered in blocks; flushing hands the line
        // over without relying on how the process ends.
        std::fflush(stdout);
    } else if (mode == QLatin1String("dialog-keys-by-timer")) {
        const QVariantMap before = PanelKeyGuard::panelValues();
        disturbDialogKeys();
        // Leaves the periodic guard more than a second to notice the change. The comparison then
        // runs while the process is still alive, so the restoring at exit cannot account for a
        // match.
        std::this_thread::sleep_for(std::chrono::milliseconds(1600));
        EXPECT_EQ(PanelKeyGuard::panelValues(), before);
    } else if (mode == QLatin1String("dialog-keys-at-exit")) {
        // Returns straight away, leaving the restoring to whatever runs at exit.
        disturbDialogKeys();
    } else if (mode == QLatin1String("hang")) {
        disturbDialogKeys();
        // Far longer than the timeouts the tests set, so reaching the end of this sleep means that
        // the watchdog did not fire.
        std::this_thread::sleep_for(std::chrono::seconds(60));
    } else if (mode == QLatin1String("wait")) {
        // Long enough for a watchdog armed with a timeout of 0 to end the process before the test
        // returns.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

class DefaultsIsolationTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    QString configHome() const { return path(QStringLiteral("xdg")); }
    QString userPreferences() const { return path(QStringLiteral("xdg/JournalGlimm/preferences.json")); }
    QString dialogSettingsFile() const { return path(QStringLiteral("xdg/QtProject.conf")); }
    // Names both the configuration home and the library. Tests that want a run without isolation
    // pass the configuration home alone.
    QHash<QString, QString> isolatedEnvironment(const QString& library) const
    {
        return {{QStringLiteral("XDG_CONFIG_HOME"), configHome()},
                {QStringLiteral("JG_CHILD_LIBRARY"), library}};
    }
    QVariant dialogValue(const QString& key) const
    {
        return QSettings(dialogSettingsFile(), QSettings::IniFormat).value(key);
    }
    void expectDialogKeysAsBefore() const
    {
        QSettings settings(dialogSettingsFile(), QSettings::IniFormat);
        // Compares the full list of dialog keys, so the key added by the child must be gone and
        // the removed one back. Sorting makes the check independent of the order in which
        // QSettings lists them.
        QStringList dialogKeys = settings.allKeys().filter(QStringLiteral("FileDialog/"));
        dialogKeys.sort();
        EXPECT_EQ(dialogKeys, (QStringList{"FileDialog/history", "FileDialog/lastVisited"}));
        EXPECT_EQ(settings.value(QStringLiteral("FileDialog/lastVisited")), "file:///home/me/Documents");
        EXPECT_EQ(settings.value(QStringLiteral("FileDialog/history")), "file:///home/me/Music");
        // Keys outside the dialogs' group are never touched.
        EXPECT_EQ(settings.value(QStringLiteral("Other/key")), "changed");
    }

    QTemporaryDir m_dir;
};

// The first --library wins over a later one, and one without a following argument gives no path. A
// leading ~ means the home folder, and relative paths start at the current folder. The argument
// after --library is taken as the folder even if it looks like an option, as the --self-test-ask
// row shows.
TEST_F(DefaultsIsolationTest, SuitePathComesFromTheFirstLibraryArgument)
{
    const QString home = QDir::homePath();
    const QString here = QDir::currentPath();
    struct Case {
        QStringList arguments;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {{"journalglimm"}, std::nullopt},
        {{"journalglimm", "--library"}, std::nullopt},
        {{"journalglimm", "--library", "/tmp/A", "--library", "/tmp/B"}, "/tmp/A/.local-preferences"},
        {{"journalglimm", "--library", "~/Journals/Test"}, home + "/Journals/Test/.local-preferences"},
        {{"journalglimm", "--library", "rel/L"}, here + "/rel/L/.local-preferences"},
        {{"journalglimm", "--library", "--self-test-ask"}, here + "/--self-test-ask/.local-preferences"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultsIsolation::suitePath(c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
    }
    // The suite path has no extension; the file name is that path with ".json" appended. The path
    // without it is also what the child prints as its domain.
    EXPECT_EQ(DefaultsIsolation::suiteFilePath("/tmp/A/.local-preferences"),
              "/tmp/A/.local-preferences.json");
}

TEST_F(DefaultsIsolationTest, ALibraryRunKeepsPreferencesInsideTheLibraryOnly)
{
    // Existing user preferences with another style make a leak visible: the child sets ink, so
    // this file must still read paper afterwards, byte for byte.
    writeFile(userPreferences(), "{\n    \"style\": \"paper\"\n}\n");
    // Neither "new" nor "L" exists yet, so the run has to create both levels.
    const QString library = path(QStringLiteral("new/L"));
    const ChildRun run = runChild(QStringLiteral("settings"), isolatedEnvironment(library));
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();

    const auto suite = PreferencesStore::open(library + QStringLiteral("/.local-preferences.json"));
    EXPECT_EQ(suite->string(SettingsKeys::style), QStringLiteral("ink"));
    EXPECT_TRUE(run.standardOutput.contains("domain=" + QFile::encodeName(library) + "/.local-preferences\n"))
        << run.standardOutput.constData();
    EXPECT_EQ(suite->string(QStringLiteral("journalThis.lastFolder")), QStringLiteral("/L"));
    EXPECT_EQ(readFile(userPreferences()), "{\n    \"style\": \"paper\"\n}\n");
    // Lists hidden entries too, so a temporary or lock file left beside the user's preferences
    // would fail the test.
    EXPECT_EQ(QDir(path(QStringLiteral("xdg/JournalGlimm")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"preferences.json"});
}

TEST_F(DefaultsIsolationTest, ANewLibraryFolderIsTheUsersOnlyUnderTheUsualUmask)
{
    const QString library = path(QStringLiteral("new/L"));
    // The child inherits this umask, under which a plain mkdir gives 0755, so 0700 must have been
    // asked for explicitly. The old mask is put back right after the run, ahead of the assertions
    // that could leave the test early.
    const mode_t before = ::umask(022);
    const ChildRun run = runChild(QStringLiteral("settings"), isolatedEnvironment(library));
    ::umask(before);
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();

    // The parent folder made on the way must be as closed as the library itself.
    for (const QString& folder : {path(QStringLiteral("new")), library}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder.toStdString();
    }
}

// The counterpart to the isolated runs: with no --library the same child writes to the user's file
// and reports the plain domain name.
TEST_F(DefaultsIsolationTest, WithoutALibraryTheUserPreferencesAreUsed)
{
    const ChildRun run =
        runChild(QStringLiteral("settings"), {{QStringLiteral("XDG_CONFIG_HOME"), configHome()}});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    EXPECT_EQ(PreferencesStore::open(userPreferences())->string(SettingsKeys::style), QStringLiteral("ink"));
    EXPECT_TRUE(run.standardOutput.contains("domain=JournalGlimm\n")) << run.standardOutput.constData();
}

TEST_F(DefaultsIsolationTest, ALibraryThatCannotHoldPreferencesEndsTheRunWithStatus70)
{
    // A path below a regular file cannot be created even by root, whereas a folder made read-only
    // would not stop a test run as root.
    writeFile(path(QStringLiteral("file")), "a regular file, not a folder");
    const ChildRun run =
        runChild(QStringLiteral("settings"), isolatedEnvironment(path(QStringLiteral("file/L"))));
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 70);
    // The message has to be a complete line at the very end, either after other output or as the
    // sole output.
    EXPECT_TRUE(run.standardError.endsWith("\n--library: could not isolate preferences, quitting\n") ||
                run.standardError == "--library: could not isolate preferences, quitting\n")
        << run.standardError.constData();
    // Ending the run must not be preceded by a fallback to the user's own preferences.
    EXPECT_FALSE(QFileInfo::exists(userPreferences()));
}

// The comparison during the run happens inside the child, where a failed expectation makes its
// exit code non-zero; the parent then checks the file that remains.
TEST_F(DefaultsIsolationTest, DialogKeysChangedDuringAnIsolatedRunAreRestoredWithinASecond)
{
    writeFile(dialogSettingsFile(), dialogSettings);
    const ChildRun run =
        runChild(QStringLiteral("dialog-keys-by-timer"), isolatedEnvironment(path(QStringLiteral("L"))));
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    expectDialogKeysAsBefore();
}

TEST_F(DefaultsIsolationTest, DialogKeysAreRestoredAtNormalExit)
{
    writeFile(dialogSettingsFile(), dialogSettings);
    const ChildRun run =
        runChild(QStringLiteral("dialog-keys-at-exit"), isolatedEnvironment(path(QStringLiteral("L"))));
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    expectDialogKeysAsBefore();
}

// Shows that the guard is tied to isolation, and that the disturbed value does reach this file
// when nothing restores it. Without that, the restoring tests could pass on a file that was not
// changed.
TEST_F(DefaultsIsolationTest, WithoutIsolationNoDialogKeysAreGuarded)
{
    writeFile(dialogSettingsFile(), dialogSettings);
    const ChildRun run =
        runChild(QStringLiteral("dialog-keys-at-exit"), {{QStringLiteral("XDG_CONFIG_HOME"), configHome()}});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    EXPECT_EQ(dialogValue(QStringLiteral("FileDialog/lastVisited")), "file:///tmp/isolated-run");
}

// The timeout is 2.5 seconds, yet the message says 2 s because it shows whole seconds cut off, not
// rounded; the elapsed time confirms that the full 2.5 were waited. The failure names
// self-test-ask although the recording argument comes first, so that argument neither gives the
// name nor keeps the watchdog from being armed.
TEST_F(DefaultsIsolationTest, AHangingSelfTestEndsWithStatus2AndTheFailLineAfterItsTimeout)
{
    writeFile(dialogSettingsFile(), dialogSettings);
    QHash<QString, QString> environment = isolatedEnvironment(path(QStringLiteral("L")));
    environment.insert(QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("2.5"));
    environment.insert(QStringLiteral("JG_CHILD_ARGUMENTS"),
                       QStringLiteral("--self-test-record --self-test-ask"));
    const ChildRun run = runChild(QStringLiteral("hang"), environment);
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.lastErrorLine(), "[JournalGlimm] self-test-ask: FAIL timed out after 2 s");
    EXPECT_GE(run.elapsedMilliseconds, 2500);
    EXPECT_LT(run.elapsedMilliseconds, 60'000); // far from the 300 s default and the child's own 60 s
    expectDialogKeysAsBefore();
}

// At 0.3 seconds the watchdog ends the process early, so the restoring must be part of the
// watchdog's own ending and cannot be left to the periodic pass. The message shows 0 s for the
// same cut to whole seconds.
TEST_F(DefaultsIsolationTest, AWatchdogFiringBeforeTheGuardsFirstPassStillRestoresDialogKeys)
{
    writeFile(dialogSettingsFile(), dialogSettings);
    QHash<QString, QString> environment = isolatedEnvironment(path(QStringLiteral("L")));
    environment.insert(QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("0.3"));
    environment.insert(QStringLiteral("JG_CHILD_ARGUMENTS"), QStringLiteral("--self-test-tags"));
    const ChildRun run = runChild(QStringLiteral("hang"), environment);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.lastErrorLine(), "[JournalGlimm] self-test-tags: FAIL timed out after 0 s");
    expectDialogKeysAsBefore();
}

// A timeout of 0 makes a wrongly armed watchdog fire during the child's half-second wait and end
// it with status 2, so exit code 0 means none was armed. The rows cover a held self-test, the two
// recording arguments and a run with no self-test argument.
TEST_F(DefaultsIsolationTest, NoWatchdogIsArmedWhenHeldOrForRecordingRuns)
{
    struct Case {
        QString arguments;
        bool hold;
    };
    const Case cases[] = {
        {QStringLiteral("--self-test-ask"), true},
        {QStringLiteral("--self-test-record"), false},
        {QStringLiteral("--self-test-crash-record"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        QHash<QString, QString> environment{{QStringLiteral("XDG_CONFIG_HOME"), configHome()},
                                            {QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("0")},
                                            {QStringLiteral("JG_CHILD_ARGUMENTS"), c.arguments}};
        if (c.hold) {
            environment.insert(QStringLiteral("GL_SELFTEST_HOLD"), QString());
        }
        const ChildRun run = runChild(QStringLiteral("wait"), environment);
        EXPECT_EQ(run.exitCode, 0) << c.arguments.toStdString() << run.standardError.constData();
    }
}

} // namespace jg
