// The window manager's desktops through EWMH properties, on a private X
// server (scripts/with-xvfb). No window manager runs there, so the test
// plays its part by setting the root window's current desktop itself.
#include "Platform/Desktop/DesktopWindows.h"

#include "support/PrivateX11Test.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace jg {

namespace {

// Helpers that read and write window properties directly through Xlib, so that the results of
// DesktopWindows are checked against what the X server really holds.
class DesktopWindowsTest : public test::PrivateX11Test {
protected:
    // With False for only_if_exists the server creates a name it doesn't know yet, so a lookup
    // doesn't fail just because nobody has used the property.
    Atom atom(const char* name) const { return XInternAtom(m_display, name, False); }

    // Reads at most 64 items of 32 bits. A property that is absent or has another type gives an
    // empty list, because Xlib then reports a count of zero.
    QList<unsigned long> property(::Window window, const char* name, Atom type) const
    {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_display, window, atom(name), 0, 64, False, type, &actual, &format, &count,
                           &remaining, &data);
        QList<unsigned long> values;
        // Xlib hands 32-bit items back in longs, sign-extended.
        for (unsigned long index = 0; data != nullptr && index < count; ++index) {
            // Where long has 64 bits, the stored 0xFFFFFFFF comes back as 0xFFFFFFFFFFFFFFFF; the
            // mask restores the value that the tests compare with.
            values.append(reinterpret_cast<unsigned long*>(data)[index] & 0xFFFFFFFFUL);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return values;
    }

    void setCardinal(::Window window, const char* name, unsigned long value) const
    {
        // Format 32 makes Xlib read the data as longs, which is why the value is an unsigned long
        // and not a 32-bit integer.
        XChangeProperty(m_display, window, atom(name), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
        // Waits until the server has handled the change, so a read that follows sees it even over
        // another connection.
        XSync(m_display, False);
    }
};

TEST_F(DesktopWindowsTest, AStickyWindowKeepsItsStateWhenQtMapsItAboveTheOthers)
{
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.resize(300, 112);
    panel.winId(); // the native window, before it is shown
    ASSERT_TRUE(DesktopWindows::showOnAllDesktops(panel.windowHandle()));
    panel.show();
    QCoreApplication::processEvents();
    XSync(m_display, False);

    const ::Window native = ::Window(panel.winId());
    const QList<unsigned long> states = property(native, "_NET_WM_STATE", XA_ATOM);
    // Mapping is the risky moment: had Qt replaced the state list with its own flags instead of
    // adding to it, the sticky state set before show() would be gone.
    EXPECT_TRUE(states.contains(atom("_NET_WM_STATE_STICKY")));
    EXPECT_TRUE(states.contains(atom("_NET_WM_STATE_ABOVE"))) << "Qt's own state is there too";
    // In EWMH this desktop number stands for all desktops.
    EXPECT_EQ(property(native, "_NET_WM_DESKTOP", XA_CARDINAL), QList<unsigned long>{0xFFFFFFFFUL});
}

TEST_F(DesktopWindowsTest, AWindowIsOnTheCurrentDesktopWhenItsNumberIsTheRootsOrAll)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QCoreApplication::processEvents();
    const ::Window native = ::Window(window.winId());
    const ::Window root = DefaultRootWindow(m_display);

    // Without this property on the root there is no current desktop to compare with, and the
    // answer must be empty rather than false.
    XDeleteProperty(m_display, root, atom("_NET_CURRENT_DESKTOP"));
    XSync(m_display, False);
    EXPECT_EQ(DesktopWindows::isOnCurrentDesktop(window.windowHandle()), std::nullopt)
        << "no window manager with desktops: it cannot be told";

    setCardinal(root, "_NET_CURRENT_DESKTOP", 1);
    const struct {
        // The root stays on desktop 1 while the window's number changes: 1 matches, 0 is another
        // desktop, and 0xFFFFFFFF is on all of them.
        unsigned long desktop;
        bool current;
    } cases[] = {{1, true}, {0, false}, {0xFFFFFFFFUL, true}};
    for (const auto& c : cases) {
        setCardinal(native, "_NET_WM_DESKTOP", c.desktop);
        // An empty optional equals neither true nor false, so an undecided answer fails in the
        // false case too.
        EXPECT_EQ(DesktopWindows::isOnCurrentDesktop(window.windowHandle()), c.current) << c.desktop;
    }
    // The root window outlives this test, so the property is removed to keep it from reaching
    // others on the same server.
    XDeleteProperty(m_display, root, atom("_NET_CURRENT_DESKTOP"));
    XSync(m_display, False);
}

} // namespace

} // namespace jg
