// The Sync tab on the real model, offscreen: the target picker and what it
// shows, the bucket's connection test against a fake S3 store, the storage
// keys, "Sync now", the folder chooser and the last sync. The model's sync
// targets are in memory and counted, so the sync refresh can be seen.
#include "JournalGlimm/SettingsWindow/SyncSettingsView.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/MiddleElidedLabel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Sync/CloudSyncSettingsRows.h"
#include "JournalGlimm/Sync/SyncTargetFactory.h"
#include "support/AwaitTask.h"
#include "support/CloudSettingsBed.h"
#include "support/EnglishInterface.h"
#include "support/FakeS3Server.h"
#include "support/InMemorySyncProvider.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/RequestGate.h"
#include "support/SyncCoordinatorProbe.h"

#include <gtest/gtest.h>
#include <mutex>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::FakeS3Server;
using test::processEventsUntil;

// A key field never shows a saved key, so its placeholder is how the tests tell where the key
// comes from. The texts are compared whole.
const QString keyringPlaceholder = QStringLiteral("Saved in keyring — paste to replace");
const QString environmentPlaceholder = QStringLiteral("Using .env (development) — paste to save");
const QString noKeyPlaceholder = QStringLiteral("Not set");

// In-memory targets that note, each time the model builds one (every sync
// refresh and every run does), what the model had been asked and what the
// keyring held at that moment.
class CountingTargets final : public SyncTargetFactory {
public:
    // Taken while the target is being built, so a test can prove the order of saving, refreshing
    // and asking, which the final state would not show.
    struct Build {
        // -1 while no model has been set, that is, for builds made before makeModel() gets its
        // model back.
        qint64 syncRequests;
        bool accessKeySaved;
    };

    // The path is ignored, as is the bucket's configuration below: a build counts the same for
    // both kinds.
    std::shared_ptr<SyncProvider> folder(const QString&) const override { return note(); }
    std::shared_ptr<SyncProvider> s3(const S3Config&, std::shared_ptr<SecretStore>) const override
    {
        return note();
    }

    // A copy made under the lock, so the caller reads a list that no later build changes.
    QList<Build> builds() const
    {
        std::lock_guard guard(m_lock);
        return m_builds;
    }
    qsizetype count() const { return builds().size(); }

    // Not owned. makeModel() sets it again for each new model.
    const AppModel* model = nullptr;
    std::shared_ptr<SecretStore> keychain;

private:
    std::shared_ptr<SyncProvider> note() const
    {
        std::lock_guard guard(m_lock);
        m_builds.append({model ? model->syncRequestCount() : -1,
                         keychain && keychain->secret(SecretKey::s3AccessKey).has_value()});
        // The same store every time, so what one run wrote is still there for the next.
        return m_memory;
    }

    // Mutable because the factory's functions are const, yet have to lock and to append.
    mutable std::mutex m_lock;
    mutable QList<Build> m_builds;
    std::shared_ptr<InMemorySyncProvider> m_memory = std::make_shared<InMemorySyncProvider>();
};

class SyncSettingsViewTest : public test::EnglishInterfaceTest {
protected:
    // Done before any test body runs, so that the models made from the fixture use the counting
    // targets, and these look into the same keyring.
    SyncSettingsViewTest()
    {
        m_fixture.syncTargets = m_targets;
        m_targets->keychain = m_fixture.keychain;
    }

    // A bucket on the fake store with both keys in the keyring.
    void useBucket(const FakeS3Server& server)
    {
        // Call this before makeModel(), so that the model starts with the bucket. Region and
        // prefix are left as they are.
        AppSettings& settings = *m_fixture.settings;
        settings.setSyncKind(SyncProviderKind::s3);
        settings.setS3Endpoint(server.endpoint().toString());
        settings.setS3Bucket(QStringLiteral("journal"));
        m_fixture.keychain->setSecret(server.credentials().accessKey, SecretKey::s3AccessKey);
        m_fixture.keychain->setSecret(server.credentials().secretKey, SecretKey::s3SecretKey);
    }

    AppModel& makeModel(const QStringList& arguments = {})
    {
        m_model = m_fixture.make(arguments);
        // Possible only after make() has returned, so builds during the launch are noted with -1
        // requests.
        m_targets->model = m_model.get();
        EXPECT_TRUE(test::ModelFixture::waitUntilLoaded(*m_model));
        return *m_model;
    }

