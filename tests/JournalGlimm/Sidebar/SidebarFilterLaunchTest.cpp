// The filter options of automated runs, in the main window and end to end.
#include "JournalGlimm/Sidebar/SidebarFilterLaunch.h"

#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/FilterChip.h"
#include "JournalGlimm/Sidebar/FilterChipBar.h"
#include "JournalGlimm/Sidebar/SidebarFilterMenu.h"
#include "JournalGlimm/Sidebar/SidebarView.h"
#include "support/BuildPaths.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

// Pins the fixture's clock to noon UTC on 1 March 2025 and writes the sample journal before a
// model exists. Tests call fixture.make() themselves, since one of them has to hand the model its
// own arguments.
class SidebarFilterLaunchTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());
        fixture.clock->setWallClock(now);
        test::SidebarJournal::write(fixture.library,
                                    test::SidebarJournal::entries(test::SidebarJournal::sample(), now));
    }

    test::ModelFixture fixture;
};

} // namespace

TEST_F(SidebarFilterLaunchTest, TheSourceOptionWinsAndAnOriginMustBeSpelledAsItsCase)
{
    const auto model = fixture.make();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    // Pairs of options and the filter they leave behind. A source is taken leniently: "typed" and
    // "text" both mean text, and a word in the wrong case, "TYPED", ends as voice instead of no
    // filter. An origin is strict: "mcp" is no case name and filters nothing. An option without
    // its value is ignored.
    const struct {
        QStringList arguments;
        std::optional<EntryFilter> expected;
    } cases[] = {
        {{"--filter-source", "typed"}, EntryFilter::source(EntrySource::text)},
        {{"--filter-source", "text"}, EntryFilter::source(EntrySource::text)},
        {{"--filter-source", "TYPED"}, EntryFilter::source(EntrySource::voice)},
        {{"--filter-source", "voice", "--filter-origin", "web"}, EntryFilter::source(EntrySource::voice)},
        {{"--filter-origin", "otherMac"}, EntryFilter::origin(EntryOrigin::otherMac)},
        {{"--filter-origin", "mcp"}, std::nullopt},
        {{"--filter-origin"}, std::nullopt},
        {{"--filter-source"}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        // Cleared for each row, because apply() leaves the filter alone when it finds nothing
        // usable: the "mcp" row would otherwise still see otherMac from the row before it.
        model->setActiveFilter(std::nullopt);
        // Calls apply() directly, not applyOnce(), whose process-wide mark the next test expects
        // to find unset even when both tests run in one process.
        SidebarFilterLaunch::apply(model->sidebar(), QStringList{"journalglimm"} + testCase.arguments);
        EXPECT_EQ(model->activeFilter(), testCase.expected) << testCase.arguments.join(u' ').toStdString();
    }
}

TEST_F(SidebarFilterLaunchTest, OnceLoadedTheWindowAppliesTheOptionsOnceAndClicksTheMenuOpenTwoSecondsLater)
{
    // The mark is static and nothing in this test resets it, so no earlier code in the process may
    // have gone through applyOnce().
    ASSERT_FALSE(SidebarFilterLaunch::wasApplied()) << "the only test here that applies the options";
    test::LogRecorder log;
    const QStringList arguments{"journalglimm", "--filter-source", "typed", "--open-filter-menu"};
    // A first run would bring the onboarding, or else the style chooser,
    // over the window before the click.
    fixture.settings->setOnboardingDone(true);
    fixture.settings->setStyleChosen(true);
    // The model gets the options without the program name, the window below the full list.
    const auto model = fixture.make(arguments.mid(1));
    MainWindow window(*model, arguments);
    window.show();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    EXPECT_TRUE(SidebarFilterLaunch::wasApplied());
    EXPECT_EQ(model->activeFilter(), EntryFilter::source(EntrySource::text));
    EXPECT_EQ(window.sidebar()->filterBar()->chip()->shown().text, QStringLiteral("Typed"));

    SidebarFilterMenu& button = *window.sidebar()->filterBar()->menuButton();
    // The frame may still be empty right after loading, so the comparison waits until it has a
    // width.
    ASSERT_TRUE(processEventsUntil([&] { return SidebarFilterLaunch::menuFrame().width() > 0; }));
    // The frame is in window coordinates, hence the mapping of the button's corner to the window.
    EXPECT_EQ(SidebarFilterLaunch::menuFrame(), QRect(button.mapTo(&window, QPoint(0, 0)), button.size()));

    // The delay runs on the fixture's clock, so nothing really waits: at 1.9 seconds no line is
    // logged, and the next step of 0.1 reaches the two seconds.
    fixture.clock->advance(1.9);
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("filter-menu:")).isEmpty());
    fixture.clock->advance(0.1);
    // Whole numbers, the fraction cut off.
    const QPointF centre = QRectF(SidebarFilterLaunch::menuFrame()).center();
    // The centre is computed in floating point first: a button at x 10 that is 25 wide has its
    // centre at 22.5, logged as 22.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("filter-menu:")),
              QStringList{QStringLiteral("filter-menu: clicking at %1,%2 in window %3")
                              .arg(int(centre.x()))
                              .arg(int(centre.y()))
                              .arg(window.winId())});
    // The posted click reaches the button through the window, as a pointer's would.
    ASSERT_TRUE(processEventsUntil([&] { return button.menu() != nullptr && button.menu()->isVisible(); }));
    button.menu()->close();

    // A later load (another library) applies nothing again.
    model->setActiveFilter(std::nullopt);
    // The mark is already set, so "voice" is ignored and the filter cleared just above stays
    // cleared.
    SidebarFilterLaunch::applyOnce(model->sidebar(), *fixture.clock, {},
                                   {"journalglimm", "--filter-source", "voice"});
    EXPECT_EQ(model->activeFilter(), std::nullopt);

    // With no window to click in, a line is logged instead. It is read with last() because the
    // recorder still holds the line of the real click.
    SidebarFilterLaunch::clickMenu(nullptr);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("filter-menu:")).last(),
              QStringLiteral("filter-menu: no window or button frame"));
}

// Starts the built application as a process of its own and watches its output for the line logged
// at the click.
TEST(SidebarFilterLaunchEndToEnd, TheApplicationClicksItsFilterMenuOpen)
{
    QTemporaryDir runtime;
    QTemporaryDir library;
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform needs no display server, and the temporary directories keep the run
    // apart from the user's session and journal.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    // Output arrives in pieces that can split a line, so it is gathered and the whole of it
    // searched.
    QObject::connect(&app, &QProcess::readyRead, [&] { output += app.readAll(); });
    app.start(test::BuildPaths::application(),
              {QStringLiteral("--library"), library.path(), QStringLiteral("--no-keychain"),
               QStringLiteral("--filter-source"), QStringLiteral("typed"),
               QStringLiteral("--open-filter-menu")});
    const QRegularExpression click(QStringLiteral("filter-menu: clicking at \\d+,\\d+ in window \\d+"));
    // This wait is in real time and covers the start of the application as well as the delay
    // before the click.
    const bool clicked =
        processEventsUntil([&] { return click.match(QString::fromUtf8(output)).hasMatch(); }, 60s);
    // The outcome is already stored, so the process is ended and waited for before the
    // expectation, whether or not the click was seen.
    app.kill();
    app.waitForFinished(10'000);
    EXPECT_TRUE(clicked) << output.toStdString();
}

} // namespace jg
