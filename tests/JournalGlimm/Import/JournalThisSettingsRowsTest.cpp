/*
 * Drives the settings rows for the recordings folder against a real controller and checks what
 * they show and what a click changes. The fixture loads a model, starts its controller and can
 * place the rows low in a small scrolling page. Tests then either click the switch or set the
 * controller directly, wait for its scan, and read the widgets back. Two static helpers, for
 * showing a path and for the screenshot setting, are checked without any widgets. The controller
 * has to be started before the rows are used, and the model has to outlive the page.
 */
#include "JournalGlimm/Import/JournalThisSettingsRows.h"

#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/MiddleElidedLabel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace jg {

namespace {

using test::ModelFixture;
using test::processEventsUntil;

const QString notFoundText =
    QStringLiteral("The recordings folder was not found. Choose a folder with Change…");

// The ASSERT in watch() returns only from the helper, so a scan that times out marks the test as
// failed but lets the calling body go on.
class JournalThisSettingsRowsTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        m_model = m_fixture.make();
        ASSERT_TRUE(ModelFixture::waitUntilLoaded(*m_model));
        controller().start(m_model.get());
    }

    JournalThisController& controller() const { return m_model->journalThis(); }

    // Turns the watch on over `folder` (none: no folder) and waits for its scan.
    void watch(const std::optional<QString>& folder)
    {
        // The folder comes first, so that turning the watch on already finds the right one. With
        // no folder no scan starts and the wait ends at once.
        controller().setFolder(folder);
        controller().setVoiceMemosEnabled(true);
        ASSERT_TRUE(processEventsUntil([&] { return !controller().isScanning(); }));
    }

    // The rows in a small settings page of their own, like the General tab's.
    JournalThisSettingsRows& hosted(bool scrollsOnFirstShow = false)
    {
        // A second call replaces the page, so rows returned earlier must not be used after it.
        m_page = std::make_unique<SettingsPage>();
        auto* section = new SettingsSection(QStringLiteral("App"), std::nullopt);
        // Enough above the rows that the page scrolls.
        section->content()->addSpacing(1200);
        auto* rows = new JournalThisSettingsRows(controller());
        rows->setScrollsOnFirstShow(scrollsOnFirstShow);
        section->content()->addWidget(rows);
        m_page->column()->addWidget(section);
        // A height of 300 against more than 1200 of content leaves the rows below the visible part
        // until the page is scrolled.
        m_page->resize(560, 300);
        return *rows;
    }

    // The caption sits under the switch while the watch is off and under the folder row while it
    // is on. Counting labels with its text catches it showing in both places or in neither.
    // isVisibleTo() also works while the page itself is hidden.
    static int visibleCaptions(const JournalThisSettingsRows& rows)
    {
        int count = 0;
        for (const QLabel* label : rows.findChildren<QLabel*>()) {
            count += label->isVisibleTo(&rows) && label->text() == rows.caption()->text() ? 1 : 0;
        }
        return count;
    }

    // Members are destroyed in reverse order: the page with its rows goes first, then the model
    // whose controller the rows use, then the fixture beneath the model. Reordering them would
    // leave rows referring to a dead controller.
    ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<SettingsPage> m_page;
};

TEST_F(JournalThisSettingsRowsTest, OffShowsOnlyTheSwitchAndTheCaptionUnderIt)
{
    JournalThisSettingsRows& rows = hosted();
    m_page->show();

    EXPECT_FALSE(rows.enabledSwitch()->isChecked());
    EXPECT_EQ(rows.enabledSwitch()->accessibleName(), "Import new recordings from a folder automatically")
        << "worded for any recordings folder";
    EXPECT_FALSE(rows.folderRow()->isVisibleTo(&rows));
    EXPECT_FALSE(rows.problem()->isVisibleTo(&rows));
    EXPECT_EQ(rows.caption()->text(), controller().caption());
    EXPECT_EQ(visibleCaptions(rows), 1);
    // Positions are mapped into the rows' own coordinates, because the two widgets may have
    // different parents. The page has been shown by now, so the layout has placed them.
    EXPECT_GT(rows.caption()->mapTo(&rows, QPoint()).y(), rows.enabledSwitch()->mapTo(&rows, QPoint()).y());
}

TEST_F(JournalThisSettingsRowsTest, TheSwitchTurnsTheWatchOnAndShowsTheFolderRowWithTheCaptionBelow)
{
    JournalThisSettingsRows& rows = hosted();
    m_page->show();

    // The click is handled within the call, so the results can be checked without waiting for
    // events.
    QTest::mouseClick(rows.enabledSwitch(), Qt::LeftButton);

    EXPECT_TRUE(controller().voiceMemosEnabled());
    // isVisible() also requires the page to be on screen, which is why it is shown before the
    // click.
    EXPECT_TRUE(rows.folderRow()->isVisible());
    EXPECT_EQ(visibleCaptions(rows), 1);
    EXPECT_GT(rows.caption()->mapTo(&rows, QPoint()).y(), rows.folderRow()->mapTo(&rows, QPoint()).y());

    QTest::mouseClick(rows.enabledSwitch(), Qt::LeftButton);
    EXPECT_FALSE(controller().voiceMemosEnabled());
    EXPECT_FALSE(rows.folderRow()->isVisible());
}

