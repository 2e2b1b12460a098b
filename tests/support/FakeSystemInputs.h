#pragma once

#include "Platform/HotKey/HotkeyBackend.h"
#include "Platform/Network/NetworkReachability.h"

namespace jg::test {

// A desktop that grants every grab unless told to refuse, and lets the test
// press keys at it.
class FakeHotkeyBackend final : public HotkeyBackend {
public:
    bool grab(int key, Qt::KeyboardModifiers modifiers, PressHandler handler) override
    {
        ++grabCalls;
        if (refuses) {
            return false;
        }
        grabbedKey = key;
        grabbedModifiers = modifiers;
        m_handler = std::move(handler);
        ++held;
        return true;
    }

    void ungrab() override
    {
        if (m_handler) {
            m_handler = nullptr;
            --held;
        }
    }

    // Delivers a press as the desktop would; false when nothing holds a grab
    // or the service passed the press on.
    bool press(int key, Qt::KeyboardModifiers modifiers) const
    {
        return m_handler && m_handler(HotkeyPress{key, modifiers});
    }

    bool refuses = false;
    int grabCalls = 0;
    // Grabs held now.
    int held = 0;
    int grabbedKey = 0;
    Qt::KeyboardModifiers grabbedModifiers;

private:
    PressHandler m_handler;
};

// A network the test takes down and brings back.
class FakeNetworkReachability final : public NetworkReachability {
public:
    bool isUp() const override { return m_up; }

    void report(bool up)
    {
        m_up = up;
        emit changed(up);
    }

    // The status changes without a report, as between two reports.
    void setUpQuietly(bool up) { m_up = up; }

private:
    bool m_up = true;
};

} // namespace jg::test
