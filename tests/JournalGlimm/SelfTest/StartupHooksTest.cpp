// The launch hooks that do one piece of real work and report it: the
// command-line import, the recording, notify and style scenarios, the
// second lane (language, export, panel) and the search timing probe, each
// run by the launch work of a real model.
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/MainWindow/MainWindowDialogs.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/AudioFixtures.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeAudioSource.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>

namespace jg {

namespace {

using test::LogRecorder;
using test::processEventsUntil;

// Each test makes a model with some launch options, starts it and reads the result from the log
// lines. The model runs on the fixture's clock, which stands still unless a test moves it.
class StartupHooksTest : public ::testing::Test {
protected:
    // The refusal is a static setting of AppModel, so it would carry over into the next test if it
    // were not cleared.
    void TearDown() override { AppModel::setMicrophoneRefusedForTesting(false); }

    // Writes to the library folder through a store of its own. The tests call it before they start
    // the model, which then finds the entries at launch.
    void addTextEntries(int count)
    {
        EntryStore store(fixture.library);
        for (int index = 0; index < count; ++index) {
            store.createText(QStringLiteral("Coffee morning number %1").arg(index),
                             EntryStoreFixtures::march14(8, index), false, QStringLiteral("mac"));
        }
    }

    // Runs the model's events, moving its clock on a tenth of a second at a
    // time, until `condition` holds.
    bool advanceUntil(const std::function<bool()>& condition)
    {
        // The condition is looked at before the clock moves, so one that already holds costs no
        // model time. How far the clock gets depends on how often the loop polls, which makes this
        // fit for reaching a state but not for checking an exact delay. The limit of 30 seconds is
        // real time.
        return processEventsUntil(
            [&] {
                if (condition()) {
                    return true;
                }
                fixture.clock->advance(0.1);
                return false;
            },
            std::chrono::seconds(30));
    }

