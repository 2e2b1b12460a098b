// Exporting through the model: the folder panel with its remembered
// choices, one export at a time, progress that ends with the export, the
// alert, the refusal without a library, and one entry to a file. Runs
// inside scripts/with-session-bus, where no file manager answers, so "Show
// in Finder" opens the folder through the desktop's link handler, which the
// test takes over.
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/MainWindowDialogs.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/ExportPanelAccessory.h"
#include "JournalGlimm/SettingsWindow/ExportPanelOptions.h"
#include "support/AppModelProbe.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeBusService.h"
#include "support/HeldExportRunner.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/TopLevelWidgets.h"
#include "support/OpenedFolders.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>
#include <thread>

namespace jg {

namespace {

using EntryStoreFixtures::march14;
using EntryStoreFixtures::sampleEntry;
using test::HeldExportRunner;
using test::OpenedFolders;
using test::processEventsUntil;

// The shown top-level widget of type T, if any.
template <class T> T* shown()
{
    // Hidden widgets are skipped because a closed dialog can outlive its closing; a null result
    // therefore means that no such dialog is on the screen.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// Puts a HeldExportRunner behind the model, so a test can read each request, hold the export,
// report progress and decide how it ends. Panels and alerts are real widgets, which the tests find
// with shown() and operate directly.
class AppModelExportTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, so the model stays null. TearDown() still
        // runs and therefore does not touch it.
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        fixture.exportRunner = runner;
        model = fixture.make();
        model->setDialogs(std::make_shared<MainWindowDialogs>(*model));
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    }

    void TearDown() override
    {
        // A panel or alert left open would be found by shown() in the next test. This runs before
        // the members are destroyed, so the dialogs go while their model still exists.
        test::deleteTopLevelWidgets<QDialog>();
    }

    Entry add(int minute, const QString& title)
    {
        // The minute is turned into minutes and seconds by the factor 100 and padded to four
        // digits: minute 1 becomes 0100 and the id 2025-03-14_080100_abcde. Each entry of a test
        // needs its own minute.
        Entry entry =
            sampleEntry(QStringLiteral("2025-03-14_08%1_abcde").arg(minute * 100, 4, 10, QLatin1Char('0')),
                        march14(8, minute));
        entry.title = title;
        const Entry stored = model->store()->create(entry);
        model->reloadEntries();
        return stored;
    }

    // Picks `folder` in the open folder panel, with the given choices.
    void choose(const QString& folder, std::optional<ExportLayout> layout = {},
                std::optional<bool> audio = {})
    {
        // A failed assertion only leaves this helper; the calling test is marked as failed but
        // goes on.
        QFileDialog* panel = shown<QFileDialog>();
        ASSERT_NE(panel, nullptr);
        auto* accessory = panel->findChild<ExportPanelAccessory*>();
        ASSERT_NE(accessory, nullptr);
        // A choice that is not given leaves the control as the panel preselected it, which the
        // second export of the first test relies on.
        if (layout) {
            accessory->layoutPicker()->setCurrentIndex(*layout == ExportLayout::perMonth ? 1 : 0);
        }
        if (audio) {
            accessory->audioSwitch()->setChecked(*audio);
        }
        panel->selectFile(folder);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(panel)->accept();
    }

    bool stateIs(const JournalExportState& state) const { return model->journalExportState() == state; }

