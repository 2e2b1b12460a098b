#pragma once

#include <memory>
#include <QString>

class QWidget;

namespace jg {

// Tells the user of something that happened while they may be looking
// elsewhere: a sentence for screen-reader users, and a request for the
// user's attention on a window (its taskbar entry is marked once). The
// application uses the shared one; tests install a recorder in its place.
// GUI thread only.
class Announcer {
public:
    virtual ~Announcer() = default;

    // Speaks `text` through the screen reader without moving the focus.
    virtual void announce(const QString& text) = 0;
    // Asks the desktop once to draw attention to `window`; nothing without one.
    virtual void requestAttention(QWidget* window) = 0;

    // The installed announcer, else the desktop's own.
    static Announcer& shared();
    // Makes `announcer` the shared one; none puts the desktop's own back.
    static void install(std::shared_ptr<Announcer> announcer);
};

} // namespace jg
