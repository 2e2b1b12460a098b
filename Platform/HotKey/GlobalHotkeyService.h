#pragma once

#include "Platform/HotKey/HotkeyBackend.h"

#include <functional>
#include <memory>
#include <QObject>

namespace jg {

// The one system-wide shortcut, Control-Alt-J, that toggles recording while
// another application is in front. Made with the model, unregistered; the
// model configures it once it starts. A press runs the owner's action in a
// later pass of the event loop, never inside the desktop's callback, so a
// slow action never holds the key handling up. GUI thread only.
class GlobalHotkeyService final : public QObject {
    Q_OBJECT

public:
    static constexpr int key = Qt::Key_J;
    static constexpr Qt::KeyboardModifiers modifiers{Qt::ControlModifier | Qt::AltModifier};

    // The desktop's own backend (HotkeyBackend::system()) unless one is given.
    explicit GlobalHotkeyService(QObject* parent = nullptr);
    explicit GlobalHotkeyService(std::shared_ptr<HotkeyBackend> backend, QObject* parent = nullptr);
    ~GlobalHotkeyService() override;

    // Keeps `action` in place of the previous one; then, when `enabled`,
    // registers the key afresh (never twice), else releases it.
    void configure(bool enabled, std::function<void()> action);
    // Whether the last registration succeeded and still holds.
    bool isRegistered() const { return m_isRegistered; }

private:
    void registerKey();
    void unregisterKey();
    bool handlePress(const HotkeyPress& press);

    std::shared_ptr<HotkeyBackend> m_backend;
    std::function<void()> m_action;
    bool m_isRegistered = false;
    bool m_isGrabbed = false;
};

} // namespace jg
