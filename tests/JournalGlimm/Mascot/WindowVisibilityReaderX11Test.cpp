// Coverage by other windows, on a private X server (scripts/with-xvfb) where
// no compositing manager keeps it from the application.
#include "JournalGlimm/Mascot/WindowVisibilityReader.h"
#include "Platform/Desktop/WindowCoverage.h"
#include "support/PrivateX11Test.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <X11/Xlib.h>

namespace jg {

namespace {

constexpr int coveragePatience = 10000; // ms, for a loaded machine

using WindowVisibilityReaderX11Test = test::PrivateX11Test;

} // namespace

TEST_F(WindowVisibilityReaderX11Test, AWindowFullyCoveredByAnotherIsReportedHiddenOnceAndVisibleOnceUncovered)
{
    QWidget window;
    auto* probe = new QWidget(&window);
    window.setGeometry(40, 40, 200, 120);
    WindowVisibilityReader reader(probe);
    QSignalSpy changes(&reader, &WindowVisibilityReader::isVisibleChanged);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, coveragePatience));
    QCoreApplication::processEvents();
    // An ASSERT, because the counts of 1 and 2 below only mean something from a visible start
    // without signals.
    ASSERT_TRUE(reader.isVisible());
    ASSERT_EQ(changes.count(), 0);

    // Another client's window over the whole screen.
    Display* other = XOpenDisplay(nullptr);
    // A connection of its own makes the cover a foreign window to the server, not one of the
    // application's.
    ASSERT_NE(other, nullptr);
    const int screen = DefaultScreen(other);
    // The cover starts at 0,0 with the size of the screen. The test window spans 40 to 240 across
    // and 40 to 160 down, so on any screen of at least 240 by 160 no part of it sticks out.
    const ::Window cover =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, unsigned(DisplayWidth(other, screen)),
                            unsigned(DisplayHeight(other, screen)), 0, 0, 0);
    XMapRaised(other, cover);
    // Xlib buffers requests, and nothing else flushes this connection while Qt's loop runs below.
    // Without the sync the cover might not be mapped during the wait.
    XSync(other, False);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.isVisible(); }, coveragePatience));
    // Ties the hidden state to coverage, since the reader also reports hidden for other reasons.
    EXPECT_TRUE(WindowCoverage::instance().isCovered(window.windowHandle()));
    EXPECT_EQ(changes.count(), 1);

    // Unmapping is enough to uncover the window. The connection stays open until the end, because
    // closing it would take the cover away as well.
    XUnmapWindow(other, cover);
    XSync(other, False);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.isVisible(); }, coveragePatience));
    EXPECT_FALSE(WindowCoverage::instance().isCovered(window.windowHandle()));
    EXPECT_EQ(changes.count(), 2);
    XDestroyWindow(other, cover);
    XCloseDisplay(other);
}

} // namespace jg