TEST_F(JournalThisSettingsRowsTest, EachStateOfTheWatchShowsItsFolderAndProblem)
{
    const QString folder = m_fixture.folder(QStringLiteral("Recordings"));
    const QString permission = QStringLiteral("Journal Glimm may not read this folder. Choose it again with "
                                              "Change…, or check the folder's permissions.");
    // A listingError of 0 means the real folder is listed; any other value is handed to the rows
    // as a failed listing.
    struct Case {
        const char* what;
        std::optional<QString> folder;
        int listingError;
        QString shownFolder;
        std::optional<QString> problem;
        bool showFolderButton;
    };
    // Only a refused folder offers the button to show it: with no folder or a missing one there is
    // nothing to open, and a working one needs no help.
    const QList<Case> cases = {
        {"no folder", std::nullopt, 0, QStringLiteral("—"), notFoundText, false},
        {"watching", folder, 0, JournalThisSettingsRows::displayPath(folder), std::nullopt, false},
        {"gone", folder + QStringLiteral("/gone"), 0, JournalThisSettingsRows::displayPath(folder + "/gone"),
         QStringLiteral("This folder is gone. Choose another with Change…"), false},
        {"refused", folder, EACCES, JournalThisSettingsRows::displayPath(folder), permission, true},
    };
    JournalThisSettingsRows& rows = hosted();
    for (const Case& state : cases) {
        SCOPED_TRACE(state.what);
        // Copied so that the lister, which the controller keeps, holds its own value and does not
        // refer to the loop variable.
        const int error = state.listingError;
        // Installed before watch(), whose scan is the one that has to see it. The "gone" case
        // fails through the real listing of a path that does not exist; only the refusal is made
        // up.
        controller().setFolderLister([error](const QString& path) {
            return error ? VoiceMemosFolder::Listing{{}, error, QStringLiteral("refused")}
                         : VoiceMemosFolder::list(path);
        });
        watch(state.folder);

        EXPECT_TRUE(rows.folderRow()->isVisibleTo(&rows));
        EXPECT_EQ(rows.folderLabel()->fullText(), state.shownFolder);
        // The label may shorten the path and put a tilde for home, so the tooltip carries it in
        // full.
        EXPECT_EQ(rows.folderLabel()->toolTip(), state.folder.value_or(QString()));
        EXPECT_EQ(rows.problem()->isVisibleTo(&rows), state.problem.has_value());
        EXPECT_EQ(rows.problem()->text(), state.problem.value_or(QString()));
        EXPECT_EQ(rows.showFolderButton()->isVisibleTo(&rows), state.showFolderButton);
        EXPECT_EQ(visibleCaptions(rows), 1);
        // Turned off again so that the next pass switches the watch on afresh with its own folder
        // and lister.
        controller().setVoiceMemosEnabled(false);
    }
    EXPECT_EQ(rows.problem()->palette().color(QPalette::WindowText),
              Palette::recordText().resolve(StyleEnvironment::isDark(&rows)));
}

// Home is passed in, so the result does not depend on who runs the tests. "/home/ualice/x" begins
// with the same letters as "/home/u" but lies outside it, so home has to match as a whole folder
// name. The root keeps its slash, since removing it would leave nothing to show.
TEST_F(JournalThisSettingsRowsTest, ThePathIsShownWithoutATrailingSlashAndWithHomeAsTilde)
{
    const QString home = QStringLiteral("/home/u");
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("/home/u/x"), QStringLiteral("~/x")},
        {QStringLiteral("/home/u/x/"), QStringLiteral("~/x")},
        {QStringLiteral("/home/u"), QStringLiteral("~")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("/media/x/"), QStringLiteral("/media/x")},
        {QStringLiteral("/home/ualice/x"), QStringLiteral("/home/ualice/x")},
    };
    for (const auto& [path, shown] : cases) {
        EXPECT_EQ(JournalThisSettingsRows::displayPath(path, home), shown) << path.toStdString();
    }
}

TEST_F(JournalThisSettingsRowsTest, OnlyTheValueOneAsksForTheScreenshotScroll)
{
    EXPECT_TRUE(JournalThisSettingsRows::screenshotScrollWanted(QByteArray("1")));
    // "11" shows that the whole value is compared, not just its first character.
    for (const std::optional<QByteArray>& value :
         {std::optional<QByteArray>(), std::optional(QByteArray("0")), std::optional(QByteArray("")),
          std::optional(QByteArray("true")), std::optional(QByteArray("11"))}) {
        EXPECT_FALSE(JournalThisSettingsRows::screenshotScrollWanted(value));
    }
}

TEST_F(JournalThisSettingsRowsTest, TheScreenshotScrollShowsTheBottomOfThePageAfterTheFirstShowing)
{
    hosted(/*scrollsOnFirstShow=*/true);
    m_page->show();
    QScrollBar* bar = m_page->verticalScrollBar();

    // Before the layout has run, both value and maximum are 0 and would count as the bottom;
    // requiring a maximum above 0 rules that out.
    EXPECT_TRUE(processEventsUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
}

TEST_F(JournalThisSettingsRowsTest, WithoutTheScreenshotScrollThePageIsNeverScrolled)
{
    JournalThisSettingsRows& rows = hosted(/*scrollsOnFirstShow=*/false);
    m_page->show();
    // Gives a scroll that was queued by mistake the chance to happen before the position is
    // checked.
    QApplication::processEvents();

    EXPECT_FALSE(rows.scrollPending());
    EXPECT_EQ(m_page->verticalScrollBar()->value(), 0);
}

} // namespace

} // namespace jg
