// The preference-isolation scenario run by the built application: where its
// writes land, what it leaves untouched, and its exit status.
#include "JournalGlimm/SelfTest/DefaultsSelfTest.h"

#include "support/AppRun.h"
#include "support/EntryStoreFixtures.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace jg {
namespace {

const QString defaultsPrefix = QStringLiteral("self-test-defaults: ");

// Gives each test a temporary folder with a home, a runtime and a library folder, then starts the
// application on them through run(). Tests put files in place with write() before run() and read
// them afterwards, so whatever differs was changed by the run.
class DefaultsRunBed : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkpath also creates the parent folders. The preference folder has to exist in advance
        // because QFile creates files but not the folders above them.
        for (const char* name : {"home/.config/JournalGlimm", "runtime", "library"}) {
            QDir(m_folder.path()).mkpath(QString::fromLatin1(name));
        }
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
    }

    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }
    QString userFile() const { return path("home/.config/JournalGlimm/preferences.json"); }
    QString dialogFile() const { return path("home/.config/QtProject.conf"); }
    QString libraryFile() const { return path("library/.local-preferences.json"); }

    // The assertion leaves only this helper when the file can't be opened, and the calling test
    // goes on. The file is closed when out goes out of scope, so the bytes are on disk before the
    // application starts.
    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // Runs the scenario to its end; its lines without the prefix.
    QStringList run(int expectedExit)
    {
        const QString home = path("home");
        test::AppRun app(path("runtime"),
                         {QStringLiteral("--library"), path("library"), QStringLiteral("--no-keychain"),
                          QStringLiteral("--no-env"), QStringLiteral("--self-test-defaults")},
                         test::privateHomeEnvironment(home));
        // EXPECT and not ASSERT, because the ASSERT macros need a function that returns void. The
        // output is attached so that a failed run can be read from the test log.
        EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
        EXPECT_EQ(app.exitCode(), expectedExit) << app.output().toStdString();
        return test::scenarioLines(app.output(), defaultsPrefix);
    }

    // A file that is missing or not valid JSON gives an empty object, whose numbers read as 0 and
    // whose strings read as empty, so the comparisons fail instead of crashing.
    QJsonObject libraryPreferences() const
    {
        return QJsonDocument::fromJson(EntryStoreFixtures::readFile(libraryFile())).object();
    }

    QTemporaryDir m_folder;
};

TEST_F(DefaultsRunBed, WritesLandInTheLibraryAndTheUsersFilesStayByteForByte)
{
    // The user's values, 14 and 5, differ from the 17 and 15 expected in the library, so a write
    // that went to the wrong file shows on both sides.
    const QByteArray user = R"({"bodyFontSize": 14, "lockAfterMinutes": 5, "style": "paper"})";
    const QByteArray dialogs =
        "[FileDialog]\nhistory=/home/someone/Pictures\nlastVisited=file:///home/someone/Pictures\n";
    write(userFile(), user);
    write(dialogFile(), dialogs);

    const QStringList lines = run(0);
    EXPECT_EQ(lines.filter(QStringLiteral("FAIL ")), QStringList());
    EXPECT_EQ(lines.first(), QStringLiteral("own domain JournalGlimm"));
    EXPECT_EQ(lines.last(), QStringLiteral("complete"));
    const QJsonObject library = libraryPreferences();
    // The sentinel's value is left open; it just has to be a string that isn't empty.
    EXPECT_FALSE(library.value(QStringLiteral("selfTestDefaultsSentinel")).toString().isEmpty());
    EXPECT_EQ(library.value(QStringLiteral("bodyFontSize")).toDouble(), 17);
    EXPECT_EQ(library.value(QStringLiteral("lockAfterMinutes")).toInteger(), 15);
    // The preferences file is compared whole, the dialog file just for its history entry.
    EXPECT_EQ(EntryStoreFixtures::readFile(userFile()), user);
    EXPECT_TRUE(EntryStoreFixtures::readFile(dialogFile()).contains("history=/home/someone/Pictures"));
    // The verdict reached the library's log before the process ended.
    const QByteArray log = EntryStoreFixtures::readFile(path("library/.cache/log/journalglimm.log"));
    EXPECT_TRUE(log.contains("self-test-defaults: complete")) << log.toStdString();
}

TEST_F(DefaultsRunBed, ASizeAtTheLargestIsNotRaisedAndFailsOnlyThatCheck)
{
    // The library starts at size 22 and must still hold 22 at the end. The one check that expects
    // a larger size therefore fails, and the exit status becomes 1.
    write(libraryFile(), R"({"bodyFontSize": 22})");
    const QStringList lines = run(1);
    // The whole list is compared, so a second failed check would show here too. The last line
    // still begins with "complete": a failed check doesn't cut the scenario short.
    EXPECT_EQ(lines.filter(QStringLiteral("FAIL ")),
              QStringList({QStringLiteral("FAIL View ▸ Bigger Text writes to it")}));
    EXPECT_EQ(lines.last(), QStringLiteral("complete, 1 failed: View ▸ Bigger Text writes to it"));
    EXPECT_EQ(libraryPreferences().value(QStringLiteral("bodyFontSize")).toDouble(), 22);
}

} // namespace
} // namespace jg
