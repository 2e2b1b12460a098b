/*
 * Puts the import view into chosen phases and checks the texts, buttons, bars and keys that come
 * out. In most tests a probe writes the phase straight into the controller and the view is
 * refreshed by hand, so no export is read. The Escape test is different: it opens a generated zip,
 * starts a real import and holds it at a gate. The view sits in a FeatureSheet throughout, so
 * closing, key presses and height go through that sheet. Widgets are found by object name, which
 * makes those names part of what the tests depend on.
 */
#include "JournalGlimm/Import/ImportView.h"

#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "support/AppModelProbe.h"
#include "support/AwaitTask.h"
#include "support/DayOneSamples.h"
#include "support/EnglishInterface.h"
#include "support/ExportArchive.h"
#include "support/ImportControllerProbe.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/RequestGate.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

class ImportViewTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next lines already use the model.
        test::LoadedModelTest<test::EnglishInterfaceTest>::SetUp();
        controller().start(model.get());
        view = new ImportView(*model);
        sheet = std::make_unique<FeatureSheet>(view, true, nullptr);
    }

    ImportController& controller() { return model->importer(); }

    // Skips the work that would normally lead to a phase, then refreshes at once so that the
    // checks need no event loop. A refresh can replace widgets, so look them up again after each
    // call instead of keeping a pointer.
    void show(const ImportController::Phase& phase)
    {
        ImportControllerProbe::setPhase(controller(), phase);
        view->refresh();
    }

    // The text of the one label so named; "(none)" when there is none.
    QString text(const char* name) const
    {
        // Two labels of the same name also give "(none)". A label left over from an earlier phase
        // therefore fails the check instead of being read by chance.
        const QList<QLabel*> labels = view->findChildren<QLabel*>(QLatin1String(name));
        return labels.size() == 1 ? labels.first()->text() : QStringLiteral("(none)");
    }
    // Searches the whole tree below the view and counts hidden widgets too, so 0 means that the
    // widget does not exist, not merely that it is out of sight.
    int count(const char* name) const
    {
        return int(view->findChildren<QWidget*>(QLatin1String(name)).size());
    }

    // Folds order, title and state into one list, so a single comparison covers all three: a
    // disabled Import button reads "Import (off)".
    QStringList buttonTitles() const
    {
        QStringList titles;
        for (QPushButton* button : view->buttons()) {
            titles.append(button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (off)")));
        }
        return titles;
    }

    // Null when the view offers no tidy choice. Tests that dereference it must first show a plan
    // with entries to import.
    QCheckBox* toggle() const { return view->findChild<QCheckBox*>(QStringLiteral("tidyToggle")); }

    // Counts all new entries as written ones; a test that wants voice entries must set the split
    // itself. The second number is separate from the first: plan(0, 3) has nothing new and three
    // entries that are already there.
    static ImportPlan plan(qint64 entries, qint64 alreadyImported = 0)
    {
        ImportPlan made{ImportFormat::dayOne};
        made.entries = entries;
        made.textEntries = entries;
        made.alreadyImported = alreadyImported;
        return made;
    }

    // The titles run from "Day 1" to "Day n", so a test can tell which problem stands in the first
    // row.
    static QList<ImportProblem> problems(int count)
    {
        QList<ImportProblem> made;
        for (int index = 0; index < count; ++index) {
            made.append({ImportProblemKind::emptyEntry, QStringLiteral("Day %1").arg(index + 1), {}, 0, {}});
        }
        return made;
    }

    // Handed to the sheet in SetUp; nothing in this fixture deletes it.
    ImportView* view = nullptr;
    std::unique_ptr<FeatureSheet> sheet;
};

} // namespace

