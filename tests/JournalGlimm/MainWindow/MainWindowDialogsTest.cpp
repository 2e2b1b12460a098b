// The file choosers the main window opens for the model, as Qt's own
// dialogs: where each one starts, the export chooser's title, and that one
// click on its button picks the folder shown.
#include "JournalGlimm/MainWindow/MainWindowDialogs.h"

#include "JournalGlimm/SettingsWindow/APIKeyRow.h"
#include "JournalGlimm/SettingsWindow/ExportPanelOptions.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/TopLevelWidgets.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// Runs MainWindowDialogs against a loaded model and a real, exposed window. The home folder is
// moved into the fixture's own folders so that start folders can be compared with known paths, and
// what an export chooser returns is gathered in picked.
class MainWindowDialogsTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // The base loads the model, which the dialogs made below take by reference.
        LoadedModelTest::SetUp();
        home = fixture.folder(QStringLiteral("home"));
        // The environment belongs to the whole process and so outlives this test; TearDown puts
        // the former value back.
        qputenv("HOME", home.toLocal8Bit());
        dialogs = std::make_shared<MainWindowDialogs>(*model);
        window.resize(400, 300);
        // Makes the plain fixture window the model's main window, which the sound settings test
        // later expects as the parent of its message.
        model->setMainWindow(&window);
        window.show();
        // A fatal failure in SetUp keeps the test body from running, so no chooser is opened over
        // a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // Some tests end with a chooser still open. It must go here, or shownChooser() in the next
        // test could find it instead of the new one.
        test::deleteTopLevelWidgets<QFileDialog>();
        qputenv("HOME", homeBefore);
    }

    // The chooser on screen now.
    static QFileDialog* shownChooser()
    {
        // Hidden choosers are passed over. A rejected chooser is hidden at once while its object
        // may still exist, so the visibility check is what picks out the one opened last.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

    static QPushButton* button(QFileDialog& chooser, const QString& text)
    {
        // Buttons are matched by their exact label, which holds because the fixture fixes the
        // interface to English. The result is null when no button has that text.
        for (QPushButton* found : chooser.findChildren<QPushButton*>()) {
            if (found->text() == text) {
                return found;
            }
        }
        return nullptr;
    }

    QFileDialog* chooseExportFolder(const std::optional<QString>& startIn = std::nullopt)
    {
        // The call has to return while the chooser is still open, because the next line looks for
        // it on screen. The callback runs later, on acceptance, and a rejected chooser adds
        // nothing to picked. Without startIn the start folder is left to the dialogs.
        dialogs->chooseExportFolder(std::make_shared<ExportPanelOptions>(ExportLayout::perEntry, false),
                                    startIn, [this](const QString& folder) { picked.append(folder); });
        return shownChooser();
    }

    static QString shownFolder(const QFileDialog& chooser) { return chooser.directory().absolutePath(); }

    // Member initialisers run when the fixture is constructed, before SetUp replaces HOME, so this
    // is the value to restore.
    const QByteArray homeBefore = qgetenv("HOME");
    QString home;
    // Shared because two of the tests also hand the same object to the model with setDialogs.
    std::shared_ptr<MainWindowDialogs> dialogs;
    QWidget window;
    QStringList picked;
};

} // namespace

TEST_F(MainWindowDialogsTest, TheExportChooserSaysWhatItIsForStartsAtHomeThenWhereTheLastExportWent)
{
    // Created before the first chooser opens, which must still start at home and not in this
    // subfolder.
    const QString exports = fixture.folder(QStringLiteral("home/Exports"));
    // A QPointer turns null when the dialog is deleted, which the wait after the click relies on.
    QPointer<QFileDialog> chooser = chooseExportFolder();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "Export Journal") << "a short title, not the sentence cut off";
    const auto sentence = [&] {
        // Compares whole label texts, so a shortened sentence does not count. isVisibleTo asks
        // whether the label is hidden within the chooser, whatever the state of the chooser
        // itself.
        for (const QLabel* label : chooser->findChildren<QLabel*>()) {
            if (label->text() == "Choose a folder for the export. Every entry is written as Markdown.") {
                return label->isVisibleTo(chooser);
            }
        }
        return false;
    };
    EXPECT_TRUE(sentence()) << "the whole sentence is in the panel";
    EXPECT_EQ(shownFolder(*chooser), home);

    // One click on "Export Here" picks the folder shown.
    chooser->setDirectory(exports);
    QPushButton* exportHere = button(*chooser, QStringLiteral("Export Here"));
    ASSERT_NE(exportHere, nullptr);
    // The chooser may update its button only once events have run after the change of folder, and
    // a click on a disabled button would do nothing.
    ASSERT_TRUE(processEventsUntil([&] { return exportHere->isEnabled(); }));
    QTest::mouseClick(exportHere, Qt::LeftButton);
    // Comparing the whole list also shows that the callback ran once and not twice for one click.
    EXPECT_EQ(picked, QStringList{exports});
    // The chooser is deleted through the event loop after it closes; waiting makes sure the old
    // one is gone before the next is opened.
    ASSERT_TRUE(processEventsUntil([&] { return chooser.isNull(); }));

    chooser = chooseExportFolder();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(shownFolder(*chooser), exports) << "where the last export went";
    chooser->reject();

    const QString asked = fixture.folder(QStringLiteral("asked"));
    chooser = chooseExportFolder(asked);
    ASSERT_NE(chooser, nullptr);
    // At this point a remembered export folder exists too, so this shows the order of the two: the
    // caller's folder comes before the remembered one.
    EXPECT_EQ(shownFolder(*chooser), asked) << "a folder the caller names wins";
    chooser->reject();

    // Removes the remembered folder from disk while the dialogs still hold its path.
    ASSERT_TRUE(QDir(exports).removeRecursively());
    chooser = chooseExportFolder();
    ASSERT_NE(chooser, nullptr);
    // The folder named by the caller was not removed, so landing at home also shows that a
    // cancelled chooser does not become the remembered place.
    EXPECT_EQ(shownFolder(*chooser), home) << "the last folder is gone";
}