    // The names in the library folder that hold entries.
    QStringList entryFolders() const
    {
        QStringList names;
        for (const QFileInfo& info : QDir(fixture.library).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // A folder without its own entry.json also counts if it has a subfolder, so the
            // remains of an entry that was only half made are found too.
            if (!QDir(info.filePath()).entryList({QStringLiteral("entry.json")}, QDir::Files).isEmpty() ||
                !QDir(info.filePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) {
                names.append(info.fileName());
            }
        }
        return names;
    }

    test::ModelFixture fixture;
    LogRecorder logs;
};

// Gives the first match, or an empty string when there is none, so callers check for empty before
// using the line.
QString lineMatching(const QStringList& lines, const QString& pattern)
{
    const QRegularExpression expression(pattern);
    for (const QString& line : lines) {
        if (expression.match(line).hasMatch()) {
            return line;
        }
    }
    return {};
}

} // namespace

// MARK: - Import

TEST_F(StartupHooksTest, AnImportWhoseDurationCannotBeReadMakesAnEntryOfNoLengthThatStaysSelected)
{
    // Two other entries exist, so --select-first would have something else to select if it did not
    // respect the import.
    addTextEntries(2);
    const QString file = fixture.folder(QStringLiteral("in")) + QStringLiteral("/voice memo.m4a");
    QFile garbage(file);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The name says audio but the content does not, so the file can be taken in while its duration
    // cannot be read.
    garbage.write("not audio at all");
    garbage.close();

    std::unique_ptr<AppModel> model = fixture.make({"--import", file, "--select-first"});
    model->start();
    const std::optional<QString> line = logs.waitFor(QStringLiteral("imported "));
    ASSERT_TRUE(line);
    // The id is everything after the first " as ", and the file's name contains no such text.
    // Building the line again from its parts then shows that nothing else is in it.
    const QString id = line->section(QStringLiteral(" as "), 1);
    EXPECT_EQ(*line, QStringLiteral("imported voice memo.m4a as ") + id);
    ASSERT_TRUE(processEventsUntil([&] { return model->entries().size() == 3; }));
    const std::optional<Entry> imported = model->entry(id);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->duration, 0);
    EXPECT_EQ(imported->source, EntrySource::voice);
    // --select-first leaves the import selected.
    EXPECT_EQ(model->selectedID(), std::optional<QString>(id));
    // The import must leave the user's own file where it was.
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(StartupHooksTest, AnImportOfAMissingFileOrAFolderFailsAndLeavesNothingBehind)
{
    // The folder carries an audio file's ending, so a check of the name alone would accept it.
    const QString folder = fixture.folder(QStringLiteral("a folder.m4a"));
    for (const QString& path :
         {fixture.folder(QStringLiteral("in")) + QStringLiteral("/missing.m4a"), folder}) {
        // A recorder for each attempt. The fixture's one would still hold the first path's failure
        // and satisfy the second wait at once.
        LogRecorder attempt;
        const QStringList before = entryFolders();
        std::unique_ptr<AppModel> model = fixture.make({"--import", path});
        model->start();
        const std::optional<QString> line = attempt.waitFor(QStringLiteral("import failed: "));
        ASSERT_TRUE(line) << path.toStdString();
        // A reason has to follow the prefix; its wording is left open.
        EXPECT_GT(line->size(), QStringLiteral("import failed: ").size());
        EXPECT_TRUE(attempt.linesStartingWith(QStringLiteral("imported ")).isEmpty());
        EXPECT_TRUE(model->entries().isEmpty());
        // A new store reads the folder itself, so this does not depend on what the model has in
        // memory.
        EXPECT_EQ(EntryStore(fixture.library).listAll(true).size(), 0);
        // The store lists entries, while this compares folders, and so it also catches an entry
        // folder made before the import failed.
        EXPECT_EQ(entryFolders(), before);
    }
}

// MARK: - Record

TEST_F(StartupHooksTest, ARecordingWithTheMicrophoneRefusedSaysSoAndMakesNoEntry)
{
    // Set before the model is made, so the refusal is in place when the launch work asks for the
    // microphone.
    AppModel::setMicrophoneRefusedForTesting(true);
    std::unique_ptr<AppModel> model = fixture.make({"--self-test-record", "2"});
    model->start();
    ASSERT_TRUE(advanceUntil([&] { return !logs.linesStartingWith("self-test: microphone").isEmpty(); }));
    // Exactly these two lines: after the refusal no attempt to record may follow.
    EXPECT_EQ(logs.linesStartingWith("self-test: "),
              QStringList({"self-test: starting recording", "self-test: microphone access denied"}));
    EXPECT_TRUE(model->entries().isEmpty());
}

// Runs against the private audio server, whose input makes the microphone
// usable; the recording itself comes from a fake input that cannot start.
TEST_F(StartupHooksTest, ARecordingThatCannotStartReportsTheError)
{
    // The variable carries the reason why no audio server could be set up. Without one the
    // microphone would not count as usable and the test would not reach the failing start.
    if (const QByteArray why = qgetenv("JG_PULSE_UNAVAILABLE"); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    // Declared before the model, so it is still there for as long as the model can use it.
    FakeAudioInput input;
    input.setFailsToStart(true);
    // The fixture's recorder gets the failing source before make() builds the model.
    fixture.recorder.audioSource = input.factory();
    std::unique_ptr<AppModel> model = fixture.make({"--self-test-record", "2"});
    model->start();
    ASSERT_TRUE(advanceUntil([&] { return logs.linesStartingWith("self-test: ").size() >= 2; }));
    const QStringList lines = logs.linesStartingWith("self-test: ");
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.at(1).startsWith("self-test: start failed: ")) << lines.at(1).toStdString();
    // The line must carry the error's text and not end at the prefix.
    EXPECT_GT(lines.at(1).size(), QStringLiteral("self-test: start failed: ").size());
    EXPECT_TRUE(model->entries().isEmpty());
}

// MARK: - Notify and style

TEST_F(StartupHooksTest, NotifyOnAnEmptyLibraryReportsTheServiceAndAnnouncesNothing)
{
    std::unique_ptr<AppModel> model = fixture.make({"--self-test-notify"});
    model->start();
    ASSERT_TRUE(
        advanceUntil([&] { return !logs.linesStartingWith("self-test-notify: no entries").isEmpty(); }));
    const QStringList lines = logs.linesStartingWith("self-test-notify: ");
    // Of the three lines the first and the last are checked by content and the middle one only by
    // its presence. The first allows either answer for available.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(QRegularExpression("^self-test-notify: bundle=[^ ]+ available=(true|false)$")
                    .match(lines.at(0))
                    .hasMatch())
        << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(2), QStringLiteral("self-test-notify: no entries"));
    // Without an entry there is nothing to announce, so the line for the toast must be missing.
    EXPECT_TRUE(logs.linesStartingWith("self-test-notify: ready toast").isEmpty());
}