    // Shown and active, once it has read where the keys come from.
    SyncSettingsView& show()
    {
        m_view = std::make_unique<SyncSettingsView>(*m_model);
        m_view->resize(560, 700);
        m_view->show();
        // Exposed is not enough here: the tests move the focus between fields, and Qt sends focus
        // events only within the active window.
        m_view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
        return *m_view;
    }

    // Syncing to a folder that is chosen.
    SyncSettingsView& showFolderTarget()
    {
        // Set before the model is made, so that it starts with a folder target and its first
        // refresh is over before a test counts.
        m_fixture.settings->setSyncKind(SyncProviderKind::folder);
        m_fixture.settings->setSyncFolderPath(m_fixture.folder(QStringLiteral("cloud-drive")));
        makeModel();
        return show();
    }

    static bool waitForPlaceholders(const SyncSettingsView& view, const QString& access,
                                    const QString& secret)
    {
        // Both fields have to match in the same poll. The sources of the keys are read in the
        // background, so the texts can still change after the view shows.
        return processEventsUntil([&] {
            return view.accessKeyField()->placeholderText() == access &&
                   view.secretKeyField()->placeholderText() == secret;
        });
    }

    // As the user types it, replacing what the field held, without Return.
    static void type(QLineEdit& field, const QString& text)
    {
        // Goes through key events because QLineEdit::setText() does not emit textEdited, as a
        // user's typing does.
        field.setFocus();
        field.selectAll();
        if (text.isEmpty()) {
            // keyClicks() with an empty text would send nothing and leave the old content
            // selected; Backspace deletes the selection.
            QTest::keyClick(&field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(&field, text);
        }
    }

    static bool statusIs(const SyncSettingsView& view, const std::optional<StatusPill::Status>& status)
    {
        // The status and the pill have to agree: a status with a hidden pill fails, and so does a
        // pill on show without a status. isVisibleTo() leaves out whether the view itself is on
        // screen.
        return view.testStatus() == status && view.testPill()->isVisibleTo(&view) == status.has_value();
    }

    // Members are destroyed from the last to the first, so the view goes before its model, and the
    // model before the fixture and the targets it uses.
    std::shared_ptr<CountingTargets> m_targets = std::make_shared<CountingTargets>();
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<SyncSettingsView> m_view;
};

} // namespace

// Off is the kind a new installation starts with; the parts for the other kinds exist but stay
// hidden.
TEST_F(SyncSettingsViewTest, AFreshInstallationShowsOnlyThePickerAndTheOffText)
{
    makeModel();
    const SyncSettingsView& view = show();
    EXPECT_TRUE(view.kindSegment(SyncProviderKind::off)->isChecked());
    EXPECT_EQ(view.kindSegment(SyncProviderKind::cloud)->text(), QStringLiteral("Journal Glimm Cloud"));
    EXPECT_EQ(view.kindSegment(SyncProviderKind::s3)->text(), QStringLiteral("Cloudflare R2 (S3)"));
    EXPECT_TRUE(view.offText()->isVisibleTo(&view));
    EXPECT_EQ(
        view.offText()->text(),
        QStringLiteral(
            "Entries stay on this computer. Choose a folder (Dropbox, Nextcloud) or an R2 bucket to sync."));
    EXPECT_FALSE(view.cloudRows()->isVisibleTo(&view));
    EXPECT_FALSE(view.folderPart()->isVisibleTo(&view));
    EXPECT_FALSE(view.bucketPart()->isVisibleTo(&view));
    EXPECT_FALSE(view.syncSection()->isVisibleTo(&view));

    // The managed cloud shows its own rows and the second section.
    view.kindSegment(SyncProviderKind::cloud)->click();
    // The click writes the setting and rearranges the page at once, with no event loop in between.
    EXPECT_EQ(m_model->settings().syncKind(), SyncProviderKind::cloud);
    EXPECT_TRUE(view.cloudRows()->isVisibleTo(&view));
    EXPECT_FALSE(view.offText()->isVisibleTo(&view));
    EXPECT_TRUE(view.syncSection()->isVisibleTo(&view));
}

