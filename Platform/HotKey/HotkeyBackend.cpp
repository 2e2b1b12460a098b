/*
 * Picks the hot key backend by the name of the running Qt platform: "xcb" gets the X11 one, any
 * other name one that refuses each grab. A caller thus sees an ordinary failed grab and needs no
 * platform check of its own.
 */
#include "Platform/HotKey/HotkeyBackend.h"

#include "JournalCore/Support/Log.h"
#include "Platform/HotKey/X11HotkeyBackend.h"

#include <QGuiApplication>

namespace jg {

namespace {

// Wayland and the offscreen platform offer no system-wide grab to a client.
class UnavailableHotkeyBackend final : public HotkeyBackend {
public:
    explicit UnavailableHotkeyBackend(QString platform) : m_platform(std::move(platform)) {}

    bool grab(int, Qt::KeyboardModifiers, PressHandler) override
    {
        // The flag belongs to this object, so repeated grabs on it add no further log lines.
        if (!m_said) {
            m_said = true;
            log(QStringLiteral("hotkey: not on X11 (platform ") + m_platform +
                QStringLiteral("); the global hot key Control-Alt-J is not registered"));
        }
        return false;
    }
    void ungrab() override {}

private:
    QString m_platform;
    bool m_said = false;
};

} // namespace

std::unique_ptr<HotkeyBackend> HotkeyBackend::system()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QStringLiteral("xcb")) {
        return std::make_unique<X11HotkeyBackend>();
    }
    // The name is empty while no QGuiApplication exists.
    return std::make_unique<UnavailableHotkeyBackend>(platform.isEmpty() ? QStringLiteral("none") : platform);
}

} // namespace jg
