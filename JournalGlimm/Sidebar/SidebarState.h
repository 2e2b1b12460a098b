#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/ModelTask.h"
#include "JournalGlimm/Sidebar/EntryFilter.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stop_token>
#include <utility>

class QTimeZone;

namespace jg {

class SidebarSearchService;
struct SidebarRequest;

// What the sidebar shows and how the user narrows it: the search text, the
// active filter, the ids of entries that first arrived from the sync target,
// the months opened or closed, the row of every listed entry, and the
// sections published from them. The whole list is published at once from
// the rows already built; a search or filter is answered on the search
// service's thread and published when it is still the newest. The entry
// list itself belongs to the owner, which the state reads through
// `listing` and which tells it (refresh) when the list changed. GUI thread
// only; properties follow ObservedProperty's rule.
class SidebarState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(std::optional<EntryFilter> activeFilter READ activeFilter WRITE setActiveFilter NOTIFY
                   activeFilterChanged)
    Q_PROPERTY(QSet<QString> remoteFirstIDs READ remoteFirstIDs NOTIFY remoteFirstIDsChanged)
    Q_PROPERTY(QMap<QDateTime, bool> monthExpanded READ monthExpanded NOTIFY monthExpandedChanged)
    Q_PROPERTY(QList<SidebarSection> sidebarSections READ sidebarSections NOTIFY sidebarSectionsChanged)
    Q_PROPERTY(qint64 sidebarResultCount READ sidebarResultCount NOTIFY sidebarResultCountChanged)
    Q_PROPERTY(bool sidebarIsFiltered READ sidebarIsFiltered NOTIFY sidebarIsFilteredChanged)
    Q_PROPERTY(qint64 sidebarRevealRequest READ sidebarRevealRequest NOTIFY sidebarRevealRequestChanged)

public:
    using MonthExpansion = QMap<QDateTime, bool>;

    // The entry list as its owner holds it now.
    struct Listing {
        QList<Entry> entries;
        // Raised by the owner on every change of the list; the search index
        // follows it.
        qint64 generation = 0;
        // Nothing is published before the library's first listing.
        bool isLoaded = false;
    };

    // `logSearchTiming` logs how long each search took to be shown.
    SidebarState(std::shared_ptr<ModelClock> clock, bool logSearchTiming, std::function<Listing()> listing,
                 QObject* parent = nullptr);
    ~SidebarState() override;

    SidebarState(const SidebarState&) = delete;
    SidebarState& operator=(const SidebarState&) = delete;

    // The owner's entry list, read now.
    Listing listing() const { return m_listing(); }

    // MARK: Observed

    const QString& searchText() const { return m_searchText; }
    // A change searches again: typing waits for a pause, clearing the field
    // shows the whole list at once.
    void setSearchText(const QString& value);
    const std::optional<EntryFilter>& activeFilter() const { return m_activeFilter; }
    void setActiveFilter(const std::optional<EntryFilter>& value);
    const QSet<QString>& remoteFirstIDs() const { return m_remoteFirstIDs; }
    // A change refreshes the sidebar only under an origin filter.
    void setRemoteFirstIDs(const QSet<QString>& value);
    const MonthExpansion& monthExpanded() const { return m_monthExpanded; }
    // Records whether the user opened or closed one month; always tells.
    void setMonthExpanded(const QDateTime& month, bool expanded);
    const QList<SidebarSection>& sidebarSections() const { return m_sections; }
    qint64 sidebarResultCount() const { return m_resultCount; }
    bool sidebarIsFiltered() const { return m_isFiltered; }
    qint64 sidebarRevealRequest() const { return m_revealRequest; }
    void raiseSidebarRevealRequest();

    // MARK: Filters and order

    // Set the filter (never clear it) and ask the sidebar to reveal the
    // selection, even when the filter was already set.
    void filterByTag(const QString& tag);
    // A blank mood does nothing; a known word of either language becomes its
    // canonical mood, any other the trimmed word in lower case.
    void filterByMood(const QString& mood);
    void filterBySource(EntrySource source);
    void filterByOrigin(EntryOrigin origin);
    // The listed entries after the search text and the filter, in the
    // search's order; computed on every call.
    QList<Entry> filteredEntries() const;
    // The row `offset` rows away from `selected` in the order shown, clamped;
    // without `selected` among them, the last row for offsets below 1, else
    // the first. None while nothing is shown.
    std::optional<QString> adjacentID(const std::optional<QString>& selected, int offset) const;
    // The ids of the rows shown, in order.
    const SidebarOrderedIDs& orderedIDs() const { return m_orderedIDs; }

