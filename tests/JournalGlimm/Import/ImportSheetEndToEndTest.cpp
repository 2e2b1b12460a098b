// The import from the menu command to the sidebar, in the real main window
// over the real model: a Day One export chosen, its plan, Import, the
// summary, and Show in Sidebar selecting the newest imported entry and
// bringing its row into view below a journal's newer entries; and the sheet
// behind the app lock, back as it was after the unlock.
#include "JournalGlimm/Import/ImportView.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Sidebar/SidebarList.h"
#include "JournalGlimm/Sidebar/SidebarListModel.h"
#include "JournalGlimm/Sidebar/SidebarView.h"
#include "support/AwaitTask.h"
#include "support/DayOneSamples.h"
#include "support/EnglishInterface.h"
#include "support/ExportArchive.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;
using Sheet = FeatureSheets::Sheet;

QCoro::Task<std::optional<QString>> answerWith(QString path)
{
    co_return path;
}

class ImportSheetEndToEndTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // Nothing may reach a desktop bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        fixture.recorder.runsMeterLoop = false;
        // Enough newer entries that the imported ones lie far below the
        // sidebar's fold.
        QList<test::SidebarJournal::Spec> newer;
        for (int index = 0; index < 40; ++index) {
            newer.append({.secondsBefore = index * 10 * test::SidebarJournal::minute,
                          .title = QStringLiteral("Newer %1").arg(index)});
        }
        test::SidebarJournal::write(fixture.library,
                                    test::SidebarJournal::entries(newer, fixture.clock->now()));
        LoadedModelTest::SetUp();
    }
    void TearDown() override { window.reset(); }

    ImportView* shownView() const
    {
        FeatureSheet* sheet = window->sheets()->sheet(Sheet::importer);
        return sheet ? qobject_cast<ImportView*>(sheet->view()) : nullptr;
    }

    QPushButton* button(const QString& title) const
    {
        for (QPushButton* candidate : shownView()->buttons()) {
            if (candidate->text() == title) {
                return candidate;
            }
        }
        return nullptr;
    }

    // The main window, a Day One export chosen from the menu command, and
    // the sheet showing its plan with Import ready.
    void showPlannedExport()
    {
        window = std::make_unique<MainWindow>(*model);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QString zip =
            test::zipFolder(sample.root(), fixture.folder(QStringLiteral("downloads")) + "/dayone.zip");
        model->importer().setChooser([zip](ImportFormat) { return answerWith(zip); });
        model->importer().request(ImportFormat::dayOne);
        ASSERT_TRUE(processEventsUntil([this] { return shownView() && button(QStringLiteral("Import")); }));
        ASSERT_TRUE(processEventsUntil([this] { return button(QStringLiteral("Import"))->isEnabled(); }));
    }

    test::RealisticDayOneExport sample;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(ImportSheetEndToEndTest, ADayOneExportIsPlannedImportedAndShownInTheSidebar)
{
    ASSERT_NO_FATAL_FAILURE(showPlannedExport());
    ImportController& controller = model->importer();
    const ImportPlan plan = std::get<ImportController::Ready>(controller.phase()).plan;

    QTest::keyClick(shownView(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([this] { return button(QStringLiteral("Show in Sidebar")) != nullptr; },
                                   std::chrono::seconds(60)));
    const ImportReport report = std::get<ImportController::Finished>(controller.phase()).report;
    EXPECT_EQ(report.created(), plan.entries);
    ASSERT_TRUE(report.newestID);
    ASSERT_TRUE(processEventsUntil([&] { return model->entry(*report.newestID).has_value(); }))
        << "the journal was reloaded";

    button(QStringLiteral("Show in Sidebar"))->click();
    ASSERT_TRUE(processEventsUntil([this] { return window->sheets()->sheet(Sheet::importer) == nullptr; }));
    EXPECT_FALSE(controller.isPresented());
    EXPECT_EQ(model->selectedID(), report.newestID);
    EXPECT_EQ(controller.phase(), ImportController::Phase(ImportController::Idle{})) << "the sheet closed";

    // Its row comes into view, its month opened, however far down it lies.
    SidebarList& list = *window->sidebar()->list();
    const auto rowInView = [&] {
        const std::optional<int> row = list.items().rowOf(*report.newestID);
        return row && list.viewport()->rect().contains(list.visualRect(list.items().index(*row)));
    };
    EXPECT_TRUE(processEventsUntil(rowInView)) << "the imported entry's row is visible";
    EXPECT_GT(list.verticalScrollBar()->value(), 0) << "the list scrolled to it";
}

TEST_F(ImportSheetEndToEndTest, APlannedImportComesBackAsItWasAfterALockAndTheUnlock)
{
    ASSERT_NO_FATAL_FAILURE(showPlannedExport());
    ImportController& controller = model->importer();
    const QPointer<FeatureSheet> shown = window->sheets()->sheet(Sheet::importer);
    const ImportController::Phase planned = controller.phase();

    AppLock& lock = model->appLock();
    lock.setAuthenticator([](const QString&) -> QCoro::Task<AuthResult> { co_return AuthResult(true); });
    lock.lock(AppLock::Trigger::idle);
    ASSERT_TRUE(processEventsUntil([&] { return !shown->isVisible(); }));
    EXPECT_EQ(controller.phase(), planned) << "hidden, the sheet keeps its plan";

    AwaitTask::result(lock.unlock());
    ASSERT_TRUE(processEventsUntil([&] { return shown && shown->isVisible(); }));
    EXPECT_EQ(controller.phase(), planned);
    EXPECT_TRUE(controller.isPresented());
    EXPECT_TRUE(button(QStringLiteral("Import"))->isEnabled());
}

} // namespace jg