// Follows one bucket through a test that works, a switch to Off and back, counting the targets
// built on the way.
TEST_F(SyncSettingsViewTest, AWorkingBucketConnectsAndAKindChangeWhileShownClearsThePillAndRefreshes)
{
    FakeS3Server server;
    useBucket(server);
    makeModel();
    const SyncSettingsView& view = show();
    ASSERT_TRUE(waitForPlaceholders(view, keyringPlaceholder, keyringPlaceholder));
    // Coming on screen is no change of the target.
    const qsizetype shownWith = m_targets->count();

    // An emptied region is only shown as "auto", and signs as "auto".
    type(*view.regionField(), QString());
    // The setting stays empty. The placeholder and the configuration fill in "auto" on their own,
    // so the default is never written into the settings.
    EXPECT_EQ(m_model->settings().s3Region(), QString());
    EXPECT_EQ(view.regionField()->placeholderText(), QStringLiteral("auto"));
    EXPECT_EQ(view.prefixField()->placeholderText(), QStringLiteral("journal"));
    ASSERT_TRUE(m_model->settings().s3Config());
    EXPECT_EQ(m_model->settings().s3Config()->region, QStringLiteral("auto"));
    // The prefix works the same way: "journal" is a placeholder, and the stored value is empty.
    EXPECT_EQ(m_model->settings().s3Prefix(), QString());

    ASSERT_TRUE(view.testButton()->isEnabled());
    view.testButton()->click();
    // "Not running" alone is also true before the test has begun, so the wait asks for a status as
    // well.
    ASSERT_TRUE(processEventsUntil([&] { return !view.isTestRunning() && view.testStatus().has_value(); }));
    EXPECT_TRUE(statusIs(view, StatusPill::Status::works(QStringLiteral("Connected."))));
    EXPECT_TRUE(view.testButton()->isEnabled());
    EXPECT_EQ(m_targets->count(), shownWith + 1) << "the test's end refreshes the sync";
    // The last request is a listing of at most one key, enough to learn whether the bucket answers
    // without fetching its whole content.
    EXPECT_TRUE(server.requests().last().query.contains("max-keys=1"));

    view.kindSegment(SyncProviderKind::off)->click();
    // The result belonged to the bucket, so it goes as soon as the kind changes.
    EXPECT_TRUE(statusIs(view, std::nullopt));
    EXPECT_FALSE(view.syncSection()->isVisibleTo(&view));
    // Off builds no target; back on the bucket the refresh builds one.
    view.kindSegment(SyncProviderKind::s3)->click();
    // One build from the test's end and one from coming back to the bucket; switching to Off added
    // none.
    EXPECT_EQ(m_targets->count(), shownWith + 2);
    // Returning to the bucket does not bring the old "Connected." back; it has to be tested again.
    EXPECT_TRUE(statusIs(view, std::nullopt));
}

TEST_F(SyncSettingsViewTest, ARefusedBucketNamesTheServiceAndAnIncompleteOneDisablesBothButtons)
{
    FakeS3Server server;
    // Answers every request with the refusal, whatever the test asks for.
    server.setScript([](const FakeS3Server::Request&, int) {
        return FakeS3Server::errorReply(403, QStringLiteral("AccessDenied"), QStringLiteral("Access Denied"));
    });
    useBucket(server);
    makeModel();
    const SyncSettingsView& view = show();
    view.testButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !view.isTestRunning() && view.testStatus().has_value(); }));
    ASSERT_EQ(view.testStatus()->kind, StatusPill::Kind::failed);
    EXPECT_TRUE(view.testStatus()->text.contains(QStringLiteral("Cloudflare R2")))
        << view.testStatus()->text.toStdString();
    EXPECT_EQ(m_model->settings().s3Endpoint(), server.endpoint().toString())
        << "a failure changes no setting";

    // Kept from the store, since the loop below overwrites the setting again and again.
    const QString endpoint = server.endpoint().toString();
    const struct {
        const char* name;
        QString endpoint;
        QString bucket;
    } incomplete[] = {
        {"no endpoint", QString(), QStringLiteral("journal")},
        {"not http", QStringLiteral("ftp://h"), QStringLiteral("journal")},
        {"no host", QStringLiteral("https://"), QStringLiteral("journal")},
        {"no bucket", endpoint, QString()},
    };
    for (const auto& testCase : incomplete) {
        type(*view.endpointField(), testCase.endpoint);
        type(*view.bucketField(), testCase.bucket);
        // The incomplete text is stored just as typed. It is the buttons that refuse it, not the
        // field.
        EXPECT_EQ(m_model->settings().s3Endpoint(), testCase.endpoint) << testCase.name;
        EXPECT_EQ(m_model->settings().s3Bucket(), testCase.bucket) << testCase.name;
        EXPECT_FALSE(view.testButton()->isEnabled()) << testCase.name;
        EXPECT_FALSE(view.syncNowButton()->isEnabled()) << testCase.name;
        // Filled in again, both work without Return.
        type(*view.endpointField(), endpoint);
        type(*view.bucketField(), QStringLiteral("journal"));
        EXPECT_TRUE(view.testButton()->isEnabled()) << testCase.name;
        EXPECT_TRUE(view.syncNowButton()->isEnabled()) << testCase.name;
    }
}