    // Declared before the model so that it is destroyed after it: the folders and the clock
    // outlive the model that uses them.
    test::ModelFixture fixture;
    std::shared_ptr<HeldExportRunner> runner = std::make_shared<HeldExportRunner>();
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST_F(AppModelExportTest, ThePanelsChoicesAreUsedAndPreselectedAndTheAlertShowsTheFolder)
{
    add(0, QStringLiteral("Walk"));
    const QByteArray homeBefore = qgetenv("HOME");
    const QString home = fixture.folder(QStringLiteral("home"));
    // The alert shortens paths below the home folder, so HOME has to point at the parent of the
    // export folder for the text to read ~/Exports. The old value is put back once the alert has
    // been checked.
    qputenv("HOME", home.toLocal8Bit());
    const QString exports = fixture.folder(QStringLiteral("home/Exports"));
    OpenedFolders folders;

    model->chooseAndExportJournal(true);
    choose(exports, ExportLayout::perMonth, true);
    ASSERT_TRUE(processEventsUntil([&] { return shown<QMessageBox>() != nullptr; }));
    EXPECT_TRUE(stateIs(JournalExportState::finished(1, exports)));
    EXPECT_EQ(model->settings().exportLayout(), ExportLayout::perMonth);
    EXPECT_TRUE(model->settings().exportIncludesAudio());
    ASSERT_EQ(runner->requests().size(), 1);
    const JournalExportRunner::Request request = runner->requests().first();
    // The chosen folder is used as it is here, unlike the one with a file in it further down.
    EXPECT_EQ(request.destination, exports);
    EXPECT_EQ(request.layout, ExportLayout::perMonth);
    EXPECT_TRUE(request.includeAudio);
    EXPECT_TRUE(request.includeAttachments);

    QMessageBox* alert = shown<QMessageBox>();
    EXPECT_EQ(alert->text(), QStringLiteral("Exported 1 entry to ~/Exports"));
    // The first button is only a fallback that keeps the pointer valid; the loop replaces it with
    // the one whose translated label matches.
    QAbstractButton* showInFiles = alert->buttons().value(0);
    ASSERT_NE(showInFiles, nullptr);
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == L10n::string(QStringLiteral("Show in Finder"))) {
            showInFiles = button;
        }
    }
    showInFiles->click();
    ASSERT_TRUE(processEventsUntil([&] { return !folders.opened.isEmpty(); }));
    EXPECT_EQ(folders.opened.first().toLocalFile(), exports);
    qputenv("HOME", homeBefore);

    // The next panel starts from these choices; a folder holding other
    // things gets the export in a folder of its own.
    model->chooseAndExportJournal(false);
    QFileDialog* panel = shown<QFileDialog>();
    ASSERT_NE(panel, nullptr);
    auto* accessory = panel->findChild<ExportPanelAccessory*>();
    EXPECT_EQ(accessory->options().layout(), ExportLayout::perMonth);
    EXPECT_TRUE(accessory->options().includeAudio());
    const QString busy = fixture.folder(QStringLiteral("busy"));
    QFile(busy + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
    // No layout or audio is passed, so the panel is accepted with the choices remembered from the
    // first export.
    choose(busy);
    ASSERT_TRUE(runner->waitForRuns(2));
    EXPECT_EQ(runner->requests().at(1).destination, busy + u'/' + JournalExporter::defaultFolderName);
}

TEST_F(AppModelExportTest, ASecondExportWhileOneRunsDoesNothingAndOneAfterAFailureRuns)
{
    add(0, QStringLiteral("Walk"));
    add(1, QStringLiteral("Swim"));
    // Held, the export cannot finish by itself, so the second request surely meets a running one.
    runner->hold();
    test::LogRecorder log;
    model->chooseAndExportJournal(true);
    choose(fixture.folder(QStringLiteral("out")));
    ASSERT_TRUE(runner->waitForRuns(1));
    // None of the two entries is done yet.
    EXPECT_TRUE(stateIs(JournalExportState::running(0, 2)));

    model->chooseAndExportJournal(true);
    // The first panel was closed by choose(), so any panel found here would belong to the second
    // request.
    EXPECT_EQ(shown<QFileDialog>(), nullptr);

    runner->release(std::make_exception_ptr(JournalError::storage(QStringLiteral("disk full"))));
    ASSERT_TRUE(processEventsUntil([&] { return shown<QMessageBox>() != nullptr; }));
    // The alert gives a general sentence for a storage error; the detail disk full, which the
    // error carries, is not part of it.
    const auto expected = JournalExportState::failed(
        QStringLiteral("The journal could not be exported. The file could not be saved."));
    EXPECT_TRUE(stateIs(expected));
    EXPECT_EQ(shown<QMessageBox>()->text(), std::get<JournalExportState::Failed>(expected.value).message);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("journal export failed: ")).size(), 1);
    delete shown<QMessageBox>();

    model->chooseAndExportJournal(true);
    // A failed state must not count as running, or no further export could be started.
    EXPECT_NE(shown<QFileDialog>(), nullptr);
}