TEST_F(ImportViewTest, TheSheetIsFiveHundredFortyWideAndGrowsFromTwoHundredEightyHigh)
{
    show(ImportController::Ready{plan(3)});
    EXPECT_EQ(view->width(), ImportView::sheetWidth);
    // Taken as a number before the longer plan is shown. The later height is compared with this
    // one and not with a fixed figure, so the check does not hang on the exact height of a font.
    const int small = sheet->height();
    std::cerr << "first card " << view->card()->sizeHint().height() << " content "
              << view->findChild<QWidget*>("content")->sizeHint().height() << " view "
              << view->sizeHint().height() << "\n";
    EXPECT_GE(small, ImportView::sheetMinimumHeight);
    ImportPlan many = plan(3);
    many.problems = problems(6);
    show(ImportController::Ready{many});
    EXPECT_GT(sheet->height(), small) << "the sheet grows with its content";
    // Qt lays out a window's children when it is shown, so the positions are read after this and
    // not before.
    sheet->show();
    ASSERT_TRUE(processEventsUntil([this] { return view->card()->width() > 0; }));
    EXPECT_EQ(view->card()->geometry().left(), ImportView::insets.left())
        << "the card lines up with the header";
    EXPECT_EQ(view->card()->width(), ImportView::sheetWidth - 48);
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("title"))->mapTo(view, QPoint()).y(), 22);
}

TEST_F(ImportViewTest, AnExportWithNothingToImportSaysWhyWithoutATidyChoice)
{
    // Both rows have no new entries; the count of those already imported alone picks the sentence.
    // The Import button stays in its place but is disabled, and the tidy toggle is missing
    // altogether instead of disabled.
    const struct {
        qint64 alreadyImported;
        QString headline;
    } rows[] = {
        {0, QStringLiteral("There is nothing to import in this export.")},
        {3, QStringLiteral("Everything in this export is already in your journal.")},
    };
    for (const auto& row : rows) {
        show(ImportController::Ready{plan(0, row.alreadyImported)});
        EXPECT_EQ(text("headline"), row.headline);
        EXPECT_EQ(toggle(), nullptr);
        EXPECT_EQ(buttonTitles(), (QStringList{"Cancel", "Import (off)"}));
    }
}

TEST_F(ImportViewTest, APlanShowsItsCountsAndImportNeedsAnOpenLibrary)
{
    ImportPlan withVoice = plan(3);
    // The helper counted all three entries as written, so the split is put right here: 1 written
    // and 2 voice make the 3 of the headline.
    withVoice.textEntries = 1;
    withVoice.voiceEntries = 2;
    withVoice.transcribedVoiceEntries = 2;
    withVoice.photos = 1;
    show(ImportController::Ready{withVoice});
    EXPECT_EQ(text("headline"), "3 entries: 1 written, 2 voice");
    EXPECT_EQ(text("detail"), "1 photo");
    EXPECT_EQ(text("transcriptionNote"), "(none)") << "every recording brings its transcript";
    EXPECT_EQ(buttonTitles(), (QStringList{"Cancel", "Import"}));

    // What the run will do with recordings that bring no transcript, in the
    // number's own words.
    const struct {
        qint64 transcribed;
        qint64 toTranscribe;
        QString transcriptionNote;
        QString writtenNote;
    } notes[] = {
        {0, 2, QStringLiteral("2 recordings have no text yet; they are transcribed later."), "(none)"},
        {1, 1, QStringLiteral("1 recording has no text yet; it is transcribed later."), "(none)"},
        {1, 0, "(none)",
         QStringLiteral("1 recording has no transcript; its entry keeps the text written with it.")},
        {0, 0, "(none)",
         QStringLiteral("2 recordings have no transcript; their entries keep the text written with them.")},
    };
    // There are 2 voice entries in each row, so 2 minus the transcribed ones lack a transcript.
    // With 1 transcribed and 1 to transcribe, that one gets the "later" note; with 1 transcribed
    // and 0 to transcribe, it gets the note about its written text instead. The two notes never
    // appear together in these rows.
    for (const auto& row : notes) {
        withVoice.transcribedVoiceEntries = row.transcribed;
        withVoice.voiceEntriesToTranscribe = row.toTranscribe;
        show(ImportController::Ready{withVoice});
        EXPECT_EQ(text("transcriptionNote"), row.transcriptionNote);
        EXPECT_EQ(text("writtenVoiceNote"), row.writtenNote);
    }

    // The phase is still Ready with the same plan; closing the library by itself must be enough to
    // disable Import.
    AppModelProbe::closeLibrary(*model);
    view->refresh();
    EXPECT_EQ(buttonTitles(), (QStringList{"Cancel", "Import (off)"}));
}

