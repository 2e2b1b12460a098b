/*
 * Holds the state behind the weekly reflections: the history read from the library, the week being
 * written, the home card and the automatic switch shared with the server. After start(), the
 * launch, a timed loop and window activations go the same way: sync the switch, then write the due
 * week if there is one. Writing runs on workers, saves through the store and re-reads the history,
 * and the setters at the end tell views of changes. Coroutines hold a QPointer to the controller
 * and test it after waiting, since it may be destroyed meanwhile.
 */
#include "JournalGlimm/Reflections/ReflectionsController.h"

#include "JournalCore/Ask/JournalAssistant.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Reflections/ReflectionInput.h"
#include "JournalCore/Reflections/ReflectionSchedule.h"
#include "JournalCore/Reflections/ReflectionWeek.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Foundation/NextSignal.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Model/ObservedProperty.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalServices/Account/AccountClient.h"
#include "JournalServices/Account/JournalSettingsClient.h"
#include "JournalServices/Refiner/MoodVocabulary.h"

#include <algorithm>
#include <exception>
#include <QSet>

namespace jg {

namespace {

// A settings request that missed its deadline.
class SettingsCheckTimedOut final : public std::exception {
public:
    const char* what() const noexcept override { return "timed out"; }
};

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// Clears the week being written on every way out of a write, also when the
// task ends early because the controller went away.
class WritingGuard {
public:
    explicit WritingGuard(std::function<void()> clear) : m_clear(std::move(clear)) {}
    ~WritingGuard() { m_clear(); }
    // A copy would clear the week a second time, perhaps while a later write is running.
    WritingGuard(const WritingGuard&) = delete;
    WritingGuard& operator=(const WritingGuard&) = delete;

private:
    std::function<void()> m_clear;
};

// A blank token is no token.
std::optional<QString> usableToken(const std::optional<QString>& token)
{
    if (!token) {
        return std::nullopt;
    }
    // The trimmed text is what callers get: " abc " becomes "abc", and a token of spaces counts as
    // signed out.
    const QString trimmed = token->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// With nothing stored, the switch is on and no upload is pending.
ReflectionsController::ReflectionsController(std::shared_ptr<PreferencesStore> defaults, QObject* parent)
    : SheetController(parent), m_defaults(std::move(defaults))
{
    // Reading the stored switch writes nothing.
    m_autoEnabled = m_defaults->boolean(autoKey).value_or(true);
    // An unsent flip survives a restart: with this flag set, the first sync pushes the local value
    // instead of fetching the server's.
    m_pendingUpload = m_defaults->boolean(unsentKey).value_or(false);

    // With an interval of 0 the card is worked out once control is back in the event loop, so
    // several changes made in a row lead to one update.
    m_homeCardInputs.setSingleShot(true);
    m_homeCardInputs.setInterval(0);
    connect(&m_homeCardInputs, &QTimer::timeout, this, &ReflectionsController::updateHomeCard);
    // These are the controller's own inputs to computeHomeCard(); those of the model are connected
    // in followModel(). A new input needs its signal in one of the two, or the card goes stale.
    for (auto input :
         {&ReflectionsController::historyChanged, &ReflectionsController::generatingWeekChanged,
          &ReflectionsController::freshIDChanged, &ReflectionsController::assistantOverrideChanged}) {
        connect(this, input, this, &ReflectionsController::scheduleHomeCard);
    }
}

ReflectionsController::~ReflectionsController()
{
    // Ends the loop's sleep and asks a running reflection request to stop.
    m_stop.request_stop();
}

// MARK: - Start

void ReflectionsController::start(AppModel* model)
{
    // Set before the test below, so a later call can switch to another model while the launch and
    // the loop are still started just once.
    m_model = model;
    followModel();
    if (m_started || model == nullptr) {
        return;
    }
    m_started = true;
    // The offer moves to a new week at midnight.
    model->dayClock().start();
    // A QCoro task starts at once and runs on when its handle is dropped, so both go on side by
    // side.
    launch();
    loop();
    connect(model, &AppModel::didBecomeActive, this, [this] { activated(); });
}

void ReflectionsController::followModel()
{
    // Connecting to the same model twice would double its signals.
    if (m_followed == m_model) {
        return;
    }
    // Without this the former model would go on updating the card and resetting the back-off.
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections)) {
        disconnect(connection);
    }
    m_modelConnections.clear();
    m_followed = m_model;
    // Without a model computeHomeCard() gives no card, so the update takes the old one away.
    if (!m_model) {
        scheduleHomeCard();
        return;
    }
    AppModel* model = m_model;
    for (auto input : {&AppModel::isLoadedChanged, &AppModel::entriesChanged,
                       &AppModel::hasDeepSeekKeyChanged, &AppModel::storeChanged}) {
        m_modelConnections.append(connect(model, input, this, &ReflectionsController::scheduleHomeCard));
    }
    // The card also depends on the date: current() and lastCompleteWeek() can change with the day
    // while the entries stay the same.
    m_modelConnections.append(
        connect(&model->dayClock(), &DayClock::dayChanged, this, &ReflectionsController::scheduleHomeCard));
    // A key added or changed is a new chance for a week that failed.
    m_modelConnections.append(
        connect(model, &AppModel::hasDeepSeekKeyChanged, this, [this] { m_backoff.reset(); }));
    // The signals tell of later changes; the new model's present state has to be picked up here.
    scheduleHomeCard();
}

QCoro::Task<> ReflectionsController::launch()
{
    const QPointer<ReflectionsController> self(this);
    // The state is tested again after each signal, because the controller or the model may be gone
    // by then.
    while (self && self->m_model && !self->m_model->isLoaded()) {
        NextSignal loaded(self->m_model.data(), &AppModel::isLoadedChanged);
        co_await loaded;
    }
    if (!self || !self->m_model) {
        co_return;
    }
    auto reading = self->reload();
    co_await reading;
    // The account is restored in the background at launch; until then a
    // signed-in user would look signed out and lose an unsent flip.
    while (self && !self->m_tokenOverride && self->m_model && !self->m_model->account().isRestored()) {
        NextSignal restored(&self->m_model->account(), &AccountController::isRestoredChanged);
        co_await restored;
    }
    if (!self) {
        co_return;
    }
    // The sync comes before the due check, so a switch turned off on the server keeps the launch
    // from writing a week. It is forced, so the spacing between checks does not hold it back.
    auto syncing = self->syncWithServer(true, syncDeadlineSeconds);
    co_await syncing;
    if (!self) {
        co_return;
    }
    auto checking = self->autoGenerate(Trigger::launch);
    co_await checking;
}

QCoro::Task<> ReflectionsController::loop()
{
    const QPointer<ReflectionsController> self(this);
    // The clock and the stop token are held by the coroutine itself, so the sleep does not depend
    // on the controller staying alive.
    const std::shared_ptr<ModelClock> sleeper = clock().shared_from_this();
    const std::stop_token stop = m_stop.get_token();
    while (self) {
        // The wait comes first because launch() makes the first check.
        auto sleeping = sleeper->sleep(loopSeconds, stop);
        const bool slept = co_await sleeping;
        // A sleep that was cut short ends the loop.
        if (!slept || !self) {
            co_return;
        }
        auto syncing = self->syncWithServer(false, syncDeadlineSeconds);
        co_await syncing;
        if (!self) {
            co_return;
        }
        auto checking = self->autoGenerate(Trigger::loopTick);
        co_await checking;
    }
}

QCoro::Task<> ReflectionsController::activated()
{
    // The sync is not forced, so switching windows often does not send a request each time; the
    // due check still runs.
    const QPointer<ReflectionsController> self(this);
    auto syncing = syncWithServer(false, syncDeadlineSeconds);
    co_await syncing;
    if (!self) {
        co_return;
    }
    auto checking = self->autoGenerate(Trigger::activation);
    co_await checking;
}

// MARK: - History and the sheet

std::optional<ReflectionStore> ReflectionsController::store() const
{
    if (!m_model || !m_model->store()) {
        return std::nullopt;
    }
    return ReflectionStore(m_model->store()->rootURL());
}

QCoro::Task<> ReflectionsController::reload()
{
    const QPointer<ReflectionsController> self(this);
    const std::optional<ReflectionStore> reflections = store();
    if (!reflections) {
        // The empty history takes the newest generation, so a reading still under way is dropped
        // when it ends instead of bringing back the closed library's weeks.
        m_installedGeneration = ++m_readingGeneration;
        setHistory({});
        co_return;
    }
    // The library is told by its store object: another library opened
    // meanwhile (even in the same folder) makes this reading stale.
    const std::weak_ptr<EntryStore> library = m_model->store();
    // Readings may finish out of order: an older one (the launch's, say)
    // finishing after a newer one would put back a history without the
    // newest weeks, so it is dropped. One that finishes first is installed:
    // its caller (the sheet opening on a week) needs a history now, and the
    // newer reading replaces it when it ends.
    const quint64 generation = ++m_readingGeneration;
    // The store is read on a worker to keep the interface responsive; the lambda has its own copy
    // of the store.
    auto reading = WorkerCall::run([reflections] { return reflections->all(); });
    const QList<Reflection> all = co_await reading;
    // Say readings 1 and 2 are under way. If 2 ends first, the installed generation is 2 and
    // reading 1 is dropped, as 1 < 2. If 1 ends first it is installed, and 2 replaces it later.
    if (!self || !self->m_model || generation < self->m_installedGeneration) {
        co_return;
    }
    const std::shared_ptr<EntryStore> open = self->m_model->store();
    // Neither pointer ordering before the other means that both share one owner, so this is still
    // the same store object. The comparison also works when the old store has been destroyed,
    // where comparing addresses could mistake a new object for it.
    if (!open || open.owner_before(library) || library.owner_before(open)) {
        co_return;
    }
    self->m_installedGeneration = generation;
    // Recorded together with the history it belongs to; autoGenerate() compares it with the open
    // folder to decide whether to read again.
    self->m_loadedRoot = reflections->folderURL();
    self->setHistory(all);
}

QCoro::Task<> ReflectionsController::open(std::optional<QString> week)
{
    const QPointer<ReflectionsController> self(this);
    // The history is read first because the choice of the shown week below depends on it.
    auto reading = reload();
    co_await reading;
    if (!self) {
        co_return;
    }
    auto readingToken = readSessionToken();
    const bool hasToken = (co_await readingToken).has_value();
    if (!self) {
        co_return;
    }
    setSignedIn(hasToken);
    if (m_model) {
        m_model->refreshKeyPresence();
    }
    std::optional<QString> shownWeek = week;
    // Without a requested week the sheet shows the current reflection, or else the first one in
    // the history. With neither, no week is chosen.
    if (!shownWeek) {
        if (const std::optional<Reflection> running = current()) {
            shownWeek = running->id;
        } else if (!m_history.isEmpty()) {
            shownWeek = m_history.first().id;
        }
    }
    setShownID(shownWeek);
    // Opening the fresh reflection takes the new mark off the home card. When both are empty,
    // clearing changes nothing.
    if (m_shownID == m_freshID) {
        setFreshID(std::nullopt);
    }
    setLastError(std::nullopt);
    // Comes last, so the week, the error and the signed-in state are settled before the sheet is
    // presented.
    setPresented(true);
}

std::optional<Reflection> ReflectionsController::current() const
{
    const QDateTime now = clock().now();
    const CalendarContext days = calendar();
    const auto withID = [this](const std::optional<QString>& id) -> std::optional<Reflection> {
        if (!id) {
            return std::nullopt;
        }
        const auto found = std::find_if(m_history.cbegin(), m_history.cend(),
                                        [&id](const Reflection& reflection) { return reflection.id == *id; });
        return found == m_history.cend() ? std::nullopt : std::optional<Reflection>(*found);
    };
    // A reflection of the running week wins over that of the last complete week. Older weeks do
    // not count as current, even when the history has them.
    if (std::optional<Reflection> running = withID(ReflectionWeek::id(now, days))) {
        return running;
    }
    return withID(ReflectionWeek::previousCompleteWeek(now, days));
}

std::optional<Reflection> ReflectionsController::shown() const
{
    // The chosen week may be absent from the history, for example when it has not been written
    // yet; the search then falls through to the current reflection and to the first one.
    if (m_shownID) {
        for (const Reflection& reflection : m_history) {
            if (reflection.id == *m_shownID) {
                return reflection;
            }
        }
    }
    if (std::optional<Reflection> running = current()) {
        return running;
    }
    return m_history.isEmpty() ? std::nullopt : std::optional<Reflection>(m_history.first());
}

bool ReflectionsController::hasAssistant() const
{
    // Must accept the same cases as currentAssistant(): the home card offers a write on this
    // answer, and write() then needs an assistant.
    if (m_assistantOverride) {
        return true;
    }
    return m_model && m_model->hasDeepSeekKey();
}

std::shared_ptr<JournalAssistant> ReflectionsController::currentAssistant() const
{
    if (m_assistantOverride) {
        return m_assistantOverride;
    }
    if (m_model && m_model->hasDeepSeekKey()) {
        return m_model->makeAssistant();
    }
    return nullptr;
}

qsizetype ReflectionsController::entryCount(const QString& week) const
{
    if (!m_model) {
        return 0;
    }
    return ReflectionWeek::entries(m_model->entries(), week, calendar()).size();
}

std::optional<QString> ReflectionsController::lastCompleteWeek() const
{
    return ReflectionWeek::previousCompleteWeek(clock().now(), calendar());
}

// An injected clock wins over the model's, and the model's over the system's. Callers use
// shared_from_this() on the result, so an injected clock must be owned by a shared_ptr.
ModelClock& ReflectionsController::clock() const
{
    if (m_clockOverride) {
        return *m_clockOverride;
    }
    if (m_model) {
        return m_model->clock();
    }
    // Created at the first use and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::shared_ptr<ModelClock> system = ModelClock::system();
    return *system;
}

CalendarContext ReflectionsController::calendar() const
{
    return m_model ? m_model->dayClock().calendar() : CalendarContext::current();
}

// MARK: - Home card

void ReflectionsController::scheduleHomeCard()
{
    m_homeCardInputs.start();
}

void ReflectionsController::updateHomeCard()
{
    ObservedProperty::assign(*this, m_homeCard, computeHomeCard(), &ReflectionsController::homeCardChanged);
}

std::optional<ReflectionsController::HomeCard> ReflectionsController::computeHomeCard() const
{
    // Before the library is loaded its entries and history say nothing yet, so no card is shown.
    if (!m_model || !m_model->isLoaded()) {
        return std::nullopt;
    }
    // Tested before the stored reflection, so rewriting a week that already has one shows the
    // writing card too.
    if (m_generatingWeek) {
        return Writing{};
    }
    if (std::optional<Reflection> running = current()) {
        // Worked out before the move below, which may leave running->id empty. With no fresh week
        // the comparison is false.
        const bool isNew = running->id == m_freshID;
        return StoredCard{std::move(*running), isNew};
    }
    // An offer is made for the last complete week alone, never for the running one, and needs an
    // assistant and at least minimumEntries entries.
    const std::optional<QString> week = lastCompleteWeek();
    if (!week || !hasAssistant()) {
        return std::nullopt;
    }
    const qsizetype entries = entryCount(*week);
    if (entries < ReflectionSchedule::minimumEntries) {
        return std::nullopt;
    }
    return Offer{*week, entries};
}

// MARK: - Writing

QCoro::Task<bool> ReflectionsController::generate(QString week)
{
    // Refused and failed both come back as false; a failure also leaves its reason in the last
    // error.
    auto writing = write(std::move(week));
    const WriteOutcome outcome = co_await writing;
    co_return outcome == WriteOutcome::written;
}

QCoro::Task<ReflectionsController::WriteOutcome> ReflectionsController::write(QString week)
{
    // Refused means that the write did not take place for reasons outside the week, and
    // autoGenerate() then leaves the back-off alone. Failed sets the last error and counts against
    // the week.
    const QPointer<ReflectionsController> self(this);
    const std::optional<ReflectionStore> reflections = store();
    // One week is written at a time. The test and setGeneratingWeek() below have no wait between
    // them, so two calls cannot both get through.
    if (m_generatingWeek || !m_model || !reflections) {
        co_return WriteOutcome::refused;
    }
    const std::shared_ptr<JournalAssistant> assistant = currentAssistant();
    if (!assistant) {
        setLastError(L10n::string(QStringLiteral("Add your DeepSeek API key in Settings.")));
        co_return WriteOutcome::failed;
    }
    setGeneratingWeek(week);
    setLastError(std::nullopt);
    // Made after the early returns above: a refused call must not clear the week that another call
    // is writing.
    const WritingGuard writing([self] {
        if (self) {
            self->setGeneratingWeek(std::nullopt);
        }
    });

    // The worker gets its own copies of the entries and the calendar, so it does not touch the
    // model, and edits made from now on are not part of this reflection.
    const QList<Entry> entries = m_model->entries();
    const CalendarContext days = calendar();
    auto building = WorkerCall::run([week, entries, days] {
        return ReflectionInput::build(week, entries, days, [](const std::optional<QString>& mood) {
            return MoodVocabulary::normalize(mood);
        });
    });
    const std::optional<ReflectionInput> input = co_await building;
    if (!self) {
        co_return WriteOutcome::refused;
    }
    // A week without usable entries ends here, before a request is sent.
    if (!input || input->items.isEmpty()) {
        setLastError(L10n::string(QStringLiteral("There are no entries in this week yet.")));
        co_return WriteOutcome::failed;
    }

    // Kept for after the try block, where the controller is known to be alive before its members
    // are used.
    std::exception_ptr failure;
    std::optional<Reflection> saved;
    try {
        const std::stop_token stop = m_stop.get_token();
        auto reflecting =
            WorkerCall::run([assistant, input, stop] { return assistant->reflect(*input, stop); });
        Reflection reflection = co_await reflecting;
        // A client already named in the reflection is kept.
        if (!reflection.client) {
            reflection.client = QStringLiteral("mac");
        }
        const QDateTime now = clock().now();
        auto saving = WorkerCall::run(
            [reflections, reflection, now] { return reflections->saveGenerated(reflection, now); });
        saved = co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return WriteOutcome::refused;
    }
    if (failure) {
        setLastError(HumanError::describe(failure, QStringLiteral("DeepSeek")));
        log(QStringLiteral("reflection: ") + week + QStringLiteral(" failed: ") +
            JournalError::userText(failure));
        co_return WriteOutcome::failed;
    }
    // The history must have the new reflection before its week is shown, or shown() would fall
    // back to another one.
    auto reading = reload();
    co_await reading;
    // The file is already saved, so the outcome is written even though nobody is left to show it.
    if (!self) {
        co_return WriteOutcome::written;
    }
    // A background write with the sheet closed leaves the shown week alone; open() chooses it
    // later.
    if (isPresented()) {
        setShownID(saved->id);
    }
    log(QStringLiteral("reflection: wrote ") + saved->id + QStringLiteral(" revision ") +
        QString::number(saved->revision) + QStringLiteral(" (") + QString::number(saved->entryIDs.size()) +
        QStringLiteral(" entries)"));
    co_return WriteOutcome::written;
}

QCoro::Task<> ReflectionsController::autoGenerateIfDue()
{
    // Counts as an activation, so calling it does not use up a back-off tick.
    return autoGenerate(Trigger::activation);
}

QCoro::Task<> ReflectionsController::autoGenerate(Trigger trigger)
{
    const QPointer<ReflectionsController> self(this);
    // While a week is being written there is nothing to start; the next trigger checks again.
    if (!m_model || !m_model->isLoaded() || m_generatingWeek) {
        co_return;
    }
    // A library opened since the last reading must be read first, or a week
    // already written there would be written again.
    const std::optional<ReflectionStore> reflections = store();
    const std::optional<QString> root =
        reflections ? std::optional<QString>(reflections->folderURL()) : std::nullopt;
    if (root != m_loadedRoot) {
        auto reading = reload();
        co_await reading;
        // Tested again because another write may have started, or the model may have gone, during
        // the reading.
        if (!self || !self->m_model || self->m_generatingWeek) {
            co_return;
        }
    }
    // Weeks in this set are not due again, whichever way they were written.
    QSet<QString> existing;
    for (const Reflection& reflection : std::as_const(m_history)) {
        existing.insert(reflection.id);
    }
    const std::optional<QString> week = ReflectionSchedule::dueWeek(
        clock().now(), m_model->entries(), existing, m_autoEnabled, hasAssistant(), calendar());
    // backedOff() counts down on a loop tick, so it must be asked just once per check.
    if (!week || backedOff(*week, trigger)) {
        co_return;
    }
    log(QStringLiteral("reflection: ") + *week + QStringLiteral(" is due, writing it in the background"));
    auto writing = write(*week);
    const WriteOutcome outcome = co_await writing;
    if (!self) {
        co_return;
    }
    if (outcome == WriteOutcome::written) {
        m_backoff.reset();
        // Marks the home card as new until the sheet is opened on this week. Weeks written through
        // generate() do not get the mark.
        setFreshID(*week);
    } else if (outcome == WriteOutcome::failed) {
        recordFailure(*week);
    }
}

// A week whose automatic write failed waits for loop ticks (1, 2, 4, … up to a
// day) before it is sent again; activations, which come with every switch
// back to the window, never retry it. A new week starts afresh.
bool ReflectionsController::backedOff(const QString& week, Trigger trigger)
{
    if (!m_backoff) {
        return false;
    }
    // The failure count belongs to a single week, so a different due week drops it.
    if (m_backoff->week != week) {
        m_backoff.reset();
        return false;
    }
    // After one failure ticksLeft is 1: the next tick makes it 0 and the write goes ahead. After
    // two it is 2: the first tick leaves 1 and waits, the second tries again.
    if (trigger == Trigger::loopTick && m_backoff->ticksLeft > 0) {
        --m_backoff->ticksLeft;
    }
    return m_backoff->ticksLeft > 0;
}

void ReflectionsController::recordFailure(const QString& week)
{
    // Starts a count for this week; a repeated failure of the same week goes on from the earlier
    // count.
    if (!m_backoff || m_backoff->week != week) {
        m_backoff = Backoff{week, 0, 0};
    }
    const int failures = ++m_backoff->failures;
    // Failures 1, 2, 3 and 6 give 1, 2, 4 and 32 ticks, and from the seventh on the maximum
    // applies. The test also keeps the shift small, however often a week fails.
    m_backoff->ticksLeft =
        failures > 6 ? maximumBackoffTicks : std::min(1 << (failures - 1), maximumBackoffTicks);
}

// MARK: - Switch sync

std::optional<QString> ReflectionsController::sessionToken() const
{
    // Read on the calling thread, so setAutoEnabledByUser() has its answer before it returns.
    if (m_tokenOverride) {
        return usableToken(m_tokenOverride());
    }
    if (m_model) {
        return usableToken(m_model->account().tokenStore()->secret(SecretKey::sessionToken));
    }
    return std::nullopt;
}

// The token store reads the keychain, which answers over D-Bus and may take
// long: the checks that run at every activation read it on a worker. An
// injected source is asked at once.
QCoro::Task<std::optional<QString>> ReflectionsController::readSessionToken() const
{
    if (m_tokenOverride || !m_model) {
        co_return sessionToken();
    }
    auto reading = WorkerCall::run([tokens = m_model->account().tokenStore()] {
        return usableToken(tokens->secret(SecretKey::sessionToken));
    });
    // No member is used after the wait, so the controller needs no test here; callers make their
    // own.
    co_return co_await reading;
}

std::shared_ptr<JournalSettingsService> ReflectionsController::settingsService() const
{
    if (m_settingsOverride) {
        return m_settingsOverride;
    }
    const std::optional<QString> server = m_model ? m_model->launchOptions().accountServer : std::nullopt;
    // Each call without an override makes a new client; no client is kept between passes.
    return std::make_shared<JournalSettingsClient>(AccountClient::baseURL(server));
}

QCoro::Task<> ReflectionsController::syncWithServer(bool force, std::optional<double> deadline)
{
    const QPointer<ReflectionsController> self(this);
    auto reading = readSessionToken();
    const std::optional<QString> token = co_await reading;
    if (!self) {
        co_return;
    }
    // Without an account there is nowhere to send a flip, so the unsent mark is dropped and the
    // local value stays.
    if (!token) {
        setSignedIn(false);
        if (m_pendingUpload) {
            setPendingUpload(false);
        }
        co_return;
    }
    if (!m_signedIn) {
        // A sign-in is a new chance for a week that failed.
        m_backoff.reset();
    }
    setSignedIn(true);
    // One sync runs at a time. A forced call leaves a request for another pass to the running one,
    // while an unforced call is simply covered by it.
    if (m_syncInFlight) {
        if (force) {
            m_rerunSync = true;
        }
        co_return;
    }
    const ModelClock::Instant now = clock().continuousNow();
    // Before the first check m_lastServerCheck is empty, so that one goes out at once. Forced
    // calls skip the spacing.
    if (!force && m_lastServerCheck &&
        now - *m_lastServerCheck < std::chrono::duration_cast<ModelClock::Instant>(
                                       std::chrono::duration<double>(serverCheckSpacingSeconds))) {
        co_return;
    }
    m_syncInFlight = true;
    // A flip made during pass 0 asks for a rerun, and pass 1 sends the new value. Without such a
    // request the loop stops after one pass. The limit keeps constant flipping from holding it
    // forever; a flip left over stays pending for a later sync.
    for (int pass = 0; pass < maximumSyncPasses; ++pass) {
        if (pass > 0 && !self->m_rerunSync) {
            break;
        }
        // Cleared before the pass, so a request that arrives while it runs is not lost.
        self->m_rerunSync = false;
        self->m_lastServerCheck = self->clock().continuousNow();
        auto passing = self->syncPass(*token, deadline);
        co_await passing;
        if (!self) {
            co_return;
        }
    }
    m_syncInFlight = false;
}

QCoro::Task<> ReflectionsController::syncPass(QString token, std::optional<double> deadline)
{
    const QPointer<ReflectionsController> self(this);
    const std::shared_ptr<JournalSettingsService> service = settingsService();
    // Compared after the request to find out whether the user flipped the switch while it was
    // under way.
    const qint64 generation = m_localGeneration;
    std::exception_ptr failure;
    try {
        // A pending flip is pushed and not fetched over, as the server's older value would undo
        // the user's choice.
        if (m_pendingUpload) {
            const bool value = m_autoEnabled;
            auto pushing = within(deadline, [service, value, token](std::stop_token stop) {
                return service->update(value, token, stop);
            });
            co_await pushing;
            if (!self) {
                co_return;
            }
            // Say "off" was sent at generation 4 and the user turned the switch on meanwhile,
            // making it 5. The server now has an outdated value, so the flip stays pending and
            // another pass sends "on".
            if (m_localGeneration == generation) {
                setPendingUpload(false);
                log(QStringLiteral("reflection: weekly reflections ") + onOff(value) +
                    QStringLiteral(" sent to the server"));
            } else {
                m_rerunSync = true;
            }
        } else {
            auto fetching = within(
                deadline, [service, token](std::stop_token stop) { return service->fetch(token, stop); });
            const JournalSettings settings = co_await fetching;
            if (!self) {
                co_return;
            }
            // The answer may be older than the user's flip, so it is dropped and another pass is
            // requested.
            if (m_localGeneration != generation) {
                m_rerunSync = true;
            } else if (settings.weeklyReflections != m_autoEnabled) {
                // Does not raise m_localGeneration or mark an upload, so a value taken from the
                // server is not sent back to it.
                setAutoEnabled(settings.weeklyReflections);
                log(QStringLiteral("reflection: weekly reflections ") + onOff(settings.weeklyReflections) +
                    QStringLiteral(" from the server"));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self) {
        co_return;
    }
    // Thrown again just to look at its type. Errors other than an expired session reach the log
    // below and leave the pending mark, so a later sync tries the upload again.
    try {
        std::rethrow_exception(failure);
    } catch (const JournalError& error) {
        if (error.planBlock() == PlanBlock::sessionExpired) {
            setPendingUpload(false);
            log(QStringLiteral("reflection: settings check: session expired"));
            co_return;
        }
    } catch (...) {
    }
    log(QStringLiteral("reflection: settings check failed, keeping ") + onOff(m_autoEnabled) +
        (m_pendingUpload ? QStringLiteral(" (unsent)") : QString()) + QStringLiteral(": ") +
        JournalError::userText(failure));
}

// The request runs on a worker with a stop token; when the deadline passes
// first the request is asked to stop and awaited, so no request outlives its
// pass.
QCoro::Task<JournalSettings>
ReflectionsController::within(std::optional<double> deadline,
                              std::function<JournalSettings(std::stop_token)> operation)
{
    // Shared between this coroutine and the wake's callback, so both can use them whichever ends
    // first.
    auto stop = std::make_shared<std::stop_source>();
    auto timedOut = std::make_shared<bool>(false);
    // The wake must be cancelled on the clock that scheduled it, even if the controller's clock
    // has been replaced or the controller has gone.
    const std::shared_ptr<ModelClock> timer = clock().shared_from_this();
    std::optional<quint64> wake;
    // Without a deadline the request may take as long as it needs.
    if (deadline) {
        wake = timer->scheduleWake(*deadline, [stop, timedOut] {
            *timedOut = true;
            stop->request_stop();
        });
    }
    // An error travels back as a value, so the wake below is cancelled before anything is thrown
    // to the caller.
    auto request = WorkerCall::run([operation, token = stop->get_token()] {
        std::optional<JournalSettings> settings;
        std::exception_ptr error;
        try {
            settings = operation(token);
        } catch (...) {
            error = std::current_exception();
        }
        return std::make_pair(settings, error);
    });
    const std::pair<std::optional<JournalSettings>, std::exception_ptr> outcome = co_await request;
    const auto& [settings, error] = outcome;
    if (wake) {
        timer->cancelWake(*wake);
    }
    // Settings that arrived are used even if the deadline passed in the meantime.
    if (settings) {
        co_return *settings;
    }
    // A request that was told to stop fails with an error of its own; the caller gets the timeout
    // instead, which is the actual cause.
    if (*timedOut) {
        throw SettingsCheckTimedOut();
    }
    std::rethrow_exception(error);
}

std::optional<QCoro::Task<>> ReflectionsController::setAutoEnabledByUser(bool on)
{
    // Returns no task when there is nothing to send: the value is unchanged, or nobody is signed
    // in and the flip stays local.
    if (on == m_autoEnabled) {
        return std::nullopt;
    }
    setAutoEnabled(on);
    // Raised before the new sync, so a pass already waiting for the server sees that its value is
    // outdated.
    ++m_localGeneration;
    setSignedIn(sessionToken().has_value());
    if (!m_signedIn) {
        return std::nullopt;
    }
    // Must come before the sync, because syncPass() decides by this mark whether to push or to
    // fetch. It is also stored, so the flip is not lost if the app quits before the server
    // answers.
    setPendingUpload(true);
    // Forced, so a recent check does not hold the flip back and a sync under way adds a pass for
    // it. No deadline is set.
    return syncWithServer(true, std::nullopt);
}

// MARK: - Injection points

void ReflectionsController::setAssistantOverride(std::shared_ptr<JournalAssistant> assistant)
{
    if (assistant != m_assistantOverride) {
        m_assistantOverride = std::move(assistant);
        // A new assistant is a new chance for a week that failed.
        m_backoff.reset();
        emit assistantOverrideChanged();
    }
}

void ReflectionsController::setSettingsOverride(std::shared_ptr<JournalSettingsService> service)
{
    m_settingsOverride = std::move(service);
}

void ReflectionsController::setTokenOverride(TokenSource source)
{
    // With a source set, launch() does not wait for the account to be restored.
    m_tokenOverride = std::move(source);
}

void ReflectionsController::setClockOverride(std::shared_ptr<ModelClock> clock)
{
    m_clockOverride = std::move(clock);
    // The clock decides which week is current, so the card is worked out again. A loop() already
    // running keeps the clock it started with.
    scheduleHomeCard();
}

// MARK: - Observed state

void ReflectionsController::setHistory(const QList<Reflection>& history)
{
    ObservedProperty::assign(*this, m_history, history, &ReflectionsController::historyChanged);
}

void ReflectionsController::setShownID(const std::optional<QString>& id)
{
    ObservedProperty::assign(*this, m_shownID, id, &ReflectionsController::shownIDChanged);
}

void ReflectionsController::setGeneratingWeek(const std::optional<QString>& week)
{
    ObservedProperty::assign(*this, m_generatingWeek, week, &ReflectionsController::generatingWeekChanged);
}

void ReflectionsController::setLastError(const std::optional<QString>& error)
{
    ObservedProperty::assign(*this, m_lastError, error, &ReflectionsController::lastErrorChanged);
}

void ReflectionsController::setFreshID(const std::optional<QString>& id)
{
    ObservedProperty::assign(*this, m_freshID, id, &ReflectionsController::freshIDChanged);
}

void ReflectionsController::setAutoEnabled(bool on)
{
    // Stored before the change is announced, so a slot that reads the preference finds the new
    // value.
    m_defaults->setBool(autoKey, on);
    ObservedProperty::assign(*this, m_autoEnabled, on, &ReflectionsController::autoEnabledChanged);
}

void ReflectionsController::setSignedIn(bool on)
{
    ObservedProperty::assign(*this, m_signedIn, on, &ReflectionsController::signedInChanged);
}

std::optional<bool> ReflectionsController::storedPendingUpload() const
{
    // Reads the preference itself and not m_pendingUpload, so a mark that was never stored gives
    // an empty result rather than false.
    return m_defaults->boolean(unsentKey);
}

void ReflectionsController::setPendingUpload(bool on)
{
    // The constructor reads this back at the next start, so the stored mark and the member must
    // change together.
    m_defaults->setBool(unsentKey, on);
    ObservedProperty::assign(*this, m_pendingUpload, on, &ReflectionsController::pendingUploadChanged);
}

} // namespace jg
