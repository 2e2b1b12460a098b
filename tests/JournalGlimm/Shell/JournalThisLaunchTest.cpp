// Links, text and recordings handed to the built application from the
// command line, offscreen, on a library of the test's own: the first run
// takes them itself, a later one hands them over and ends.
#include "support/AppRun.h"
#include "support/AudioFixtures.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::AppRun;

const QString mainWindowShownLine = QStringLiteral("[JournalGlimm] window: main window shown");
const QString saved = QStringLiteral("journal-this: saved typed entry ");

class JournalThisLaunchTest : public ::testing::Test {
protected:
    QStringList onLibrary(const QStringList& more = {}) const
    {
        return QStringList{QStringLiteral("--library"), m_library.path(), QStringLiteral("--no-keychain")} +
               more;
    }

    // The texts of the library's entries as written on disk, by entry id
    // (oldest first); read from the files, as the running application holds
    // the library.
    QStringList storedTexts() const
    {
        QStringList paths;
        QDirIterator it(m_library.path() + QStringLiteral("/entries"), {QStringLiteral("entry.json")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            paths.append(it.next());
        }
        paths.sort();
        QStringList texts;
        for (const QString& path : paths) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object();
            texts.append(
                entry.value(QStringLiteral("transcript")).toObject().value(QStringLiteral("raw")).toString());
        }
        return texts;
    }

    // A later launch with `arguments` and, when given, standard input; its
    // exit status.
    int handOver(AppRun& later, const std::optional<QByteArray>& input = std::nullopt)
    {
        if (input) {
            later.sendInput(*input);
        }
        EXPECT_TRUE(later.waitForExit());
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        return later.exitCode();
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_library;
    QTemporaryDir m_outside;
};

} // namespace

TEST_F(JournalThisLaunchTest, ALinkOfALaterLaunchIsWrittenByTheRunningOneWithoutItsTextInTheLog)
{
    AppRun running(m_runtime.path(), onLibrary());
    ASSERT_TRUE(running.waitForOutput(mainWindowShownLine)) << running.output().toStdString();

    AppRun later(m_runtime.path(), onLibrary({QStringLiteral("journalglimm://new?text=Hi%20there")}));
    EXPECT_EQ(handOver(later), 0) << later.output().toStdString();

    ASSERT_TRUE(running.waitForOutput(saved)) << running.output().toStdString();
    EXPECT_TRUE(running.output().contains(QStringLiteral("journal-this: url new (8 characters)")));
    EXPECT_EQ(storedTexts(), QStringList{QStringLiteral("Hi there")});
    EXPECT_FALSE(running.output().contains(QStringLiteral("not handled yet")));
    EXPECT_FALSE(running.output().contains(QStringLiteral("Hi%20there")));
    EXPECT_FALSE(running.output().contains(QStringLiteral("Hi there")));
}

TEST_F(JournalThisLaunchTest, ALinkThatStartsTheApplicationRunsOnceTheLibraryLoaded)
{
    AppRun first(m_runtime.path(), onLibrary({QStringLiteral("journalglimm:write?text=first%20words")}));
    ASSERT_TRUE(first.waitForOutput(saved)) << first.output().toStdString();
    EXPECT_EQ(storedTexts(), QStringList{QStringLiteral("first words")});
}

TEST_F(JournalThisLaunchTest, TheTextServiceRefusesBlankAndOverlongTextAndHandsOverTheRestWhole)
{
    AppRun running(m_runtime.path(), onLibrary());
    ASSERT_TRUE(running.waitForOutput(mainWindowShownLine)) << running.output().toStdString();

    const struct {
        const char* name;
        QByteArray input;
        const char* refusal;
    } refused[] = {
        {"blank", " \n\t ", "There is no text to journal."},
        {"one character too many", QByteArray(200001, 'a'), "That text is too long for one entry."},
    };
    for (const auto& c : refused) {
        AppRun later(m_runtime.path(), onLibrary({QStringLiteral("--journal-this-text")}));
        EXPECT_EQ(handOver(later, c.input), 1) << c.name;
        EXPECT_TRUE(later.output().contains(QString::fromLatin1(c.refusal))) << c.name;
    }

    // 800,000 bytes, with a NUL inside: more than one argument could carry.
    const QString longest = QString(u'\0') + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(199999);
    AppRun later(m_runtime.path(), onLibrary({QStringLiteral("--journal-this-text")}));
    EXPECT_EQ(handOver(later, longest.toUtf8()), 0) << later.output().toStdString();
    ASSERT_TRUE(running.waitForOutput(saved)) << running.output().right(2000).toStdString();
    EXPECT_TRUE(running.output().contains(QStringLiteral("journal-this: service text (200000 characters)")));
    EXPECT_EQ(storedTexts(), QStringList{longest.trimmed()});
}

TEST_F(JournalThisLaunchTest, TheRecordingServiceHandsOverTheAudioFilesOnly)
{
    AppRun running(m_runtime.path(), onLibrary());
    ASSERT_TRUE(running.waitForOutput(mainWindowShownLine)) << running.output().toStdString();
    QStringList files;
    for (const char* name : {"a.m4a", "b.m4a", "c.m4a"}) {
        files.append(m_outside.filePath(QString::fromLatin1(name)));
        AudioFixtures::writeM4A(files.last());
    }
    const QString notes = m_outside.filePath(QStringLiteral("notes.txt"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("words\n");
    file.close();

    AppRun onlyText(m_runtime.path(), onLibrary({QStringLiteral("--journal-this-recording"), notes}));
    EXPECT_EQ(handOver(onlyText), 1);
    EXPECT_TRUE(onlyText.output().contains(QStringLiteral("Choose an audio file to journal.")));

    AppRun later(m_runtime.path(), onLibrary(QStringList{QStringLiteral("--journal-this-recording")} + files +
                                             QStringList{notes}));
    EXPECT_EQ(handOver(later), 0) << later.output().toStdString();
    ASSERT_TRUE(running.waitForOutput(QStringLiteral("journal-this: imported c.m4a as ")))
        << running.output().toStdString();
    EXPECT_TRUE(running.output().contains(QStringLiteral("journal-this: service recording (3 file(s))")));
    const qsizetype a = running.output().indexOf(QStringLiteral("journal-this: imported a.m4a"));
    const qsizetype b = running.output().indexOf(QStringLiteral("journal-this: imported b.m4a"));
    EXPECT_TRUE(a >= 0 && a < b);
}

} // namespace jg
