// The import sheet behind the app lock, in the real main window over the real
// model: the plan the user was reading is still there after the unlock.
#include "JournalGlimm/Import/ImportView.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "support/AwaitTask.h"
#include "support/DayOneSamples.h"
#include "support/EnglishInterface.h"
#include "support/ExportArchive.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// Takes the path by value because a coroutine keeps such parameters in its own frame, where they
// outlive the call. The chooser lambda calls this instead of being a coroutine itself, which would
// tie its capture to the lambda's lifetime.
QCoro::Task<std::optional<QString>> chosenExport(QString path)
{
    co_return path;
}

class ImportSheetLockTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // Nothing may reach a desktop bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        fixture.recorder.runsMeterLoop = false;
        // Runs last, so the bus address and the recorder setting are in place before the base
        // class sets up.
        LoadedModelTest::SetUp();
    }
    // The window was built over *model, so it is destroyed before the fixture's own members go.
    void TearDown() override { window.reset(); }

    FeatureSheet* sheet() const { return window->sheets()->sheet(FeatureSheets::Sheet::importer); }

    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(ImportSheetLockTest, APlannedImportComesBackAsItWasAfterALockAndTheUnlock)
{
    window = std::make_unique<MainWindow>(*model);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    test::RealisticDayOneExport sample;
    const QString zip =
        test::zipFolder(sample.root(), fixture.folder(QStringLiteral("downloads")) + "/dayone.zip");
    ImportController& controller = model->importer();
    // Set before the request, which gets its path from this chooser instead of a dialog.
    controller.setChooser([zip](ImportFormat) { return chosenExport(zip); });
    controller.request(ImportFormat::dayOne);
    ASSERT_TRUE(processEventsUntil(
        [&] { return std::holds_alternative<ImportController::Ready>(controller.phase()); }));
    // A QPointer turns null when its object is deleted, so the check after the unlock proves that
    // the same sheet came back, not a new one.
    const QPointer<FeatureSheet> shown = sheet();
    ASSERT_TRUE(shown);
    // A copy, so the later comparisons are made against the plan as it stood before the lock.
    const ImportController::Phase planned = controller.phase();

    AppLock& lock = model->appLock();
    lock.setAuthenticator([](const QString&) -> QCoro::Task<AuthResult> { co_return AuthResult(true); });
    lock.lock(AppLock::Trigger::idle);
    ASSERT_TRUE(processEventsUntil([&] { return !shown->isVisible(); }));
    EXPECT_EQ(controller.phase(), planned) << "hidden, the sheet keeps its plan";

    // Waits for the unlock to finish; the sheet's return is then awaited separately through the
    // event loop.
    AwaitTask::result(lock.unlock());
    ASSERT_TRUE(processEventsUntil([&] { return shown && shown->isVisible(); }));
    EXPECT_EQ(controller.phase(), planned);
    EXPECT_TRUE(controller.isPresented());
}

} // namespace jg
