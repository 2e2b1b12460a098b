// Own API keys typed where no keyring keeps them: the session has no Secret
// Service at all (its bus cannot be reached), or the keyring refuses the
// write as it does when its prompt is dismissed. The key row says so, the
// key works for the rest of the run, and nothing in the window claims that
// keys are stored.
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsSection.h"
#include "JournalGlimm/SettingsWindow/APIKeyRow.h"
#include "JournalServices/Secrets/KeychainSecretStore.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

const QString typedKey = QStringLiteral("sk-typed-0123456789");

// A keyring that refuses every write, as the daemon does when the prompt
// for a new keyring's password is cancelled; it holds nothing to read.
class RefusingKeyring final : public KeychainItems::Backend {
public:
    std::optional<QString> readText(const KeychainItem&, std::stop_token) override { return std::nullopt; }
    bool isAvailable(std::stop_token) override
    {
        ++probes;
        return true;
    }
    void store(const KeychainItem&, const QString&, const QByteArray&, std::stop_token) override
    {
        ++writes;
        throw JournalError::storage(
            QStringLiteral("Keychain write failed (status %1)").arg(KeychainItems::Status::locked));
    }
    void remove(const KeychainItem&, std::stop_token) override
    {
        ++writes;
        throw JournalError::storage(
            QStringLiteral("Keychain delete failed (status %1)").arg(KeychainItems::Status::locked));
    }

    std::atomic<int> writes = 0;
    std::atomic<int> probes = 0;
};

// No keyring at all, and nothing else either: every call would fail.
class MissingKeyring final : public KeychainItems::Backend {
public:
    std::optional<QString> readText(const KeychainItem&, std::stop_token) override { return std::nullopt; }
    bool isAvailable(std::stop_token) override { return false; }
    void store(const KeychainItem&, const QString&, const QByteArray&, std::stop_token) override
    {
        throw JournalError::storage(
            QStringLiteral("Keychain write failed (status %1)").arg(KeychainItems::Status::noService));
    }
    void remove(const KeychainItem&, std::stop_token) override
    {
        throw JournalError::storage(
            QStringLiteral("Keychain delete failed (status %1)").arg(KeychainItems::Status::noService));
    }
};

struct NamedKeyring {
    const char* name;
    std::shared_ptr<KeychainItems::Backend> backend;
};

const QString notKept = QStringLiteral(
    "No keyring is available, so keys entered here are not kept after Journal Glimm quits. To keep "
    "them, set them in the environment or a .env file and start Journal Glimm with --no-keychain.");

// The Keychain row of Settings › Permissions for `model`.
PermissionRow keychainRow(AppModel& model)
{
    PermissionsController& permissions = model.permissions();
    permissions.microphoneStatus = [] {
        return 0;
    };
    permissions.notificationsAvailable = false;
    permissions.start(&model);
    const QList<PermissionRow> rows = permissions.rows();
    const auto row = std::find_if(rows.cbegin(), rows.cend(), [](const PermissionRow& shown) {
        return shown.kind == PermissionRow::Kind::keychain;
    });
    EXPECT_NE(row, rows.cend());
    return row == rows.cend() ? PermissionRow{} : *row;
}

void settleWorkers()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class KeysWithoutKeyringTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        test::EnglishInterfaceTest::SetUp();
        // Every keyring call of this process reaches a bus that is not
        // there, as in a session that runs no Secret Service.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_noBus.filePath("bus")));
    }

    // The speech key's row on `model`, shown, after the user typed the key
    // and pressed Return.
    APIKeyRow& typeKey(AppModel& model)
    {
        m_row = std::make_unique<APIKeyRow>(model, AdvancedSettingsSection::speechVendor());
        m_row->resize(480, 120);
        m_row->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_row.get()));
        settleWorkers();
        m_row->field()->setFocus();
        m_row->field()->setText(QStringLiteral("  ") + typedKey);
        QTest::keyClick(m_row->field(), Qt::Key_Return);
        EXPECT_TRUE(processEventsUntil([&] { return m_row->status().has_value(); }));
        settleWorkers();
        return *m_row;
    }

    // A model on `fixture` whose keyring goes through `backend`, with own
    // keys in use.
    static std::unique_ptr<AppModel> modelOn(test::ModelFixture& fixture,
                                             std::shared_ptr<KeychainItems::Backend> backend)
    {
        fixture.keyring = std::make_shared<KeychainSecretStore>(QStringLiteral("JournalGlimmNoKeyringTest"),
                                                                10s, std::move(backend));
        std::unique_ptr<AppModel> model = fixture.make();
        model->settings().setUseOwnKeys(true);
        return model;
    }

    QTemporaryDir m_noBus;
    std::unique_ptr<APIKeyRow> m_row;
};

} // namespace

