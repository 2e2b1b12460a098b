#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QPointer>

class QWindow;

namespace jg {

// Whether top-level windows are fully covered by others, as the X server
// tells the client that asks. Without a compositing manager the server knows;
// under one every window is drawn off screen and reported uncovered, and
// Wayland and offscreen report nothing, so a window there counts as
// uncovered. GUI thread only.
class WindowCoverage : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    static WindowCoverage& instance();

    // Follows `window` from now on; its native window must exist. False
    // where coverage cannot be told.
    bool watch(QWindow* window);
    bool isCovered(const QWindow* window) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void coveredChanged(QWindow* window, bool covered);

private:
    WindowCoverage();

    struct Followed {
        QPointer<QWindow> window;
        bool covered = false;
    };
    QHash<quintptr, Followed> m_windows;
};

} // namespace jg
