/*
 * Holds the state behind a search palette: it turns the typed query into grouped rows, keeps the
 * selected row, maps keys to actions and runs the chosen row's command. attach() comes first; it
 * shows the rows of the empty query at once and starts the index build on a worker. Each later
 * query goes through search() to a coroutine that waits for that index, runs the engine off the
 * GUI thread and returns through apply(). A generation counter and a stop source, both renewed by
 * search(), keep a late result from replacing a newer one. Running a row closes the palette first,
 * and some commands then wait for a short delay or the next turn of the event loop.
 */
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/CommandPalette/CommandPaletteResults.h"
#include "JournalGlimm/CommandPalette/PaletteIndexCache.h"
#include "JournalGlimm/CommandPalette/PaletteIndexFollower.h"
#include "JournalGlimm/CommandPalette/PaletteKeyMonitor.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Tags/FindReplaceController.h"

#include <algorithm>
#include <chrono>
#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

namespace jg {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The QPointer turns null by itself when the view model is destroyed, so a reader of this shared
// slot gets null and not a dangling pointer.
QPointer<CommandPaletteViewModel>& currentInstance()
{
    static QPointer<CommandPaletteViewModel> instance;
    return instance;
}

double millisecondsSince(SteadyClock::time_point start)
{
    return CommandPaletteTiming::milliseconds(SteadyClock::now() - start);
}

// Text of spaces alone counts as blank, so "  " brings up the same rows as an empty field.
bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Flattens the groups in their order, so move() can step across group borders: groups of 2 and 3
// rows give positions 0 to 4.
QList<CommandPaletteItem> rowsOf(const QList<CommandPaletteGroup>& groups)
{
    QList<CommandPaletteItem> rows;
    for (const CommandPaletteGroup& group : groups) {
        rows += group.items;
    }
    return rows;
}

// The engine's result with the time it took on the worker.
struct ComputedResults {
    // Stays empty when the search was stopped before the engine began; run() then drops the result
    // at its last stop check.
    QList<CommandPaletteGroup> groups;
    double milliseconds = 0;
};

// The parameters are taken by value because the coroutine outlives the call that starts it: its
// frame keeps the clock and the action alive through the wait.
QCoro::Task<> deferredStep(std::shared_ptr<ModelClock> clock, double seconds, std::function<void()> action,
                           std::stop_token stop)
{
    // A cancelled wait still runs the step, only sooner.
    QCoro::Task<bool> sleeping = clock->sleep(seconds, std::move(stop));
    co_await sleeping;
    action();
}

} // namespace

// The two GUI-thread tasks an opening starts. Each holds the view model
// weakly and looks again after every wait.
class PaletteSearch {
public:
    // attach() starts this without awaiting it. The view model may be destroyed during the wait,
    // hence the weak pointer and the check after it.
    static QCoro::Task<> awaitIndex(QPointer<CommandPaletteViewModel> self,
                                    QFuture<CommandPaletteViewModel::BuiltIndex> indexTask,
                                    SteadyClock::time_point started)
    {
        const CommandPaletteViewModel::BuiltIndex built = co_await indexTask;
        if (self) {
            self->indexArrived(built, started);
        }
    }

    // A snapshot of what one search needs. The worker reads this copy and not the view model, so
    // the GUI thread may change the query meanwhile.
    struct Request {
        CommandPaletteViewModel::Engine engine;
        QFuture<CommandPaletteViewModel::BuiltIndex> indexTask;
        QString query;
        QDateTime now;
        QString localeId;
        CommandPaletteContext context;
        qint64 generation = 0;
        std::stop_token stop;
    };

