/*
 * Takes one export at a time from the user's choice to entries in the store. m_phase decides what
 * a call may do: Reading leads to Ready or Failed, Importing to Finished, and closing the sheet to
 * Idle. Reading, planning and the run go through WorkerCall, and the coroutines that wait for them
 * check a QPointer before touching the controller again. m_prepared holds the opened export from
 * Ready until the run ends or the export is let go. After a run, a polling feeder hands the
 * entries to be tidied to the model, a limited number at a time.
 */
#include "JournalGlimm/Import/ImportController.h"

#include "JournalCore/Import/JournalImport.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/Foundation/NextSignal.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/Import/ExportChooser.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalServices/Speech/AudioFileInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace jg {

namespace {

// What reading an export gave; the worker catches, so that no co_await sits
// inside a try block.
struct ReadOutcome {
    // The read fills one of the two: the opened export, or the exception it threw.
    std::shared_ptr<PreparedImport> prepared;
    std::exception_ptr error;
};

} // namespace

ImportController::ImportController(QObject* parent)
    : SheetController(parent), m_chooser(&ExportChooser::choose)
{
}

// A run or feeder still going ends with the controller: the run stops at its
// next item and drops its report; the feeder wakes and finds it gone.
ImportController::~ImportController()
{
    if (m_work) {
        m_work->request_stop();
    }
    if (m_tidyStop) {
        m_tidyStop->request_stop();
    }
    if (m_prepared) {
        m_prepared->cleanup();
    }
}

void ImportController::start(AppModel* model)
{
    m_model = model;
}

void ImportController::setChooser(Chooser chooser)
{
    m_chooser = std::move(chooser);
}

// When set, it gets the entries to tidy in place of the model's process().
void ImportController::setProcessor(Processor processor)
{
    m_processor = std::move(processor);
}

// Read when a run starts, so a change applies from the next run on.
void ImportController::setThrottleClock(ProgressThrottle::Clock clock)
{
    m_throttleClock = std::move(clock);
}

void ImportController::setTidy(bool tidy)
{
    if (tidy != m_tidy) {
        m_tidy = tidy;
        emit tidyChanged();
    }
}

// MARK: - Choosing and reading

bool ImportController::isBusy() const
{
    // An open file dialog does not count as busy; m_choosing guards that. Ready, Failed and
    // Finished do not count either, so a new export may replace them.
    return std::holds_alternative<Reading>(m_phase) || std::holds_alternative<Importing>(m_phase);
}

void ImportController::request(ImportFormat kind)
{
    // A second import never starts while one is read or run: the menu only
    // brings the sheet back.
    if (isBusy()) {
        setPresented(true);
        return;
    }
    choose(kind, true);
}

void ImportController::chooseAgain()
{
    if (!isBusy()) {
        // Passes false because the sheet is already the place this comes from: it is not presented
        // again, and the current kind stays.
        choose(m_kind, false);
    }
}

QCoro::Task<> ImportController::choose(ImportFormat kind, bool present)
{
    // A second request while the dialog is open is dropped, so there is one dialog at a time.
    if (m_choosing) {
        co_return;
    }
    m_choosing = true;
    const QPointer<ImportController> self(this);
    auto choosing = m_chooser(kind);
    const std::optional<QString> path = co_await choosing;
    // The controller may have been destroyed while the dialog was open, so no member is touched
    // before this check.
    if (!self) {
        co_return;
    }
    m_choosing = false;
    // Checked again because run() can have started an import while the dialog was open.
    if (!path || isBusy()) {
        co_return;
    }
    if (present) {
        setPresented(true);
    }
    auto opening = open(present ? kind : m_kind, *path);
    co_await opening;
}

