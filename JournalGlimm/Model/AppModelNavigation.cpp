// The sidebar's state as the model's and the operations it asks of the model,
// moving the selection, and bringing the main window forward.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Sidebar/SidebarInputs.h"
#include "JournalGlimm/Sidebar/SidebarState.h"

#include <algorithm>
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace jg {

namespace {

// Linux has no hidden application: the application counts as hidden when
// none of its top-level windows is shown.
bool applicationIsHidden()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    // With no top-level windows at all, none_of is true, so the application counts as hidden then
    // too. A minimised window still counts as visible in Qt, so one such window is enough to make
    // this false.
    return std::none_of(windows.cbegin(), windows.cend(),
                        [](const QWidget* window) { return window->isWindow() && window->isVisible(); });
}

void bringForward(QWidget& window)
{
    if (window.isMinimized()) {
        // Only the minimised bit is cleared: a window that was both maximised and minimised comes
        // back maximised.
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

// MARK: - The sidebar's state

const QString& AppModel::searchText() const
{
    // The model holds no second copy of the sidebar's state. This getter and the accessors below
    // pass straight through to m_sidebar, so there is nothing here to keep in step with it.
    return m_sidebar->searchText();
}

void AppModel::setSearchText(const QString& value)
{
    m_sidebar->setSearchText(value);
}

const std::optional<EntryFilter>& AppModel::activeFilter() const
{
    return m_sidebar->activeFilter();
}

void AppModel::setActiveFilter(const std::optional<EntryFilter>& value)
{
    m_sidebar->setActiveFilter(value);
}

const QSet<QString>& AppModel::remoteFirstIDs() const
{
    return m_sidebar->remoteFirstIDs();
}

void AppModel::setRemoteFirstIDs(const QSet<QString>& value)
{
    m_sidebar->setRemoteFirstIDs(value);
}

const AppModel::MonthExpansion& AppModel::monthExpanded() const
{
    return m_sidebar->monthExpanded();
}

void AppModel::setMonthExpanded(const QDateTime& month, bool expanded)
{
    m_sidebar->setMonthExpanded(month, expanded);
}

const QList<SidebarSection>& AppModel::sidebarSections() const
{
    return m_sidebar->sidebarSections();
}

qint64 AppModel::sidebarResultCount() const
{
    return m_sidebar->sidebarResultCount();
}

bool AppModel::sidebarIsFiltered() const
{
    return m_sidebar->sidebarIsFiltered();
}

qint64 AppModel::sidebarRevealRequest() const
{
    return m_sidebar->sidebarRevealRequest();
}

void AppModel::raiseSidebarRevealRequest()
{
    m_sidebar->raiseSidebarRevealRequest();
}

SidebarInputs AppModel::sidebarInputs()
{
    const QPointer<AppModel> model(this);
    // The callbacks are matched by position. The first two take the same argument, so swapping
    // them would still compile and exchange copying with showing. All but the last capture the
    // bare this and may only be called while the model lives; the last goes through the QPointer
    // and answers null once the model is gone.
    SidebarActions actions{
        [this](const QString& id) { copyMarkdown(id); },
        [this](const QString& id) { showInFinder(id); },
        [this](const QString& id, RerunMode mode) { requestRerun(id, mode, std::nullopt); },
        [this](const std::optional<QString>& id) { requestDelete(id); },
        [this] { return monthStats(); },
        [this] { refreshOriginInfo(); },
        [model] { return model ? model->mainWindow() : nullptr; },
    };
    return {*m_sidebar,       *m_entryList,  *m_clock,          *m_dayClock,
            recorderStatus(), *m_tagManager, std::move(actions)};
}

// MARK: - Filters

void AppModel::filterByTag(const QString& tag)
{
    m_sidebar->filterByTag(tag);
}

void AppModel::filterByMood(const QString& mood)
{
    m_sidebar->filterByMood(mood);
}

void AppModel::filterBySource(EntrySource source)
{
    m_sidebar->filterBySource(source);
}

void AppModel::filterByOrigin(EntryOrigin origin)
{
    m_sidebar->filterByOrigin(origin);
}

QList<Entry> AppModel::filteredEntries() const
{
    return m_sidebar->filteredEntries();
}

// MARK: - Selection

void AppModel::selectAdjacent(int offset)
{
    // Without a neighbour to move to, the selection stays as it is instead of being cleared.
    if (const std::optional<QString> target = m_sidebar->adjacentID(selectedID(), offset)) {
        setSelectedID(*target);
    }
}

// MARK: - Windows

void AppModel::showMainWindow()
{
    const bool wasHidden = applicationIsHidden();
    QWidget* window = m_mainWindow;
    // An existing window is reused if it is visible or minimised, or if nothing else of the
    // application is shown. If it is closed while another top-level window is still visible, all
    // three tests fail and the open action below gets the request.
    if (window != nullptr && (wasHidden || window->isVisible() || window->isMinimized())) {
        bringForward(*window);
        return;
    }
    if (m_openMainWindowAction) {
        m_openMainWindowAction();
        return;
    }
    // Reached only without an open action: a closed window that still exists is shown again, and
    // with no window the call does nothing, which is why focusSearch tests m_mainWindow
    // afterwards.
    if (window != nullptr) {
        bringForward(*window);
    }
}

} // namespace jg