    static QCoro::Task<> run(QPointer<CommandPaletteViewModel> self, Request request)
    {
        // Typing while the index builds waits for it here: no keystroke is lost.
        const CommandPaletteViewModel::BuiltIndex built = co_await request.indexTask;
        // Each keystroke stops the search before it. If "a", "ab" and "abc" are typed while the
        // index builds, three coroutines wait here, and the first two end at this check.
        if (request.stop.stop_requested()) {
            co_return;
        }
        // Named, not a temporary inside the co_await: g++ 12 destroys such
        // temporaries twice.
        QFuture<ComputedResults> computing = QtConcurrent::run([request, index = built.index] {
            ComputedResults result;
            // The task may have sat in the thread pool's queue for a while, so it looks once more
            // before starting the engine.
            if (request.stop.stop_requested()) {
                return result;
            }
            const SteadyClock::time_point start = SteadyClock::now();
            result.groups = request.engine(request.query, index, request.now, request.localeId,
                                           request.context, request.stop);
            // Covers the engine alone, without the wait for the index or for a free thread.
            result.milliseconds = millisecondsSince(start);
            return result;
        });
        const ComputedResults computed = co_await computing;
        // The wait gave the GUI thread time to start a newer search, detach or destroy the view
        // model, so both conditions are tested again before anything is touched.
        if (request.stop.stop_requested() || !self) {
            co_return;
        }
        self->apply(computed.groups, request.query, request.generation, computed.milliseconds);
    }
};

CommandPaletteViewModel::CommandPaletteViewModel(Engine engine, IndexBuilder buildIndex, QObject* parent)
    : QObject(parent), m_engine(std::move(engine)), m_buildIndex(std::move(buildIndex))
{
    // An empty engine or index builder is replaced by the standard one, so later code can call
    // both without a test.
    if (!m_engine) {
        m_engine = [](const QString& query, const CommandPaletteIndex& index, const QDateTime& now,
                      const QString& localeId, const CommandPaletteContext& context, std::stop_token stop) {
            return CommandPalette::results(query, index, {}, now, localeId, context, std::move(stop));
        };
    }
    if (!m_buildIndex) {
        // Set only with the standard builder: a caller that brings its own builder gets no
        // follower started in attach().
        m_followsLibrary = true;
        m_buildIndex = [](const QList<Entry>& entries, const CalendarContext& calendar,
                          const QString& localeId) {
            return PaletteIndexCache::shared().indexFor(entries, calendar, localeId);
        };
    }
}

// detach() can run twice, once by a caller and once here: the second time it finds no key monitor
// and sends no signal.
CommandPaletteViewModel::~CommandPaletteViewModel()
{
    detach();
}

QPointer<CommandPaletteViewModel> CommandPaletteViewModel::current()
{
    return currentInstance();
}

// MARK: - Opening

void CommandPaletteViewModel::attach(AppModel& model)
{
    // An instance serves a single opening. detach() resets m_isAttached but leaves m_wasAttached
    // set, so attaching again does nothing and a new opening needs a new view model.
    if (m_isAttached || m_wasAttached) {
        return;
    }
    m_isAttached = true;
    m_wasAttached = true;
    m_model = &model;
    currentInstance() = this;

    // The context is read once per opening and copied into each search, so all result sets of this
    // opening are built under the same conditions.
    const AppSettings& settings = model.settings();
    const VoiceRecorder::State recorder = model.recorder().state();
    // Choosing a provider is not enough; it must be configured too.
    m_context.syncAvailable = settings.syncKind() != SyncProviderKind::off && settings.isSyncConfigured();
    m_context.lockAvailable = settings.lockEnabled();
    // A paused recording still counts as a recording in progress.
    m_context.isRecording =
        recorder == VoiceRecorder::State::recording || recorder == VoiceRecorder::State::paused;

    // The rows of the empty query come from the five newest entries, on
    // this thread, so the palette shows them before the full index exists.
    const QList<Entry> entries = model.entries();
    // The locale and calendar are read once here and given to both the first rows and the index
    // build, so the two agree.
    const QString localeId = L10n::localeId();
    const CalendarContext calendar = CalendarContext::current();
    // Kept for the whole opening: clearing the field later shows these rows again without a new
    // computation.
    m_emptyGroups =
        CommandPalette::results(QString(), entries, {}, model.clock().now(), localeId, m_context, calendar);
    apply(m_emptyGroups, QString(), m_generation, 0);

    // Two clocks run: this one also counts the time in the pool's queue and the way back to the
    // GUI thread, the one inside the task only the build.
    const SteadyClock::time_point started = SteadyClock::now();
    // Everything is captured by value. The worker touches neither the model nor this object, so
    // either may change or go away during the build.
    m_indexTask = QtConcurrent::run([buildIndex = m_buildIndex, entries, calendar, localeId] {
        const SteadyClock::time_point start = SteadyClock::now();
        BuiltIndex built;
        built.index = buildIndex(entries, calendar, localeId);
        built.milliseconds = millisecondsSince(start);
        return built;
    });
    // The future stays in m_indexTask, and every search awaits that same one, so the index is
    // built once per opening however much is typed.
    PaletteSearch::awaitIndex(this, *m_indexTask, started);
    if (m_followsLibrary) {
        PaletteIndexFollower::follow(model);
    }
    installKeyMonitor();
    // Sent last, so a listener finds the rows, the index task and the key monitor already in
    // place.
    emit isAttachedChanged();
}