TEST_F(ImportViewTest, TheProblemListNamesSixAndCountsTheRest)
{
    const struct {
        int problems;
        QString heading;
        int rows;
        QString more;
    } cases[] = {
        {1, QStringLiteral("1 thing did not come across"), 1, QStringLiteral("(none)")},
        {6, QStringLiteral("6 things did not come across"), 6, QStringLiteral("(none)")},
        {7, QStringLiteral("7 things did not come across"), 6, QStringLiteral("and 1 more")},
        {20, QStringLiteral("20 things did not come across"), 6, QStringLiteral("and 14 more")},
    };
    // Six problems fill the list exactly, so no "more" line appears. Seven leave 7 - 6 = 1 over,
    // and twenty leave 20 - 6 = 14.
    for (const auto& row : cases) {
        ImportPlan withProblems = plan(2);
        withProblems.problems = problems(row.problems);
        show(ImportController::Ready{withProblems});
        EXPECT_EQ(text("problemHeading"), row.heading);
        // The name has to match in full, so the labels problemHeading and moreProblems are not
        // counted as rows.
        EXPECT_EQ(count("problem"), row.rows);
        EXPECT_EQ(text("moreProblems"), row.more);
        // An empty list would give a null label here, so each case needs at least one problem.
        EXPECT_EQ(view->findChildren<QLabel*>(QStringLiteral("problem")).value(0)->text(),
                  "Day 1: empty, skipped");
    }
}

TEST_F(ImportViewTest, ProgressCountsTheItemBeingMadeButNeverBeyondTheTotal)
{
    const struct {
        ImportProgress progress;
        QString title;
        int bar;
    } rows[] = {
        {{0, 0, 0, 0}, QStringLiteral("Importing 0 of 0\u2026"), 1000},
        {{0, 10, 0, 0}, QStringLiteral("Importing 1 of 10\u2026"), 0},
        {{9, 10, 7, 2}, QStringLiteral("Importing 10 of 10\u2026"), 900},
        {{10, 10, 8, 2}, QStringLiteral("Importing 10 of 10\u2026"), 1000},
    };
    // The title names the item in work, one more than those done: 0 done of 10 reads 1, and 9 done
    // reads 10. With 10 done it stays at 10, and an import of nothing reads 0 of 0. The bar counts
    // finished items only, so 9 of 10 is 900 thousandths, and nothing to do counts as full.
    for (const auto& row : rows) {
        show(ImportController::Importing{row.progress});
        EXPECT_EQ(text("progressTitle"), row.title);
        const auto* bar = view->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        // Scaled to thousandths so that the bar may use any range. Its maximum must not be 0, even
        // for an import of 0 items, or this would divide by zero.
        EXPECT_EQ(bar->value() * 1000 / bar->maximum(), row.bar);
        EXPECT_EQ(bar->accessibleName(), "Import progress");
    }
    // Reads what the last row left on screen: 8 added and 2 already there, which together make its
    // 10.
    EXPECT_EQ(text("progressCounts"), "8 added \u00B7 2 already imported");
    EXPECT_EQ(buttonTitles(), QStringList{"Stop"});
}