TEST_F(StartupHooksTest, StyleGivenAtLaunchIsNamedAtStartAndPutBackAtTheEnd)
{
    std::unique_ptr<AppModel> model = fixture.make({"--self-test-style"});
    // Set after the model is made and before it starts, so the scenario finds ink as the style to
    // name and later to restore.
    model->settings().setStyleOverride(AppStyle::ink);
    model->start();
    ASSERT_TRUE(advanceUntil([&] { return !logs.linesStartingWith("self-test-style: complete").isEmpty(); }));
    const QStringList lines = logs.linesStartingWith("self-test-style: ");
    // Index 0 is the start, index 4 the restored style and index 5 the closing line; the three in
    // between are not read here.
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.at(0).startsWith("self-test-style: start style=ink paper=#"));
    EXPECT_TRUE(lines.at(4).startsWith("self-test-style: restored style=ink paper=#"));
    // The log only says that the style was put back, so the setting itself is checked as well.
    EXPECT_EQ(model->settings().styleOverride(), std::optional<AppStyle>(AppStyle::ink));
}

// MARK: - Second lane

TEST_F(StartupHooksTest, WithoutALaneOptionTheLaneWritesNothing)
{
    addTextEntries(1);
    // The style scenario is requested only to show that the launch work ran. Without it, silence
    // from the lane could also mean that nothing had started.
    std::unique_ptr<AppModel> model = fixture.make({"--self-test-style"});
    model->start();
    ASSERT_TRUE(advanceUntil([&] { return !logs.linesStartingWith("self-test-style: complete").isEmpty(); }));
    // Three more seconds and a round of events give a late line from the lane the chance to
    // appear.
    fixture.clock->advance(3);
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(logs.linesStartingWith("self-test-lane2: ").isEmpty());
}

TEST_F(StartupHooksTest, LanguageLineShowsTheStoredChoiceAndThatItNeedsARelaunch)
{
    std::unique_ptr<AppModel> model = fixture.make({"--self-test-language", "id"});
    model->start();
    // The clock is not moved here, so the line has to come without waiting for model time.
    const std::optional<QString> line = logs.waitFor(QStringLiteral("self-test-lane2: language "));
    ASSERT_TRUE(line);
    // The launch language, the table and the locale depend on the machine and are matched loosely.
    // The chosen language must appear both as set and as stored, and must need a relaunch.
    EXPECT_TRUE(QRegularExpression("^self-test-lane2: language launch=[a-z]+ table=[a-z]+ set=id stored=id "
                                   "AppleLanguages\\(domain\\)=none needsRelaunch=true locale=[A-Za-z_]+$")
                    .match(*line)
                    .hasMatch())
        << line->toStdString();
    // The choice is also read from the settings, not just from the line that reports it.
    EXPECT_EQ(model->settings().appLanguage(), AppLanguage::id);
}

