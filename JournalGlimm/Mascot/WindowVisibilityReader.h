#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace jg {

// Whether the window that shows a widget can currently be seen, for views
// that stop their frame clock while it cannot.
//
// A window counts as visible while it is neither hidden nor minimised and
// the platform has it exposed (or is about to: a window just shown or
// restored counts as visible until its first exposure says otherwise, so
// showing it does not flicker through "hidden"). A window that other windows
// cover entirely cannot be seen where the platform tells (X11 without a
// compositing manager, WindowCoverage); a compositor keeps it to itself on
// X11, as Wayland does by design, where a covered window still counts as
// visible (Wayland compositors do stop exposing windows they do not show,
// which then counts). No window can be seen while the screen is locked or
// blanked (ScreenWatch).
//
// isVisible starts true and changes only when the watched window reports a
// different value: on a change of its visibility, window state, exposure or
// coverage or of the screen's, and once (queued) after the widget first joins
// a window or moves to another one. While the widget has no window nothing is reported and the last value
// stays. GUI thread only.
class WindowVisibilityReader : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)

public:
    // Watches the window of `probe`, which becomes the reader's parent.
    explicit WindowVisibilityReader(QWidget* probe);
    ~WindowVisibilityReader() override;

    bool isVisible() const { return m_visible; }

signals:
    void isVisibleChanged(bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWindow* window);
    void visibilityChanged();
    void report();

    QWidget* m_probe;
    QPointer<QWindow> m_window;
    QList<QMetaObject::Connection> m_connections;
    // The window was shown or restored and has not been exposed since.
    bool m_awaitsExposure = false;
    bool m_visible = true;
};

} // namespace jg
