#pragma once

#include <functional>
#include <QPointer>

class QWidget;

namespace jg {

class SystemLook;

// Keeps an animated view of the home page in step with the installed
// SystemLook: it repaints on a change of appearance, and on a change of
// reduce motion it runs the view's own reaction (a new frame schedule)
// and repaints. The look may be installed after the view is made, so the
// view calls follow() again whenever it is shown.
class LookFollower {
public:
    void follow(QWidget* view, std::function<void()> reduceMotionChanged);

private:
    QPointer<const SystemLook> m_look;
};

} // namespace jg
