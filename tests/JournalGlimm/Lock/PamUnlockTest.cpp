#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/UnlockDialog.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/EnglishInterface.h"
#include "support/FakeClock.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

namespace jg {
namespace {

// The lock's own authenticator against the login stack, which
// scripts/with-pam-wrapper points at throw-away services: a made-up user
// with a made-up password, never the machine's accounts.
class PamUnlockTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        if (const QString why = qEnvironmentVariable("JG_PAM_WRAPPER_UNAVAILABLE"); !why.isEmpty()) {
            GTEST_SKIP() << "no PAM wrapper: " << why.toStdString();
        }
        if (qEnvironmentVariable("JG_PAM_WRAPPER") != QStringLiteral("1")) {
            GTEST_SKIP() << "needs the PAM wrapper: run under scripts/with-pam-wrapper";
        }
        user = qEnvironmentVariable("JG_PAM_TEST_USER");
        password = qEnvironmentVariable("JG_PAM_TEST_PASSWORD");
        preferences = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
        PreferencesStore::replaceStandard(preferences);
        settings = std::make_unique<AppSettings>(preferences);
    }

    AppLock& make(const QString& service)
    {
        lock = std::make_unique<AppLock>(clock, dir.path());
        lock->setLoginStack({service, user});
        lock->setSessionBuses(test::unansweredSessionBuses(dir.path()));
        lock->start(&owner, {settings.get(), &recorder, false, [this] {
                                 return &window;
                             }});
        lock->lock(AppLock::Trigger::manual);
        return *lock;
    }

    // One attempt through the dialog, typing `typed`.
    void attempt(const QString& typed)
    {
        lock->unlock();
        // The dialog of this attempt: earlier ones are hidden, perhaps not yet deleted.
        UnlockDialog* dialog = nullptr;
        for (UnlockDialog* shown : window.findChildren<UnlockDialog*>()) {
            dialog = shown->isVisible() ? shown : dialog;
        }
        ASSERT_NE(dialog, nullptr);
        dialog->field()->setText(typed);
        dialog->unlockButton()->click();
        ASSERT_TRUE(test::processEventsUntil([&] { return !lock->isAuthenticating(); }));
    }

    QTemporaryDir dir;
    QString user;
    QString password;
    std::shared_ptr<PreferencesStore> preferences;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    test::FakeRecorderStatus recorder;
    QObject owner;
    QWidget window;
    test::LogRecorder log;
    std::unique_ptr<AppLock> lock;
};

TEST_F(PamUnlockTest, TheLoginStackDecides)
{
    struct Case {
        const char* name;
        QString service;
        bool rightPassword;
        bool canAuthenticate;
        std::optional<QString> error;
        QString logLine;
    };
    const QString service = qEnvironmentVariable("JG_PAM_SERVICE");
    const QString noPasswordFile = qEnvironmentVariable("JG_PAM_SERVICE_NO_PASSDB");
    const QString generic = QStringLiteral("Couldn't unlock. Try again.");
    const Case cases[] = {
        {"right password", service, true, true, std::nullopt, "lock: unlocked"},
        {"wrong password", service, false, true, QStringLiteral("That didn't match. Try again."),
         "lock: unlock did not succeed (PAM 7)"},
        {"password file missing", noPasswordFile, true, true, generic,
         "lock: unlock did not succeed (PAM 9)"},
        {"service missing", "journalglimm-not-installed", true, false, generic,
         "lock: unlock did not succeed (PAM 26)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppLock& appLock = make(c.service);
        EXPECT_EQ(appLock.canUseDeviceAuthentication(), c.canAuthenticate);
        attempt(c.rightPassword ? password : QStringLiteral("not-") + password);
        EXPECT_EQ(appLock.isLocked(), c.error.has_value() || !c.rightPassword);
        EXPECT_EQ(appLock.lastError(), c.error);
        EXPECT_EQ(log.linesStartingWith(c.logLine).size(), 1);
    }
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
}

} // namespace
} // namespace jg
