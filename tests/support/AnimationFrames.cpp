/*
 * Holds Qt animations at a chosen moment and paints widgets into images. Seeking and measuring
 * pick their animations through one helper and take the length the same way, so both agree on
 * which animations count and where they end.
 */
#include "AnimationFrames.h"

#include <algorithm>
#include <QAbstractAnimation>
#include <QAnimationGroup>
#include <QPainter>
#include <QWidget>

namespace jg::test {

namespace {

QList<QAbstractAnimation*> movingAnimations(QObject& root)
{
    QList<QAbstractAnimation*> moving;
    for (QAbstractAnimation* animation : root.findChildren<QAbstractAnimation*>()) {
        // A group sets its children's time, so only the group is taken. Paused animations stay in,
        // which lets a later seek move them again.
        if (animation->group() != nullptr || animation->state() == QAbstractAnimation::Stopped) {
            continue;
        }
        moving.append(animation);
    }
    return moving;
}

} // namespace

void seekAnimations(QObject& root, int milliseconds)
{
    for (QAbstractAnimation* animation : movingAnimations(root)) {
        animation->pause();
        // An endless loop has a total of -1, so one round counts instead.
        const int length =
            animation->totalDuration() < 0 ? animation->duration() : animation->totalDuration();
        // Asking for 500 ms of a 300 ms animation gives 300. The inner max keeps clamp's bounds in
        // order when the duration is unknown (-1).
        animation->setCurrentTime(std::clamp(milliseconds, 0, std::max(0, length)));
    }
}

int longestAnimation(QObject& root)
{
    int longest = 0;
    for (QAbstractAnimation* animation : movingAnimations(root)) {
        const int length =
            animation->totalDuration() < 0 ? animation->duration() : animation->totalDuration();
        longest = std::max(longest, length);
    }
    return longest;
}

QImage grabbed(QWidget& widget, double scale, const QColor& background)
{
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    widget.render(&image);
    return image;
}

} // namespace jg::test