TEST_F(ImportViewTest, TheSummarySaysWhatWasAddedOrThatTheImportStopped)
{
    // One report is filled step by step. It starts with no created entries and no newest ID, so
    // there is nothing for Show in Sidebar to show.
    ImportReport report{ImportFormat::dayOne};
    show(ImportController::Finished{report});
    EXPECT_EQ(text("status"), "Import finished");
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("symbol"))->property("symbol"), "checkmark.circle");
    EXPECT_EQ(text("headline"), "No new entries were added.");
    EXPECT_EQ(buttonTitles(), (QStringList{"Done", "Show in Sidebar (off)"}));

    report.createdIDs = {QStringLiteral("2025-03-14_090000_aaaaa"),
                         QStringLiteral("2025-03-14_090000_bbbbb")};
    report.textEntries = 2;
    report.newestID = report.createdIDs.last();
    report.cancelled = true;
    // Two entries to tidy and one recording to transcribe; further down the numbers are swapped.
    // Between them both notes are seen in the singular and in the plural.
    report.tidyQueued = report.createdIDs;
    report.awaitingTranscription = {report.createdIDs.first()};
    report.failed = 1;
    show(ImportController::Finished{report});
    EXPECT_EQ(text("status"), "Import stopped");
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("symbol"))->property("symbol"), "pause.circle");
    EXPECT_EQ(text("headline"), "Added 2 entries: 2 written, 0 voice");
    EXPECT_EQ(text("detail"), "0 photos \u00B7 1 failed");
    EXPECT_EQ(text("tidyNote"), "2 entries wait to be tidied until a DeepSeek key is added.");
    EXPECT_EQ(text("transcriptionNote"), "1 recording will be transcribed later.");
    EXPECT_EQ(buttonTitles(), (QStringList{"Done", "Show in Sidebar"}));
    // The last argument is the one these tests vary: with true the view treats the key as present.
    // The report stays the same, so the new wording comes from the key alone.
    AppModelProbe::setKeyPresence(*model, false, true);
    view->refresh();
    EXPECT_EQ(text("tidyNote"), "2 entries are being tidied with AI.");

    report.tidyQueued = {report.createdIDs.first()};
    report.awaitingTranscription = report.createdIDs;
    show(ImportController::Finished{report});
    EXPECT_EQ(text("tidyNote"), "1 entry is being tidied with AI.");
    EXPECT_EQ(text("transcriptionNote"), "2 recordings will be transcribed later.");
    AppModelProbe::setKeyPresence(*model, false, false);
    view->refresh();
    EXPECT_EQ(text("tidyNote"), "1 entry waits to be tidied until a DeepSeek key is added.");
}

TEST_F(ImportViewTest, TheHeaderNamesTheKindAndTheChosenExport)
{
    // The title follows the kind and the subtitle follows the source name. Neither needs a phase
    // to be set, so the view is only refreshed.
    ImportControllerProbe::setKind(controller(), ImportFormat::appleJournal);
    ImportControllerProbe::setSourceName(controller(), QStringLiteral("Journal export.zip"));
    view->refresh();
    EXPECT_EQ(text("title"), "Import from Apple Journal");
    EXPECT_EQ(count("subtitle"), 1);
    ImportControllerProbe::setSourceName(controller(), QString());
    view->refresh();
    EXPECT_EQ(count("subtitle"), 0) << "no subtitle line for an empty name";
}

TEST_F(ImportViewTest, WhileReadingTheSheetCannotBeDismissedAndItsKeysDoNothing)
{
    // Must be true before the keys are pressed, or the later check that the controller is still
    // presented would prove nothing.
    controller().setPresented(true);
    sheet->show();
    show(ImportController::Reading{});
    EXPECT_EQ(buttonTitles(), (QStringList{"Cancel (off)", "Import (off)"}));
    EXPECT_EQ(text("reading"), "Reading the export\u2026");
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Return);
    sheet->reject();
    // QWidget::close() returns false when the close event is refused.
    EXPECT_FALSE(sheet->close());
    // Lets a dismissal that was merely queued take effect, so that it would show in the checks
    // below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(controller().isPresented());
    EXPECT_EQ(controller().phase(), ImportController::Phase(ImportController::Reading{}));

    // The same Escape key that did nothing while reading must now close the sheet, so the block
    // belongs to the phase and not to the sheet.
    show(ImportController::Failed{QStringLiteral("The zip file could not be opened.")});
    EXPECT_EQ(text("failedHeading"), "This export could not be imported");
    EXPECT_EQ(text("failedMessage"), "The zip file could not be opened.");
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([this] { return !controller().isPresented(); }))
        << "Close stands for Escape";
}

