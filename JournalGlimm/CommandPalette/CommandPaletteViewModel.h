#pragma once

#include "JournalGlimm/CommandPalette/CommandPaletteContext.h"
#include "JournalGlimm/CommandPalette/PaletteRecords.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <stop_token>

class QWidget;

namespace jg {

class AppModel;
class ModelClock;
class PaletteKeyMonitor;

// The state behind the "Jump to…" palette for one opening: the query, the
// groups on screen, the selected and the hovered row. Made fresh by each
// palette view, attached when the view first shows and detached when it
// goes away.
//
// Attaching shows the five newest entries and the actions at once, then
// brings the full index up to the entries on a worker. The index is kept
// between openings and, once the palette has opened, brought up to each
// change of the entries in the background, so a later opening finds it
// current. Every change of the query starts a
// search on a worker over copies of what it needs; the GUI thread only
// stores the query, starts the job and publishes finished results, and a
// result is published only while its generation is the latest, so a slow
// search never overwrites a newer one. Running a row closes the palette
// first, then acts on the model; the steps that open another window wait
// 50 ms on the model's clock so they start after the palette is gone.
//
// GUI thread only. Holds the model weakly; writes nothing and logs nothing.
class CommandPaletteViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString resultsQuery READ resultsQuery NOTIFY resultsQueryChanged)
    Q_PROPERTY(qint64 resultsGeneration READ resultsGeneration NOTIFY resultsGenerationChanged)
    Q_PROPERTY(std::optional<QString> selectedID READ selectedID NOTIFY selectedIDChanged)
    Q_PROPERTY(std::optional<QString> hoveredID READ hoveredID WRITE setHoveredID NOTIFY hoveredIDChanged)
    Q_PROPERTY(bool indexReady READ indexReady NOTIFY indexReadyChanged)
    Q_PROPERTY(bool isAttached READ isAttached NOTIFY isAttachedChanged)

public:
    using Timing = CommandPaletteTiming;

    // The palette engine: the groups for a query as typed. Runs on a worker
    // and should return early (anything) once `stop` is requested.
    using Engine = std::function<QList<CommandPaletteGroup>(
        const QString& query, const CommandPaletteIndex& index, const QDateTime& now, const QString& localeId,
        const CommandPaletteContext& context, std::stop_token stop)>;
    // The full index over the entries; runs on a worker.
    using IndexBuilder = std::function<CommandPaletteIndex(
        const QList<Entry>& entries, const CalendarContext& calendar, const QString& localeId)>;

    // The index build's outcome, shared by every step that waits for it.
    struct BuiltIndex {
        CommandPaletteIndex index;
        double milliseconds = 0;
    };

    static constexpr double deferredStepSeconds = 0.05;

    // The real engine and the index kept between openings unless given.
    explicit CommandPaletteViewModel(Engine engine = {}, IndexBuilder buildIndex = {},
                                     QObject* parent = nullptr);
    ~CommandPaletteViewModel() override;

    // The attached palette, if one is.
    static QPointer<CommandPaletteViewModel> current();

    // Starts the opening: shows the empty query's groups, builds the index and
    // installs the key monitor. Does nothing when already attached.
    void attach(AppModel& model);
    // Ends it: stops the search, forgets the index build and removes the key
    // monitor. A detached view model is not attached again.
    void detach();
    // Asks the model to hide the palette.
    void close();
    // Moves the selection by `delta` rows, clamped to the list; no wrapping.
    void move(int delta);
    void runSelected();
    // Closes the palette and carries out the row's command on the model.
    void run(const CommandPaletteItem& item);

    // Whether the palette takes this key press of `window`, and if so what
    // it does with it. `characters` is the key's text without modifiers;
    // `composing` whether an input method is composing in the focused field.
    // Only Shift, Ctrl, Alt and Meta of `modifiers` count; Ctrl stands for
    // both of the two command keys of other desktops.
    enum class KeyAction { none, runSelected, close, moveDown, moveUp };
    KeyAction keyAction(int key, const QString& characters, Qt::KeyboardModifiers modifiers, QWidget* window,
                        bool composing) const;
    // Decides and acts; true when the key was consumed.
    bool handleKey(int key, const QString& characters, Qt::KeyboardModifiers modifiers, QWidget* window,
                   bool composing);

    // Runs `action` on the GUI thread after `seconds` of the clock's
    // continuous time, or at once when `stop` is requested first. Nothing
    // keeps the step: it runs whether or not its starter still exists.
    static void later(ModelClock& clock, double seconds, std::function<void()> action,
                      std::stop_token stop = {});

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    const QList<CommandPaletteGroup>& groups() const { return m_groups; }
    const QList<CommandPaletteItem>& items() const { return m_items; }
    const QString& resultsQuery() const { return m_resultsQuery; }
    qint64 resultsGeneration() const { return m_resultsGeneration; }
    const std::optional<QString>& selectedID() const { return m_selectedID; }
    const std::optional<QString>& hoveredID() const { return m_hoveredID; }
    void setHoveredID(const std::optional<QString>& id);
    bool indexReady() const { return m_indexReady; }
    bool isAttached() const { return m_isAttached; }

    std::optional<CommandPaletteItem> selectedItem() const;
    bool showsNoMatches() const;

    const CommandPaletteContext& context() const { return m_context; }
    const std::optional<Timing>& lastTiming() const { return m_lastTiming; }
    double indexMilliseconds() const { return m_indexMilliseconds; }
    double indexReadyMilliseconds() const { return m_indexReadyMilliseconds; }
    const std::optional<QString>& lastTrendsScroll() const { return m_lastTrendsScroll; }
    // Searches started so far (a blank query starts none).
    int searchesStarted() const { return m_searchesStarted; }

signals:
    void queryChanged();
    void groupsChanged();
    void resultsQueryChanged();
    void resultsGenerationChanged();
    void selectedIDChanged();
    void hoveredIDChanged();
    void indexReadyChanged();
    void isAttachedChanged();

private:
    friend class PaletteSearch;

    void search();
    void apply(const QList<CommandPaletteGroup>& groups, const QString& query, qint64 generation,
               double computeMilliseconds);
    void setSelectedID(const std::optional<QString>& id);
    void installKeyMonitor();
    void perform(PaletteAction action, AppModel& model);
    void indexArrived(const BuiltIndex& built, std::chrono::steady_clock::time_point started);

    Engine m_engine;
    IndexBuilder m_buildIndex;
    // With the kept index, which then follows the model's entries from the
    // first opening on (PaletteIndexFollower).
    bool m_followsLibrary = false;

    QString m_query;
    QList<CommandPaletteGroup> m_groups;
    QString m_resultsQuery;
    qint64 m_resultsGeneration = 0;
    std::optional<QString> m_selectedID;
    std::optional<QString> m_hoveredID;
    bool m_indexReady = false;
    bool m_isAttached = false;
    bool m_wasAttached = false;
    QList<CommandPaletteItem> m_items;
    QPointer<AppModel> m_model;
    CommandPaletteContext m_context;
    QList<CommandPaletteGroup> m_emptyGroups;
    std::optional<QFuture<BuiltIndex>> m_indexTask;
    std::stop_source m_searchStop;
    qint64 m_generation = 0;
    QPointer<PaletteKeyMonitor> m_keyMonitor;
    std::optional<std::chrono::steady_clock::time_point> m_typedAt;
    std::optional<Timing> m_lastTiming;
    double m_indexMilliseconds = 0;
    double m_indexReadyMilliseconds = 0;
    std::optional<QString> m_lastTrendsScroll;
    int m_searchesStarted = 0;
};

} // namespace jg