TEST_F(KeysWithoutKeyringTest, AKeyNoKeyringTakesIsUsedForTheRunAndNothingClaimsItIsStored)
{
    const auto refusing = std::make_shared<RefusingKeyring>();
    const NamedKeyring keyrings[] = {
        {"no Secret Service", KeychainItems::secretService()},
        {"a keyring that refuses", refusing},
    };
    for (const auto& keyring : keyrings) {
        SCOPED_TRACE(keyring.name);
        test::ModelFixture fixture;
        std::unique_ptr<AppModel> model = modelOn(fixture, keyring.backend);

        APIKeyRow& row = typeKey(*model);
        ASSERT_EQ(row.status()->kind, StatusPill::Kind::failed);
        EXPECT_EQ(
            row.status()->text,
            QStringLiteral("No keyring is available, so the key was not saved. It is used until Journal "
                           "Glimm quits; to keep keys, set them in the environment or a .env file and "
                           "start Journal Glimm with --no-keychain."));
        EXPECT_TRUE(row.field()->text().isEmpty());
        EXPECT_TRUE(processEventsUntil([&] {
            return row.field()->placeholderText() ==
                   QStringLiteral("Not saved, used until you quit — paste to replace");
        })) << row.field()->placeholderText().toStdString();
        EXPECT_FALSE(row.removeButton()->isVisible());

        // The key is in use for this run.
        EXPECT_EQ(model->secrets().secret(SecretKey::elevenLabsAPIKey), typedKey);
        EXPECT_TRUE(processEventsUntil([&] { return model->hasElevenLabsKey(); }));

        // Closing the window tries nothing again and claims nothing.
        const int writesAfterSave = refusing->writes;
        row.hide();
        settleWorkers();
        EXPECT_EQ(refusing->writes, writesAfterSave);
        ASSERT_TRUE(row.status().has_value());
        EXPECT_EQ(row.status()->kind, StatusPill::Kind::failed);

        const PermissionRow shown = keychainRow(*model);
        EXPECT_EQ(shown.state, QStringLiteral("Not available"));
        EXPECT_EQ(shown.tone, PermissionRow::Tone::problem);
        EXPECT_EQ(shown.caption, notKept);
        EXPECT_TRUE(model->permissions().summary().contains(QStringLiteral("keychain=not-kept")));

        AdvancedSettingsSection section(*model);
        EXPECT_EQ(section.footerText(), notKept);
        m_row.reset();
    }
}

TEST_F(KeysWithoutKeyringTest, WithoutAKeyringTheSettingsSaySoFromTheStartBeforeAnyKeyIsEntered)
{
    const auto refusing = std::make_shared<RefusingKeyring>();
    const NamedKeyring missing[] = {
        {"no Secret Service", KeychainItems::secretService()},
        {"a keyring store that finds none", std::make_shared<MissingKeyring>()},
    };
    for (const auto& keyring : missing) {
        SCOPED_TRACE(keyring.name);
        test::ModelFixture fixture;
        std::unique_ptr<AppModel> model = modelOn(fixture, keyring.backend);
        AdvancedSettingsSection section(*model);
        // Asked on a worker: the window answers meanwhile.
        EXPECT_TRUE(processEventsUntil([&] { return model->keysKeptForThisRun(); }));
        EXPECT_EQ(section.footerText(), notKept);
        const PermissionRow row = keychainRow(*model);
        EXPECT_EQ(row.state, QStringLiteral("Not available"));
        EXPECT_EQ(row.caption, notKept);
    }

    // A keyring that is there, even one that will refuse, is not called missing.
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model = modelOn(fixture, refusing);
    ASSERT_TRUE(processEventsUntil([&] { return refusing->probes == 1; }));
    settleWorkers();
    EXPECT_FALSE(model->keysKeptForThisRun());
    EXPECT_EQ(AdvancedSettingsSection(*model).footerText(),
              QStringLiteral("Keys are stored in your keyring and never leave this computer except to the "
                             "provider."));
    EXPECT_EQ(keychainRow(*model).state, QStringLiteral("Nothing saved yet"));
    EXPECT_EQ(refusing->writes, 0);
}

} // namespace jg
