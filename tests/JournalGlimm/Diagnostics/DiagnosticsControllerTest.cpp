// The diagnostics archive built from a real model over a fixture library:
// what goes in, what never does, and that a failed export keeps the file
// that was there before.
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <archive.h>
#include <archive_entry.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace jg {

namespace {

using EntryStoreFixtures::namesIn;
using EntryStoreFixtures::readFile;
using EntryStoreFixtures::writeFile;
using test::processEventsUntil;

// SetUp() puts each of these three where the app keeps such a thing: the provider key in the
// keychain, the session token in the account's token store and the title in a library entry. They
// are distinctive enough for a plain byte search of the archive to find them.
const QString providerKey = QStringLiteral("sk-provider-key-0123456789");
const QString sessionToken = QStringLiteral("session-token-abcdefghijkl");
const QString entryTitle = QStringLiteral("Kopi pagi di teras");

// The archive's members (name → bytes), read back with libarchive.
QMap<QString, QByteArray> readZip(const QString& path)
{
    // A map sorts by name, so keys() can be compared with a sorted list whatever order the archive
    // has. A file that cannot be opened as a zip gives an empty map.
    QMap<QString, QByteArray> members;
    archive* zip = archive_read_new();
    archive_read_support_format_zip(zip);
    if (archive_read_open_filename(zip, QFile::encodeName(path).constData(), 16384) != ARCHIVE_OK) {
        archive_read_free(zip);
        return members;
    }
    archive_entry* entry = nullptr;
    // libarchive reuses the entry at each header, so the name and the bytes are copied out before
    // the loop goes on.
    while (archive_read_next_header(zip, &entry) == ARCHIVE_OK) {
        QByteArray data(qsizetype(archive_entry_size(entry)), '\0');
        archive_read_data(zip, data.data(), size_t(data.size()));
        members.insert(QString::fromUtf8(archive_entry_pathname(entry)), data);
    }
    archive_read_free(zip);
    return members;
}

// The permission bits of each member as the archive gives them.
QMap<QString, int> memberModes(const QString& path)
{
    QMap<QString, int> modes;
    archive* zip = archive_read_new();
    archive_read_support_format_zip(zip);
    if (archive_read_open_filename(zip, QFile::encodeName(path).constData(), 16384) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(zip, &entry) == ARCHIVE_OK) {
            modes.insert(QString::fromUtf8(archive_entry_pathname(entry)), int(archive_entry_perm(entry)));
        }
    }
    archive_read_free(zip);
    return modes;
}

// The path is taken by value, because the coroutine goes on after the call returns. The other
// arguments belong to the caller, which has to keep them alive until finished is true.
QCoro::Task<> run(DiagnosticsController& controller, QString path, bool& finished,
                  std::optional<QString>& error, QStringList* names)
{
    const DiagnosticsController::Outcome outcome = co_await controller.exportTo(path);
    if (outcome.error)
        error = DiagnosticsController::describe(outcome.error);
    else if (names)
        *names = outcome.names;
    // Set last, so that a caller who sees it finds the error or the names already filled in.
    finished = true;
}

class DiagnosticsControllerTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        // Staged files go to a folder of the test's own, where the tests can see that nothing is
        // left.
        PrivateScratch::setFolderOverride(scratchRoot.filePath(QStringLiteral("scratch")));
        Entry entry = EntryStoreFixtures::sampleEntry(QStringLiteral("2025-03-14_090000_abcde"),
                                                      EntryStoreFixtures::march14(9));
        entry.title = entryTitle;
        // Created before the model is made, so the model loads a library with exactly one entry;
        // the "Entries: 1" line depends on it.
        EntryStore(fixture.library).create(entry);
        fixture.keychain->setSecret(providerKey, SecretKey::deepSeekAPIKey);
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        // The token store belongs to the model's account, so this can only be done once the model
        // exists.
        model->account().tokenStore()->setSecret(sessionToken, SecretKey::sessionToken);
        controller().setAlertHandler([this](const QString& message, const QString&, const QStringList&) {
            alerts << message;
            // The index of the button chosen. 0 leads to the support mail, as
            // SavedArchiveOffersTheSupportMail shows, so these tests answer 1.
            return 1;
        });
        // Points the log at the library's own folder, which the first test checks before it relies
        // on it.
        controller().start();
    }

    // The log and the scratch folder are shared by the whole process, so both are reset here;
    // otherwise the next test would start with paths into folders that are being deleted.
    void TearDown() override
    {
        RollingLog::shared().setFolder(std::nullopt);
        PrivateScratch::setFolderOverride(QString());
    }

    DiagnosticsController& controller() { return model->diagnostics(); }

    // Runs exportTo to its end; the error text when it failed.
    std::optional<QString> exportTo(const QString& destination, QStringList* names = nullptr)
    {
        // These locals are written by the coroutine, and the wait below keeps them in scope until
        // it has finished.
        bool done = false;
        std::optional<QString> failure;
        run(controller(), destination, done, failure, names);
        EXPECT_TRUE(processEventsUntil([&] { return done; }));
        return failure;
    }

    QTemporaryDir scratchRoot;
    test::ModelFixture fixture;
    // Declared after the fixture that makes it, so it is destroyed before the fixture's library
    // and clock.
    std::unique_ptr<AppModel> model;
    QStringList alerts;
};