TEST_F(StartupHooksTest,
       AnUnknownLanguageWithAnExportWritesTheLineWithoutASwitchAndExportsBesideAStrangersFile)
{
    addTextEntries(2);
    const QString chosen = fixture.folder(QStringLiteral("chosen"));
    // A file the exporter did not write makes the chosen folder a stranger's, so the export must
    // go to another destination.
    QFile stranger(chosen + QStringLiteral("/taxes.txt"));
    ASSERT_TRUE(stranger.open(QIODevice::WriteOnly));
    stranger.write("not ours");
    stranger.close();

    std::unique_ptr<AppModel> model =
        fixture.make({"--self-test-language", "klingon", "--self-test-export", chosen});
    model->start();
    const std::optional<QString> language = logs.waitFor(QStringLiteral("self-test-lane2: language "));
    ASSERT_TRUE(language);
    // An unknown language switches nothing, so the set= part is left out, but the rest of the line
    // is still written.
    EXPECT_FALSE(language->contains(" set=")) << language->toStdString();
    EXPECT_TRUE(language->contains(" sample=")) << language->toStdString();

    ASSERT_TRUE(advanceUntil([&] { return !logs.linesStartingWith("self-test-lane2: export").isEmpty(); }));
    const QStringList lines = logs.linesStartingWith("self-test-lane2: ");
    // The menu line comes second, after the language line and before the export.
    EXPECT_EQ(lines.at(1), QStringLiteral("self-test-lane2: menu shift-cmd-e=none in none enabled=false"));
    // Asked after the export has run, this must still name the folder that the export used, as the
    // folder= check below confirms.
    const QString destination = JournalExporter::destination(chosen);
    // If the two were equal, the export would have gone straight in beside the stranger's file and
    // the case would not be tested.
    ASSERT_NE(destination, chosen);
    const QString exported = lineMatching(lines, "^self-test-lane2: export entries=2 ");
    ASSERT_FALSE(exported.isEmpty()) << lines.join('\n').toStdString();
    EXPECT_TRUE(exported.contains(QStringLiteral(" folder=") + destination + QStringLiteral(" status='")))
        << exported.toStdString();
    EXPECT_TRUE(exported.endsWith("'"));
    // The manifest shows that files were really written at the destination and not only reported.
    EXPECT_TRUE(QFile::exists(destination + QLatin1Char('/') + JournalExporter::manifestFileName));
    EXPECT_TRUE(QFile::exists(chosen + QStringLiteral("/taxes.txt")));
}

TEST_F(StartupHooksTest, AnExportIntoAFileOrIntoTheLibraryFailsAndWritesNothingThere)
{
    addTextEntries(1);
    const QString file = fixture.folder(QStringLiteral("out")) + QStringLiteral("/a file");
    QFile plain(file);
    // Opening for writing and closing again leaves an empty file, so the target exists but is not
    // a folder.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Never created here, so the export has to be refused for its place inside the library and
    // must not make the folder first.
    const QString inside = fixture.library + QStringLiteral("/Exports");
    for (const QString& target : {file, inside}) {
        LogRecorder attempt;
        // Taken again for each target, so every attempt is compared with the state just before it.
        const QStringList before = QDir(fixture.library).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        std::unique_ptr<AppModel> model = fixture.make({"--self-test-export", target});
        model->start();
        ASSERT_TRUE(advanceUntil([&] {
            return !attempt.linesStartingWith("self-test-lane2: export").isEmpty();
        })) << target.toStdString();
        // The first export line must already be the failure, so no success may be reported ahead
        // of it.
        const QString line = attempt.linesStartingWith("self-test-lane2: export").first();
        EXPECT_TRUE(line.startsWith("self-test-lane2: export failed: ")) << line.toStdString();
        EXPECT_GT(line.size(), QStringLiteral("self-test-lane2: export failed: ").size());
        EXPECT_EQ(QDir(fixture.library).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
}

TEST_F(StartupHooksTest, AnExportWithThePanelOpensThePanelInTheFolderAndExportsNothing)
{
    addTextEntries(1);
    const QString chosen = fixture.folder(QStringLiteral("chosen"));
    // With both options given the path only tells the panel where to open, and the export waits
    // for the user.
    std::unique_ptr<AppModel> model =
        fixture.make({"--self-test-export", chosen, "--self-test-export-panel"});
    // The dialogs are attached before the start, because the launch work opens the panel through
    // them.
    model->setDialogs(std::make_shared<MainWindowDialogs>(*model));
    model->start();
    QFileDialog* dialog = nullptr;
    // The panel is found by looking through the open windows while model time moves on. Hidden
    // file dialogs are passed over.
    ASSERT_TRUE(advanceUntil([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QFileDialog*>(window); found && found->isVisible()) {
                dialog = found;
            }
        }
        return dialog != nullptr;
    }));
    // Both paths are resolved first, since the temporary folder may be reached through a link and
    // then differ in spelling only.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(chosen).canonicalPath());
    // Closes the panel as a cancel. The second of model time after it would let an export that
    // ignored the cancel appear.
    dialog->reject();
    fixture.clock->advance(1);
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(logs.linesStartingWith("self-test-lane2: export").isEmpty());
    EXPECT_TRUE(logs.linesStartingWith("self-test-lane2: menu").isEmpty());
    EXPECT_TRUE(QDir(chosen).isEmpty());
}

