#include "JournalGlimm/Panels/FloatingPanel.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/ShadowCache.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "Platform/Desktop/DesktopWindows.h"

#include <cmath>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>

namespace jg {

namespace {

// The blur and offset are the same in both appearances, so the frame around
// the card does not depend on the scheme a panel is given.
constexpr double shadowBlur = 10;
constexpr double shadowOffsetY = 4;

} // namespace

FloatingPanel::FloatingPanel(QWidget* content, const QSize& cardSize, QScreen* screen)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_content(content)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    content->setParent(this);
    content->installEventFilter(this);
    if (screen != nullptr) {
        setScreen(screen);
    }
    // The native window must exist before the window manager maps it, so it
    // reads the desktops it is asked for; its format also tells whether
    // see-through pixels will show.
    create();
    DesktopWindows::showOnAllDesktops(windowHandle());

    m_castsShadow = desktopComposites(windowHandle());
    const QMargins frame = m_castsShadow ? shadowMargins() : QMargins();
    const QPoint cardOrigin(frame.left(), frame.top());
    setFixedSize(cardSize.grownBy(frame));
    content->setGeometry(QRect(cardOrigin, cardSize));
    if (!m_castsShadow) {
        const QPainterPath outline = ContinuousCorners::roundedRect(QRectF(QPointF(), cardSize), cardRadius);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
    m_target = placement(cardSize, screenArea(screen)) - cardOrigin;
}

FloatingPanel::~FloatingPanel() = default;

QScreen* FloatingPanel::screenFor(const MainWindowLookup& mainWindow)
{
    const QWidget* active = QApplication::activeWindow();
    if (active != nullptr && qobject_cast<const FloatingPanel*>(active) == nullptr) {
        return active->screen();
    }
    if (const QWidget* window = mainWindow ? mainWindow() : nullptr) {
        return window->screen();
    }
    return QGuiApplication::primaryScreen();
}

QRect FloatingPanel::screenArea(const QScreen* screen)
{
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QPoint FloatingPanel::placement(const QSize& size, const QRect& area)
{
    if (area.isEmpty()) {
        return {0, 0};
    }
    return {area.x() + area.width() - size.width() - rightMargin, area.y() + topMargin};
}

void FloatingPanel::paintCard(QPainter& painter, const QRectF& card, bool dark)
{
    const PaperCard::Look look{cardRadius, false, PaperElevation::page};
    PaperCard::paintBackground(painter, card, look, dark);
    PaperCard::paintBorder(painter, card, look, dark);
}

PaperCard::Shadow FloatingPanel::windowShadow(bool dark)
{
    return {dark ? 0.45 : 0.16, shadowBlur, shadowOffsetY};
}

QMargins FloatingPanel::shadowMargins()
{
    const int spread = int(std::ceil(ShadowCache::spread(shadowBlur)));
    const int offset = int(std::ceil(shadowOffsetY));
    return {spread, spread - offset, spread, spread + offset};
}

// A frameless window gets no shadow from the window manager, and a painted
// one needs see-through pixels: a window with an alpha channel on a desktop
// that composites. X11 tells through its compositing manager; Wayland always
// composites, and offscreen windows are images.
bool FloatingPanel::desktopComposites(const QWindow* window)
{
    if (window == nullptr) {
        return false;
    }
    // Only X11 can run without a compositor; there the visual Qt found must
    // carry alpha too. Elsewhere (Wayland, offscreen images) every window
    // asked for alpha is blended.
    const std::optional<bool> composited = DesktopWindows::isComposited();
    if (!composited) {
        return window->requestedFormat().hasAlpha();
    }
    return *composited && window->format().hasAlpha();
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

// The card, not the shadow around it, is what the pointer rests on.
bool FloatingPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content) {
        if (event->type() == QEvent::Enter) {
            emit hoverChanged(true);
        } else if (event->type() == QEvent::Leave) {
            emit hoverChanged(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::paintEvent(QPaintEvent*)
{
    if (!m_castsShadow) {
        return;
    }
    QPainter painter(this);
    const PaperCard::Shadow shadow = windowShadow(StyleEnvironment::isDark(this));
    const QRectF card(cardRect());
    const QImage image =
        ShadowCache::shadow(card.size(), cardRadius, shadow.blur, shadow.opacity, devicePixelRatioF());
    const QSizeF around = (image.deviceIndependentSize() - card.size()) / 2;
    painter.drawImage(card.topLeft() - QPointF(around.width(), around.height()) + QPointF(0, shadow.offsetY),
                      image);
}

} // namespace jg