TEST_F(DiagnosticsControllerTest, ArchiveHoldsTheSummariesAndLogsAndNoSecretOrEntryText)
{
    // Both log files: a rotated one and the current one.
    const QString logFolder = fixture.library + QStringLiteral("/.cache/log");
    ASSERT_EQ(RollingLog::shared().folder(), std::optional<QString>(logFolder));
    RollingLog::shared().flush();
    writeFile(logFolder + QStringLiteral("/journalglimm.1.log"), "2025-03-14T09:00:00.000Z older line\n");
    // Plants a key in the log itself. The export has to carry the line but not the key: the loop
    // below looks for the key in every member, and the check after it finds the start of the line.
    RollingLog::shared().append(QStringLiteral("test: a line naming ") + providerKey);

    const QString destination = scratchRoot.filePath(QStringLiteral("out.zip"));
    QStringList names;
    ASSERT_EQ(exportTo(destination, &names), std::nullopt);
    const QStringList expected{QStringLiteral("info.txt"), QStringLiteral("journalglimm.1.log"),
                               QStringLiteral("journalglimm.log"), QStringLiteral("settings.json")};
    EXPECT_EQ(names, expected);
    const auto members = readZip(destination);
    EXPECT_EQ(members.keys(), expected);
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        for (const QString& secret : {providerKey, sessionToken, entryTitle})
            EXPECT_FALSE(it.value().contains(secret.toUtf8())) << it.key().toStdString();
    }
    EXPECT_TRUE(members.value(QStringLiteral("journalglimm.log")).contains("test: a line naming"));
    // The line break is part of the match, so a count such as 10 would not pass for 1.
    EXPECT_TRUE(members.value(QStringLiteral("info.txt")).contains("Entries: 1\n"));
    EXPECT_FALSE(controller().isExporting());
    // Nothing staged is left behind, and nothing beside the archive.
    EXPECT_EQ(namesIn(PrivateScratch::folder()), QStringList());
    // The scratch folder is expected in this list because SetUp() placed it inside the same root.
    EXPECT_EQ(namesIn(scratchRoot.path()),
              (QStringList{QStringLiteral("out.zip"), QStringLiteral("scratch")}));
}

TEST_F(DiagnosticsControllerTest, TheArchiveAndItsMembersAreTheUsersOnlyUnderTheUsualUmask)
{
    // Under 022 a file created in the ordinary way would get 0644, so 0600 has to be asked for by
    // the export. The mask holds for the whole process, so it is put back right after the export
    // and before any ASSERT can leave the test.
    const mode_t before = ::umask(022);
    const QString destination = scratchRoot.filePath(QStringLiteral("out.zip"));
    const std::optional<QString> failure = exportTo(destination);
    ::umask(before);
    ASSERT_EQ(failure, std::nullopt);

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &info), 0);
    // The mask drops the file type from st_mode and keeps the permission bits with setuid, setgid
    // and sticky, so none of those may be set either.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const QMap<QString, int> modes = memberModes(destination);
    // memberModes() gives an empty map for an unreadable archive, and the loop below would then
    // pass without checking anything.
    ASSERT_TRUE(modes.contains(QStringLiteral("settings.json")));
    for (auto it = modes.cbegin(); it != modes.cend(); ++it) {
        EXPECT_EQ(it.value(), 0600) << it.key().toStdString();
    }
}

TEST_F(DiagnosticsControllerTest, WithoutALibraryOnlyTheSummariesAreArchived)
{
    // With no log folder there are no log files to pack, and the two summaries are what remains.
    RollingLog::shared().setFolder(std::nullopt);
    QStringList names;
    ASSERT_EQ(exportTo(scratchRoot.filePath(QStringLiteral("out.zip")), &names), std::nullopt);
    EXPECT_EQ(names, (QStringList{QStringLiteral("info.txt"), QStringLiteral("settings.json")}));
}

