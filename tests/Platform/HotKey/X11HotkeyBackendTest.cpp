// The X11 grab on a private X server (scripts/with-xvfb).
#include "Platform/HotKey/X11HotkeyBackend.h"

#include "support/PrivateXDisplay.h"

#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>

namespace jg {

namespace {

constexpr Qt::KeyboardModifiers controlAlt{Qt::ControlModifier | Qt::AltModifier};

class X11HotkeyBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privateXDisplayUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        m_other = XOpenDisplay(nullptr);
        ASSERT_NE(m_other, nullptr);
    }

    void TearDown() override
    {
        if (m_other != nullptr) {
            XCloseDisplay(m_other);
        }
    }

    // Another client takes Control-Alt-J first.
    void holdElsewhere()
    {
        XGrabKey(m_other, XKeysymToKeycode(m_other, XK_j), ControlMask | Mod1Mask, DefaultRootWindow(m_other),
                 True, GrabModeAsync, GrabModeAsync);
        XSync(m_other, False);
    }

    Display* m_other = nullptr;
};

} // namespace

TEST_F(X11HotkeyBackendTest, TheGrabRegistersAndIsHeldUntilReleased)
{
    X11HotkeyBackend backend;
    ASSERT_TRUE(backend.grab(Qt::Key_J, controlAlt, [](const HotkeyPress&) { return true; }));

    // While held, another client is refused; once released, it may take it.
    X11HotkeyBackend second;
    EXPECT_FALSE(second.grab(Qt::Key_J, controlAlt, [](const HotkeyPress&) { return true; }));
    backend.ungrab();
    EXPECT_TRUE(second.grab(Qt::Key_J, controlAlt, [](const HotkeyPress&) { return true; }));
}

TEST_F(X11HotkeyBackendTest, TheGrabFailsWhileAnotherClientHoldsTheKeys)
{
    holdElsewhere();
    X11HotkeyBackend backend;
    EXPECT_FALSE(backend.grab(Qt::Key_J, controlAlt, [](const HotkeyPress&) { return true; }));
    // Nothing half-held stays: the lock-key states that did go through were
    // released, so the other client's release frees the key for us.
    XUngrabKey(m_other, XKeysymToKeycode(m_other, XK_j), ControlMask | Mod1Mask, DefaultRootWindow(m_other));
    XSync(m_other, False);
    EXPECT_TRUE(backend.grab(Qt::Key_J, controlAlt, [](const HotkeyPress&) { return true; }));
}

} // namespace jg