TEST_F(SyncSettingsViewTest, StorageKeysAreSavedTrimmedOnReturnAndWhenFocusLeavesTheirField)
{
    // Only the access key is in the environment, so the two fields show different sources. It is
    // set before the model is made.
    m_fixture.environment.insert(QStringLiteral("GL_S3_ACCESS_KEY"),
                                 QStringLiteral("AKIAFROMTHEENVIRONMENT"));
    m_fixture.settings->setSyncKind(SyncProviderKind::s3);
    makeModel();
    SyncSettingsView& view = show();
    ASSERT_TRUE(waitForPlaceholders(view, environmentPlaceholder, noKeyPlaceholder));
    EXPECT_EQ(view.accessKeyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(view.secretKeyField()->echoMode(), QLineEdit::Password);

    // Pasted with a line break, saved on Return.
    view.accessKeyField()->setFocus();
    // The spaces in front and the line break at the end must both go: what reaches the keyring is
    // "AKIAPASTED".
    view.accessKeyField()->setText(QStringLiteral("  AKIAPASTED\n"));
    QTest::keyClick(view.accessKeyField(), Qt::Key_Return);
    // The field empties once the key is saved, so the keyring is read after that.
    ASSERT_TRUE(processEventsUntil([&] { return view.accessKeyField()->text().isEmpty(); }));
    EXPECT_EQ(m_fixture.keychain->secret(SecretKey::s3AccessKey), QStringLiteral("AKIAPASTED"));
    // The environment variable is still set; a key in the keyring takes precedence over it.
    EXPECT_TRUE(waitForPlaceholders(view, keyringPlaceholder, noKeyPlaceholder));
    EXPECT_TRUE(statusIs(view, std::nullopt));

    // Moving from the access key to the secret key saves the access key.
    type(*view.accessKeyField(), QStringLiteral("AKIATYPED"));
    // No Return this time: losing the focus is what saves. The secret key field, which gains it,
    // stays empty.
    view.secretKeyField()->setFocus();
    ASSERT_TRUE(processEventsUntil(
        [&] { return m_fixture.keychain->secret(SecretKey::s3AccessKey) == QStringLiteral("AKIATYPED"); }));
    EXPECT_TRUE(processEventsUntil([&] { return view.accessKeyField()->text().isEmpty(); }));

    // Return in an empty field saves nothing and removes nothing.
    QTest::keyClick(view.secretKeyField(), Qt::Key_Return);
    view.accessKeyField()->setFocus();
    // Both sources are as before: the empty field neither stored an empty secret key nor touched
    // the saved access key.
    EXPECT_TRUE(waitForPlaceholders(view, keyringPlaceholder, noKeyPlaceholder));
    EXPECT_EQ(m_fixture.keychain->secret(SecretKey::s3AccessKey), QStringLiteral("AKIATYPED"));
    EXPECT_EQ(m_fixture.keychain->secret(SecretKey::s3SecretKey), std::nullopt);
}

TEST_F(SyncSettingsViewTest, WithoutTheKeyringASaveFailsWithTheReasonAndKeepsTheTypedKey)
{
    m_fixture.settings->setSyncKind(SyncProviderKind::s3);
    // The model runs without the keyring here, so there is nowhere to save to and both fields say
    // so.
    makeModel({QStringLiteral("--no-keychain")});
    SyncSettingsView& view = show();
    ASSERT_TRUE(waitForPlaceholders(view, noKeyPlaceholder, noKeyPlaceholder));
    view.secretKeyField()->setFocus();
    view.secretKeyField()->setText(QStringLiteral("secret-typed"));
    QTest::keyClick(view.secretKeyField(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return view.testStatus().has_value(); }));
    ASSERT_EQ(view.testStatus()->kind, StatusPill::Kind::failed);
    const QString prefix = QStringLiteral("The key could not be saved. ");
    EXPECT_TRUE(view.testStatus()->text.startsWith(prefix)) << view.testStatus()->text.toStdString();
    // A reason has to follow the fixed sentence. Its wording is left open.
    EXPECT_GT(view.testStatus()->text.size(), prefix.size());
    EXPECT_TRUE(view.testPill()->isVisibleTo(&view));
    // A successful save empties the field; after a failure the text stays, so the user need not
    // find the key again.
    EXPECT_EQ(view.secretKeyField()->text(), QStringLiteral("secret-typed"));
    EXPECT_EQ(m_fixture.keychain->secret(SecretKey::s3SecretKey), std::nullopt);
}

