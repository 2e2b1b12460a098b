// The "Export journal" row on a real model: what the line under the button
// shows for each export state, when the button can start an export, and
// that the result gives up width before its button. Runs inside
// scripts/with-session-bus, where no file manager answers, so "Show in
// Finder" opens the folder through the desktop's link handler, which the
// test takes over.
#include "JournalGlimm/SettingsWindow/ExportJournalRow.h"

#include "JournalGlimm/MainWindow/MainWindowDialogs.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/ResultTexts.h"
#include "JournalGlimm/SettingsWindow/ExportResultCapsule.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "support/AppModelProbe.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/OpenedFolders.h"
#include "support/TopLevelWidgets.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace jg {

namespace {

using test::processEventsUntil;

// Gives each test a loaded model with English texts. The tests set the export state on the model
// directly, so no export has to run for the row to show one.
class ExportJournalRowTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    // The export panel is a top-level widget that the row does not take down with it, so a panel
    // left open would be found by a later test.
    void TearDown() override { test::deleteTopLevelWidgets<QFileDialog>(); }

    // The filled part of the bar, from 0 to 1, whatever range the bar uses. The cast comes before
    // the division, so 3 of 12 gives 0.25 and not 0. A bar with equal ends, which Qt draws as a
    // busy indicator, would give no usable share and fail the comparison.
    static double barShare(const ExportJournalRow& row)
    {
        const QProgressBar& bar = *row.progressBar();
        return double(bar.value() - bar.minimum()) / (bar.maximum() - bar.minimum());
    }
};

} // namespace

// Walks one row through the states in turn: none, running, running without a total, finished,
// failed. Using the same row throughout also checks that each state clears away what the one
// before it showed.
TEST_F(ExportJournalRowTest, TheLineUnderTheButtonFollowsTheExport)
{
    ExportJournalRow row(*model);
    EXPECT_EQ(row.shownLine(), ExportJournalRow::Line::none);
    EXPECT_TRUE(row.exportButton()->isEnabled());
    EXPECT_EQ(row.exportButton()->text(), QStringLiteral("Export…"));
    EXPECT_EQ(
        row.exportButton()->toolTip(),
        QStringLiteral("Save every entry as Markdown files, with or without the audio (Ctrl+Shift+E)."));
    EXPECT_EQ(row.findChild<SettingsRow*>()->label(), QStringLiteral("Export journal"));
    // The row itself is never shown, so isVisible would be false for every child. isVisibleTo asks
    // whether the child would appear if the row did.
    EXPECT_FALSE(row.progressBar()->isVisibleTo(&row));
    EXPECT_FALSE(row.failurePill()->isVisibleTo(&row));

    model->setJournalExportState(JournalExportState::running(3, 12));
    EXPECT_EQ(row.shownLine(), ExportJournalRow::Line::running);
    // A running export blocks a second one; the finished and failed states below enable the button
    // again.
    EXPECT_FALSE(row.exportButton()->isEnabled());
    EXPECT_TRUE(row.progressBar()->isVisibleTo(&row));
    EXPECT_EQ(row.progressText()->text(), QStringLiteral("Exporting… 3 of 12"));
    EXPECT_DOUBLE_EQ(barShare(row), 0.25);
    EXPECT_LE(row.progressBar()->maximumWidth(), 160);

    // Nothing to count yet: the bar is full rather than empty.
    model->setJournalExportState(JournalExportState::running(0, 0));
    EXPECT_EQ(row.progressText()->text(), QStringLiteral("Exporting… 0 of 0"));
    EXPECT_DOUBLE_EQ(barShare(row), 1.0);

    const QString folder = fixture.folder(QStringLiteral("Exports/Journal Glimm Export"));
    model->setJournalExportState(JournalExportState::finished(12, folder));
    EXPECT_EQ(row.shownLine(), ExportJournalRow::Line::finished);
    EXPECT_TRUE(row.exportButton()->isEnabled());
    EXPECT_FALSE(row.progressBar()->isVisibleTo(&row));
    EXPECT_EQ(row.resultCapsule()->text(), ResultTexts::exportFinishedText(12, folder));
    // The capsule may shorten its text when space is short, so the tooltip carries the whole
    // folder path.
    EXPECT_EQ(row.resultCapsule()->toolTip(), folder);
    EXPECT_TRUE(row.showInFilesButton()->isVisibleTo(&row));
    EXPECT_EQ(row.showInFilesButton()->text(), QStringLiteral("Show in Files"));
    // Has to exist before the click, so that it catches the folder instead of the desktop opening
    // it.
    test::OpenedFolders opened;
    row.showInFilesButton()->click();
    // The folder is not expected right after the click; events are processed until the request
    // arrives.
    ASSERT_TRUE(processEventsUntil([&] { return !opened.opened.isEmpty(); }));
    EXPECT_EQ(opened.opened.first().toLocalFile(), folder);

    const QString reason = QStringLiteral("The journal could not be exported. The file could not be saved.");
    model->setJournalExportState(JournalExportState::failed(reason));
    EXPECT_EQ(row.shownLine(), ExportJournalRow::Line::failed);
    EXPECT_TRUE(row.exportButton()->isEnabled());
    EXPECT_FALSE(row.showInFilesButton()->isVisibleTo(&row));
    EXPECT_TRUE(row.failurePill()->isVisibleTo(&row));
    EXPECT_EQ(row.failurePill()->status(), StatusPill::Status::failed(reason));
}

