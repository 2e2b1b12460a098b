// The import scenario: end to end in the built application on an empty
// library, run twice on the same library, and in process with exports that
// cannot be made or read.
#include "JournalGlimm/SelfTest/ImportSelfTest.h"

#include "JournalCore/Import/ImportIndex.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Import/ImportController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/AppRun.h"
#include "support/FakeClock.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <variant>

namespace jg {

namespace {

const QString importPrefix = QStringLiteral("self-test-import: ");

// A private home and runtime folder and an empty library beside which the
// scenario makes its scratch folder.
class ImportRunFolder {
public:
    ImportRunFolder()
    {
        for (const char* name : {"home", "runtime", "library"}) {
            QDir(m_folder.path()).mkpath(QString::fromLatin1(name));
        }
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
    }

    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    // One run of the application to its end; its scenario's lines.
    QStringList run() const
    {
        const QHash<QString, QString> environment{
            {QStringLiteral("HOME"), path("home")},
            {QStringLiteral("XDG_CONFIG_HOME"), path("home") + QStringLiteral("/.config")},
            {QStringLiteral("XDG_DATA_HOME"), path("home") + QStringLiteral("/.local/share")},
            {QStringLiteral("XDG_CACHE_HOME"), path("home") + QStringLiteral("/.cache")},
            {QStringLiteral("XDG_STATE_HOME"), path("home") + QStringLiteral("/.local/state")},
        };
        test::AppRun app(path("runtime"),
                         {QStringLiteral("--library"), path("library"), QStringLiteral("--no-keychain"),
                          QStringLiteral("--no-env"), QStringLiteral("--self-test-import")},
                         environment);
        EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
        EXPECT_EQ(app.exitCode(), 0) << app.output().toStdString();
        return test::scenarioLines(app.output(), importPrefix);
    }

    // Scratch folders the scenario left beside the library.
    QStringList scratchLeft() const
    {
        return QDir(m_folder.path()).entryList({QStringLiteral("import-self-test-*")}, QDir::AllEntries);
    }

private:
    QTemporaryDir m_folder;
};

QStringList failedLabels(const QStringList& lines)
{
    QStringList failed;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("FAIL "))) {
            failed.append(line.mid(5));
        }
    }
    return failed;
}

// The scenario in process on the model of a test, with its exports made by
// `makeFixtures`.
class ImportSelfTestInProcess : public test::LoadedModelTest<> {
protected:
    QStringList run(std::function<ImportSelfTestFixtures(const QString&)> makeFixtures)
    {
        // What the application's start does once its window is up.
        model->importer().start(model.get());
        bool quit = false;
        QCoro::Task<> task = ImportSelfTest::run(*model, {[&quit] { quit = true; }, std::move(makeFixtures)});
        // The scenario's pauses run on the model's clock: move it in small
        // steps, but only while something waits on it and no import runs.
        // Then the scenario's bounded wait for the import never runs out on
        // a slow machine, and the time that passes is what the scenario
        // asked to wait, however long its real work takes.
        const test::FakeClock& clock = *fixture.clock;
        EXPECT_TRUE(test::advanceUntil(
            *fixture.clock, [&] { return quit; }, std::chrono::seconds(120), [&] {
                return (clock.pendingWakes() > 0 || clock.blockedSleepers() > 0) &&
                       !std::holds_alternative<ImportController::Importing>(model->importer().phase());
            }));
        return test::linesAfterPrefix(logs.lines(), importPrefix);
    }

    test::LogRecorder logs;
};

} // namespace