// The order matters: a refresh before the save would build the target with the old keys, and a
// request before the refresh would run on the old target.
TEST_F(SyncSettingsViewTest, SyncNowSavesTheKeysRefreshesThenAsksForOneSync)
{
    SyncSettingsView& view = showFolderTarget();
    // A key typed on the bucket's page and left unsaved.
    view.accessKeyField()->setText(QStringLiteral("AKIAUNSAVED"));
    const qsizetype before = m_targets->count();
    const qint64 requests = m_model->syncRequestCount();

    ASSERT_TRUE(view.syncNowButton()->isEnabled());
    view.syncNowButton()->click();
    // Waits for the recorded time first, because "not syncing" is also true before the run has
    // started.
    ASSERT_TRUE(processEventsUntil([&] { return m_model->settings().lastSyncAt().has_value(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !m_model->isSyncing(); }));

    // Leaves out the builds from before the click.
    const QList<CountingTargets::Build> builds = m_targets->builds().mid(before);
    // The refresh, then the run itself.
    ASSERT_EQ(builds.size(), 2);
    EXPECT_TRUE(builds[0].accessKeySaved) << "the key is saved before the refresh";
    EXPECT_EQ(builds[0].syncRequests, requests) << "the refresh comes before the request";
    // If the model stood at 0 requests before the click, the refresh notes 0 and the run notes 1.
    // A total of one more also shows that the click asked once.
    EXPECT_EQ(builds[1].syncRequests, requests + 1);
    EXPECT_EQ(m_model->syncRequestCount(), requests + 1);
    EXPECT_TRUE(view.accessKeyField()->text().isEmpty());
}

// No folder is set at first, so "Sync now" has nothing to work on and stays disabled until one is
// chosen.
TEST_F(SyncSettingsViewTest, TheFolderRowShowsTheChosenFolderAndACancelledChooserChangesNothing)
{
    m_fixture.settings->setSyncKind(SyncProviderKind::folder);
    makeModel();
    SyncSettingsView& view = show();
    EXPECT_TRUE(view.folderPart()->isVisibleTo(&view));
    EXPECT_EQ(view.folderPath()->fullText(), QStringLiteral("Not chosen"));
    EXPECT_FALSE(view.syncNowButton()->isEnabled());

    view.chooseFolderButton()->click();
    // A QPointer, because the dialog is deleted after it closes. The pointer then turns null,
    // which the wait below uses.
    QPointer<QFileDialog> panel = view.folderPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(panel->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Use Folder"));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Choose a folder that your cloud drive keeps in sync."));
    panel->reject();
    ASSERT_TRUE(processEventsUntil([&] { return panel.isNull(); }));
    // Still without a value, not an empty path: a cancelled chooser writes nothing.
    EXPECT_EQ(m_model->settings().syncFolderPath(), std::nullopt);
    EXPECT_EQ(view.folderPath()->fullText(), QStringLiteral("Not chosen"));
    EXPECT_FALSE(view.syncNowButton()->isEnabled());

    const QString chosen = m_fixture.folder(QStringLiteral("Dropbox/Journal"));
    const qsizetype before = m_targets->count();
    view.chooseFolderButton()->click();
    panel = view.folderPanel();
    ASSERT_TRUE(panel);
    // Opens the parent first, so that the chosen folder is an entry in the directory on show.
    panel->setDirectory(m_fixture.folder(QStringLiteral("Dropbox")));
    panel->selectFile(chosen);
    // As the user's confirmation: the dialog's own accept checks the choice.
    static_cast<QDialog*>(panel.data())->accept();
    ASSERT_TRUE(processEventsUntil([&] { return m_model->settings().syncFolderPath() == chosen; }));
    EXPECT_EQ(view.folderPath()->fullText(), chosen);
    EXPECT_TRUE(view.syncNowButton()->isEnabled());
    // Exactly one refresh for the one choice.
    EXPECT_EQ(m_targets->count(), before + 1) << "the chosen folder is taken into use";
}

