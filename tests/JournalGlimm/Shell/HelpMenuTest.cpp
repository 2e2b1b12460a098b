/*
 * Checks the Help menu's items and links, when its export item can be used, and the environment
 * variables that act at launch. The menu is filled once from the model, and its export item then
 * follows the app lock and the diagnostics controller without being filled again. Links go to a
 * callback, and save and alert dialogs to handlers, so nothing opens on screen. The launch hooks
 * wait on the fixture's clock, which the tests advance by hand.
 */
#include "JournalGlimm/Shell/HelpMenu.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Diagnostics/HelpLinks.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <memory>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

namespace jg {

namespace {

// The titles are compared as English text, so the interface language has to be fixed whatever the
// machine's own is.
class HelpMenuTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {};

TEST_F(HelpMenuTest, ItemsInOrderWithF1AndTheirLinks)
{
    QMenu menu;
    QList<QUrl> opened;
    HelpMenu::fill(menu, *model, [&](const QUrl& url) { opened << url; });
    QStringList titles;
    // Separators are actions too and take up an index. That is why Privacy Policy is at 4 and
    // Terms at 5 below.
    for (QAction* action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Journal Glimm Help"), QStringLiteral("Contact Support…"),
                                   QStringLiteral("Export Diagnostics…"), QStringLiteral("-"),
                                   QStringLiteral("Privacy Policy"), QStringLiteral("Terms")}));
    EXPECT_EQ(menu.actions().at(0)->shortcut(), QKeySequence(Qt::Key_F1));
    menu.actions().at(0)->trigger();
    menu.actions().at(1)->trigger();
    menu.actions().at(4)->trigger();
    menu.actions().at(5)->trigger();
    // Four items were triggered and each opened one link. Export Diagnostics, at index 2, is left
    // out because it opens none.
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened.at(0), HelpLinks::help());
    // Only the scheme is compared for the support mail, while the other three links must match in
    // full.
    EXPECT_EQ(opened.at(1).scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened.at(2), HelpLinks::privacy());
    EXPECT_EQ(opened.at(3), HelpLinks::terms());
}

TEST_F(HelpMenuTest, ExportIsDisabledWhileLockedAndWhileExporting)
{
    QMenu menu;
    HelpMenu::fill(menu, *model, [](const QUrl&) {});
    QAction* exportItem = menu.actions().at(2);
    EXPECT_TRUE(exportItem->isEnabled());
    model->appLock().setLocked(true);
    EXPECT_FALSE(exportItem->isEnabled());
    model->appLock().setLocked(false);
    EXPECT_TRUE(exportItem->isEnabled());

    // An export waits for the save answer... and runs until its archive is made.
    bool answered = false;
    // Any alert during the export would set the flag. It is expected to stay false, so an export
    // that succeeds must not raise one.
    model->diagnostics().setAlertHandler([&](const QString&, const QString&, const QStringList&) {
        answered = true;
        return 1;
    });
    QTemporaryDir out;
    model->diagnostics().start();
    // The override holds for the whole process, so it is taken back at the end, before the
    // temporary folder goes.
    PrivateScratch::setFolderOverride(out.filePath(QStringLiteral("scratch")));
    // The chooser answers at once with a path, so the export goes on without a dialog.
    model->diagnostics().setSaveChooser(
        [&](const QString&) { return std::optional<QString>(out.filePath(QStringLiteral("d.zip"))); });
    // trigger() returns while the export is still under way, which lets the next two lines see the
    // item disabled. The archive is finished while events are processed.
    exportItem->trigger();
    EXPECT_TRUE(model->diagnostics().isExporting());
    EXPECT_FALSE(exportItem->isEnabled());
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->diagnostics().isExporting(); }));
    EXPECT_TRUE(exportItem->isEnabled());
    EXPECT_FALSE(answered);
    PrivateScratch::setFolderOverride(QString());
}

// The title is in another language and a File menu comes first, so neither the name nor the
// position can lead to the right menu.
TEST_F(HelpMenuTest, HelpMenuIsFoundByItsExportItem)
{
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Quit"));
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("Bantuan"));
    HelpMenu::fill(*help, *model, [](const QUrl&) {});
    EXPECT_EQ(DiagnosticsController::helpMenu(), help);
}

TEST_F(HelpMenuTest, LaunchHooksActOnlyOnOne)
{
    const QByteArray values[] = {"1", "true", "0", ""};
    for (const QByteArray& value : values) {
        // The variable has to be in place before the controller is made and started.
        qputenv("GL_OPEN_EXPORT_DIAGNOSTICS", value);
        const std::unique_ptr<DiagnosticsController> controller(model->makeDiagnostics(nullptr));
        int asked = 0;
        // Returning no path declines the save, so no archive is written however often the hook
        // asks.
        controller->setSaveChooser([&](const QString&) {
            ++asked;
            return std::optional<QString>();
        });
        // The clock may already have wakes from the model, so only the difference that start()
        // makes is compared.
        const int before = fixture.clock->pendingWakes();
        controller->start();
        const bool acts = value == "1";
        EXPECT_EQ(fixture.clock->pendingWakes(), before + (acts ? 1 : 0)) << value.constData();
        // The hook acts after a delay. Moving the clock 2.5 seconds on covers it, so for "1" the
        // chooser is asked once, and for "true", "0" and the empty value not at all.
        fixture.clock->advance(2.5);
        EXPECT_EQ(asked, acts ? 1 : 0) << value.constData();
    }
    // Environment variables outlive the test, and the export hook must not act in the second half
    // either.
    qunsetenv("GL_OPEN_EXPORT_DIAGNOSTICS");

    qputenv("GL_SHOW_HELP_MENU", "1");
    test::LogRecorder recorder;
    const std::unique_ptr<DiagnosticsController> controller(model->makeDiagnostics(nullptr));
    controller->start();
    fixture.clock->advance(2.5);
    qunsetenv("GL_SHOW_HELP_MENU");
    // No window with a help menu exists in this test, so the hook can only report that it found
    // none.
    EXPECT_TRUE(recorder.lines().contains(QStringLiteral("diagnostics: help menu not found")));
}

} // namespace

} // namespace jg
