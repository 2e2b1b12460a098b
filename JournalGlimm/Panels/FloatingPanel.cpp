#include "JournalGlimm/Panels/FloatingPanel.h"

#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "Platform/Desktop/DesktopWindows.h"

#include <cmath>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>

namespace jg {

FloatingPanel::FloatingPanel(QWidget* content, const QSize& size)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_content(content)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    content->setParent(this);
    setFixedSize(size);
    m_target = placement(size, screenArea());
    // The native window must exist before the window manager maps it, so it
    // reads the desktops it is asked for.
    create();
    DesktopWindows::showOnAllDesktops(windowHandle());
}

FloatingPanel::~FloatingPanel() = default;

QPoint FloatingPanel::placement(const QSize& size, const QRect& area)
{
    if (area.isEmpty()) {
        return {0, 0};
    }
    return {area.x() + area.width() - size.width() - rightMargin, area.y() + topMargin};
}

QRect FloatingPanel::screenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void FloatingPanel::paintCard(QPainter& painter, const QRectF& card, bool dark)
{
    const PaperCard::Look look{cardRadius, false, PaperElevation::page};
    PaperCard::paintBackground(painter, card, look, dark);
    PaperCard::paintBorder(painter, card, look, dark);
}

void FloatingPanel::present(const QPoint& offset, double seconds)
{
    const bool slides = !StyleEnvironment::reducesMotion();
    move(slides ? m_target + offset : m_target);
    setWindowOpacity(0);
    show();
    animate(m_target, 1, seconds, true);
}

void FloatingPanel::retire(const QPoint& offset, double seconds)
{
    if (m_retiring) {
        return;
    }
    m_retiring = true;
    const bool slides = !StyleEnvironment::reducesMotion();
    animate(slides ? pos() + offset : pos(), 0, seconds, false);
    connect(m_motion, &QAbstractAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
}

void FloatingPanel::animate(const QPoint& to, double opacity, double seconds, bool easeOut)
{
    if (m_motion) {
        m_motion->stop();
        m_motion->deleteLater();
    }
    const QEasingCurve curve(easeOut ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    const int milliseconds = int(std::lround(seconds * 1000));
    auto* group = new QParallelAnimationGroup(this);
    auto* move = new QPropertyAnimation(this, "pos", group);
    move->setEndValue(to);
    move->setDuration(milliseconds);
    move->setEasingCurve(curve);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", group);
    fade->setEndValue(opacity);
    fade->setDuration(milliseconds);
    fade->setEasingCurve(curve);
    group->addAnimation(move);
    group->addAnimation(fade);
    m_motion = group;
    group->start();
}

void FloatingPanel::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit hoverChanged(true);
}

void FloatingPanel::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit hoverChanged(false);
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_content->setGeometry(rect());
}

} // namespace jg
