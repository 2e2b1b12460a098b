#pragma once

#include "JournalGlimm/Foundation/WindowVisibilityProbe.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace jg {

// The visibility of a real top-level widget: Qt's own view of it, and the
// window manager's desktop where there is one (X11). A widget that is gone
// (or none given) does not exist. Tells of a change after the events that
// may make one: showing, hiding, closing, minimising, activation and
// exposure, read once the event is through.
class WidgetVisibilityProbe final : public WindowVisibilityProbe {
    Q_OBJECT

public:
    explicit WidgetVisibilityProbe(QWidget* window, QObject* parent = nullptr);

    Visibility visibility() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWindow* window);
    void recheck();

    QPointer<QWidget> m_widget;
    QPointer<QWindow> m_window;
    Visibility m_last;
    bool m_recheckQueued = false;
};

} // namespace jg