TEST_F(ImportViewTest, EscapeStopsARunningImport)
{
    test::RealisticDayOneExport sample;
    const QString zip =
        test::zipFolder(sample.root(), fixture.folder(QStringLiteral("zips")) + "/dayone.zip");
    auto gate = std::make_shared<test::RequestGate>();
    // The running import asks this clock for the time, which gives the test a place to hold it.
    // The lambda shares ownership of the gate, so the gate lives as long as the controller keeps
    // the clock.
    controller().setThrottleClock([gate] {
        gate->pass();
        return std::chrono::steady_clock::now();
    });
    // The export has to be read to the end first, because startImport() works on the plan that
    // this leaves behind.
    AwaitTask::result(controller().open(ImportFormat::dayOne, zip));
    controller().setPresented(true);
    sheet->show();
    controller().startImport();
    ASSERT_TRUE(processEventsUntil([&] { return gate->arrived() == 1; }));
    // Makes sure that the view has taken in the Importing phase before it gets the key; what
    // Escape does depends on the phase.
    view->refresh();
    EXPECT_FALSE(view->mayDismiss());
    // Pressed while the run is held, with the gate opened only afterwards. The other way round, so
    // small an export could finish before the stop was noticed, and the report would not be
    // cancelled.
    QTest::keyClick(view, Qt::Key_Escape);
    QCoreApplication::processEvents();
    gate->open();
    ASSERT_TRUE(processEventsUntil(
        [this] { return std::holds_alternative<ImportController::Finished>(controller().phase()); }));
    EXPECT_TRUE(std::get<ImportController::Finished>(controller().phase()).report.cancelled);
    EXPECT_TRUE(controller().isPresented()) << "the summary shows in the sheet";
}

TEST_F(ImportViewTest, TheTidyChoiceNeedsAKeyAndComesBackWithIt)
{
    AppModelProbe::setKeyPresence(*model, false, true);
    show(ImportController::Ready{plan(2)});
    ASSERT_TRUE(toggle()->isEnabled());
    // The choice is stored in the controller, and the view has to follow without a manual refresh.
    // The toggle is looked up anew inside each wait, in case a refresh has replaced it.
    toggle()->click();
    EXPECT_TRUE(controller().tidy());
    ASSERT_TRUE(processEventsUntil([this] { return toggle()->isChecked(); }));
    EXPECT_EQ(text("tidyCaption"),
              "Off: entries are kept exactly as written. On: DeepSeek tidies them after the "
              "import.");

    AppModelProbe::setKeyPresence(*model, false, false);
    // The box shows the choice and the key together: without a key it is disabled and unchecked,
    // although the controller still holds true. That is why the tick can return once the key does.
    ASSERT_TRUE(processEventsUntil([this] { return !toggle()->isEnabled(); }));
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_EQ(text("tidyCaption"), "Add a DeepSeek key in Settings to tidy imported entries.");
    EXPECT_TRUE(controller().tidy()) << "the choice waits for the key";

    AppModelProbe::setKeyPresence(*model, false, true);
    ASSERT_TRUE(processEventsUntil([this] { return toggle()->isEnabled(); }));
    EXPECT_TRUE(toggle()->isChecked());
}

TEST_F(ImportViewTest, HidingTheSheetTellsTheController)
{
    show(ImportController::Ready{plan(2)});
    controller().setPresented(true);
    sheet->show();
    QTest::keyClick(view, Qt::Key_Escape);
    // Escape first clears the presented flag. The phase is checked only after the sheet has been
    // hidden, which is when it has to be back at Idle.
    ASSERT_TRUE(processEventsUntil([this] { return !controller().isPresented(); }));
    sheet->hide();
    EXPECT_EQ(controller().phase(), ImportController::Phase(ImportController::Idle{}));
}

TEST_F(ImportViewTest, TheImportButtonIsFilledWithTheTintOnlyWhileItCanBePressed)
{
    show(ImportController::Ready{plan(3)});
    QPushButton* enabled = view->buttons().last();
    ASSERT_EQ(enabled->text(), QStringLiteral("Import"));
    ASSERT_TRUE(enabled->isEnabled());
    // The colours are copied because the button does not outlive the next call to show(). Qt keeps
    // separate colours for each state, so the active group is read here and the disabled group
    // below.
    const QColor tint = enabled->palette().color(QPalette::Active, QPalette::Button);
    const QColor title = enabled->palette().color(QPalette::Active, QPalette::ButtonText);

    // The footer is made again: the first button is gone.
    show(ImportController::Ready{plan(0, 3)});
    QPushButton* disabled = view->buttons().last();
    ASSERT_EQ(disabled->text(), QStringLiteral("Import"));
    ASSERT_FALSE(disabled->isEnabled());
    EXPECT_NE(disabled->palette().color(QPalette::Disabled, QPalette::Button), tint);
    EXPECT_NE(disabled->palette().color(QPalette::Disabled, QPalette::ButtonText), title);
}

} // namespace jg