// Records both times. A build of 40 ms that first queued for 5 ms gives 40 for the index and at
// least 45 until ready.
void CommandPaletteViewModel::indexArrived(const BuiltIndex& built,
                                           std::chrono::steady_clock::time_point started)
{
    m_indexMilliseconds = built.milliseconds;
    m_indexReadyMilliseconds = millisecondsSince(started);
    if (!m_indexReady) {
        m_indexReady = true;
        emit indexReadyChanged();
    }
}

// Stops the running search and removes the key monitor, but leaves the model pointer and the last
// rows as they are.
void CommandPaletteViewModel::detach()
{
    m_searchStop.request_stop();
    delete m_keyMonitor.data();
    // A newer view model may have taken the slot in its own attach(); the comparison keeps this
    // one from clearing it.
    if (currentInstance() == this) {
        currentInstance() = nullptr;
    }
    if (m_isAttached) {
        m_isAttached = false;
        emit isAttachedChanged();
    }
}

void CommandPaletteViewModel::installKeyMonitor()
{
    if (!m_keyMonitor) {
        m_keyMonitor = new PaletteKeyMonitor(*this);
    }
}

// Only lowers the model's flag. It does not detach; the key handling stops because keyAction()
// tests the same flag.
void CommandPaletteViewModel::close()
{
    if (m_model) {
        m_model->setShowingCommandPalette(false);
    }
}

// MARK: - Searching

void CommandPaletteViewModel::setQuery(const QString& query)
{
    // Setting the same text again starts no search, so the current selection stays where it is.
    if (query == m_query) {
        return;
    }
    m_query = query;
    emit queryChanged();
    search();
}

void CommandPaletteViewModel::search()
{
    // Raised before the early returns below, so a blank query also makes results still under way
    // outdated.
    ++m_generation;
    m_typedAt = SteadyClock::now();
    // The order matters: the old source is stopped first, then replaced. A stop source cannot be
    // reset, so a token from the old one would stop the new search at once.
    m_searchStop.request_stop();
    m_searchStop = std::stop_source();
    // Blank text needs neither index nor worker; the rows saved by attach() are shown immediately.
    if (isBlank(m_query)) {
        apply(m_emptyGroups, m_query, m_generation, 0);
        return;
    }
    // Before attach() there is no index to wait for. The query is kept, but no search starts.
    if (!m_indexTask) {
        return;
    }
    ++m_searchesStarted;
    PaletteSearch::Request request{
        m_engine,         *m_indexTask,
        m_query,          m_model ? m_model->clock().now() : QDateTime::currentDateTimeUtc(),
        L10n::localeId(), m_context,
        m_generation,     m_searchStop.get_token()};
    PaletteSearch::run(this, std::move(request));
}

