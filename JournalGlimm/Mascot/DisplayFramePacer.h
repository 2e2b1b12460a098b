#pragma once

#include <functional>
#include <QList>
#include <QObject>
#include <QPointer>

class QWindow;

namespace jg {

// The display's frame requests of one window, shared by every timeline drawn
// in it. A timeline waits with a callback; the pacer asks the window for one
// update request (QWindow::requestUpdate) and, when it comes, calls every
// callback that waited for it.
//
// The request ends here. A widget window answers an update request by
// repainting every widget in it, while a frame needs only its own host
// repainted, which the timeline asks for itself; passing the request on made
// the whole main window repaint at the mascot's pace. A request nobody waited
// for goes on to the window as before. GUI thread only.
class DisplayFramePacer : public QObject {
    Q_OBJECT

public:
    // The window's pacer, made on first use; it lives as long as the window.
    static DisplayFramePacer& of(QWindow& window);

    // `frame` runs at the window's next update request, unless `waiter` is
    // gone by then; waiting again replaces the callback.
    void wait(QObject* waiter, std::function<void()> frame);
    void cancel(const QObject* waiter);
    bool isWaiting(const QObject* waiter) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DisplayFramePacer(QWindow& window);
    void deliverFrames();

    struct Waiting {
        QPointer<QObject> waiter;
        std::function<void()> frame;
    };

    QWindow& m_window;
    QList<Waiting> m_waiting;
};

} // namespace jg
