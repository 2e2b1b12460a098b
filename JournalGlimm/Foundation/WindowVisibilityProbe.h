#pragma once

#include <QObject>

namespace jg {

// How the main window stands for the user, as the floating recording panel's
// rule reads it: whether it is there, shown, minimised, active, on the
// desktop the user looks at and exposed. A window covered by others cannot be
// told on X11 (the compositor keeps it to itself) nor on Wayland (by design),
// so "exposed" stands in for "not covered": a Wayland compositor stops
// exposing a window it does not show. The application reads the real window;
// tests give a fake. GUI thread only.
class WindowVisibilityProbe : public QObject {
    Q_OBJECT

public:
    struct Visibility {
        bool exists = false;
        bool visible = false;
        bool minimized = false;
        // The window that takes the keyboard.
        bool active = false;
        bool onCurrentDesktop = true;
        bool exposed = false;

        bool operator==(const Visibility&) const = default;
    };

    using QObject::QObject;

    virtual Visibility visibility() const = 0;

    // The user can see the window: it exists, is shown and not minimised, is
    // on the current desktop and is exposed.
    bool isInView() const;
    // The user works in the window: it exists, is active, shown and not
    // minimised.
    bool isActiveAndShown() const;

signals:
    // Any field of visibility() changed.
    void visibilityChanged();
};

} // namespace jg