TEST_F(AppModelExportTest, ProgressIsShownWhileTheExportRunsAndDroppedOnceItEnded)
{
    add(0, QStringLiteral("Walk"));
    add(1, QStringLiteral("Swim"));
    runner->hold();
    const QString out = fixture.folder(QStringLiteral("out"));
    // The task is kept and not awaited yet, since the export is held and waiting here would never
    // end. The state is checked in between.
    QCoro::Task<JournalExportRunner::Outcome> exporting =
        model->exportAll(out, ExportLayout::perEntry, false);
    ASSERT_TRUE(runner->waitForRuns(1));
    // Progress is reported from another thread, and the state is expected to change only once
    // events are turned. Joining at once makes sure that the report has been handed over before
    // the wait begins.
    std::thread([this] { runner->report({1, 2}); }).join();
    EXPECT_TRUE(processEventsUntil([&] { return stateIs(JournalExportState::running(1, 2)); }));

    runner->release();
    const JournalExportRunner::Outcome outcome = AwaitTask::result(std::move(exporting));
    EXPECT_EQ(outcome.entries, 2);
    EXPECT_TRUE(stateIs(JournalExportState::finished(2, out)));

    // A report that arrives after the end is dropped.
    std::thread([this] { runner->report({2, 2}); }).join();
    // Nothing is supposed to happen, so there is no condition to wait for. The loop turns for a
    // fixed time to give a wrongly accepted report the chance to replace the finished state.
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(stateIs(JournalExportState::finished(2, out)));
}

// The refusal comes before the runner is asked, so there is no request and no failure line in the
// log. It still sets the failed state and throws, so both the window and an awaiting caller learn
// of it.
TEST_F(AppModelExportTest, WithoutALibraryTheExportFailsWithTheStorageSentenceAndThrows)
{
    AppModelProbe::closeLibrary(*model);
    test::LogRecorder log;
    EXPECT_THROW(AwaitTask::result(
                     model->exportAll(fixture.folder(QStringLiteral("out")), ExportLayout::perEntry, false)),
                 JournalError);
    EXPECT_TRUE(stateIs(JournalExportState::failed(
        QStringLiteral("The journal could not be exported. The file could not be saved."))));
    EXPECT_TRUE(runner->requests().isEmpty());
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("journal export failed: ")).isEmpty());

    // The panel is not even offered.
    model->chooseAndExportJournal(true);
    EXPECT_EQ(shown<QFileDialog>(), nullptr);
}

