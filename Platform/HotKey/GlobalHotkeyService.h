#pragma once

#include <QObject>

namespace jg {

// The global hot key that toggles recording from anywhere. Made with the
// model; nothing is registered yet.
class GlobalHotkeyService final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool isRegistered() const { return false; }
};

} // namespace jg
