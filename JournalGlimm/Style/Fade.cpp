#include "JournalGlimm/Style/Fade.h"

#include "JournalGlimm/Style/Motion.h"

#include <cmath>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QWidget>

namespace jg {

Fade::Fade(QWidget* target, double seconds, QEasingCurve curve)
    : QObject(target), m_target(target), m_animation(new QPropertyAnimation(this)),
      m_shown(!target->isHidden())
{
    m_animation->setPropertyName("opacity");
    m_animation->setEasingCurve(curve);
    setSeconds(seconds);
    connect(m_animation, &QPropertyAnimation::finished, this, &Fade::settle);
    // An effect at full opacity draws nothing when the widget is rendered
    // into an image (Qt's shortcut for it skips the source): off while opaque.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_effect) {
            m_effect->setEnabled(value.toDouble() < 1);
        }
    });
}

void Fade::setSeconds(double seconds)
{
    m_animation->setDuration(std::max(1, int(std::lround(seconds * 1000))));
}

void Fade::setShown(bool shown, bool animated)
{
    if (shown == m_shown && m_animation->state() != QAbstractAnimation::Running) {
        // A widget shown or hidden by its owner meanwhile follows the state.
        follow();
        return;
    }
    m_shown = shown;
    const double from = opacity();
    m_animation->stop();
    if (!animated || Motion::reduced() || !m_target->window()->isVisible()) {
        settle();
        return;
    }
    if (!m_effect || m_target->graphicsEffect() != m_effect) {
        m_effect = new QGraphicsOpacityEffect(m_target);
        m_target->setGraphicsEffect(m_effect);
    }
    m_animation->setTargetObject(m_effect);
    m_effect->setEnabled(from < 1);
    m_effect->setOpacity(from);
    m_target->setVisible(true);
    m_animation->setStartValue(from);
    m_animation->setEndValue(shown ? 1.0 : 0.0);
    m_animation->start();
}

void Fade::fadeOutPicture(QWidget* widget, double seconds, QEasingCurve curve)
{
    QWidget* parent = widget->parentWidget();
    if (parent == nullptr || widget->isHidden() || Motion::reduced() || !widget->window()->isVisible()) {
        return;
    }
    auto* picture = new QLabel(parent);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(widget->grab());
    picture->setGeometry(widget->geometry());
    picture->show();
    picture->stackUnder(widget);
    auto* fade = new Fade(picture, seconds, curve);
    connect(fade, &Fade::hidden, picture, &QObject::deleteLater);
    fade->setShown(false);
}

void Fade::hideLeavingPicture()
{
    if (m_shown) {
        fadeOutPicture(m_target, m_animation->duration() / 1000.0, m_animation->easingCurve());
    }
    setShown(false, false);
}

double Fade::opacity() const
{
    if (m_target->isHidden()) {
        return 0;
    }
    return m_effect && m_effect->isEnabled() ? m_effect->opacity() : 1.0;
}

void Fade::settle()
{
    // The effect lives only while the widget crosses: a widget at rest
    // paints plainly (no offscreen pass, sharp text), and one that paints
    // all of its rectangle itself can count as opaque, which no widget under
    // an effect does.
    if (m_effect && m_target->graphicsEffect() == m_effect) {
        m_target->setGraphicsEffect(nullptr);
    }
    follow();
    if (!m_shown) {
        emit hidden();
    }
}

void Fade::follow()
{
    // A child that was never shown counts as hidden only until its parent
    // shows: hiding it says so for good.
    if (!m_shown || m_target->isHidden()) {
        m_target->setVisible(m_shown);
    }
}

} // namespace jg
