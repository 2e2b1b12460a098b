// The permission lines of the diagnostics summary, from a real model's
// permissions controller. Runs inside scripts/with-session-bus, where a fake
// notification service may stand in for the desktop's.
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Diagnostics/DiagnosticsText.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "support/FakeBusService.h"
#include "support/FakeNotificationService.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::processEventsUntil;

// Gives back an empty string both when the archive does not open and when it holds no info.txt.
// The caller cannot tell the two apart; either way permissionsSection() finds no header and the
// test fails on an empty list.
QString infoMember(const QString& path)
{
    QString info;
    archive* zip = archive_read_new();
    archive_read_support_format_zip(zip);
    if (archive_read_open_filename(zip, QFile::encodeName(path).constData(), 16384) != ARCHIVE_OK) {
        archive_read_free(zip);
        return info;
    }
    archive_entry* entry = nullptr;
    while (archive_read_next_header(zip, &entry) == ARCHIVE_OK) {
        if (QString::fromUtf8(archive_entry_pathname(entry)) != QStringLiteral("info.txt"))
            continue;
        QByteArray data(qsizetype(archive_entry_size(entry)), '\0');
        archive_read_data(zip, data.data(), size_t(data.size()));
        info = QString::fromUtf8(data);
    }
    archive_read_free(zip);
    return info;
}

// The path is taken by value because the coroutine can suspend and outlive the call's temporaries.
// The controller and the flag are references, so both have to live until the export ends;
// exported() sees to that by waiting for the flag.
QCoro::Task<> run(DiagnosticsController& controller, QString path, bool& finished)
{
    co_await controller.exportTo(path);
    finished = true;
}

// The lines of the "[Permissions]" section.
QStringList permissionsSection(const QString& info)
{
    const QStringList lines = info.split(u'\n');
    QStringList section;
    for (qsizetype i = lines.indexOf(QStringLiteral("[Permissions]")) + 1; i > 0 && i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            break;
        section << lines.at(i);
    }
    return section;
}

class DiagnosticsPermissionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the model is made, so the override is already in place for whatever the model
        // does from its construction on.
        PrivateScratch::setFolderOverride(scratchRoot.filePath(QStringLiteral("scratch")));
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        PermissionsController& permissions = model->permissions();
        // The status is asked for through the fixture's field, so a test can change it between two
        // exports without touching the controller again.
        permissions.microphoneStatus = [this] {
            return microphoneStatus;
        };
        // Fixed by hand so that the expected line does not depend on whether a notification
        // service answers on the bus.
        permissions.notificationsAvailable = false;
        model->diagnostics().start();
    }

    void TearDown() override
    {
        // These settings belong to the process, not to the fixture, and would carry over into the
        // next test. TearDown() runs before the members are destroyed, so the temporary folder
        // still exists while they are reset.
        RollingLog::shared().setFolder(std::nullopt);
        PrivateScratch::setFolderOverride(QString());
        PermissionsController::forgetNotificationsSupportedForTesting();
    }

    // Runs one whole export and reads the result back from the zip. The counter gives each call
    // its own file, out-1.zip and then out-2.zip, so a second export is never compared with the
    // first one's archive.
    QStringList exported()
    {
        const QString destination = scratchRoot.filePath(QStringLiteral("out-%1.zip").arg(++exports));
        bool done = false;
        run(model->diagnostics(), destination, done);
        // The export finishes through the event loop, so the loop has to turn here. EXPECT is used
        // because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(processEventsUntil([&] { return done; }));
        return permissionsSection(infoMember(destination));
    }

    QTemporaryDir scratchRoot;
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    // 0 is reported as "not-asked" and 3 as "granted".
    int microphoneStatus = 0;
    int exports = 0;
};

TEST_F(DiagnosticsPermissionsTest, ArchiveListsOneLinePerRowThenTheImportOffLine)
{
    EXPECT_EQ(exported(), (QStringList{"microphone: not-asked", "keychain: nothing-saved",
                                       "notifications: unavailable", "voice-memos: import-off"}));
    // The export refreshes first: a status changed since shows in the archive.
    microphoneStatus = 3;
    EXPECT_EQ(exported().value(0), "microphone: granted");
}

TEST_F(DiagnosticsPermissionsTest, WithTheImportOnTheFolderRowReplacesTheImportOffLine)
{
    // Import on, with no folder status given: the row reads "not-found" and moves up to second
    // place, while the import-off line stood last.
    model->permissions().voiceMemosOverride = PermissionsController::VoiceMemosOverride{true, std::nullopt};
    EXPECT_EQ(exported(), (QStringList{"microphone: not-asked", "voice-memos: not-found",
                                       "keychain: nothing-saved", "notifications: unavailable"}));
}

TEST(DiagnosticsNotificationsTest, SignedForNotificationsFollowsTheNotificationService)
{
    if (const std::optional<QString> why = test::privateSessionBusUnavailable())
        GTEST_SKIP() << why->toStdString();
    // The answer is kept for the whole process, so one left by an earlier test must go before the
    // bus is asked without a service.
    PermissionsController::forgetNotificationsSupportedForTesting();
    EXPECT_FALSE(SystemFacts::current().notificationsPresent);
    {
        test::FakeNotificationService service(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        ASSERT_EQ(service.setUpError(), QString());
        // Without this the "no" from a moment ago would still stand, although the service is now
        // running.
        PermissionsController::forgetNotificationsSupportedForTesting();
        EXPECT_TRUE(SystemFacts::current().notificationsPresent);
        // Asked once per process: the answer stays.
        EXPECT_TRUE(PermissionsController::notificationsSupported());
    }
    // The fake service has left its scope by now, so a fresh question would no longer find it;
    // true here proves that the kept answer is used.
    EXPECT_TRUE(PermissionsController::notificationsSupported());
    PermissionsController::forgetNotificationsSupportedForTesting();
}

} // namespace

} // namespace jg
