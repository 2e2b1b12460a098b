#pragma once

#include <QPointer>
#include <QWidget>

namespace jg {

class AppLock;

// Holds the keyboard focus in a locked window so that no field of the
// journal behind the lock screen receives typing: a 1×1 widget that paints
// nothing, offers no context menu and is invisible to assistive technology.
// The lock makes one and moves it between windows. Keys normally stop at
// the lock's own filter first; the catcher answers those that reach it.
class LockKeyCatcher final : public QWidget {
    Q_OBJECT

public:
    explicit LockKeyCatcher(AppLock& lock);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AppLock> m_lock;
};

} // namespace jg
