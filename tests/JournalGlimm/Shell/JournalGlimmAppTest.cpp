// The application end to end: the built executable, offscreen, on libraries
// of the test's own, without the keyring.
#include "JournalGlimm/Shell/JournalGlimmApp.h"

#include "JournalGlimm/Style/SystemLook.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

// One run of the application; what it writes is collected as it comes.
class AppRun {
public:
    AppRun(const QString& runtimeFolder, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        environment.remove(QStringLiteral("GL_SELFTEST_TIMEOUT"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
        m_process.start(QStringLiteral(JG_APP_EXECUTABLE), arguments);
    }
    ~AppRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }

    QString output() const { return QString::fromUtf8(m_output); }
    bool waitForOutput(const QString& text)
    {
        return processEventsUntil([&] { return output().contains(text); }, 60s);
    }
    bool waitForExit()
    {
        return processEventsUntil([&] { return m_process.state() == QProcess::NotRunning; }, 60s);
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    void crash() { m_process.kill(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

const QString windowShown = QStringLiteral("[JournalGlimm] window: main window shown");

} // namespace

TEST(JournalGlimmAppTest, OneRunPerLibraryTheSecondLaunchHandsOverAndACrashedRunIsReplaced)
{
    QTemporaryDir runtime;
    QTemporaryDir first;
    QTemporaryDir second;
    const QStringList onFirst{QStringLiteral("--library"), first.path(), QStringLiteral("--no-keychain")};

    auto running = std::make_unique<AppRun>(runtime.path(), onFirst);
    ASSERT_TRUE(running->waitForOutput(windowShown)) << running->output().toStdString();
    EXPECT_TRUE(QFileInfo::exists(first.filePath(QStringLiteral("library.json"))));

    AppRun again(runtime.path(),
                 onFirst + QStringList{QStringLiteral("--search"), QStringLiteral("kopi pagi")});
    ASSERT_TRUE(again.waitForExit());
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0) << again.output().toStdString();
    EXPECT_FALSE(again.output().contains(windowShown));
    EXPECT_TRUE(running->waitForOutput(QStringLiteral("single instance: another launch passed: --library ") +
                                       first.path() +
                                       QStringLiteral(" --no-keychain --search \"kopi pagi\"")))
        << running->output().toStdString();

    AppRun beside(runtime.path(),
                  {QStringLiteral("--library"), second.path(), QStringLiteral("--no-keychain")});
    ASSERT_TRUE(beside.waitForOutput(windowShown)) << beside.output().toStdString();
    EXPECT_TRUE(running->isRunning());
    EXPECT_TRUE(beside.isRunning());

    // A run that crashed leaves its socket behind; the next launch takes over.
    running->crash();
    ASSERT_TRUE(running->waitForExit());
    running.reset();
    AppRun replacement(runtime.path(), onFirst);
    ASSERT_TRUE(replacement.waitForOutput(windowShown)) << replacement.output().toStdString();
    EXPECT_TRUE(replacement.isRunning());
}

TEST(JournalGlimmAppTest, TheLogShowsArgumentsWithoutTypedEntryText)
{
    EXPECT_EQ(
        JournalGlimmApp::describe({QStringLiteral("/usr/bin/journalglimm"), QStringLiteral("--draft-text"),
                                   QStringLiteral("Dear diary"), QStringLiteral("--search"), QString(),
                                   QStringLiteral("--open-ask")}),
        QStringLiteral("--draft-text <text> --search \"\" --open-ask"));
}

TEST(JournalGlimmAppTest, TheLookFollowsTheLaunchAppearanceThenTheSetting)
{
    test::ModelFixture fixture;
    SystemLook look(SystemLook::Options{.followsDesktop = false, .setsApplicationPalette = false});
    const auto launchedDark = fixture.make({QStringLiteral("--appearance"), QStringLiteral("dark")});
    JournalGlimmApp::followLook(look, *launchedDark, *fixture.settings);
    EXPECT_TRUE(look.isDark());

    SystemLook settingLook(SystemLook::Options{.followsDesktop = false, .setsApplicationPalette = false});
    const auto model = fixture.make();
    JournalGlimmApp::followLook(settingLook, *model, *fixture.settings);
    EXPECT_FALSE(settingLook.isDark());
    fixture.settings->setAppearance(AppearancePreference::dark);
    EXPECT_TRUE(settingLook.isDark());
    fixture.settings->setAppearance(AppearancePreference::system);
    EXPECT_FALSE(settingLook.isDark());
}

} // namespace jg