// MARK: - Search timing probe

TEST_F(StartupHooksTest, TheProbeTimesLookupsOverPoolsNoLargerThanTheLibrary)
{
    struct Case {
        int entries;
        QString pools;
    };
    // Both libraries are small, so the probe has to cut its pools down to the number of entries
    // there are and report "1 of 1" and "10 of 10".
    for (const Case& testCase : {Case{1, "1 of 1"}, Case{10, "10 of 10"}}) {
        // Each case needs a library of its own size, so it has its own fixture and its own clock.
        // advanceUntil() moves the shared fixture's clock and cannot be used here.
        test::ModelFixture own;
        EntryStore store(own.library);
        for (int index = 0; index < testCase.entries; ++index) {
            store.createText(QStringLiteral("Coffee morning %1").arg(index),
                             EntryStoreFixtures::march14(8, index), false, QStringLiteral("mac"));
        }
        LogRecorder probe;
        std::unique_ptr<AppModel> model = own.make({"--log-search-timing"});
        model->start();
        ASSERT_TRUE(processEventsUntil(
            [&] {
                if (!probe.linesStartingWith("perf: search timing complete").isEmpty()) {
                    return true;
                }
                own.clock->advance(0.1);
                return false;
            },
            std::chrono::seconds(60)));
        const QStringList lookups = probe.linesStartingWith("perf: entry(id) ");
        // One line for each of two pools. In these libraries both shrink to the same size, so both
        // carry the same text.
        ASSERT_EQ(lookups.size(), 2);
        for (const QString& line : lookups) {
            EXPECT_TRUE(line.contains(" among the first " + testCase.pools + " entries: "))
                << line.toStdString();
            // The count of lookups that found their entry stays 20000 however small the library
            // is, so the entries are looked up again and again.
            EXPECT_TRUE(line.endsWith(" us/lookup (found 20000)")) << line.toStdString();
        }
        const QStringList keystrokes = probe.linesStartingWith("perf: keystroke '");
        // "coffee morning" typed letter by letter gives 14 keystrokes, the space included, and
        // "zzzz" gives 4 more. The finished first query is therefore at index 13, and index 17 is
        // the last.
        ASSERT_EQ(keystrokes.size(), 18);
        // Only the form of the time is checked, with three decimals. A limit on its value would
        // depend on the machine.
        const QRegularExpression timed("^perf: keystroke '([a-z ]+)': main thread [0-9]+\\.[0-9]{3} ms$");
        EXPECT_EQ(timed.match(keystrokes.first()).captured(1), QStringLiteral("c"));
        EXPECT_EQ(timed.match(keystrokes.at(13)).captured(1), QStringLiteral("coffee morning"));
        EXPECT_EQ(timed.match(keystrokes.last()).captured(1), QStringLiteral("zzzz"));
        // No entry contains "zzzz", so this query must show no rows and no months.
        EXPECT_EQ(probe.linesStartingWith("perf: 'zzzz' shows 0 rows in 0 months").size(), 1);
        EXPECT_EQ(probe.linesStartingWith("perf: 'coffee morning' shows ").size(), 1);
        // The probe types into the model's real search field and must leave it empty.
        EXPECT_TRUE(model->searchText().isEmpty());
    }
}

TEST_F(StartupHooksTest, TheProbeOnAnEmptyLibraryOnlySaysSo)
{
    std::unique_ptr<AppModel> model = fixture.make({"--log-search-timing"});
    model->start();
    ASSERT_TRUE(advanceUntil([&] { return !logs.linesStartingWith("perf: no entries").isEmpty(); }));
    // Five more seconds give a probe that carried on in spite of the empty library time to write.
    fixture.clock->advance(5);
    test::processEventsFor(std::chrono::milliseconds(50));
    QStringList probeLines;
    // Loading the library and building the index also log under "perf: ". Those lines are left out
    // so that only the probe's own remain.
    for (const QString& line : logs.linesStartingWith("perf: ")) {
        if (!line.startsWith("perf: library loaded") && !line.startsWith("perf: search index built")) {
            probeLines.append(line);
        }
    }
    EXPECT_EQ(probeLines, QStringList({"perf: no entries"}));
}

} // namespace jg
