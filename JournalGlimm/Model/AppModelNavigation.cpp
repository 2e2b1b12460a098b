// Filters of the sidebar, moving the selection, and bringing the main window
// forward.
#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Model/AppModel.h"

#include <algorithm>
#include <QApplication>
#include <QWidget>

namespace jg {

namespace {

// Linux has no hidden application: the application counts as hidden when
// none of its top-level windows is shown.
bool applicationIsHidden()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.cbegin(), windows.cend(),
                        [](const QWidget* window) { return window->isWindow() && window->isVisible(); });
}

void bringForward(QWidget& window)
{
    if (window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

// MARK: - Filters

void AppModel::filterByTag(const QString& tag)
{
    setActiveFilter(EntryFilter::tag(tag));
    raiseSidebarRevealRequest();
}

void AppModel::filterByMood(const QString& mood)
{
    const std::optional<QString> key = MoodText::filterKey(mood);
    if (!key) {
        return;
    }
    setActiveFilter(EntryFilter::mood(*key));
    raiseSidebarRevealRequest();
}

void AppModel::filterBySource(EntrySource source)
{
    setActiveFilter(EntryFilter::source(source));
    raiseSidebarRevealRequest();
}

void AppModel::filterByOrigin(EntryOrigin origin)
{
    setActiveFilter(EntryFilter::origin(origin));
    raiseSidebarRevealRequest();
}

QList<Entry> AppModel::filteredEntries() const
{
    QList<Entry> found = EntrySearch::filter(m_entries, m_searchText);
    if (m_activeFilter) {
        found.removeIf([this](const Entry& entry) {
            return !m_activeFilter->keeps(entry, MoodText::filterKey(entry.mood), m_remoteFirstIDs);
        });
    }
    return found;
}

// MARK: - Selection

void AppModel::selectAdjacent(int offset)
{
    if (m_sidebarOrderedIDs.isEmpty()) {
        return;
    }
    const qsizetype last = m_sidebarOrderedIDs.size() - 1;
    const qsizetype current = m_selectedID ? m_sidebarOrderedIDs.indexOf(*m_selectedID) : -1;
    qsizetype target = 0;
    if (current >= 0) {
        target = std::clamp<qsizetype>(current + offset, 0, last);
    } else {
        target = offset < 1 ? last : 0;
    }
    setSelectedID(m_sidebarOrderedIDs.at(target));
}

// MARK: - Windows

void AppModel::showMainWindow()
{
    const bool wasHidden = applicationIsHidden();
    QWidget* window = m_mainWindow;
    if (window != nullptr && (wasHidden || window->isVisible() || window->isMinimized())) {
        bringForward(*window);
        return;
    }
    if (m_openMainWindowAction) {
        m_openMainWindowAction();
        return;
    }
    if (window != nullptr) {
        bringForward(*window);
    }
}

} // namespace jg