// The one place where a result set takes effect. Rows and query are stored before the selection is
// set, so a listener to the selection already sees the rows it belongs to.
void CommandPaletteViewModel::apply(const QList<CommandPaletteGroup>& groups, const QString& query,
                                    qint64 generation, double computeMilliseconds)
{
    // If "a" was generation 1 and "ab" generation 2, a late result for 1 ends here and leaves the
    // rows of 2 alone.
    if (generation != m_generation) {
        return;
    }
    const SteadyClock::time_point start = SteadyClock::now();
    // Equal groups send no signal, which spares listeners a rebuild when another letter changes
    // nothing in the results.
    if (groups != m_groups) {
        m_groups = groups;
        m_items = rowsOf(groups);
        emit groupsChanged();
    }
    if (query != m_resultsQuery) {
        m_resultsQuery = query;
        emit resultsQueryChanged();
    }
    // Counts every accepted set, even one with the same rows, so listeners can notice it when
    // groupsChanged stays silent.
    ++m_resultsGeneration;
    emit resultsGenerationChanged();
    // Every result set starts at its first row; a selection never carries
    // over from one set to the next.
    setSelectedID(m_items.isEmpty() ? std::nullopt : std::optional<QString>(m_items.first().id));
    setHoveredID(std::nullopt);
    // The apply time includes the slots connected directly to the signals above. The total since
    // typing is 0 when no search has been made yet.
    m_lastTiming = Timing{query, computeMilliseconds, millisecondsSince(start),
                          m_typedAt ? millisecondsSince(*m_typedAt) : 0};
}

// MARK: - Selection

void CommandPaletteViewModel::setSelectedID(const std::optional<QString>& id)
{
    if (id != m_selectedID) {
        m_selectedID = id;
        emit selectedIDChanged();
    }
}

void CommandPaletteViewModel::setHoveredID(const std::optional<QString>& id)
{
    if (id != m_hoveredID) {
        m_hoveredID = id;
        emit hoveredIDChanged();
    }
}

// Looks the row up by its id and returns a copy. An id that is not among the current rows gives
// nothing.
std::optional<CommandPaletteItem> CommandPaletteViewModel::selectedItem() const
{
    if (!m_selectedID) {
        return std::nullopt;
    }
    for (const CommandPaletteItem& item : m_items) {
        if (item.id == *m_selectedID) {
            return item;
        }
    }
    return std::nullopt;
}

// Judges by the query the rows belong to, not by the text in the field, so newly typed text has no
// effect until its results arrive. Rows of the search kind do not count as matches: one such row
// alone gives true, and so does an empty list.
bool CommandPaletteViewModel::showsNoMatches() const
{
    if (isBlank(m_resultsQuery)) {
        return false;
    }
    return std::all_of(m_items.begin(), m_items.end(), [](const CommandPaletteItem& item) {
        return item.kind == CommandPaletteItem::Kind::search;
    });
}

void CommandPaletteViewModel::move(int delta)
{
    if (m_items.isEmpty()) {
        return;
    }
    // Without a selection the count starts before the first row: down gives -1 + 1 = 0, and up
    // gives -2, which is clamped to 0.
    qsizetype position = -1;
    if (m_selectedID) {
        for (qsizetype index = 0; index < m_items.size(); ++index) {
            if (m_items[index].id == *m_selectedID) {
                position = index;
                break;
            }
        }
    }
    // The ends hold and do not wrap: with five rows, down from position 4 gives 5 and is clamped
    // back to 4.
    const qsizetype target = std::clamp<qsizetype>(position + delta, 0, m_items.size() - 1);
    setSelectedID(m_items[target].id);
}

// MARK: - Keys

