// The diagnostics scenario run by the built application on a small library
// made here: what its kept archive holds, what the library's log folder
// holds afterwards, and what it leaves behind.
#include "JournalGlimm/SelfTest/DiagnosticsSelfTest.h"

#include "JournalCore/Import/ImportArchive.h"
#include "JournalCore/Library/EntryStore.h"
#include "support/AppRun.h"
#include "support/EntryStoreFixtures.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace jg {
namespace {

const QString diagnosticsPrefix = QStringLiteral("self-test-diagnostics: ");

// Titles and texts that the archive must not contain. The wording is distinctive, so finding it in
// the archive means that it came from these entries.
const struct {
    const char* title;
    const char* text;
} seeds[] = {
    {"Harbour walk at dawn", "The gulls were loud over the harbour and the fog lifted late."},
    {"Quince jam disaster", "Burnt the quince jam again, the whole kitchen smells of caramel."},
    {"Letter to grandmother", "Wrote four pages about the garden and the new apple tree."},
};

// Prepares a library with three entries and runs the diagnostics scenario on it. The archive the
// run keeps goes to the keep folder, the log stays inside the library, and scratch files are
// looked for below the private home.
class DiagnosticsRunBed : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"home", "runtime", "library", "keep"}) {
            QDir(m_folder.path()).mkpath(QString::fromLatin1(name));
        }
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
        // The store is local to SetUp, so it's gone before run() starts the application on the
        // same library.
        EntryStore store(path("library"));
        int hour = 20;
        for (const auto& seed : seeds) {
            // The hour makes each identifier unique: 20 becomes 200000 and gives
            // 2025-03-14_200000_abcde, followed by 190000 and 180000. The padding to six digits
            // would matter for hours below 10, where 9 gives 090000.
            Entry entry = EntryStoreFixtures::sampleEntry(
                QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0')),
                EntryStoreFixtures::march14(hour));
            entry.title = QString::fromUtf8(seed.title);
            // Both versions of the transcript hold the same text, so one search finds a leak of
            // either.
            entry.transcript.raw = QString::fromUtf8(seed.text);
            entry.transcript.tidy = QString::fromUtf8(seed.text);
            store.create(entry);
            --hour;
        }
    }

    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    QStringList run()
    {
        const QString home = path("home");
        // GL_DIAGNOSTICS_KEEP names the folder in which the test afterwards expects the archive.
        test::AppRun app(
            path("runtime"),
            {QStringLiteral("--library"), path("library"), QStringLiteral("--no-keychain"),
             QStringLiteral("--no-env"), QStringLiteral("--self-test-diagnostics")},
            test::privateHomeEnvironment(home, {{QStringLiteral("GL_DIAGNOSTICS_KEEP"), path("keep")}}));
        EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
        EXPECT_EQ(app.exitCode(), 0) << app.output().toStdString();
        return test::scenarioLines(app.output(), diagnosticsPrefix);
    }

    QTemporaryDir m_folder;
};

TEST_F(DiagnosticsRunBed, TheKeptArchiveHoldsTheFourFilesAndNothingPrivate)
{
    const QStringList lines = run();
    // Stops here if there are fewer than two lines, since the start position for mid() would be
    // negative.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2),
              QStringList({QStringLiteral("all checks passed"), QStringLiteral("complete")}))
        << lines.join(u'\n').toStdString();

    // One file is required, but its name is left open; the test takes whatever name it finds.
    const QStringList kept = QDir(path("keep")).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString unpacked = path("unpacked");
    ImportArchive::unzip(QDir(path("keep")).filePath(kept.first()), unpacked);
    QStringList members;
    QString collected;
    // Hidden files and subfolders are included, so an unexpected member can't escape the
    // comparison below.
    QDirIterator files(unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        members.append(QDir(unpacked).relativeFilePath(file));
        collected += QString::fromUtf8(EntryStoreFixtures::readFile(file));
    }
    // QDirIterator promises no order, so the names are sorted first. journalglimm.1.log comes
    // before journalglimm.log because the digit sorts before the letter.
    members.sort();
    EXPECT_EQ(members, QStringList({QStringLiteral("info.txt"), QStringLiteral("journalglimm.1.log"),
                                    QStringLiteral("journalglimm.log"), QStringLiteral("settings.json")}));
    // Without any text, all the checks for absence below would pass and prove nothing.
    ASSERT_FALSE(collected.isEmpty());
    for (const auto& seed : seeds) {
        EXPECT_FALSE(collected.contains(QString::fromUtf8(seed.title))) << seed.title;
        // The first 24 characters are enough to count as a leak, so a shortened excerpt is caught
        // as well. For the first entry that is "The gulls were loud over".
        EXPECT_FALSE(collected.contains(QString::fromUtf8(seed.text).left(24))) << seed.text;
    }
    // These are searched as fragments, so a longer value that contains one fails too. The slash
    // after the home folder makes the last one match paths below it.
    for (const QString& secret :
         {QStringLiteral("gla_x7Q"), QStringLiteral("sk-3f9a0c1e"), QStringLiteral("test.user@example.com"),
          QStringLiteral("known-session-value-"), path("home") + u'/'}) {
        EXPECT_FALSE(collected.contains(secret)) << secret.toStdString();
    }
    // The probe line did reach the log, in its masked form.
    EXPECT_TRUE(collected.contains(QStringLiteral("session [redacted]")));
}

TEST_F(DiagnosticsRunBed, TheLogFolderHoldsOnlyTheTwoLogFilesAndNoScratchIsLeft)
{
    run();
    // Hidden entries and folders are listed as well, so a leftover of either kind breaks the
    // comparison. Sorting by name fixes the order.
    EXPECT_EQ(QDir(path("library") + QStringLiteral("/.cache/log"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral("journalglimm.1.log"), QStringLiteral("journalglimm.log")}));
    // A scratch folder that doesn't exist also gives an empty list, so the test accepts both a
    // cleaned folder and one that isn't there.
    const QStringList scratch =
        QDir(path("home") + QStringLiteral("/.cache/JournalGlimm/scratch"))
            .entryList({QStringLiteral("gl-diagnostics-*")}, QDir::AllEntries | QDir::Hidden);
    EXPECT_EQ(scratch, QStringList());
    // The verdict reached the library's log, not only standard error.
    const QString log = QString::fromUtf8(
        EntryStoreFixtures::readFile(path("library") + QStringLiteral("/.cache/log/journalglimm.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("self-test-diagnostics: complete")));
}

} // namespace
} // namespace jg
