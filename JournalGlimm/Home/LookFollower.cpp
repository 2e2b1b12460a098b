#include "JournalGlimm/Home/LookFollower.h"

#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <QWidget>

namespace jg {

void LookFollower::follow(QWidget* view, std::function<void()> reduceMotionChanged)
{
    const SystemLook* look = StyleEnvironment::systemLook();
    if (look == m_look) {
        return;
    }
    if (m_look) {
        QObject::disconnect(m_look, nullptr, view, nullptr);
    }
    m_look = look;
    if (look == nullptr) {
        return;
    }
    QObject::connect(look, &SystemLook::reducesMotionChanged, view,
                     [view, react = std::move(reduceMotionChanged)] {
                         react();
                         view->update();
                     });
    QObject::connect(look, &SystemLook::isDarkChanged, view, qOverload<>(&QWidget::update));
}

} // namespace jg
