/*
 * Covers a page with the lock card on a backdrop and hides the page's own widgets while the lock
 * is locked and the screen is shown. showEvent and lockChanged hide them; lockChanged, hideEvent
 * and the destructor bring them back, with m_hidden holding those to restore. Showing also adds
 * the screen to the lock's count, and m_counted sees to it that it is taken off once. When the
 * screen is hidden with the lock open, a picture of it fades out over the page.
 */
#include "JournalGlimm/Lock/LockScreenView.h"

#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/LockBackdrop.h"
#include "JournalGlimm/Lock/LockCard.h"
#include "JournalGlimm/MainWindow/WindowReader.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <cmath>
#include <QEasingCurve>
#include <QHideEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QShowEvent>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace jg {

namespace {

// A picture of the lock screen as it was, fading out over the journal that
// is already back beneath it; it takes no clicks, no focus and is not read.
class FadingPicture final : public QWidget {
public:
    FadingPicture(const QPixmap& picture, double seconds, QWidget* parent)
        : QWidget(parent), m_picture(picture), m_animation(new QVariantAnimation(this))
    {
        AccessibleDecoration::hide(this);
        setObjectName(QStringLiteral("journal-lock-screen-fading"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        m_animation->setStartValue(1.0);
        m_animation->setEndValue(0.0);
        m_animation->setDuration(int(std::lround(seconds * 1000)));
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_opacity = value.toDouble();
            update();
        });
        // The picture frees itself when its fade ends. deleteLater waits for the event loop,
        // because the animation sending the signal is the picture's own child.
        connect(m_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
    }

    void start() { m_animation->start(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    QVariantAnimation* m_animation;
    double m_opacity = 1;
};

} // namespace

LockScreenView::LockScreenView(AppModel& model, QWidget* parent)
    : LockScreenView(LockScreenInputs::of(model), parent)
{
}

LockScreenView::LockScreenView(const LockScreenInputs& inputs, QWidget* parent)
    : QWidget(parent), m_inputs(inputs), m_lock(&inputs.lock), m_card(new LockCard(inputs))
{
    const QString name = QStringLiteral("journal-lock-screen");
    setObjectName(name);
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(cardMargin, cardMargin, cardMargin, cardMargin);
    // The card was made without a parent; adding it here makes this view its parent, which then
    // frees it.
    layout->addWidget(m_card, 0, Qt::AlignCenter);

    new WindowReader(this, [this](QWidget* window) { windowFound(window); });
    connect(&inputs.lock, &AppLock::isLockedChanged, this, &LockScreenView::lockChanged);
    connect(&inputs.settings, &AppSettings::decorationInEffectChanged, this, qOverload<>(&QWidget::update));
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::isDarkChanged, this, qOverload<>(&QWidget::update));
    }
}

LockScreenView::~LockScreenView()
{
    // Freed while shown (its window's content rebuilt, say): nothing tells
    // the screen it left.
    showJournal();
    // After an ordinary hide m_counted is already false, so the count is not lowered twice.
    if (m_counted && m_lock) {
        m_lock->setLockScreenCount(m_lock->lockScreenCount() - 1);
    }
}

double LockScreenView::fadeOutLength()
{
    return StyleEnvironment::reducesMotion() ? reducedFadeOutSeconds : fadeOutSeconds;
}

void LockScreenView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(dark));
    m_drawnBackdrop = LockBackdrop::paint(painter, rect(), m_inputs.settings.decorationInEffect(), dark);
}

// The lock acts on the window only while locked; a report of none (the
// screen leaving its window) keeps the last window.
void LockScreenView::windowFound(QWidget* window)
{
    if (window == nullptr) {
        return;
    }
    AppLock& lock = m_inputs.lock;
    lock.setCoverWindow(window);
    lock.hideToolbar(window);
    lock.holdKeyboard(window);
}

void LockScreenView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when the window is minimised or restored.
    // The screen keeps its place then, so neither the count nor the journal changes.
    if (event->spontaneous()) {
        return;
    }
    AppLock& lock = m_inputs.lock;
    if (!m_counted) {
        m_counted = true;
        lock.setLockScreenCount(lock.lockScreenCount() + 1);
    }
    lock.refreshCapabilities();
    if (lock.isLocked()) {
        hideJournal();
    }
}

void LockScreenView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_lock) {
        return;
    }
    if (m_counted) {
        m_counted = false;
        m_lock->setLockScreenCount(m_lock->lockScreenCount() - 1);
    }
    // The page's widgets come back before fadeOut lays the picture over them, so the fade uncovers
    // the journal and not an empty page.
    showJournal();
    if (!m_lock->isLocked()) {
        fadeOut();
    }
}

void LockScreenView::lockChanged()
{
    if (!m_inputs.lock.isLocked()) {
        showJournal();
    } else if (isVisible()) {
        // A screen that is not visible leaves the page alone; its next showEvent checks the lock
        // and hides the journal then.
        hideJournal();
    }
}

QWidget* LockScreenView::coveredPage() const
{
    // The screen sits in a holder and the holder in the page, so the page is two levels up. With
    // fewer levels the result is null and the callers do nothing.
    const QWidget* holder = parentWidget();
    return holder != nullptr ? holder->parentWidget() : nullptr;
}

void LockScreenView::hideJournal()
{
    QWidget* page = coveredPage();
    if (page == nullptr) {
        return;
    }
    const QWidget* holder = parentWidget();
    const QWidget* catcher = m_inputs.lock.keyCatcher();
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child that is already hidden is not recorded, so showJournal does not reveal what the
        // page itself had hidden, and a second call adds nothing. isHidden is used and not
        // isVisible, since a child of a page not yet shown is not visible but would appear with
        // it.
        if (child == holder || child == catcher || child->isWindow() || child->isHidden()) {
            continue;
        }
        child->hide();
        m_hidden.append(child);
    }
}

void LockScreenView::showJournal()
{
    // The list is emptied before the first show, so a later call finds nothing to do. A null entry
    // is a widget deleted since it was hidden.
    for (const QPointer<QWidget>& child : std::exchange(m_hidden, {})) {
        if (child) {
            child->show();
        }
    }
}

void LockScreenView::fadeOut()
{
    QWidget* page = coveredPage();
    if (page == nullptr || !page->isVisible()) {
        return;
    }
    // grab() renders the view into a pixmap, which works although the view is already hidden. The
    // page is the picture's parent, so it frees the picture if it goes before the fade ends.
    auto* picture = new FadingPicture(grab(), fadeOutLength(), page);
    picture->setGeometry(QRect(mapTo(page, QPoint(0, 0)), size()));
    picture->show();
    picture->raise();
    picture->start();
}

} // namespace jg