// The edges of the fraction: 3 of 12 is 0.25 and 0 of 5 is 0, but a total of 0 or -1 gives 1
// without dividing, and 13 of 12 is held at 1 instead of running past the end.
TEST_F(ExportJournalRowTest, TheBarStandsForTheShareDoneAndIsFullWithoutATotal)
{
    const struct {
        int completed;
        int total;
        double share;
    } cases[] = {{3, 12, 0.25}, {0, 5, 0}, {12, 12, 1}, {0, 0, 1}, {2, -1, 1}, {13, 12, 1}};
    for (const auto& example : cases) {
        EXPECT_DOUBLE_EQ(ExportJournalRow::progressFraction({example.completed, example.total}),
                         example.share)
            << example.completed << " of " << example.total;
    }
}

TEST_F(ExportJournalRowTest, TheButtonOpensThePanelOnlyWithALibraryAndNoExportRunning)
{
    model->setDialogs(std::make_shared<MainWindowDialogs>(*model));
    ExportJournalRow row(*model);
    // Looks through the application's top-level widgets, since the row gives no access to the
    // panel. Hidden dialogs do not count.
    const auto panelShown = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QFileDialog*>(widget) != nullptr && widget->isVisible()) {
                return true;
            }
        }
        return false;
    };
    row.exportButton()->click();
    EXPECT_TRUE(panelShown());

    AppModelProbe::closeLibrary(*model);
    EXPECT_FALSE(row.exportButton()->isEnabled());
    // The finished state alone would enable the button, as in the test above; without a library it
    // must stay off.
    model->setJournalExportState(JournalExportState::finished(1, fixture.folder(QStringLiteral("out"))));
    EXPECT_FALSE(row.exportButton()->isEnabled()) << "a finished export does not bring a library back";
}

TEST_F(ExportJournalRowTest, ANarrowRowShortensTheResultBeforeItsButton)
{
    const QString folder =
        fixture.folder(QStringLiteral("a folder with a rather long name/and another one inside it/Export"));
    model->setJournalExportState(JournalExportState::finished(12, folder));
    ExportJournalRow row(*model);
    // Lets the row be shown and laid out with real sizes without a window appearing on the screen.
    row.setAttribute(Qt::WA_DontShowOnScreen);
    // Far wider than the sentence needs, so that nothing is shortened at first.
    row.resize(2000, row.sizeHint().height());
    row.show();
    ASSERT_TRUE(processEventsUntil([&] { return row.resultCapsule()->width() > 0; }));
    const ExportResultCapsule& capsule = *row.resultCapsule();
    EXPECT_EQ(capsule.shownText(), capsule.text()) << "room enough: the whole sentence";

    row.resize(320, row.height());
    // Waits for the new layout: the capsule has given way once it is narrower than the width it
    // asks for.
    ASSERT_TRUE(processEventsUntil([&] { return capsule.width() < capsule.sizeHint().width(); }));
    const QString shown = capsule.shownText();
    // The sentence is cut in the middle, so the count at its start and the folder's own name at
    // its end both survive.
    EXPECT_TRUE(shown.contains(u'…')) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Exported 12"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Export"))) << shown.toStdString();
    const QPushButton& button = *row.showInFilesButton();
    // The button keeps its full preferred width, so all of the missing space came out of the
    // capsule.
    EXPECT_EQ(button.width(), button.sizeHint().width());
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a capsule at 0
    // with width 100 has right() 99, and a button at 108 leaves a gap of 108 - 99 - 1 = 8.
    EXPECT_GE(button.x() - capsule.geometry().right() - 1, ExportJournalRow::resultGap);
}

} // namespace jg