QCoro::Task<> ImportController::open(ImportFormat kind, QString path)
{
    // The export opened before is cleaned up first, since m_prepared is about to belong to another
    // one.
    releasePrepared();
    const QString name = QFileInfo(path).fileName();
    setKind(kind);
    setSourceName(name);
    // Comes after the kind and the name, so whoever reacts to phaseChanged finds both already set.
    setPhase(Reading{});
    const std::shared_ptr<EntryStore> store = m_model ? m_model->store() : nullptr;

    const QPointer<ImportController> self(this);
    auto reading = WorkerCall::run([kind, path]() -> ReadOutcome {
        try {
            return {JournalImport::prepare(kind, path), nullptr};
        } catch (...) {
            return {nullptr, std::current_exception()};
        }
    });
    const ReadOutcome outcome = co_await reading;
    // A result counts only while the controller lives, is still reading and shows the same file
    // name. Otherwise another step has taken over the phase, and a late result must not overwrite
    // it.
    const auto stillCurrent = [&self, &name] {
        return self && std::holds_alternative<Reading>(self->m_phase) && self->m_sourceName == name;
    };
    if (outcome.error) {
        if (stillCurrent()) {
            self->setPhase(Failed{describe(outcome.error)});
            log(QStringLiteral("import: ") + logName(kind) + u' ' + name + QStringLiteral(" failed: ") +
                ErrorDescription::of(outcome.error));
        }
        co_return;
    }

    const std::shared_ptr<PreparedImport> prepared = outcome.prepared;
    // The plan is made on a worker too. The lambda holds the export and the store by shared
    // pointer, so both outlive the controller if it goes meanwhile.
    auto planning = WorkerCall::run([prepared, store] { return prepared->plan(store.get()); });
    const ImportPlan plan = co_await planning;
    if (!stillCurrent()) {
        // This export never reached m_prepared, so no other method would clean it up.
        prepared->cleanup();
        co_return;
    }
    // Set before the phase, because startImport() requires both and a listener may call it as soon
    // as Ready is announced.
    self->m_prepared = prepared;
    self->setPhase(Ready{plan});
    log(QStringLiteral("import: ") + logName(kind) + u' ' + name + QStringLiteral(": ") + plan.summary() +
        QStringLiteral(", ") + QString::number(plan.problems.size()) + QStringLiteral(" problem(s)"));
}

// MARK: - Running

ImportOptions ImportController::importOptions(bool tidy) const
{
    // The run reads the time on its own thread, so the options share ownership of the clock
    // instead of reaching it through the model. The caller has checked that m_model is set.
    const std::shared_ptr<ModelClock> clock = m_model->clock().shared_from_this();
    return ImportOptions(
        tidy, EntryStore::defaultClient().value_or(QStringLiteral("mac")), &AudioExport::duration,
        [](const QString& path) -> std::optional<QString> {
            // A file that cannot be hashed yields no hash, and the exception does not reach the
            // run.
            try {
                return AudioFileInfo::sha256(path);
            } catch (...) {
                return std::nullopt;
            }
        },
        [clock] { return clock->now(); }, indexSaveInterval);
}

void ImportController::startImport()
{
    // Leaving Ready also makes a second call return here, so an export is not run twice.
    if (!std::holds_alternative<Ready>(m_phase) || !m_prepared || !m_model || !m_model->store()) {
        return;
    }
    // Tidying needs a language-model key now, whatever was chosen earlier.
    const ImportOptions options = importOptions(m_tidy && m_model->hasDeepSeekKey());
    setPhase(Importing{ImportProgress{0, qint64(m_prepared->items().size()), 0, 0}});
    // Each run gets a stop source of its own; a stop asked of an earlier run would otherwise end
    // this one at once.
    m_work.emplace();
    runImport(m_prepared, m_model->store(), options, m_work->get_token());
}

QCoro::Task<> ImportController::runImport(std::shared_ptr<PreparedImport> prepared,
                                          std::shared_ptr<EntryStore> store, ImportOptions options,
                                          std::stop_token stop)
{
    const QPointer<ImportController> self(this);
    const auto throttle = std::make_shared<ProgressThrottle>(m_throttleClock);
    // Called on the run's thread; each accepted value travels on its own, so
    // the GUI side keeps the shown progress from going back.
    auto progress = [throttle, self](const ImportProgress& value) {
        if (!throttle->shouldPublish(value)) {
            return;
        }
        if (QCoreApplication* application = QCoreApplication::instance()) {
            // Posted to the application and not to the controller, which may be destroyed while
            // the worker calls this. The pointer is then checked on the application's thread.
            QMetaObject::invokeMethod(
                application,
                [self, value] {
                    if (self) {
                        self->publishProgress(value);
                    }
                },
                Qt::QueuedConnection);
        }
    };
    auto running = WorkerCall::run([prepared, store, options, progress, stop] {
        return prepared->run(*store, options, progress, stop);
    });
    const ImportReport report = co_await running;
    if (self) {
        self->finish(report);
    }
}

