/*
 * Runs the app lock, its settings rows and the PAM probe against real PAM service files, with the
 * services, user and password taken from environment variables. SetUp skips unless the wrapper is
 * announced, and otherwise builds the settings that `make` hands to a new AppLock. `attempt`
 * drives that lock through its dialog, so `make` has to come first. Cases are rows looped inside
 * one test: settings, clock, window and log carry over from row to row, while the lock is replaced
 * for each. The last test leaves the lock out and asks PamAuthenticator directly how ready a
 * service file is.
 */
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/LockSettingsRows.h"
#include "JournalGlimm/Lock/UnlockDialog.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "support/EnglishInterface.h"
#include "support/FakeClock.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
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
        // A reason given here comes before the check below, so the skip message says why the
        // wrapper could not be used and not merely how to run it.
        if (const QString why = qEnvironmentVariable("JG_PAM_WRAPPER_UNAVAILABLE"); !why.isEmpty()) {
            GTEST_SKIP() << "no PAM wrapper: " << why.toStdString();
        }
        // An unset variable reads as an empty string, so a plain run skips here, before a lock or
        // an authenticator is made.
        if (qEnvironmentVariable("JG_PAM_WRAPPER") != QStringLiteral("1")) {
            GTEST_SKIP() << "needs the PAM wrapper: run under scripts/with-pam-wrapper";
        }
        user = qEnvironmentVariable("JG_PAM_TEST_USER");
        password = qEnvironmentVariable("JG_PAM_TEST_PASSWORD");
        preferences = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
        PreferencesStore::replaceStandard(preferences);
        settings = std::make_unique<AppSettings>(preferences);
    }

    // Settings written by a test reach the disk before the folder goes.
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when the store is still null.
        if (preferences) {
            preferences->flush();
        }
    }

    // Replaces the lock of the row before. The new AppLock is constructed first and the old one
    // destroyed by the assignment, so a reference from an earlier call must not be used after this
    // one.
    AppLock& make(const QString& service, bool locked = true)
    {
        lock = std::make_unique<AppLock>(clock, dir.path());
        lock->setLoginStack({service, user, {qEnvironmentVariable("JG_PAM_SERVICE_DIR")}});
        lock->setSessionBuses(test::unansweredSessionBuses(dir.path()));
        // The window handed out here is the one `attempt` searches for the dialog, so both must
        // use the same widget.
        lock->start(&owner, {settings.get(), &recorder, false, [this] {
                                 return &window;
                             }});
        if (locked) {
            lock->lock(AppLock::Trigger::manual);
        }
        return *lock;
    }

    // One attempt through the dialog, typing `typed`; a refused password
    // leaves the dialog open, and its error is returned before the dialog
    // is cancelled.
    QString attempt(const QString& typed)
    {
        lock->unlock();
        // The dialog of this attempt: earlier ones are hidden, perhaps not yet deleted.
        UnlockDialog* dialog = nullptr;
        for (UnlockDialog* shown : window.findChildren<UnlockDialog*>()) {
            dialog = shown->isVisible() ? shown : dialog;
        }
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr) {
            return QString();
        }
        // The dialog may be deleted while the events below run; the guarded pointer then turns
        // null and both later uses check it.
        const QPointer<UnlockDialog> open(dialog);
        dialog->field()->setText(typed);
        dialog->unlockButton()->click();
        // There are two ways to finish: the attempt is over, as after the right password, or the
        // dialog is idle again with an error under its field. Waiting for the first alone would
        // time out on a refused password, because the dialog stays open for another try.
        EXPECT_TRUE(test::processEventsUntil([&] {
            return !lock->isAuthenticating() || (open && !open->isChecking() && !open->errorText().isEmpty());
        }));
        QString refusal;
        // Cancelling ends the attempt, so callers read `isLocked` and `lastError` of a lock that
        // has finished. When the attempt ended by itself the refusal stays empty, which is what
        // the table rows expect there.
        if (lock->isAuthenticating() && open) {
            refusal = open->errorText();
            open->cancelButton()->click();
            EXPECT_TRUE(test::processEventsUntil([&] { return !lock->isAuthenticating(); }));
        }
        return refusal;
    }

    // Members are destroyed in reverse order: the lock goes first, while the settings, recorder,
    // owner and window it was started with still exist, and the folder goes last.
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
    // `refusal` and `error` are the two places where a failure can show. A row sets at most one of
    // them, and a row with neither expects the lock to open.
    struct Case {
        const char* name;
        QString service;
        bool rightPassword;
        bool canAuthenticate;
        // Under the field of the dialog, which stays open.
        QString refusal;
        // On the lock screen, once the dialog has closed.
        std::optional<QString> error;
        QString logLine;
    };
    const QString service = qEnvironmentVariable("JG_PAM_SERVICE");
    const QString noPasswordFile = qEnvironmentVariable("JG_PAM_SERVICE_NO_PASSDB");
    const QString generic = QStringLiteral("Couldn't unlock. Try again.");
    const QString noMatch = QStringLiteral("That didn't match. Try again.");
    const Case cases[] = {
        {"right password", service, true, true, QString(), std::nullopt, "lock: unlocked"},
        {"wrong password", service, false, true, noMatch, std::nullopt, "lock: password refused (PAM 7)"},
        {"password file missing", noPasswordFile, true, true, QString(), generic,
         "lock: unlock did not succeed (PAM 9)"},
        {"service missing, the fallback refuses everyone", "journalglimm-missing", true, false, noMatch,
         std::nullopt, "lock: password refused (PAM 7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppLock& appLock = make(c.service);
        // The log spans all rows, and the second and fourth expect the same line: by the fourth
        // the count is already 1, so it must become 2. Hence the count is compared with the one
        // before the attempt.
        const qsizetype logged = log.linesStartingWith(c.logLine).size();
        EXPECT_EQ(appLock.canUseDeviceAuthentication(), c.canAuthenticate);
        EXPECT_EQ(attempt(c.rightPassword ? password : QStringLiteral("not-") + password), c.refusal);
        EXPECT_EQ(appLock.isLocked(), c.error.has_value() || !c.refusal.isEmpty());
        // A refused password followed by Cancel leaves no error on the lock screen; only the row
        // with the missing password file expects one.
        EXPECT_EQ(appLock.lastError(), c.error);
        EXPECT_EQ(log.linesStartingWith(c.logLine).size(), logged + 1);
    }
    // The wrong password is `not-` in front of the right one, so one search finds either of them
    // in a log line.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
}