// A test still waiting for its answer when its bucket, the kind or the tab
// goes away must never show that answer.
TEST_F(SyncSettingsViewTest, AnAnswerForATargetNoLongerShownIsDropped)
{
    // The ways the tested target can go away while the answer is still under way.
    enum class Interruption { bucketEdited, kindSwitched, tabHidden };
    const struct {
        const char* name;
        Interruption interruption;
    } cases[] = {
        {"bucket edited", Interruption::bucketEdited},
        {"kind switched away and back", Interruption::kindSwitched},
        {"tab hidden", Interruption::tabHidden},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Fresh pieces for each case; the gate outlives the store, which
        // waits for its handlers when it stops.
        auto gate = std::make_shared<test::RequestGate>();
        // The view goes before the model it works on, and both before a new store and its settings
        // come in.
        m_view.reset();
        m_model.reset();
        FakeS3Server server;
        // Holds the store's handler at the gate until the test opens it. The empty optional means
        // there is no scripted reply. The lambda shares ownership of the gate, so the gate lives
        // as long as the script.
        server.setScript([gate](const FakeS3Server::Request&, int) {
            gate->pass();
            return std::optional<FakeS3Server::Reply>();
        });
        useBucket(server);
        makeModel();
        SyncSettingsView& view = show();

        view.testButton()->click();
        // From here on the request is waiting inside the store, so the interruption really falls
        // between question and answer.
        ASSERT_TRUE(processEventsUntil([&] { return gate->arrived() == 1; }));
        EXPECT_TRUE(statusIs(view, StatusPill::Status::testing()));
        EXPECT_FALSE(view.testButton()->isEnabled());
        const qsizetype before = m_targets->count();

        switch (testCase.interruption) {
        case Interruption::bucketEdited:
            // Changes the bucket under the running test, whose answer would then speak for a
            // bucket no longer shown.
            type(*view.bucketField(), QStringLiteral("other"));
            break;
        case Interruption::kindSwitched:
            // Away and back, so the settings end up just as they were when the test began.
            // Comparing them with the tested ones would not reveal the switch, yet the answer must
            // still be dropped.
            view.kindSegment(SyncProviderKind::folder)->click();
            view.kindSegment(SyncProviderKind::s3)->click();
            EXPECT_TRUE(statusIs(view, std::nullopt));
            break;
        case Interruption::tabHidden:
            view.hide();
            // The request is ended, not left waiting for the store.
            EXPECT_TRUE(processEventsUntil([&] { return !view.isTestRunning(); }));
            // The gate is still closed, so the test ended without any answer from the store.
            EXPECT_FALSE(gate->passed());
            // Shown again, so the checks below look at a view in use, which must not bring the
            // status back.
            view.show();
            break;
        }
        // Now the late answer can arrive. Opening the gate also frees the handler, for which the
        // store waits when it stops.
        gate->open();
        ASSERT_TRUE(processEventsUntil([&] { return !view.isTestRunning(); }));
        EXPECT_TRUE(statusIs(view, std::nullopt));
        // The refresh still follows the end of the test.
        EXPECT_TRUE(processEventsUntil([&] { return m_targets->count() > before; }));
        EXPECT_TRUE(view.testButton()->isEnabled());
        // Ends the view while its store still exists; the store is local to this round.
        m_view.reset();
    }
}