void ImportController::publishProgress(const ImportProgress& progress)
{
    const auto* shown = std::get_if<Importing>(&m_phase);
    // A value that arrives after the run has ended finds another phase and is dropped. With 40
    // shown, a late 39 is dropped too, while another 40 passes because its other numbers may
    // differ.
    if (shown && progress.completed >= shown->progress.completed) {
        setPhase(Importing{progress});
    }
}

void ImportController::finish(const ImportReport& report)
{
    m_work.reset();
    // The run is over by now, so nothing reads the opened export any more.
    releasePrepared();
    setPhase(Finished{report});
    log(QStringLiteral("import: ") + report.summary() + QStringLiteral("; tidy queued ") +
        QString::number(report.tidyQueued.size()) + QStringLiteral(", to transcribe ") +
        QString::number(report.awaitingTranscription.size()) + QStringLiteral(", problems ") +
        QString::number(report.problems.size()));
    if (!m_model) {
        return;
    }
    // The run wrote to the store directly, so the model has to load the entries again.
    m_model->reloadEntries();
    if (!report.createdIDs.isEmpty()) {
        m_model->requestSync(true);
    }
    // Without a key the entries wait; the sheet says so.
    if (!report.tidyQueued.isEmpty() && m_model->hasDeepSeekKey()) {
        tidyLater(report.tidyQueued);
    }
}

void ImportController::cancel()
{
    if (std::holds_alternative<Importing>(m_phase)) {
        if (m_work) {
            // Only asks the run to stop. The phase stays Importing and the sheet stays open until
            // finish() brings the report of what was done so far.
            m_work->request_stop();
        }
        return;
    }
    setPresented(false);
}

void ImportController::sheetClosed()
{
    // Closing the sheet does not end a read or a run; request() brings the sheet back to it.
    if (isBusy()) {
        return;
    }
    releasePrepared();
    setPhase(Idle{});
}

void ImportController::showInSidebar()
{
    const auto* finished = std::get_if<Finished>(&m_phase);
    if (!finished || !finished->report.newestID || !m_model) {
        return;
    }
    // Search, filter and calendar are cleared before selecting, since each could keep the entry
    // out of the list.
    m_model->setSearchText(QString());
    m_model->setActiveFilter(std::nullopt);
    if (m_model->showingCalendar()) {
        m_model->setShowingCalendar(false);
    }
    m_model->setSelectedID(finished->report.newestID);
    m_model->raiseSidebarRevealRequest();
    // Comes last because finished points into m_phase, and sheetClosed() replaces that phase.
    setPresented(false);
}

// Does the whole import without the dialog and waits for its report. It returns none when the read
// fails, when the import cannot start, or when the controller goes or changes phase before the
// report is read.
QCoro::Task<std::optional<ImportReport>> ImportController::run(ImportFormat kind, QString path, bool tidy)
{
    const QPointer<ImportController> self(this);
    setPresented(true);
    auto opening = open(kind, path);
    co_await opening;
    if (!self || !std::holds_alternative<Ready>(self->m_phase)) {
        co_return std::nullopt;
    }
    self->setTidy(tidy);
    self->startImport();
    // phaseChanged also fires for each progress step, so one signal is not enough: the loop waits
    // until the phase is no longer Importing. If startImport() refused, the phase is still Ready
    // and the loop is skipped.
    while (self && std::holds_alternative<Importing>(self->m_phase)) {
        NextSignal changing(self.data(), &ImportController::phaseChanged);
        co_await changing;
    }
    if (!self) {
        co_return std::nullopt;
    }
    if (const auto* finished = std::get_if<Finished>(&self->m_phase)) {
        co_return finished->report;
    }
    co_return std::nullopt;
}

// MARK: - Feeding tidy work

