// The Permissions block of the settings window, in a small host of its own.
#include "JournalGlimm/Onboarding/PermissionsSettingsRows.h"

#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "support/EnglishInterface.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace jg {

namespace {

using RowKind = PermissionRow::Kind;
using Tone = PermissionRow::Tone;
using test::processEventsUntil;

// Puts the Permissions block on a settings page too short to show it and checks its rows, its
// header, its refreshes and its delayed scroll. The controller is the real class with its outside
// contacts replaced: the microphone status comes from a member, and URLs to open are collected in
// a list. A changed status reaches the rows by a controller refresh, asked for directly or set off
// by the block coming on screen, so several tests run the event loop until the row changes. The
// scroll delay runs on a fake clock that the tests advance by hand.
class PermissionsSettingsRowsTest : public test::EnglishInterfaceTest {
protected:
    PermissionsSettingsRowsTest()
    {
        // The lambda reads the member at each call, so a test can change the status at any time.
        // Nothing shows until the next refresh asks for it.
        controller.microphoneStatus = [this] {
            return microphoneStatus;
        };
        // The notifications row is still listed with this off; the tests count on it as the last
        // row.
        controller.notificationsAvailable = false;
        // Keeps a click from opening a real settings window and leaves the URL for the test to
        // compare.
        controller.openURL = [this](const QUrl& url) {
            opened << url;
        };
    }
    ~PermissionsSettingsRowsTest() override
    {
        // The scroll request is static and would outlive this fixture, so an override left in
        // place would reach the next test in the same process. Passing nullopt lifts it.
        PermissionsSettingsRows::setScrollRequestedForTesting(std::nullopt);
    }

    // The block at the bottom of a settings page too short to show it.
    PermissionsSettingsRows& hosted()
    {
        // A second call in one test would destroy the earlier page together with its block,
        // leaving the reference from the first call dangling.
        page = std::make_unique<SettingsPage>();
        page->resize(480, 200);
        auto* filler = new QWidget;
        // The filler is 900 px tall in a page of 200, so the block starts far below the visible
        // part. That gives the scroll tests a bar that starts at 0 and has room to move.
        filler->setFixedHeight(900);
        page->column()->addWidget(filler);
        auto* block = new PermissionsSettingsRows(controller, *clock);
        page->column()->addWidget(block);
        page->show();
        return *block;
    }

    static QList<RowKind> kinds(const PermissionsSettingsRows& block)
    {
        QList<RowKind> list;
        for (const PermissionRowView* row : block.rowViews())
            list << row->row().kind;
        return list;
    }