TEST_F(PamUnlockTest, TheLockIsNotTurnedOnWhereTheLoginStackRefusesEveryone)
{
    struct Case {
        const char* name;
        QString service;
        bool turnsOn;
    };
    const Case cases[] = {
        {"our service", qEnvironmentVariable("JG_PAM_SERVICE"), true},
        {"no service of ours, a fallback that refuses everyone", "journalglimm-missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row leaves the setting turned on, so it is reset here to start each row from
        // off.
        settings->setLockEnabled(false);
        AppLock& appLock = make(c.service, false);
        LockSettingsRows rows(*settings, appLock);
        rows.show();
        QTest::mouseClick(rows.lockSwitch(), Qt::LeftButton);
        // The click only sets the check going; its answer arrives through the event loop, and the
        // setting and switch are read after that.
        ASSERT_TRUE(test::processEventsUntil([&] { return !appLock.isCheckingLoginStack(); }));
        EXPECT_EQ(settings->lockEnabled(), c.turnsOn);
        EXPECT_EQ(rows.lockSwitch()->isChecked(), c.turnsOn);
        EXPECT_EQ(rows.refusal()->isVisibleTo(&rows), !c.turnsOn);
        if (!c.turnsOn) {
            EXPECT_TRUE(rows.refusal()->text().contains("/etc/pam.d/journalglimm"));
            // Only the second row is refused, so the absolute count of 1 holds here without a
            // count taken beforehand.
            EXPECT_EQ(log.linesStartingWith("lock: not turned on: the login stack refuses every password for "
                                            "service journalglimm-missing")
                          .size(),
                      1);
        }
    }
}

TEST_F(PamUnlockTest, TheProbeReadsTheStackThatAnswersForTheService)
{
    // Services of our own beside two shared files they include; every
    // service starts, as the wrapper's fallback is there.
    QTemporaryDir services;
    // The file is closed when the lambda returns, so the text is on disk before a probe reads it.
    // A failed assertion leaves only the lambda, not the test.
    const auto write = [&services](const QString& name, const QByteArray& text) {
        QFile file(services.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("common-deny", "auth required pam_deny.so\nauth required pam_warn.so\n");
    // On success `success=1` jumps over one module, past pam_deny.so to pam_permit.so. Another
    // result is ignored, and the requisite pam_deny.so then ends the stack with a refusal.
    write("common-unix", "auth [success=1 default=ignore] pam_unix.so nullok\n"
                         "auth requisite pam_deny.so\nauth required pam_permit.so\n");
    using Readiness = PamAuthenticator::Readiness;
    // The answer depends on the auth lines, with includes followed: a reachable password check
    // makes a service ready even if a refusal stands after it, while refusals and modules that
    // check no password do not.
    const struct {
        const char* name;
        QByteArray text;
        Readiness readiness;
    } cases[] = {
        {"a refusing module alone", "auth required pam_deny.so\n", Readiness::refusesEveryone},
        {"a password check before a refusal it skips",
         "auth [success=1 default=ignore] pam_unix.so nullok\nauth requisite pam_deny.so\n",
         Readiness::ready},
        {"an include of refusals", "@include common-deny\n", Readiness::refusesEveryone},
        {"an include of a password check", "auth include common-unix\n", Readiness::ready},
        {"a substack, after modules that check nothing",
         "-auth optional pam_gnome_keyring.so\nauth required pam_env.so\nauth substack common-unix\n",
         Readiness::ready},
        {"only modules that check nothing",
         "auth optional pam_gnome_keyring.so\nauth required pam_env.so\nauth requisite pam_deny.so\n",
         Readiness::refusesEveryone},
        {"checks in comments and other types only",
         "# auth required pam_unix.so\naccount required pam_unix.so\nauth requisite pam_deny.so\n",
         Readiness::refusesEveryone},
        {"no auth lines at all", "account required pam_unix.so\n", Readiness::refusesEveryone},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a file of its own, from probe-1 to probe-8, in the folder that also holds
        // the two shared files, so that the include lines find them.
        const QString service = QStringLiteral("probe-%1").arg(++number);
        write(service, c.text);
        EXPECT_EQ(PamAuthenticator({service, user, {services.path()}}).readiness(), c.readiness);
    }
    // No file of the service's own: the fallback answers, here the wrapper's.
    EXPECT_EQ(PamAuthenticator({"journalglimm-missing", user, {qEnvironmentVariable("JG_PAM_SERVICE_DIR")}})
                  .readiness(),
              Readiness::refusesEveryone);
    // The same folder with a service that exists is ready, so the refusal above comes from the
    // missing name and not from the folder.
    EXPECT_EQ(
        PamAuthenticator(
            {qEnvironmentVariable("JG_PAM_SERVICE"), user, {qEnvironmentVariable("JG_PAM_SERVICE_DIR")}})
            .readiness(),
        Readiness::ready);
}

} // namespace
} // namespace jg