TEST_F(AppModelExportTest, OneEntryIsWrittenAsCopiedAndAFailureShowsOnlyOnThatEntry)
{
    const Entry walk = add(0, QStringLiteral("Walk"));
    const Entry swim = add(1, QStringLiteral("Swim"));
    const QString folder = fixture.folder(QStringLiteral("single"));

    // The save panel suggests the export name.
    model->exportEntry(walk.id);
    QFileDialog* panel = shown<QFileDialog>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    const QString suggested =
        JournalExporter::fileBaseName(walk, L10n::localeId(), QTimeZone::systemTimeZone()) +
        QStringLiteral(".md");
    ASSERT_FALSE(panel->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(panel->selectedFiles().first()).fileName(), suggested);
    panel->selectFile(folder + u'/' + suggested);
    static_cast<QDialog*>(panel)->accept();
    QFile written(folder + u'/' + suggested);
    // No events are turned after accept(), so the file has to be written by the time it returns.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The copied text serves as the expected content, which holds the file and the clipboard to
    // the same Markdown.
    model->copyMarkdown(walk.id);
    EXPECT_EQ(QString::fromUtf8(written.readAll()), QGuiApplication::clipboard()->text());

    // A file inside a "folder" that is a file cannot be written, not even by root.
    test::LogRecorder log;
    const QString blocked = folder + u'/' + suggested + QStringLiteral("/walk.md");
    EXPECT_FALSE(model->performExport(swim, blocked));
    ASSERT_TRUE(model->actionNotice().has_value());
    // The notice carries the id of the entry that failed, so it can be shown on that entry alone.
    EXPECT_EQ(model->actionNotice()->id, swim.id);
    EXPECT_TRUE(
        model->actionNotice()->message.startsWith(QStringLiteral("The entry could not be exported. ")));
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("export failed: ")).size(), 1);

    // A folder that does not exist is refused, not made.
    const QString missing = folder + QStringLiteral("/missing");
    EXPECT_FALSE(model->performExport(swim, missing + QStringLiteral("/swim.md")));
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The recorder keeps the line of the first failure, so this one makes two.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("export failed: ")).size(), 2);

    // Another entry's success leaves the notice; this entry's clears it.
    EXPECT_TRUE(model->performExport(walk, folder + QStringLiteral("/again.md")));
    // An empty notice falls back to a default one, so a notice cleared too early fails the
    // comparison instead of being read while empty.
    EXPECT_EQ(model->actionNotice().value_or(ActionNotice{}).id, swim.id);
    EXPECT_TRUE(model->performExport(swim, folder + QStringLiteral("/swim.md")));
    EXPECT_EQ(model->actionNotice(), std::nullopt);
}

// The journal exporter itself behind the model.
class AppModelJournalExportTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        // No runner is set on the fixture and no dialogs are given to the model, so these tests
        // call exportAll() directly and need no session bus.
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        model->store()->create(sampleEntry(QStringLiteral("2025-03-14_080000_abcde"), march14(8)));
        model->reloadEntries();
    }

    // Every path inside the library, relative to it.
    QStringList libraryFiles() const
    {
        QStringList found;
        QDirIterator walk(fixture.library, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            found.append(QDir(fixture.library).relativeFilePath(walk.next()));
        }
        // The iterator promises no order, so the list is sorted to make two listings comparable.
        found.sort();
        return found;
    }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelJournalExportTest, AnExportWritesTheJournalAndItsManifest)
{
    const QString out = fixture.folder(QStringLiteral("out"));
    test::LogRecorder log;
    const JournalExportRunner::Outcome outcome =
        AwaitTask::result(model->exportAll(out, ExportLayout::perEntry, false));
    EXPECT_EQ(outcome.entries, 1);
    // The state has to name the folder that the outcome reports, while the setting checked below
    // keeps the folder that was asked for.
    EXPECT_EQ(model->journalExportState(), JournalExportState::finished(1, outcome.folder));
    EXPECT_TRUE(QFileInfo::exists(outcome.folder + u'/' + JournalExporter::manifestFileName));
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("exported 1 entries (")).size(), 1);
    // Where the next launch looks for what a kill during the swap left.
    EXPECT_EQ(model->settings().lastExportFolder(), out);
}

TEST_F(AppModelJournalExportTest, AFolderInsideTheLibraryIsRefusedAndNothingIsWrittenThere)
{
    // Taken before the export, with hidden files and folders included, so that leftover temporary
    // files would show up as a difference too.
    const QStringList before = libraryFiles();
    test::LogRecorder log;
    EXPECT_THROW(AwaitTask::result(model->exportAll(fixture.library + QStringLiteral("/exports"),
                                                    ExportLayout::perEntry, false)),
                 JournalError);
    ASSERT_TRUE(model->journalExportState().has_value());
    const auto* failed = std::get_if<JournalExportState::Failed>(&model->journalExportState()->value);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->message.startsWith(QStringLiteral("The journal could not be exported. ")))
        << failed->message.toStdString();
    const QStringList logged = log.linesStartingWith(QStringLiteral("journal export failed: "));
    // The message for the user is only checked for its general opening; the actual reason has to
    // be in the log.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(QStringLiteral("inside the journal folder")))
        << logged.first().toStdString();
    // Equal listings also mean that the exports folder itself was not made.
    EXPECT_EQ(libraryFiles(), before);
}

} // namespace jg
