/*
 * Checks the dialog that asks for an export, first by itself and then through
 * ExportChooser::choose(). The first test builds ExportFileDialog directly and compares its
 * message, filters and layout for both kinds of import. The others start choose(), find the dialog
 * it opened among the application's windows, answer or destroy it, and then read the result from
 * the task. A chosen path comes back as a value, and a cancelled or destroyed dialog as an empty
 * optional.
 */
#include "JournalGlimm/Import/ExportChooser.h"

#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>

namespace jg {

namespace {

class ExportChooserTest : public test::EnglishInterfaceTest {
protected:
    // choose() hands back only its task, so the dialog is looked up among the top-level windows.
    // Hidden dialogs are skipped, and null means that none is open.
    static ExportFileDialog* openDialog()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<ExportFileDialog*>(widget); dialog && dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(ExportChooserTest, TheDialogAsksForTheKindsExportAboveItsFileList)
{
    const struct {
        ImportFormat kind;
        QString message;
        QStringList filters;
    } rows[] = {
        {ImportFormat::dayOne,
         QStringLiteral(
             "Choose the Day One export: the .zip (or .json) made with Day One's Export \u25B8 JSON."),
         {QStringLiteral("Zip archives, JSON files and folders (*.zip *.json)")}},
        {ImportFormat::appleJournal,
         QStringLiteral(
             "Choose the Apple Journal export: the folder (or .zip) from Settings \u25B8 Apps \u25B8 "
             "Journal \u25B8 Export."),
         {QStringLiteral("Zip archives and folders (*.zip)")}},
    };
    for (const auto& row : rows) {
        ExportFileDialog dialog(row.kind, nullptr);
        // The label and the list view are looked up as Qt widgets below, which works only with
        // Qt's own dialog and not with the platform's.
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Choose");
        EXPECT_EQ(dialog.nameFilters(), row.filters);
        EXPECT_EQ(dialog.messageLabel()->text(), row.message);
        // The dialog is shown first so that the layout has given the widgets their positions.
        dialog.show();
        const auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        // The list sits deeper in the widget tree, so its corner is mapped to the dialog before
        // the two heights are compared.
        EXPECT_LT(dialog.messageLabel()->geometry().bottom(), list->mapTo(&dialog, QPoint()).y())
            << "the message sits above the file list";
        dialog.hide();
    }
}

TEST_F(ExportChooserTest, ChooseTakesASelectedFolderOrFileAndCancelTakesNothing)
{
    const QString exportFolder = folder.filePath(QStringLiteral("Journal export"));
    ASSERT_TRUE(QDir().mkpath(exportFolder + QStringLiteral("/Entries")));
    // An empty file is enough: choosing gives back a path and does not depend on the contents.
    QFile zip(folder.filePath(QStringLiteral("dayone.zip")));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.close();

    const struct {
        std::optional<QString> pick;
    } rows[] = {{exportFolder}, {zip.fileName()}, {std::nullopt}};
    for (const auto& row : rows) {
        auto choosing = ExportChooser::choose(ImportFormat::appleJournal);
        // The dialog must already be open when choose() returns, since no events are processed in
        // between.
        ExportFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        if (row.pick) {
            dialog->setDirectory(folder.path());
            dialog->selectFile(*row.pick);
            dialog->accept();
        } else {
            dialog->reject();
        }
        EXPECT_EQ(AwaitTask::result(std::move(choosing)), row.pick);
    }
}

// As when the window it was opened over closes under it.
TEST_F(ExportChooserTest, ADialogDestroyedBeforeAnAnswerEndsWithoutAChoice)
{
    auto choosing = ExportChooser::choose(ImportFormat::dayOne);
    ExportFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The task is still waiting at this point. It has to end with no choice instead of waiting for
    // an answer that cannot come.
    delete dialog;
    EXPECT_EQ(AwaitTask::result(std::move(choosing)), std::nullopt);
}

} // namespace jg
