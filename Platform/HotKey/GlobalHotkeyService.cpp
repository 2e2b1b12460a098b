#include "Platform/HotKey/GlobalHotkeyService.h"

#include <QMetaObject>
#include <QPointer>

namespace jg {

GlobalHotkeyService::GlobalHotkeyService(QObject* parent) : GlobalHotkeyService(nullptr, parent) {}

GlobalHotkeyService::GlobalHotkeyService(std::shared_ptr<HotkeyBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend))
{
}

GlobalHotkeyService::~GlobalHotkeyService()
{
    unregisterKey();
}

void GlobalHotkeyService::configure(bool enabled, std::function<void()> action)
{
    m_action = std::move(action);
    if (enabled) {
        registerKey();
    } else {
        unregisterKey();
    }
}

// Registering again starts from nothing, so two calls never leave two grabs
// or two handlers.
void GlobalHotkeyService::registerKey()
{
    unregisterKey();
    // The desktop is looked at only when a registration is asked for: a
    // service that stays disabled never opens a connection.
    if (!m_backend) {
        m_backend = HotkeyBackend::system();
    }
    const QPointer<GlobalHotkeyService> self(this);
    m_isGrabbed = m_backend->grab(
        key, modifiers, [self](const HotkeyPress& press) { return self && self->handlePress(press); });
    m_isRegistered = m_isGrabbed;
}

void GlobalHotkeyService::unregisterKey()
{
    m_isRegistered = false;
    if (m_isGrabbed && m_backend) {
        m_backend->ungrab();
    }
    m_isGrabbed = false;
}

bool GlobalHotkeyService::handlePress(const HotkeyPress& press)
{
    if (press.key != key || press.modifiers != modifiers) {
        return false;
    }
    // The action runs after the handler returned; the one current when it
    // runs is the one run.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_action) {
                m_action();
            }
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace jg
