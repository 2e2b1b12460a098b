// The managed cloud's settings rows and storage line on the real account and
// cloud controllers, driven by the fake services' answers: what shows signed
// out and signed in, the usage as it arrives, the key-fetch notice, the
// issue line and the status line ageing on the injected clock.
#include "JournalGlimm/Sync/CloudSyncSettingsRows.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalGlimm/Sync/CloudStorageLine.h"
#include "JournalGlimm/Sync/CloudUsageBar.h"
#include "support/AwaitTask.h"
#include "support/CloudSettingsBed.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"

#include <QAbstractButton>
#include <QTest>

namespace jg {

namespace {

using test::CloudSettingsBed;
using test::processEventsUntil;

// The LL suffix makes the product 64-bit; 10 * gigabyte would not fit in 32 bits.
constexpr qint64 gigabyte = 1024LL * 1024 * 1024;

// The rows over the bed's model, wired as the Sync tab wires them.
CloudSyncSettingsRows rowsOver(AppModel& model)
{
    // The rows are built directly in the caller's variable, so returning them needs no copy or
    // move. shared_from_this requires that the model's clock is already owned by a shared_ptr.
    return CloudSyncSettingsRows(model.account(), model.cloud(), model.settings(),
                                 model.clock().shared_from_this());
}

class CloudSyncSettingsRowsTest : public test::EnglishInterfaceTest {
protected:
    // Checks visibility first, so a button the user could not reach fails the test. ASSERT_TRUE
    // leaves only this helper, and the calling test goes on to its next check.
    static void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(CloudSyncSettingsRowsTest, SignedOutShowsTheExplanationAndOnlyTheSignInRow)
{
    CloudSettingsBed bed({.signedIn = false});
    bed.start();
    AppModel& model = bed.model();
    CloudSyncSettingsRows rows = rowsOver(model);
    CloudStorageLine line(model.account(), model.cloud());
    rows.show();
    line.show();

    EXPECT_TRUE(
        rows.shownExplanation().startsWith(QStringLiteral("Your journal, encrypted, on every device")));
    EXPECT_TRUE(rows.showsSignInRow());
    EXPECT_EQ(rows.shownStatus(), QString());
    EXPECT_EQ(rows.shownStorage(), QString());
    EXPECT_FALSE(rows.showsKeyFetch());
    EXPECT_EQ(rows.shownIssue(), QString());
    EXPECT_EQ(line.shownValue(), QString());

    click(rows.signInButton());
    EXPECT_EQ(model.account().requestedTab(), QStringLiteral("account"));
    EXPECT_EQ(model.settingsOpenRequest(), 1);
    // Nothing asked the service for usage without an account.
    QCoreApplication::processEvents();
    // Events were run just before, so a request queued by showing the rows or the line had its
    // chance to go out.
    EXPECT_EQ(bed.usage.arrived(), 0);
}

TEST_F(CloudSyncSettingsRowsTest, SignedInShowsTheStatusAndTheStorageAsItArrives)
{
    CloudSettingsBed bed({});
    // Held before start, so the first answer cannot arrive before the Checking… text and the empty
    // bar have been looked at.
    bed.usage.hold();
    bed.answerUsage(3 * gigabyte, 10 * gigabyte);
    bed.start();
    AppModel& model = bed.model();
    CloudSyncSettingsRows rows = rowsOver(model);
    rows.show();

    EXPECT_FALSE(rows.showsSignInRow());
    EXPECT_EQ(rows.shownStatus(),
              QStringLiteral("Signed in as ana@example.com · Encrypted · Not synced yet"));
    ASSERT_TRUE(processEventsUntil([&] { return bed.usage.arrived() == 1; }));
    EXPECT_EQ(rows.shownStorage(), QStringLiteral("Checking…"));
    EXPECT_EQ(rows.usageBar().fraction(), 0);
    EXPECT_FALSE(rows.showsKeyFetch());
    EXPECT_EQ(rows.shownIssue(), QString());

    bed.usage.release();
    ASSERT_TRUE(
        processEventsUntil([&] { return rows.shownStorage() == QStringLiteral("3 GB of 10 GB used"); }));
    EXPECT_DOUBLE_EQ(rows.usageBar().fraction(), 0.3);

    // The account pane's line reads the same usage, in its shorter words.
    CloudStorageLine line(model.account(), model.cloud());
    line.show();
    // No wait is needed: the cloud controller already holds the usage that the rows asked for.
    EXPECT_EQ(line.shownValue(), QStringLiteral("3 GB of 10 GB"));
    EXPECT_DOUBLE_EQ(line.usageBar().fraction(), 0.3);

    // Each showing asks again (once the line's own ask has been answered:
    // one fetch runs at a time).
    AwaitTask::result(model.cloud().settle());
    // One ask came from the rows and one from the line. Settling first matters because only one
    // fetch runs at a time: an ask made during another could leave the later count short of 3.
    EXPECT_EQ(bed.usage.arrived(), 2);
    rows.hide();
    // Multiplies before dividing to stay in integers: 97 * gigabyte / 10 is 9.7 GB less a fraction
    // of a byte. That is 0.97 of the allowance, enough for the bar to change colour.
    bed.answerUsage(97 * gigabyte / 10, 10 * gigabyte);
    rows.show();
    ASSERT_TRUE(
        processEventsUntil([&] { return rows.shownStorage() == QStringLiteral("9.7 GB of 10 GB used"); }));
    EXPECT_EQ(bed.usage.arrived(), 3);
    // Compares addresses, so this checks which palette entry was chosen, not merely that two
    // colours look alike.
    EXPECT_EQ(&CloudUsageBar::fillColor(rows.usageBar().fraction()), &Palette::record());

    // Signing out switches both back at once.
    AwaitTask::result(model.account().signOut());
    ASSERT_TRUE(processEventsUntil([&] { return rows.showsSignInRow(); }));
    EXPECT_EQ(rows.shownStorage(), QString());
    ASSERT_TRUE(processEventsUntil([&] { return line.shownValue().isEmpty(); }));
}

TEST_F(CloudSyncSettingsRowsTest, AFailedUsageFetchSaysSoAndTheNextSyncAsksAgain)
{
    CloudSettingsBed bed({});
    // A service that has no usage to give and says nothing of it elsewhere.
    FakeCloudService::Reply notFound = CloudSettingsBed::error(404, "not_found");
    notFound.headers.append({"X-GL-Storage-Used", QByteArray()});
    bed.usage.set(notFound);
    bed.start();
    AppModel& model = bed.model();
    CloudSyncSettingsRows rows = rowsOver(model);
    CloudStorageLine line(model.account(), model.cloud());
    // Starts recording before the rows are shown, since showing them asks for the usage whose
    // failure must be logged.
    test::LogRecorder log;
    rows.show();
    line.show();

    const QString unavailable = QStringLiteral("Unavailable; checked again at the next sync");
    ASSERT_TRUE(processEventsUntil([&] { return rows.shownStorage() == unavailable; }));
    ASSERT_TRUE(processEventsUntil([&] { return line.shownValue() == unavailable; }));
    EXPECT_EQ(rows.usageBar().fraction(), 0);
    EXPECT_FALSE(log.linesStartingWith(QStringLiteral("cloud: storage usage not fetched (")).isEmpty());

    // The service answers again by the next sync.
    AwaitTask::result(model.cloud().settle());
    // Taken after settling, so a fetch still under way is not mistaken for the new one.
    const int asked = bed.usage.arrived();
    bed.answerUsage(3 * gigabyte, 10 * gigabyte);
    // Together these two settings stand for a finished cloud sync. How many fetches they set off
    // is left open, hence the check for more than before and not for an exact number.
    model.settings().setSyncKind(SyncProviderKind::cloud);
    model.settings().setLastSyncAt(model.clock().now());
    ASSERT_TRUE(
        processEventsUntil([&] { return rows.shownStorage() == QStringLiteral("3 GB of 10 GB used"); }));
    EXPECT_GT(bed.usage.arrived(), asked);
    EXPECT_EQ(line.shownValue(), QStringLiteral("3 GB of 10 GB"));
}

TEST_F(CloudSyncSettingsRowsTest, TheStatusLineAgesEveryThirtySecondsWhileShown)
{
    CloudSettingsBed bed({});
    bed.start();
    AppModel& model = bed.model();
    test::FakeClock& clock = *bed.fixture().clock;
    // 40 seconds is under a minute, hence "just now". One step of the thirty seconds in the test's
    // name makes it 70 seconds, hence "1 minute ago".
    model.settings().setLastSyncAt(clock.now().addSecs(-40));
    CloudSyncSettingsRows rows = rowsOver(model);
    rows.show();
    const QString head = QStringLiteral("Signed in as ana@example.com · Encrypted · ");
    EXPECT_EQ(rows.shownStatus(), head + QStringLiteral("Last sync just now"));

    clock.advance(CloudSyncSettingsRows::statusInterval);
    // No events are processed in between: advancing the fake clock runs the scheduled update
    // before it returns.
    EXPECT_EQ(rows.shownStatus(), head + QStringLiteral("Last sync 1 minute ago"));

    // A new sync shows at once, without waiting for the schedule.
    model.settings().setLastSyncAt(clock.now());
    ASSERT_TRUE(processEventsUntil(
        [&] { return rows.shownStatus() == head + QStringLiteral("Last sync just now"); }));
}

TEST_F(CloudSyncSettingsRowsTest, TheKeyNoticeShowsOnlyWhileFetchingWithoutAKey)
{
    for (const bool storedKey : {false, true}) {
        SCOPED_TRACE(storedKey ? "a key is held" : "no key yet");
        CloudSettingsBed bed({.kind = SyncProviderKind::cloud, .storedKey = storedKey});
        // Holding the answer keeps isFetchingKey true while the notice is checked. It is set
        // before start, after which the fetch can begin.
        bed.key.hold();
        // Answered with a failure, so no sync follows.
        bed.key.set(CloudSettingsBed::error(503, "storage_error"));
        bed.start();
        const CloudController& cloud = bed.model().cloud();
        CloudSyncSettingsRows rows = rowsOver(bed.model());
        rows.show();
        ASSERT_TRUE(processEventsUntil([&] { return bed.key.arrived() == 1 && cloud.isFetchingKey(); }));
        // A stored key may not be there at once, so the notice is checked only after the
        // controller has it. The extra round of events lets the rows catch up.
        ASSERT_TRUE(processEventsUntil([&] { return cloud.hasKey() == storedKey; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(rows.showsKeyFetch(), !storedKey);

        bed.key.release();
        ASSERT_TRUE(processEventsUntil([&] { return !cloud.isFetchingKey(); }));
        // The failure leaves the first case still without a key, yet the notice goes: it needs
        // both a running fetch and a missing key.
        ASSERT_TRUE(processEventsUntil([&] { return !rows.showsKeyFetch(); }));
    }
}

TEST_F(CloudSyncSettingsRowsTest, AnIssueShowsItsTextAndOnlySignInProblemsOfferSignIn)
{
    CloudSettingsBed bed({.kind = SyncProviderKind::cloud});
    bed.key.set(CloudSettingsBed::error(401, "session_expired"));
    bed.start();
    AppModel& model = bed.model();
    const CloudController& cloud = model.cloud();
    CloudSyncSettingsRows rows = rowsOver(model);
    rows.show();
    const CloudIssue expired = CloudIssue::problem(CloudProblem::sessionExpired);
    ASSERT_TRUE(processEventsUntil([&] { return cloud.issue() == expired; }));
    ASSERT_TRUE(processEventsUntil([&] { return rows.shownIssue() == expired.text(); }));
    // isHidden tells whether the button itself is hidden, whatever the state of the widgets around
    // it.
    EXPECT_FALSE(rows.issueSignInButton()->isHidden());
    click(rows.issueSignInButton());
    EXPECT_EQ(model.account().requestedTab(), QStringLiteral("account"));

    // The next fetch, a minute later, finds the storage full: no button.
    bed.fixture().clock->advance(61);
    bed.key.set(CloudSettingsBed::error(507, "storage_full"));
    // Leaving the cloud kind and coming back sets off a new key fetch, which now gets the 507
    // answer. That answer has to be in place before the switch.
    model.settings().setSyncKind(SyncProviderKind::folder);
    model.settings().setSyncKind(SyncProviderKind::cloud);
    const CloudIssue full = CloudIssue::problem(CloudProblem::storageFull);
    ASSERT_TRUE(processEventsUntil([&] { return rows.shownIssue() == full.text(); }));
    EXPECT_EQ(rows.shownIssue(), QStringLiteral("Cloud storage is full"));
    EXPECT_TRUE(rows.issueSignInButton()->isHidden());

    // Goes through the whole list, so a problem added to it later must offer no sign-in, or this
    // condition has to change with it.
    for (const CloudProblem problem : CloudProblems::allCases) {
        SCOPED_TRACE(CloudProblems::rawValue(problem).toStdString());
        EXPECT_EQ(CloudSyncSettingsRows::offersSignIn(CloudIssue::problem(problem)),
                  problem == CloudProblem::sessionExpired || problem == CloudProblem::signedOut);
    }
    // These issues are not made from a CloudProblem, so the loop above does not reach them.
    EXPECT_FALSE(CloudSyncSettingsRows::offersSignIn(CloudIssue::decryptFailed()));
    EXPECT_FALSE(CloudSyncSettingsRows::offersSignIn(CloudIssue::keyUnavailable()));
}

} // namespace

} // namespace jg