TEST(ImportSelfTestTest, OnAnEmptyLibraryEveryCheckPassesAndASecondRunFindsEverythingImported)
{
    const ImportRunFolder folder;
    const QStringList first = folder.run();
    const std::string firstText = first.join('\n').toStdString();
    EXPECT_EQ(failedLabels(first), QStringList()) << firstText;
    EXPECT_EQ(first.value(first.size() - 2), QStringLiteral("all checks passed")) << firstText;
    EXPECT_EQ(first.last(), QStringLiteral("complete")) << firstText;
    EXPECT_EQ(first
                  .filter(QRegularExpression(QStringLiteral("^start library=.* entries=0 fixtures=.*/"
                                                            "import-self-test-[0-9]+-[0-9a-z]+$")))
                  .size(),
              1)
        << firstText;
    for (const QString& line :
         {QStringLiteral("ok entries 0 -> 3"), QStringLiteral("ok entries now 5"),
          QStringLiteral("ok plan photos 2, already 0"),
          QStringLiteral("ok attachments on disk and in entry.json (2)"),
          QStringLiteral(
              "ok imported 5 entries (3 Day One, 2 Apple Journal), 3 photos, duplicates skipped")}) {
        EXPECT_TRUE(first.contains(line)) << line.toStdString() << '\n' << firstText;
    }
    EXPECT_EQ(first
                  .filter(QRegularExpression(
                      QStringLiteral("^ok voice entry done with audio \\(2024-.+, 1\\.0 s\\)$")))
                  .size(),
              1)
        << firstText;
    EXPECT_EQ(folder.scratchLeft(), QStringList());

    // What the run left: five entries, three and two keys in the index.
    {
        EntryStore store(folder.path("library"));
        EXPECT_EQ(store.listAll(false).size(), 5);
        const ImportIndex index = ImportIndex::load(store).index;
        EXPECT_EQ(index.items.size(), 5);
        EXPECT_EQ(index.items.keys().filter(QRegularExpression(QStringLiteral("^dayone:"))).size(), 3);
        EXPECT_EQ(index.items.keys().filter(QRegularExpression(QStringLiteral("^applejournal:"))).size(), 2);
    }

    // Again on the same library: everything is already imported, so the
    // plan, the reports and the counts fail, while the index still holds
    // exactly one key per item.
    const QStringList second = folder.run();
    const std::string secondText = second.join('\n').toStdString();
    const QStringList failed = failedLabels(second);
    const QStringList failedStarts{
        QStringLiteral("plan '0 entries"),
        QStringLiteral("plan photos 0, already 3"),
        QStringLiteral("report 'Imported 0 entries"),
        QStringLiteral("entries 5 -> 5"),
        QStringLiteral("Apple Journal import 'Imported 0 entries"),
        QStringLiteral("entries now 5"),
    };
    for (const QString& start : failedStarts) {
        EXPECT_EQ(
            failed.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(start))).size(), 1)
            << start.toStdString() << '\n'
            << secondText;
    }
    EXPECT_TRUE(
        second.contains(QStringLiteral("ok second Day One import 'Imported 0 entries: 0 written, 0 voice "
                                       "· 0 photos · 3 already imported'")))
        << secondText;
    EXPECT_EQ(
        second
            .filter(QRegularExpression(QStringLiteral("^ok import index .*/imports/index.json has 5 items$")))
            .size(),
        1)
        << secondText;
    EXPECT_EQ(second.filter(QStringLiteral("imported 5 entries")).size(), 0) << secondText;
    const QString summary = second.value(second.size() - 2);
    EXPECT_TRUE(summary.startsWith(QString::number(failed.size()) + QStringLiteral(" check(s) failed: ")))
        << secondText;
    for (const QString& label : failed) {
        EXPECT_TRUE(summary.contains(label)) << label.toStdString();
    }
    EXPECT_EQ(second.last(), QStringLiteral("complete"));
    EXPECT_EQ(folder.scratchLeft(), QStringList());
}

TEST_F(ImportSelfTestInProcess, AZipThatCannotBeWrittenFailsTheFixturesAndEnds)
{
    const QStringList lines = run([](const QString& scratch) {
        // A folder stands where the archive goes.
        QDir().mkpath(scratch + QStringLiteral("/Day One Export.zip"));
        return ImportSelfTestFixtures::make(scratch);
    });
    const std::string text = lines.join('\n').toStdString();
    ASSERT_EQ(lines.size(), 3) << text;
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^FAIL fixtures built \\(Storage problem: zip failed \\(.+\\)\\)$"))
            .match(lines[0])
            .hasMatch())
        << text;
    EXPECT_EQ(lines[1], QStringLiteral("1 check(s) failed: ") + lines[0].mid(5));
    EXPECT_EQ(lines[2], QStringLiteral("complete"));
    EXPECT_EQ(model->entries().size(), 0);
}

TEST_F(ImportSelfTestInProcess, AnAppleExportThatCannotBeReadFailsBothAppleRunsAndTheClosingLine)
{
    const QStringList lines = run([](const QString& scratch) {
        const ImportSelfTestFixtures made = ImportSelfTestFixtures::make(scratch);
        QDir(made.appleFolder).removeRecursively();
        return made;
    });
    const std::string text = lines.join('\n').toStdString();
    EXPECT_EQ(lines
                  .filter(QRegularExpression(
                      QStringLiteral("^FAIL Apple Journal import ran \\(phase failed\\(.+\\)\\)$")))
                  .size(),
              1)
        << text;
    // The second run without a report is a failure too, not a silent step.
    EXPECT_TRUE(lines.contains(QStringLiteral("FAIL second Apple Journal import ran"))) << text;
    EXPECT_TRUE(lines.contains(QStringLiteral("ok entries 0 -> 3"))) << text;
    EXPECT_TRUE(lines.contains(QStringLiteral("FAIL entries now 3"))) << text;
    // Shaped like a passed check, so never written after a failure.
    EXPECT_TRUE(lines.filter(QStringLiteral("imported 5 entries")).isEmpty()) << text;
    EXPECT_TRUE(lines.contains(QStringLiteral("complete"))) << text;
}

// The pauses for a person looking at the sheet (three of 4 s) are taken only
// while a hold is asked for; the others (5.2 s in all) always.
TEST_F(ImportSelfTestInProcess, TheSheetShownPausesRunOnlyWhileAHoldIsSet)
{
    const struct {
        const char* hold;
        double atLeast;
        double below;
    } cases[] = {{nullptr, 5.2, 10}, {"0", 17.2, 22}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.hold ? row.hold : "unset");
        if (row.hold) {
            qputenv("GL_SELFTEST_HOLD", row.hold);
        } else {
            qunsetenv("GL_SELFTEST_HOLD");
        }
        const auto started = fixture.clock->continuousNow();
        const QStringList lines = run({});
        const double seconds =
            std::chrono::duration<double>(fixture.clock->continuousNow() - started).count();
        qunsetenv("GL_SELFTEST_HOLD");
        EXPECT_TRUE(lines.contains(QStringLiteral("summary sheet shown"))) << lines.join('\n').toStdString();
        EXPECT_GE(seconds, row.atLeast);
        EXPECT_LT(seconds, row.below);
    }
}

} // namespace jg