CommandPaletteViewModel::KeyAction CommandPaletteViewModel::keyAction(int key, const QString& characters,
                                                                      Qt::KeyboardModifiers modifiers,
                                                                      QWidget* window, bool composing) const
{
    // Decides only and changes nothing. Keys are turned down unless the palette is attached and
    // showing and the journal is unlocked.
    if (!m_isAttached || !m_model || !m_model->showingCommandPalette() || m_model->appLock().isLocked()) {
        return KeyAction::none;
    }
    // Keys for another window, or for the main window while a sheet is attached to it, are not the
    // palette's.
    if (window == nullptr || window != m_model->mainWindow() || AttachedSheet::of(window) != nullptr) {
        return KeyAction::none;
    }
    // Drops the keypad flag, which Qt sets for the Enter key of the number block; otherwise that
    // key would not count as plain.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool plain = held == Qt::NoModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // While an input method is composing, Return belongs to it and must not run a row; the
        // same holds for Escape below.
        return plain && !composing ? KeyAction::runSelected : KeyAction::none;
    }
    if (plain) {
        switch (key) {
        case Qt::Key_Escape:
            return composing ? KeyAction::none : KeyAction::close;
        case Qt::Key_Down:
            return KeyAction::moveDown;
        case Qt::Key_Up:
            return KeyAction::moveUp;
        default:
            return KeyAction::none;
        }
    }
    // One Ctrl here for the command and control keys of other desktops.
    if (held == Qt::ControlModifier) {
        if (characters.toLower() == QLatin1String("k")) {
            return KeyAction::close;
        }
        if (characters == QLatin1String("n")) {
            return KeyAction::moveDown;
        }
        if (characters == QLatin1String("p")) {
            return KeyAction::moveUp;
        }
    }
    return KeyAction::none;
}

// Returns whether the palette took the key; false means it did nothing with it.
bool CommandPaletteViewModel::handleKey(int key, const QString& characters, Qt::KeyboardModifiers modifiers,
                                        QWidget* window, bool composing)
{
    switch (keyAction(key, characters, modifiers, window, composing)) {
    case KeyAction::none:
        return false;
    case KeyAction::runSelected:
        // Taken even with nothing selected: the palette stays open.
        runSelected();
        return true;
    case KeyAction::close:
        close();
        return true;
    case KeyAction::moveDown:
        move(1);
        return true;
    case KeyAction::moveUp:
        move(-1);
        return true;
    }
    return false;
}

// MARK: - Running rows

void CommandPaletteViewModel::runSelected()
{
    // selectedItem() hands out a copy, so the row stays valid during run() even if the list of
    // rows changes.
    if (const std::optional<CommandPaletteItem> item = selectedItem()) {
        run(*item);
    }
}

// The clock must be owned by a shared pointer, or shared_from_this() throws. Nobody awaits the
// step, so the action has to check for itself that what it uses still exists.
void CommandPaletteViewModel::later(ModelClock& clock, double seconds, std::function<void()> action,
                                    std::stop_token stop)
{
    deferredStep(clock.shared_from_this(), seconds, std::move(action), std::move(stop));
}

namespace {

// Brings the main window forward with the focus in its search field, once
// the palette is gone.
void focusSearchLater(AppModel& model)
{
    CommandPaletteViewModel::later(model.clock(), CommandPaletteViewModel::deferredStepSeconds,
                                   [model = QPointer<AppModel>(&model)] {
                                       if (model) {
                                           model->focusSearch();
                                       }
                                   });
}

// A step that acts on the model only, 50 ms after the palette closed.
void deferOnModel(AppModel& model, std::function<void(AppModel&)> step)
{
    CommandPaletteViewModel::later(model.clock(), CommandPaletteViewModel::deferredStepSeconds,
                                   [model = QPointer<AppModel>(&model), step = std::move(step)] {
                                       // The model is held weakly, as it may be destroyed during
                                       // the delay; the step is then skipped.
                                       if (model) {
                                           step(*model);
                                       }
                                   });
}

} // namespace

