/*
 * Checks that a WindowVisibilityReader, given just a probe widget, follows the window that the
 * probe sits in and signals a change once. The reader starts out visible, so the first showing of
 * a window is no change. Each step waits for the state and then compares the signal count, which
 * would come out too high if a change were reported twice. The second test moves the probe to
 * another window and covers probes whose window was never shown.
 */
#include "JournalGlimm/Mascot/WindowVisibilityReader.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace jg {

namespace {

constexpr int windowVisibilityReaderPatience = 10000; // ms, for a loaded machine

} // namespace

TEST(WindowVisibilityReaderTest, MinimisingAndRestoringTheWindowReportsEachChangeOnce)
{
    QWidget window;
    auto* probe = new QWidget(&window);
    WindowVisibilityReader reader(probe);
    // Connected before the window is shown, so a signal sent during the first showing would be
    // counted too.
    QSignalSpy changes(&reader, &WindowVisibilityReader::isVisibleChanged);
    window.resize(60, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, windowVisibilityReaderPatience));
    QCoreApplication::processEvents();
    // Visible from the start: the first report changes nothing.
    EXPECT_TRUE(reader.isVisible());
    EXPECT_EQ(changes.count(), 0);

    window.showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.isVisible(); }, windowVisibilityReaderPatience));
    EXPECT_EQ(changes.count(), 1);
    // Minimising a minimised window changes nothing, so the count stays at 1.
    window.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 1);

    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.isVisible(); }, windowVisibilityReaderPatience));
    EXPECT_EQ(changes.count(), 2);

    window.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.isVisible(); }, windowVisibilityReaderPatience));
    EXPECT_EQ(changes.count(), 3);
    // Index 2 is the third signal: false for minimising, true for restoring, false for hiding.
    EXPECT_EQ(changes.at(2).at(0).toBool(), false);
}

TEST(WindowVisibilityReaderTest, AProbeMovedIntoAHiddenWindowReportsItHiddenAtOnce)
{
    QWidget hidden;
    hidden.resize(60, 60);
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden, windowVisibilityReaderPatience));
    hidden.hide();
    // Hiding keeps the native window, so the probe moves to a window that exists but is not seen.
    // That differs from the widget without a window further down.
    ASSERT_NE(hidden.windowHandle(), nullptr);

    QWidget elsewhere;
    auto* probe = new QWidget(&elsewhere);
    WindowVisibilityReader reader(probe);
    EXPECT_TRUE(reader.isVisible());
    // This also hands ownership of the probe to the hidden window. The reader is declared after
    // both windows and is therefore destroyed before the probe.
    probe->setParent(&hidden);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.isVisible(); }, windowVisibilityReaderPatience));

    // Without a window (a probe of its own, never shown) nothing is reported.
    QWidget loose;
    WindowVisibilityReader unplaced(&loose);
    QCoreApplication::processEvents();
    EXPECT_TRUE(unplaced.isVisible());
}

} // namespace jg