TEST_F(MainWindowDialogsTest, TheEntryAndLibraryChoosersStartAtHomeAndTheEntryOneThenWhereItSaved)
{
    QStringList saved;
    const auto chooseFile = [&] {
        // Both calls suggest the same bare file name and give no folder, so any difference in
        // where they open comes from what the dialogs remember.
        dialogs->chooseMarkdownFile(QStringLiteral("Walk.md"),
                                    [&](const QString& path) { saved.append(path); });
        return shownChooser();
    };
    QPointer<QFileDialog> chooser = chooseFile();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(shownFolder(*chooser), home);
    const QString notes = fixture.folder(QStringLiteral("home/Notes"));
    chooser->selectFile(notes + QStringLiteral("/Walk.md"));
    // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual, so
    // the file dialog's own accept still runs and checks the selection.
    static_cast<QDialog*>(chooser.data())->accept();
    EXPECT_EQ(saved, QStringList{notes + QStringLiteral("/Walk.md")});
    ASSERT_TRUE(processEventsUntil([&] { return chooser.isNull(); }));

    chooser = chooseFile();
    ASSERT_NE(chooser, nullptr);
    // What is remembered is the folder of the saved file: saving home/Notes/Walk.md makes the next
    // chooser open in home/Notes.
    EXPECT_EQ(shownFolder(*chooser), notes);
    EXPECT_EQ(chooser->selectedFiles(), QStringList{notes + QStringLiteral("/Walk.md")})
        << "the suggested name in the folder it opens in";
    chooser->reject();

    // Opened after the entry chooser has moved on to Notes, so starting at home shows that the
    // library chooser does not share that memory.
    dialogs->chooseLibraryFolder(std::nullopt, [](const QString&) {});
    chooser = shownChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(shownFolder(*chooser), home);
}

TEST_F(MainWindowDialogsTest, WithoutASoundSettingsAppOpenSoundSettingsSaysSoInTheWindow)
{
    // The fixture's desktop starts no program.
    model->setDialogs(dialogs);
    // Recording starts before the action, so that the line it logs is caught.
    test::LogRecorder log;
    model->openMicrophoneSettings();
    QMessageBox* note = nullptr;
    // The condition assigns as well as tests: once the wait succeeds, note points to the message
    // box that ended it.
    ASSERT_TRUE(
        processEventsUntil([&] { return (note = test::visibleTopLevelWidget<QMessageBox>()) != nullptr; }));
    EXPECT_EQ(note->text(), QStringLiteral("No sound settings app was found."));
    EXPECT_EQ(note->parentWidget(), &window);
    // One line for one attempt; a second would mean the failure was reported twice.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("microphone: no sound settings app")).size(), 1);
    // TearDown removes file choosers but not message boxes, so this one is deleted here.
    test::deleteTopLevelWidgets<QMessageBox>();
}

TEST_F(MainWindowDialogsTest, WithoutAWebBrowserGetAKeyGivesTheAddressToCopyOverTheSettings)
{
    // The fixture's desktop has no web browser.
    model->setDialogs(dialogs);
    const QUrl keyPage(QStringLiteral("https://keys.example/api-keys"));
    // The row is a top-level window of its own, apart from the fixture's window, so the parent
    // check below can tell which of the two the message belongs to.
    APIKeyRow row(*model, {.title = QStringLiteral("Example API key"),
                           .key = SecretKey::elevenLabsAPIKey,
                           .provider = QStringLiteral("Example"),
                           .blurb = QStringLiteral("Example turns your voice into text."),
                           .keyPage = keyPage,
                           .test = {}});
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    test::LogRecorder log;

    QTest::mouseClick(row.keyPageLink(), Qt::LeftButton);
    QMessageBox* note = nullptr;
    ASSERT_TRUE(
        processEventsUntil([&] { return (note = test::visibleTopLevelWidget<QMessageBox>()) != nullptr; }));
    EXPECT_EQ(note->text(), QStringLiteral("No web browser is installed; the address is "
                                           "https://keys.example/api-keys."));
    EXPECT_EQ(note->parentWidget(), &row) << "said over the window whose link was pressed";
    EXPECT_EQ(
        log.linesStartingWith(QStringLiteral("links: no web browser opened a page on keys.example")).size(),
        1);
    QAbstractButton* copy = nullptr;
    // The button is found by its label. The pointer stays null when there is no such button, and
    // the assertion after the loop reports that.
    for (QAbstractButton* button : note->buttons()) {
        if (button->text() == QStringLiteral("Copy Address")) {
            copy = button;
        }
    }
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    // The clipboard must hold the complete address with its path, not just the host named in the
    // log line.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), keyPage.toString());
    // The box is a child of row, a local variable, and is deleted while row still exists.
    test::deleteTopLevelWidgets<QMessageBox>();
}

} // namespace jg