// A later import's feeder starts with its own entries and then takes what
// the earlier one had in flight or had not started, so none of those waits
// for the next launch while the earlier summary says they are being tidied.
void ImportController::tidyLater(const QStringList& ids)
{
    if (m_tidyStop) {
        m_tidyStop->request_stop();
    }
    // The order is new entries, then those in flight, then those waiting, without repeats: new c,
    // in flight a and waiting b, c give c, a, b.
    QStringList waiting = ids;
    for (const Started& started : std::as_const(m_tidyInFlight)) {
        if (!waiting.contains(started.first)) {
            waiting.append(started.first);
        }
    }
    for (const QString& id : std::as_const(m_tidyWaiting)) {
        if (!waiting.contains(id)) {
            waiting.append(id);
        }
    }
    m_tidyWaiting = waiting;
    // Entries taken over from the flight are handed out again unless they are done by then, and
    // their time starts anew.
    m_tidyInFlight.clear();
    m_tidyStop.emplace();
    feed(m_tidyStop->get_token());
}

QCoro::Task<> ImportController::feed(std::stop_token stop)
{
    const QPointer<ImportController> self(this);
    while (!stop.stop_requested() && self && self->m_model) {
        // Settled entries go first, so their places can be filled in the same pass.
        self->dropSettled();
        self->startWaiting();
        if (self->m_tidyInFlight.isEmpty() && self->m_tidyWaiting.isEmpty()) {
            // Both lists are empty, so the feeder ends; the next tidyLater() starts a new one.
            self->m_tidyStop.reset();
            co_return;
        }
        // The sleep keeps the clock alive, not the controller or the model.
        auto sleeping = self->m_model->clock().sleep(tidyPollSeconds, stop);
        co_await sleeping;
    }
    // Reached without a stop when the model is gone. After a stop, m_tidyStop may already belong
    // to the next feeder and must be left alone.
    if (self && !stop.stop_requested()) {
        self->m_tidyStop.reset();
    }
}

// An entry leaves the flight when it reached done or failed, when the model
// no longer lists it, or once it has had its time.
void ImportController::dropSettled()
{
    const ModelClock::Instant now = m_model->clock().continuousNow();
    const auto timeout =
        std::chrono::duration_cast<ModelClock::Instant>(std::chrono::duration<double>(tidyTimeoutSeconds));
    m_tidyInFlight.removeIf([this, now, timeout](const Started& started) {
        const std::optional<Entry> entry = m_model->entry(started.first);
        // An entry that runs out of time only gives up its place; its processing is not stopped
        // here.
        return !entry || PipelineStages::isTerminal(entry->pipeline.stage) || now - started.second > timeout;
    });
}

void ImportController::startWaiting()
{
    while (m_tidyInFlight.size() < tidyConcurrency && !m_tidyWaiting.isEmpty()) {
        const QString id = m_tidyWaiting.takeFirst();
        // An entry taken over from an earlier feeder may have finished since.
        const std::optional<Entry> entry = m_model->entry(id);
        // An entry the model does not list is still handed out; dropSettled() removes it on the
        // next pass if it is still not listed.
        if (entry && PipelineStages::isTerminal(entry->pipeline.stage)) {
            continue;
        }
        if (m_processor) {
            m_processor(id);
        } else {
            m_model->process(id);
        }
        m_tidyInFlight.append({id, m_model->clock().continuousNow()});
    }
}

// MARK: - State

void ImportController::releasePrepared()
{
    // Does nothing when no export is held, so callers need not check first.
    if (m_prepared) {
        m_prepared->cleanup();
        m_prepared.reset();
    }
}

void ImportController::setPhase(const Phase& phase)
{
    if (phase != m_phase) {
        // Stored before the signal, so listeners read the new phase; an equal phase sends no
        // signal.
        m_phase = phase;
        emit phaseChanged();
    }
}

void ImportController::setKind(ImportFormat kind)
{
    if (kind != m_kind) {
        m_kind = kind;
        emit kindChanged();
    }
}

void ImportController::setSourceName(const QString& name)
{
    if (name != m_sourceName) {
        m_sourceName = name;
        emit sourceNameChanged();
    }
}

} // namespace jg