    // MARK: Rows

    // The row of one entry, in the system's time zone and the interface's
    // locale; `previous`, the entry's last row, lends its word count.
    static SidebarEntryInfo rowInfo(const Entry& entry, const SidebarEntryInfo* previous = nullptr);
    // The rows built for the listed entries, by id.
    const SidebarEntryInfos& infos() const { return m_infos; }
    void setInfos(SidebarEntryInfos infos) { m_infos = std::move(infos); }
    // Hands the rows over (to be released off the window's thread) and
    // keeps none.
    SidebarEntryInfos takeInfos() { return std::exchange(m_infos, {}); }
    // Builds the entry's row again, or drops the row of an id.
    void updateInfo(const Entry& entry);
    void removeInfo(const QString& id) { m_infos.remove(id); }
    // The rows of every entry of `list`, taking the held ones: one built
    // beforehand (`reusing`) for an equal entry, else the held one for an
    // equal entry (without comparing where `unchanged` says so), else a new
    // one. The held rows are updated where they differ rather than copied:
    // a list with one change builds one row. With `dropsEntries`, or ids
    // that `index` does not hold once each, unlisted rows are dropped.
    SidebarEntryInfos rowInfos(const QList<Entry>& list, const QList<bool>& unchanged, bool dropsEntries,
                               const QHash<QString, qsizetype>& index, const SidebarEntryInfos& reusing);

    // MARK: Publishing

    // Whether a search text or a filter narrows the list.
    bool isNarrowed() const;
    // Publishes the sidebar of the current list again, superseding any
    // search under way. `debounce` waits for the next keystroke first;
    // `changedInPlace`: the ids of the only entries that changed since the
    // last refresh, each in its old place and time; empty when not known.
    void refresh(bool debounce, bool animated = false, const QStringList& changedInPlace = {});
    // Supersedes any search under way without publishing.
    void cancelRefresh();
    void publish(const SidebarResult& result, bool animated);
    // A new library gets a new search index.
    void replaceSearchService();
    // Builds the search index in the background, so the first search finds it;
    // `indexed`, when given, is called on the search thread with the number
    // of entries once it is built.
    void prepareSearch(std::function<void(qsizetype)> indexed = {});
    // The service that holds the journal's search index, for other readers
    // of its folded texts.
    const std::shared_ptr<SidebarSearchService>& searchService() const { return m_searchService; }

signals:
    void searchTextChanged();
    void activeFilterChanged();
    void remoteFirstIDsChanged();
    void monthExpandedChanged();
    void sidebarSectionsChanged();
    void sidebarResultCountChanged();
    void sidebarIsFilteredChanged();
    void sidebarRevealRequestChanged();
    // After a publication changed what the sidebar shows: whether views
    // should animate into it.
    void sidebarPublished(bool animated);

private:
    friend struct SidebarStateProbe;

    SidebarResult unfiltered(const QTimeZone& timeZone, const QStringList& changedInPlace) const;
    QCoro::Task<> search(std::shared_ptr<const SidebarRequest> request, qint64 generation, bool debounce,
                         bool animated, std::stop_token stop);

    std::shared_ptr<ModelClock> m_clock;
    bool m_logSearchTiming;
    std::function<Listing()> m_listing;
    QString m_searchText;
    std::optional<EntryFilter> m_activeFilter;
    QSet<QString> m_remoteFirstIDs;
    MonthExpansion m_monthExpanded;
    QList<SidebarSection> m_sections;
    qint64 m_resultCount = 0;
    bool m_isFiltered = false;
    qint64 m_revealRequest = 0;
    SidebarEntryInfos m_infos;
    std::shared_ptr<SidebarSearchService> m_searchService;
    // The refresh under way, and which one may still publish.
    ModelTask m_task;
    qint64 m_generation = 0;
    SidebarOrderedIDs m_orderedIDs;
    std::optional<ModelClock::Instant> m_lastSearchEditAt;
};

} // namespace jg