TEST_F(SyncSettingsViewTest, TheSecondSectionFollowsTheLastSyncTheRunAndItsSwitch)
{
    SyncSettingsView& view = showFolderTarget();
    AppSettings& settings = m_model->settings();
    EXPECT_EQ(
        view.syncSection()->footer(),
        QStringLiteral("Syncs automatically every 10 minutes while the app is open and after each entry "
                       "is written."));
    EXPECT_EQ(view.lastSyncTime()->text(), QStringLiteral("Never"));
    EXPECT_FALSE(view.lastSyncMessage()->isVisibleTo(&view));

    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-04T09:05:00Z"), Qt::ISODate);
    // The values are written straight to the settings with no sync behind them. The view follows
    // their signals at once, so no wait is needed.
    settings.setLastSyncAt(at);
    settings.setLastSyncMessage(QStringLiteral("The folder is not available."));
    settings.setLastSyncFailed(true);
    EXPECT_NE(view.lastSyncTime()->text(), QStringLiteral("Never"));
    // Only the year is checked, since the text depends on the locale and the time zone. In early
    // March no time zone can move the date into another year.
    EXPECT_TRUE(view.lastSyncTime()->text().contains(QStringLiteral("2026")))
        << view.lastSyncTime()->text().toStdString();
    EXPECT_TRUE(view.lastSyncMessage()->isVisibleTo(&view));
    EXPECT_EQ(view.lastSyncMessage()->text(), QStringLiteral("The folder is not available."));
    // Compares addresses, which tells the palette entries apart without depending on the style or
    // on light and dark.
    EXPECT_EQ(&view.lastSyncMessage()->color(), &Palette::recordText());
    settings.setLastSyncFailed(false);
    EXPECT_EQ(&view.lastSyncMessage()->color(), &Palette::inkSoft());

    // While a sync runs: a spinner and no second "Sync now".
    EXPECT_FALSE(view.syncSpinner()->isVisibleTo(&view));
    // Sets the running state through the probe with no real sync, so it holds still while it is
    // checked.
    SyncCoordinatorProbe::setSyncing(*m_model, true);
    EXPECT_TRUE(view.syncSpinner()->isVisibleTo(&view));
    // The folder is still chosen, so it is the run alone that disables the button.
    EXPECT_FALSE(view.syncNowButton()->isEnabled());
    SyncCoordinatorProbe::setSyncing(*m_model, false);
    EXPECT_TRUE(view.syncNowButton()->isEnabled());

    ASSERT_TRUE(view.syncOnActivateSwitch()->isChecked());
    view.syncOnActivateSwitch()->click();
    EXPECT_FALSE(settings.syncOnActivate());
    // The switch turns syncing on activation off but stays on show, so it can be turned on again.
    EXPECT_TRUE(view.syncOnActivateSwitch()->isVisibleTo(&view));
}

// Has no members of its own: the bed used below brings its own model and fixture.
class SyncSettingsViewCloudTest : public test::EnglishInterfaceTest {};

TEST_F(SyncSettingsViewCloudTest, TheCloudWithoutASignedInAccountOffersNoSyncAndSaysWhy)
{
    test::CloudSettingsBed bed({.kind = SyncProviderKind::cloud});
    bed.start();
    AppModel& model = bed.model();
    // Declared after the bed, so it is destroyed before the model it refers to.
    SyncSettingsView view(model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Enabled once no sync runs (the signed-in cloud may start one).
    ASSERT_TRUE(processEventsUntil([&] { return view.syncNowButton()->isEnabled(); }));
    EXPECT_FALSE(view.syncNowReason()->isVisibleTo(&view));

    // Waits here for the sign-out to finish. The button follows later through the event loop,
    // hence the wait below.
    AwaitTask::result(model.account().signOut());
    ASSERT_TRUE(processEventsUntil([&] { return !view.syncNowButton()->isEnabled(); }));
    EXPECT_TRUE(view.syncNowReason()->isVisibleTo(&view));
    EXPECT_EQ(view.syncNowReason()->text(), QStringLiteral("Sign in to Journal Glimm Cloud first."));

    // A folder needs no account.
    model.settings().setSyncKind(SyncProviderKind::folder);
    model.settings().setSyncFolderPath(bed.fixture().folder(QStringLiteral("cloud-drive")));
    EXPECT_FALSE(view.syncNowReason()->isVisibleTo(&view));
    // Waited for, unlike the reason: the button also stays disabled while a sync is running.
    ASSERT_TRUE(processEventsUntil([&] { return view.syncNowButton()->isEnabled(); }));
}

} // namespace jg