    // As the tests below show, 0 gives the row code "not-asked", 2 gives "denied" and 3 gives
    // "granted".
    int microphoneStatus = 0;
    QList<QUrl> opened;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    PermissionsController controller;
    // Declared last and so destroyed first: the block on the page was made with references to the
    // controller and the clock above.
    std::unique_ptr<SettingsPage> page;
};

TEST_F(PermissionsSettingsRowsTest, HeaderAndThreeRowsEachAfterADivider)
{
    PermissionsSettingsRows& block = hosted();
    EXPECT_EQ(block.title()->text(), "Permissions");
    EXPECT_TRUE(block.subtitle()->wordWrap());
    EXPECT_EQ(kinds(block), (QList<RowKind>{RowKind::microphone, RowKind::keychain, RowKind::notifications}));
    // A divider stands right before each row.
    QList<SettingsDivider*> dividers = block.findChildren<SettingsDivider*>();
    // Stops the test on a wrong count, since the loop below takes its indexes from this list.
    ASSERT_EQ(dividers.size(), 3);
    // findChildren returns widgets in the order of the object tree, not by their place on screen,
    // so they are sorted from top to bottom first.
    std::sort(dividers.begin(), dividers.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    for (qsizetype i = 0; i < dividers.size(); ++i) {
        EXPECT_LT(dividers.at(i)->y(), block.rowViews().at(i)->y());
        // Divider i must start above row i and below the start of row i - 1; the first one has no
        // row before it. Together the two checks prove a strict alternation of divider and row.
        if (i > 0) {
            EXPECT_GT(dividers.at(i)->y(), block.rowViews().at(i - 1)->y());
        }
    }
}

TEST_F(PermissionsSettingsRowsTest, TheImportOnAddsTheFolderRowSecond)
{
    controller.voiceMemosOverride = PermissionsController::VoiceMemosOverride{true, std::nullopt};
    PermissionsSettingsRows& block = hosted();
    // The folder row may arrive after the block is made, so the event loop runs until there are
    // four rows.
    ASSERT_TRUE(processEventsUntil([&] { return block.rowViews().size() == 4; }));
    EXPECT_EQ(kinds(block), (QList<RowKind>{RowKind::microphone, RowKind::voiceMemos, RowKind::keychain,
                                            RowKind::notifications}));
    // A divider left over from an earlier set of rows would be counted here as well.
    EXPECT_EQ(block.findChildren<SettingsDivider*>().size(), 4);
    const PermissionRowView* folder = block.rowViews().at(1);
    ASSERT_NE(folder->button(), nullptr);
    EXPECT_EQ(folder->button()->text(), "Choose Folder…");
}

TEST_F(PermissionsSettingsRowsTest, ButtonsCaptionsAndMarksFollowTheRow)
{
    PermissionsSettingsRows& block = hosted();
    const PermissionRowView* microphone = block.rowViews().at(0);
    const PermissionRowView* keychain = block.rowViews().at(1);
    // "Not asked": a neutral word without a mark, "Allow", no caption.
    EXPECT_EQ(microphone->stateLabel()->symbol(), std::nullopt);
    ASSERT_NE(microphone->button(), nullptr);
    EXPECT_EQ(microphone->button()->text(), "Allow");
    EXPECT_EQ(microphone->caption(), nullptr);
    // "Nothing saved yet": no button, the caption wraps.
    EXPECT_EQ(keychain->button(), nullptr);
    ASSERT_NE(keychain->caption(), nullptr);
    EXPECT_TRUE(keychain->caption()->wordWrap());

    // These labels are made directly, because the "Not asked" row above shows neither of the two
    // tones that carry a mark.
    PermissionStateLabel good(QStringLiteral("Granted"), Tone::good);
    PermissionStateLabel problem(QStringLiteral("Denied"), Tone::problem);
    EXPECT_EQ(good.symbol(), "checkmark");
    EXPECT_EQ(problem.symbol(), "exclamationmark.triangle.fill");
    EXPECT_NE(good.color(), problem.color());
    // Never wrapped or cut: the label keeps its ideal size.
    EXPECT_EQ(good.minimumSizeHint(), good.sizeHint());
    // The hint must exceed the width of the bare word in the same font, which leaves room for the
    // mark beside it.
    EXPECT_GT(problem.sizeHint().width(), QFontMetrics(problem.font()).horizontalAdvance("Denied"));
}

TEST_F(PermissionsSettingsRowsTest, AStatusChangedSinceShowsAfterTheNextRefreshAndTheButtonActs)
{
    PermissionsSettingsRows& block = hosted();
    ASSERT_EQ(block.rowViews().at(0)->row().code, "not-asked");
    microphoneStatus = 2;
    controller.refresh();
    ASSERT_TRUE(processEventsUntil([&] { return block.rowViews().at(0)->row().code == "denied"; }));
    // The status is unchanged here; this makes the block go over its rows once more while it is
    // visible.
    block.refresh();
    // Fetched again after the refresh, because the refresh may have replaced the row widgets and
    // an earlier pointer could be stale.
    const PermissionRowView* microphone = block.rowViews().at(0);
    EXPECT_TRUE(microphone->isVisible()) << "rows made while the block is on screen show at once";
    EXPECT_EQ(microphone->stateLabel()->symbol(), "exclamationmark.triangle.fill");
    // Whether a denied microphone gets a button depends on the settings programs this computer
    // has, so a row without one is accepted here. The next test sets up both situations itself.
    if (QPushButton* open = microphone->button()) {
        open->click();
        EXPECT_EQ(opened, QList<QUrl>{PrivacyPane::microphone()});
    }
}

TEST_F(PermissionsSettingsRowsTest, NoMicrophoneSaysSoAndTheHeaderSpeaksOfButtonsOnlyWhenOneIsThere)
{
    // The sound settings open through a program found on the PATH.
    QTemporaryDir programs;
    ASSERT_TRUE(programs.isValid());
    QFile settings(programs.filePath(QStringLiteral("pavucontrol")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("#!/bin/sh\n");
    settings.close();
    // Without the execute permission the file would not count as a program, and the last case
    // would look like the empty folder.
    settings.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir empty;
    // PATH belongs to the whole process, so it is kept here and put back after the loop. The loop
    // uses EXPECT and no ASSERT, so a failed check still reaches that line.
    const QByteArray path = qgetenv("PATH");

    const QString plain = QStringLiteral("What Journal Glimm may use on this computer.");
    const struct {
        const char* what;
        int status;
        QString programFolder;
        QString state;
        QString button;
        QString subtitle;
    } cases[] = {
        {"not asked", 0, empty.path(), QStringLiteral("Not asked"), QStringLiteral("Allow"), plain},
        {"no microphone, no settings program", 2, empty.path(), QStringLiteral("No microphone found"),
         QString(), plain},
        {"no microphone, a settings program", 2, programs.path(), QStringLiteral("No microphone found"),
         QStringLiteral("Open Settings"),
         QStringLiteral(
             "What Journal Glimm may use on this computer. Each button opens the right place in the "
             "desktop's settings.")},
    };
    for (const auto& c : cases) {
        // PATH and status are both set before the refresh, and the block is made after it. It
        // therefore starts out with the right row and needs no wait.
        qputenv("PATH", c.programFolder.toUtf8());
        microphoneStatus = c.status;
        controller.refresh();
        PermissionsSettingsRows block(controller, *clock);
        const PermissionRowView* microphone = block.rowViews().at(0);
        EXPECT_EQ(microphone->stateLabel()->text(), c.state) << c.what;
        // A row without a button counts as an empty title. For status 2 with the empty folder, the
        // null button becomes an empty string and matches the empty one in the table.
        EXPECT_EQ(microphone->button() ? microphone->button()->text() : QString(), c.button) << c.what;
        // "Allow" alone does not bring the sentence about buttons; in these cases just "Open
        // Settings" does.
        EXPECT_EQ(block.subtitle()->text(), c.subtitle) << c.what;
    }
    qputenv("PATH", path);
}

TEST_F(PermissionsSettingsRowsTest, ComingOnScreenRefreshesTheController)
{
    microphoneStatus = 3;
    PermissionsSettingsRows& block = hosted();
    ASSERT_TRUE(processEventsUntil([&] { return block.rowViews().at(0)->row().code == "granted"; }));
    // Hiding and showing makes the block come on screen a second time. The test never calls
    // refresh itself, so the new status can arrive only through the show.
    block.hide();
    microphoneStatus = 2;
    block.show();
    EXPECT_TRUE(processEventsUntil([&] { return block.rowViews().at(0)->row().code == "denied"; }));
}

TEST_F(PermissionsSettingsRowsTest, ScrollsIntoViewOnlyWhenAskedAndOnly1Point2SecondsAfterBeingMade)
{
    EXPECT_TRUE(PermissionsSettingsRows::scrollWanted(QByteArray("1")));
    // The match is exact: an unset value, "0", "true" and even "1" with a trailing space all mean
    // no scroll.
    for (const std::optional<QByteArray>& value :
         {std::optional<QByteArray>(), std::optional(QByteArray("0")), std::optional(QByteArray("true")),
          std::optional(QByteArray("1 "))}) {
        EXPECT_FALSE(PermissionsSettingsRows::scrollWanted(value));
    }

    PermissionsSettingsRows::setScrollRequestedForTesting(true);
    PermissionsSettingsRows& block = hosted();
    clock->advance(1.1);
    // Lets a scroll that came due too early take effect, so that the zero counts below mean
    // something at 1.1 seconds.
    QCoreApplication::processEvents();
    EXPECT_EQ(block.scrollsRequested(), 0);
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
    // Brings the total to 1.2 seconds, the moment the scroll is due.
    clock->advance(0.1);
    ASSERT_TRUE(processEventsUntil([&] { return block.scrollsRequested() == 1; }));
    EXPECT_GT(page->verticalScrollBar()->value(), 0);
}

TEST_F(PermissionsSettingsRowsTest, WithoutTheRequestThePageNeverScrolls)
{
    PermissionsSettingsRows::setScrollRequestedForTesting(false);
    PermissionsSettingsRows& block = hosted();
    // Far beyond the 1.2 seconds after which a requested scroll would have come.
    clock->advance(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(block.scrollsRequested(), 0);
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
}

} // namespace

} // namespace jg