void CommandPaletteViewModel::run(const CommandPaletteItem& item)
{
    if (!m_model) {
        return;
    }
    AppModel& model = *m_model;
    // Closed before the command is carried out, so the command finds the palette's flag already
    // lowered.
    close();
    using Command = CommandPaletteCommand;
    // The branch is picked by the command's type. A new type without a branch here still compiles
    // and does nothing beyond closing the palette.
    std::visit(
        [&](const auto& command) {
            using T = std::decay_t<decltype(command)>;
            if constexpr (std::is_same_v<T, Command::OpenEntry>) {
                model.setSelectedID(command.entryID);
            } else if constexpr (std::is_same_v<T, Command::GoToDay>) {
                model.setSelectedID(command.entryID);
            } else if constexpr (std::is_same_v<T, Command::OpenCalendar>) {
                // The month is set first, so it is in place by the time the calendar is shown.
                model.setCalendarMonth(command.month);
                model.setSelectedID(std::nullopt);
                model.setShowingCalendar(true);
            } else if constexpr (std::is_same_v<T, Command::FilterTag>) {
                model.filterByTag(command.tag);
            } else if constexpr (std::is_same_v<T, Command::FilterMood>) {
                model.filterByMood(command.mood);
            } else if constexpr (std::is_same_v<T, Command::SearchAll>) {
                // The sidebar and the search text change at once; only the focus waits for the
                // delay.
                model.raiseSidebarRevealRequest();
                model.setSearchText(command.query);
                focusSearchLater(model);
            } else if constexpr (std::is_same_v<T, Command::Action>) {
                perform(command.action, model);
            }
        },
        item.command.value);
}

void CommandPaletteViewModel::perform(PaletteAction action, AppModel& model)
{
    // There is no default case, so a compiler can warn when a new action is left out.
    switch (action) {
    case PaletteAction::newRecording:
        // After the close has been answered; a recorder busy saving ignores it.
        QMetaObject::invokeMethod(
            &model,
            [model = QPointer<AppModel>(&model)] {
                if (model) {
                    model->toggleRecording();
                }
            },
            Qt::QueuedConnection);
        return;
    case PaletteAction::writeEntry:
        deferOnModel(model, [](AppModel& target) { target.openComposer(); });
        return;
    case PaletteAction::home:
        model.setSelectedID(std::nullopt);
        model.setShowingCalendar(false);
        return;
    case PaletteAction::calendar:
        model.setSelectedID(std::nullopt);
        model.setShowingCalendar(true);
        return;
    case PaletteAction::trends:
        model.setSelectedID(std::nullopt);
        model.setShowingCalendar(true);
        // Raised after the calendar has been switched on, since the request is about its trends.
        model.raiseCalendarTrendsRequest();
        m_lastTrendsScroll = QStringLiteral("requested");
        return;
    case PaletteAction::settings:
        model.raiseSettingsOpenRequest();
        return;
    case PaletteAction::syncNow:
        model.requestSync(false);
        return;
    case PaletteAction::exportJournal:
        deferOnModel(model, [](AppModel& target) { target.chooseAndExportJournal(true); });
        return;
    case PaletteAction::findEntries:
        // Like the search-all command, but the present search text is left untouched.
        model.raiseSidebarRevealRequest();
        focusSearchLater(model);
        return;
    case PaletteAction::replaceInJournal:
        deferOnModel(model, [](AppModel& target) { target.findReplace().open(); });
        return;
    case PaletteAction::biggerText:
        model.adjustBodyFontSize(1);
        return;
    case PaletteAction::smallerText:
        model.adjustBodyFontSize(-1);
        return;
    case PaletteAction::appearanceLight:
        model.settings().setAppearance(AppearancePreference::light);
        return;
    case PaletteAction::appearanceDark:
        model.settings().setAppearance(AppearancePreference::dark);
        return;
    case PaletteAction::appearanceSystem:
        model.settings().setAppearance(AppearancePreference::system);
        return;
    case PaletteAction::lockJournal:
        // Locks right away, without a delay; from then on keyAction() turns down keys because of
        // the lock as well.
        model.appLock().lock(AppLock::Trigger::manual);
        return;
    }
}

} // namespace jg