TEST_F(DiagnosticsControllerTest, ExportReplacesAnEarlierFileOnlyWhenItSucceeds)
{
    const QString destination = scratchRoot.filePath(QStringLiteral("out.zip"));
    // Not a zip, so readZip() finds no members in it; the check at the end can pass only if the
    // file was really replaced.
    writeFile(destination, "earlier archive");

    // The test does not switch the fault off, and its last export still succeeds: the fault does
    // not stay set.
    DiagnosticsController::setArchiveFaultForTesting(true);
    const auto forced = exportTo(destination);
    ASSERT_TRUE(forced.has_value());
    // Only the fixed start is compared, since the detail in the brackets depends on the cause.
    EXPECT_TRUE(forced->startsWith(QStringLiteral("The zip could not be made ("))) << forced->toStdString();
    EXPECT_EQ(readFile(destination), QByteArray("earlier archive"));
    EXPECT_EQ(namesIn(scratchRoot.path()),
              (QStringList{QStringLiteral("out.zip"), QStringLiteral("scratch")}));
    EXPECT_EQ(namesIn(PrivateScratch::folder()), QStringList());
    EXPECT_FALSE(controller().isExporting());

    // A destination folder that cannot be written to (its parent is a file).
    writeFile(scratchRoot.filePath(QStringLiteral("plain")), "x");
    EXPECT_TRUE(exportTo(scratchRoot.filePath(QStringLiteral("plain/out.zip"))).has_value());
    // A failure has to clear this state as well, because exportDiagnostics() ignores requests
    // while it is on.
    EXPECT_FALSE(controller().isExporting());

    ASSERT_EQ(exportTo(destination), std::nullopt);
    EXPECT_TRUE(readZip(destination).contains(QStringLiteral("info.txt")));
}

TEST_F(DiagnosticsControllerTest, UserFacingExportAlertsOnFailureAndIgnoresASecondRequest)
{
    // A plain file where the destination needs a folder makes the export fail after the user has
    // chosen a place.
    writeFile(scratchRoot.filePath(QStringLiteral("plain")), "x");
    int asked = 0;
    controller().setSaveChooser([&](const QString& suggested) -> std::optional<QString> {
        ++asked;
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("Journal Glimm diagnostics 2025-03-14.zip")));
        return scratchRoot.filePath(QStringLiteral("plain/out.zip"));
    });
    controller().exportDiagnostics();
    // The export is already under way when the call returns and ends only through the event loop,
    // so the second request is certain to meet a busy controller. It must not even open the
    // chooser, hence the count of 1.
    EXPECT_TRUE(controller().isExporting());
    controller().exportDiagnostics();
    EXPECT_EQ(asked, 1);
    // The alert is added by the handler from SetUp(), once the export has failed.
    ASSERT_TRUE(processEventsUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Diagnostics could not be saved")});
    EXPECT_FALSE(controller().isExporting());
}

TEST_F(DiagnosticsControllerTest, SavedArchiveOffersTheSupportMail)
{
    QList<QUrl> opened;
    controller().setURLOpener([&](const QUrl& url) { opened << url; });
    // Replaces the handler from SetUp() to answer 0, the choice that opens the mail.
    controller().setAlertHandler([&](const QString& message, const QString&, const QStringList&) {
        alerts << message;
        return 0;
    });
    controller().setSaveChooser([&](const QString&) {
        return std::optional<QString>(scratchRoot.filePath(QStringLiteral("a.zip")));
    });
    controller().exportDiagnostics();
    // The controller sleeps on the fixture's clock before it goes on. The test has to wait until
    // that sleep is registered, because a clock moved too early would wake nothing.
    ASSERT_TRUE(processEventsUntil([&] { return fixture.clock->pendingWakes() > 0; }));
    fixture.clock->advance(0.8);
    ASSERT_TRUE(processEventsUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Diagnostics saved")});
    // The link has to name the saved archive; "a.zip" has no character that encoding would change,
    // so it can be searched for as it is.
    EXPECT_TRUE(opened.constFirst().toString(QUrl::FullyEncoded).contains(QStringLiteral("a.zip")));
}

TEST_F(DiagnosticsControllerTest, LogFollowsTheOpenLibrary)
{
    const QString other = fixture.folder(QStringLiteral("other"));
    model->useLibraryFolder(other);
    // The switch of library finishes through the event loop, so the new folder is waited for
    // before the log is checked.
    ASSERT_TRUE(processEventsUntil([&] { return model->libraryURL() == std::optional<QString>(other); }));
    // No call to start() has been made since the switch: the log has to move by itself.
    EXPECT_EQ(RollingLog::shared().folder(), std::optional<QString>(other + QStringLiteral("/.cache/log")));
    // Starting a second time must keep the log at the library that is open now and not return it
    // to the first one.
    controller().start();
    EXPECT_EQ(RollingLog::shared().folder(), std::optional<QString>(other + QStringLiteral("/.cache/log")));
}

} // namespace

} // namespace jg
