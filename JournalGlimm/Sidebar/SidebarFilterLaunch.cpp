/*
 * Sets the sidebar's filter from command line arguments and, when asked, opens the filter menu
 * with a synthetic click. applyOnce() is the entry point: it acts on its first call in the
 * process, applies the filter at once and leaves the click to a timed wake. The click needs the
 * menu button's frame, which must have been handed over through setMenuFrame() by then. The flag
 * and the frame are shared by the whole process.
 */
#include "JournalGlimm/Sidebar/SidebarFilterLaunch.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Sidebar/SidebarState.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace jg {

namespace {

// GUI thread only, like everything that reads them.
bool applied = false;
// In the coordinates of the window that is clicked, as clickMenu() maps its centre from there to
// the screen. Its width is 0 until a frame is set, which clickMenu() takes as not measured.
QRect measuredMenuFrame;

constexpr double clickDelaySeconds = 2;

// The main window, else the active window, else the first visible one.
QWidget* windowToClick(const std::function<QWidget*()>& mainWindow)
{
    // An empty function counts as having no main window, since calling it would throw.
    if (QWidget* window = mainWindow ? mainWindow() : nullptr) {
        return window;
    }
    if (QWidget* window = QApplication::activeWindow()) {
        return window;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isWindow() && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

std::optional<QString> SidebarFilterLaunch::value(const QStringList& arguments, const QString& name)
{
    const qsizetype index = arguments.indexOf(name);
    // A name that comes last has no value after it. With "app", "--filter-source", "typed" the
    // index is 1 and the value is argument 2, "typed".
    if (index < 0 || index + 1 >= arguments.size()) {
        return std::nullopt;
    }
    return arguments.at(index + 1);
}

void SidebarFilterLaunch::apply(SidebarState& sidebar, const QStringList& arguments)
{
    if (const std::optional<QString> source = value(arguments, QStringLiteral("--filter-source"))) {
        // Any value but these two selects voice.
        const bool typed = *source == QLatin1String("typed") || *source == QLatin1String("text");
        sidebar.filterBySource(typed ? EntrySource::text : EntrySource::voice);
        // A source takes precedence: with both options given, the origin is not looked at.
        return;
    }
    if (const std::optional<QString> raw = value(arguments, QStringLiteral("--filter-origin"))) {
        if (const std::optional<EntryOrigin> origin = EntryOrigins::fromRawValue(*raw)) {
            sidebar.filterByOrigin(*origin);
        }
    }
}

void SidebarFilterLaunch::applyOnce(SidebarState& sidebar, ModelClock& clock,
                                    std::function<QWidget*()> mainWindow, const QStringList& arguments)
{
    if (applied) {
        return;
    }
    // Set before the filter changes, so a call made in response to that change returns at once. It
    // is set even when the arguments hold no filter option.
    applied = true;
    apply(sidebar, arguments);
    if (!arguments.contains(QStringLiteral("--open-filter-menu"))) {
        return;
    }
    // The sidebar state may be destroyed before the wake comes; the pointer is then null and the
    // click is dropped.
    const QPointer<SidebarState> target(&sidebar);
    clock.scheduleWake(clickDelaySeconds, [target, mainWindow = std::move(mainWindow)] {
        if (target) {
            clickMenu(windowToClick(mainWindow));
        }
    });
}

bool SidebarFilterLaunch::wasApplied()
{
    return applied;
}

QRect SidebarFilterLaunch::menuFrame()
{
    return measuredMenuFrame;
}

void SidebarFilterLaunch::setMenuFrame(const QRect& frame)
{
    measuredMenuFrame = frame;
}

void SidebarFilterLaunch::clickMenu(QWidget* window)
{
    QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
    // A widget has no window handle until its native window exists, and the events below are
    // posted to that handle.
    if (handle == nullptr || measuredMenuFrame.width() <= 0) {
        log(QStringLiteral("filter-menu: no window or button frame"));
        return;
    }
    // QRectF keeps the half pixel: a frame starting at 10 and 5 wide has its centre at 12.5.
    const QPointF point = QRectF(measuredMenuFrame).center();
    log(QStringLiteral("filter-menu: clicking at %1,%2 in window %3")
            .arg(qint64(point.x()))
            .arg(qint64(point.y()))
            .arg(quint64(window->winId())));
    const QPointF global = window->mapToGlobal(point);
    // Posted, not sent: the click comes after whatever is already waiting,
    // as a real one would, and goes through the window to the widget under it.
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonPress, point, point, global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // The second button argument lists what is still held, so it is the left button for the press
    // and none for the release. The event queue takes ownership of both events and delivers them
    // in the order they were posted.
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonRelease, point, point, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

} // namespace jg
