/*
 * Takes the weekly reflections of a running application through one round and checks the
 * controller, the files on disk and the Home card on the way. ReflectRun carries the shared state:
 * the chosen week, one fixed moment for the due questions, the first written reflection and the
 * switch's old value. The order counts: the week is chosen first, the due rules put in the canned
 * assistant, the automatic write makes revision 1 that the rewrite is compared with, and the
 * assistant is removed before the settings sync. After waiting, a step asks alive() before it
 * touches the model.
 */
#include "JournalGlimm/SelfTest/ReflectSelfTest.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Reflections/ReflectionSchedule.h"
#include "JournalCore/Reflections/ReflectionStore.h"
#include "JournalCore/Reflections/ReflectionWeek.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/SelfTest/ReflectSettingsSyncSelfTest.h"
#include "JournalGlimm/SelfTest/SelfTestAssistant.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"

#include <algorithm>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace jg {

namespace {

// The canned assistant's answer time: long enough that the writing state is
// still on after the 0.4 s look; with screenshot holds, past the hold.
constexpr double writeDelay = 1.5;
// Added to the hold: with a hold of 5 s the answer comes after 7 s, while the look and the held
// screenshot are over after about 5.4 s, so the picture still shows the writing state.
constexpr double writeDelayBeyondHold = 2.0;
constexpr double writingLook = 0.4;
// The Home card follows its inputs a moment later: a bounded poll.
constexpr double cardPollInterval = 0.1;
// A card that has not changed by then counts as a failed check, and the run goes on.
constexpr double cardPollTimeout = 3.0;
constexpr qint64 secondsPerDay = 86400;

// The model's clock with its wall clock moved to another date, from where it
// runs on: the due rules and the Home card see the moved week, a rewrite
// still gets a later time than the first write, and waits and deadlines run
// in real time.
class MovedClock final : public ModelClock {
public:
    // The offset is measured once, from the base clock's time at construction, and may be
    // negative. With the base at 20 December 10:00:00 and a target of 15 December 00:00:00 it is
    // minus 5 days and 10 hours, so two seconds later now() gives 15 December 00:00:02. The offset
    // is read through m_base because `base` has been moved from by then, which relies on m_base
    // being declared before m_offsetMs.
    MovedClock(std::shared_ptr<ModelClock> base, const QDateTime& movedTo)
        : m_base(std::move(base)), m_offsetMs(m_base->now().msecsTo(movedTo))
    {
    }

    QDateTime now() const override { return m_base->now().addMSecs(m_offsetMs); }
    Instant continuousNow() const override { return m_base->continuousNow(); }
    // Waits are lengths of time, not dates, so they go to the base clock unshifted. The id is the
    // base clock's own, which is why cancelWake can hand it back as it is.
    quint64 scheduleWake(double seconds, Wake wake) override
    {
        return m_base->scheduleWake(seconds, std::move(wake));
    }
    void cancelWake(quint64 id) override { m_base->cancelWake(id); }
    void sleepBlocking(double seconds, std::stop_token stop) override
    {
        m_base->sleepBlocking(seconds, stop);
    }

private:
    std::shared_ptr<ModelClock> m_base;
    qint64 m_offsetMs;
};

// Gives ["2026-W50", "2026-W49"] for two weeks and [] for an empty list.
QString quotedList(const QStringList& items)
{
    QStringList written;
    for (const QString& item : items) {
        written.append(QLatin1Char('"') + item + QLatin1Char('"'));
    }
    return QLatin1Char('[') + written.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// One run of the test. The model is held weakly because it can be destroyed while a step waits;
// the accessors below dereference it, so they are for use after alive() has said yes.
class ReflectRun {
public:
    // m_clock starts as the model's own clock and may be swapped for a moved one in chooseWeek(),
    // while m_run keeps the model's clock for its pauses and polls.
    ReflectRun(AppModel& model, std::function<void()> quit)
        : m_model(&model), m_clock(model.clock().shared_from_this()),
          m_run({QStringLiteral("self-test-reflect: "), model.clock().shared_from_this(), std::move(quit)})
    {
    }

    QCoro::Task<> run();

private:
    // False once the model is destroyed or the run has been stopped. Asked again after a wait,
    // since either can happen while the coroutine is suspended.
    bool alive() const { return m_model && !m_run.isStopped(); }
    ReflectionsController& controller() const { return m_model->reflections(); }
    CalendarContext calendar() const { return m_model->dayClock().calendar(); }
    // Counted afresh at each call from the model's current entries and calendar, so it can be
    // asked about any week, also before m_week is settled.
    qsizetype liveEntries(const QString& week) const
    {
        return ReflectionWeek::entries(m_model->entries(), week, calendar()).size();
    }
    // Puts the question to the schedule rules directly, not to the controller, so each condition
    // can be switched on its own. The moment is m_now and not the running clock, so answers from
    // different steps can be compared; dueRules() has to set it first. Leaving out `existing` asks
    // as if no reflection were stored.
    std::optional<QString> due(bool autoEnabled, bool assistant, const QSet<QString>& existing = {}) const
    {
        return ReflectionSchedule::dueWeek(m_now, m_model->entries(), existing, autoEnabled, assistant,
                                           calendar());
    }
    QString card() const { return ReflectSelfTest::describe(controller().homeCard()); }
    QDialog* sheet() const { return m_model ? AttachedSheet::of(m_model->mainWindow()) : nullptr; }
    QCoro::Task<bool> cardBecomes(std::function<bool()> condition);

    void chooseWeek();
    QCoro::Task<> dueRules();
    QCoro::Task<> automaticWrite();
    QCoro::Task<> sheetSteps();
    QCoro::Task<> regenerate();
    QCoro::Task<> historySteps();
    QCoro::Task<> noKeySteps();

    QPointer<AppModel> m_model;
    std::shared_ptr<ModelClock> m_clock;
    SelfTestRun m_run;
    // A store of the test's own on the same library folder, so that checks read the written files
    // and not the controller's memory. It is empty until chooseWeek(), which runs once the library
    // is known to be open.
    std::optional<ReflectionStore> m_store;
    QString m_week;
    qsizetype m_weekEntries = 0;
    // Taken once at the start of dueRules() and passed on to the sync steps, so both halves ask
    // about the same moment.
    QDateTime m_now;
    // The reflection as first written. regenerate() compares its creation and update times with
    // the rewrite; if it could not be loaded, those checks fail.
    std::optional<Reflection> m_first;
    // The switch as found by dueRules() before it turns automatic writing on; run() puts it back
    // at the end.
    bool m_savedAuto = true;
};

// Polls every 0.1 s for at most 3 s and says whether the condition came true. The condition runs
// while this coroutine is suspended, so callers capture a QPointer and test it instead of relying
// on the model being there.
QCoro::Task<bool> ReflectRun::cardBecomes(std::function<bool()> condition)
{
    auto waiting = m_run.waitUntil(std::move(condition), cardPollInterval, cardPollTimeout);
    co_return co_await waiting;
}

// Settles which week the run is about. The last complete week is taken if it holds at least two
// entries; otherwise the week of the library's first live entry is used and the controller is
// given a clock that makes this week the last complete one. Needs an open store and loaded
// entries.
void ReflectRun::chooseWeek()
{
    m_store.emplace(m_model->store()->rootURL());
    m_week = ReflectionWeek::previousCompleteWeek(m_model->clock().now(), calendar()).value_or(QString());
    m_weekEntries = liveEntries(m_week);
    if (m_weekEntries <= 1) {
        // The library's own week: the first live entry's, with the clock moved
        // a day into the week after it.
        const QList<Entry>& entries = m_model->entries();
        // With no live entry there is no interval either, and then week and clock stay as they
        // are.
        const auto live =
            std::find_if(entries.cbegin(), entries.cend(), [](const Entry& e) { return !e.deleted; });
        const std::optional<DateInterval> interval =
            live == entries.cend() ? std::nullopt : ReflectionWeek::interval(live->createdAt, calendar());
        if (interval) {
            // The end of the interval is where the next week begins, and one more day lands inside
            // that week. With weeks from Monday, an entry of 9 December 2026 has an interval
            // ending as 14 December begins, so the clock moves to 15 December and the last
            // complete week is 2026-W50.
            const QDateTime moved = interval->end.addSecs(secondsPerDay);
            m_clock = std::make_shared<MovedClock>(m_model->clock().shared_from_this(), moved);
            // The controller needs the same moved clock as the test. On the real date its Home
            // card and its automatic write would look at another week than the checks do.
            controller().setClockOverride(m_clock);
            m_week = ReflectionWeek::previousCompleteWeek(moved, calendar()).value_or(m_week);
        }
    }
    // Counted again because the week may have changed above; the offer and the entry check in the
    // written file are compared with this number.
    m_weekEntries = liveEntries(m_week);
}

// Runs the steps one after the other, each leaving behind what the next one builds on. It reaches
// finish() after the last step or when no library is open; if the model is gone or the run was
// stopped, it just returns.
QCoro::Task<> ReflectRun::run()
{
    co_await m_run.pause(1.5);
    if (!alive()) {
        co_return;
    }
    // Asked once, straight after the pause. The steps below use the store without testing it
    // again, so a library that is not open ends the run here with a failed check.
    if (!m_model->store()) {
        m_run.check(false, QStringLiteral("library open"));
        m_run.finish();
        co_return;
    }
    // The start line and the first due checks read the controller's history, so it is reloaded
    // before them.
    auto reloading = controller().reload();
    co_await reloading;
    if (!alive()) {
        co_return;
    }
    chooseWeek();
    m_run.say(QStringLiteral("start entries=") + QString::number(m_model->entries().size()) +
              QStringLiteral(" week=") + m_week + QStringLiteral(" weekEntries=") +
              QString::number(m_weekEntries) + QStringLiteral(" stored=") +
              QString::number(controller().history().size()) + QStringLiteral(" auto=") +
              SelfTestRun::boolean(controller().autoEnabled()) + QStringLiteral(" deepSeekKey=") +
              SelfTestRun::boolean(m_model->hasDeepSeekKey()));

    auto dueSteps = dueRules();
    co_await dueSteps;
    if (!alive()) {
        co_return;
    }
    auto writing = automaticWrite();
    co_await writing;
    if (!alive()) {
        co_return;
    }
    auto sheetChecks = sheetSteps();
    co_await sheetChecks;
    if (!alive()) {
        co_return;
    }
    auto rewriting = regenerate();
    co_await rewriting;
    if (!alive()) {
        co_return;
    }
    auto history = historySteps();
    co_await history;
    if (!alive()) {
        co_return;
    }
    auto noKey = noKeySteps();
    co_await noKey;
    if (!alive()) {
        co_return;
    }
    controller().setPresented(false);

    // Capturing `this` is sound here: the sync steps that call this function are awaited below,
    // inside the lifetime of this object.
    ReflectSettingsSyncSelfTest::Check check = [this](bool ok, const QString& label) {
        m_run.check(ok, label);
    };
    // Gets m_clock, the moved one if there is one, so the fake server's delay and the controller's
    // deadline run on the same clock.
    auto syncing = ReflectSettingsSyncSelfTest::run(*m_model, m_week, m_now, m_clock, std::move(check));
    co_await syncing;
    if (!alive()) {
        co_return;
    }
    // The sync steps leave the switch on, so the old value can go back only after them.
    controller().setAutoEnabled(m_savedAuto);
    co_await m_run.pause(0.5);
    m_run.finish();
}

// Asks the schedule rules with one condition missing at a time, then with all met, and ends with
// the offer on the Home card. On the way it installs the canned assistant and turns the switch on,
// which the later steps rely on.
QCoro::Task<> ReflectRun::dueRules()
{
    m_now = m_clock->now();
    m_run.check(controller().history().isEmpty(),
                QStringLiteral("no reflections in the scratch library yet"));
    m_run.check(!due(true, false), QStringLiteral("not due without a key"));
    m_run.check(!due(false, true), QStringLiteral("not due with automatic off"));
    // Asked with the weeks already stored (none in a fresh scratch library),
    // so a library that holds this week's reflection says so here too.
    QSet<QString> stored;
    for (const Reflection& reflection : controller().history()) {
        stored.insert(reflection.id);
    }
    // Comparing the optional with the week also fails when nothing is due, so one check covers
    // both a missing and a wrong week.
    m_run.check(due(true, true, stored) == m_week,
                QStringLiteral("due: ") + m_week + QStringLiteral(" with ") + QString::number(m_weekEntries) +
                    QStringLiteral(" entries"));
    // With a key configured a card may be there, so then this passes either way. It has to be
    // asked before the canned assistant is set below, which takes the place of a key.
    m_run.check(!controller().homeCard() || m_model->hasDeepSeekKey(),
                QStringLiteral("no Home card without a key (") + card() + QLatin1Char(')'));

    const double hold = m_run.hold();
    // Without a hold the answer takes 1.5 s; with a hold of 3 s it takes 5 s.
    controller().setAssistantOverride(std::make_shared<SelfTestAssistant>(
        hold > 0 ? hold + writeDelayBeyondHold : writeDelay, m_model->clock().shared_from_this()));
    // No entry selected and no calendar, so that neither stands in front of Home for the
    // screenshots.
    m_model->setSelectedID(std::nullopt);
    m_model->setShowingCalendar(false);
    m_savedAuto = controller().autoEnabled();
    controller().setAutoEnabled(true);

    // The card is compared as a whole value: the week and the number of entries both have to
    // match.
    const ReflectionsController::HomeCard offer = ReflectionsController::Offer{m_week, m_weekEntries};
    const QPointer<AppModel> model = m_model;
    auto offered = cardBecomes([model, offer] { return model && model->reflections().homeCard() == offer; });
    const bool isOffer = co_await offered;
    if (!alive()) {
        co_return;
    }
    m_run.check(isOffer, isOffer ? QStringLiteral("Home offers 'Write my weekly reflection' for ") + m_week
                                 : QStringLiteral("Home offer (") + card() + QLatin1Char(')'));
    co_await m_run.shot(QStringLiteral("reflection-home-offer"));
}

QCoro::Task<> ReflectRun::automaticWrite()
{
    // A QCoro task starts running when it is called, so the write is already under way while the
    // lines below look at the card. It is awaited further down, after the look and the screenshot.
    QCoro::Task<> writing = controller().autoGenerateIfDue();
    co_await m_run.pause(writingLook);
    if (!alive()) {
        co_return;
    }
    // Looked at after 0.4 s, well before the canned answer at 1.5 s or later.
    m_run.check(controller().homeCard() == ReflectionsController::HomeCard(ReflectionsController::Writing{}),
                QStringLiteral("Home shows the glimm writing"));
    co_await m_run.shot(QStringLiteral("reflection-home-writing"));
    co_await writing;
    if (!alive()) {
        co_return;
    }

    m_first = m_store->load(m_week);
    const QString json = QFileInfo(m_store->jsonURL(m_week)).fileName();
    const QString markdown = QFileInfo(m_store->markdownURL(m_week)).fileName();
    m_run.check(m_first && QFileInfo::exists(m_store->markdownURL(m_week)),
                QStringLiteral("files written: ") + json + QStringLiteral(", ") + markdown);
    const qsizetype ids = m_first ? m_first->entryIDs.size() : 0;
    // The list of entry ids must be as long as the week's count from chooseWeek(), so an entry
    // left out or added makes this fail. A missing reflection counts as 0 ids.
    m_run.check(
        m_first && m_first->revision == 1 && m_first->client == QStringLiteral("mac") && ids == m_weekEntries,
        QStringLiteral("revision 1, client mac, ") + QString::number(ids) + QStringLiteral(" entries"));

    const QPointer<AppModel> model = m_model;
    const QString week = m_week;
    // Model and card are tested before the variant is read, since the card can be absent during
    // the poll. Only a card that is stored, marked new and for this week will do.
    const auto isNewCard = [model, week] {
        if (!model || !model->reflections().homeCard()) {
            return false;
        }
        const auto* stored =
            std::get_if<ReflectionsController::StoredCard>(&*model->reflections().homeCard());
        return stored && stored->isNew && stored->reflection.id == week;
    };
    auto showing = cardBecomes(isNewCard);
    const bool shown = co_await showing;
    if (!alive()) {
        co_return;
    }
    if (shown) {
        const auto& stored = std::get<ReflectionsController::StoredCard>(*controller().homeCard());
        m_run.check(true, QStringLiteral("Home card shows the new reflection ('") +
                              stored.reflection.excerpt().left(50) + QStringLiteral("…')"));
    } else {
        m_run.check(false, QStringLiteral("Home card after writing (") + card() + QLatin1Char(')'));
    }
    QSet<QString> existing;
    for (const Reflection& reflection : controller().history()) {
        existing.insert(reflection.id);
    }
    // The moment is the same as in the first due question, and what is new is the set of stored
    // weeks, which now holds this one.
    m_run.check(!due(true, true, existing), QStringLiteral("not due once written"));
    co_await m_run.shot(QStringLiteral("reflection-home"));
}

QCoro::Task<> ReflectRun::sheetSteps()
{
    // No week is named, so this also checks that the sheet by itself picks the week just written.
    auto opening = controller().open(std::nullopt);
    co_await opening;
    co_await m_run.pause(1);
    if (!alive()) {
        co_return;
    }
    QDialog* dialog = sheet();
    const std::optional<Reflection> shown = controller().shown();
    const QString size =
        dialog ? QString::number(dialog->width()) + QLatin1Char('x') + QString::number(dialog->height())
               : QStringLiteral("no sheet");
    m_run.check(controller().isPresented() && dialog && shown && shown->id == m_week,
                QStringLiteral("sheet shows ") + (shown ? shown->id : QStringLiteral("nothing")) +
                    QStringLiteral(" (") + size + QLatin1Char(')'));
    // A dialog of fixed size has equal minimum and maximum sizes.
    m_run.check(dialog && dialog->minimumSize() != dialog->maximumSize(), QStringLiteral("sheet resizable"));
    m_run.check(!controller().freshID(), QStringLiteral("opening clears 'New'"));
    co_await m_run.shot(QStringLiteral("reflection-sheet"));
    co_await m_run.pause(0.2);
}

// Writes the same week a second time and reads the result back from disk. The rewrite must raise
// the revision to 2, keep the creation time and carry a later update time.
QCoro::Task<> ReflectRun::regenerate()
{
    auto generating = controller().generate(m_week);
    const bool written = co_await generating;
    if (!alive()) {
        co_return;
    }
    const std::optional<Reflection> again = m_store->load(m_week);
    QFile file(m_store->markdownURL(m_week));
    const QString markdown = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    const QDateTime distantPast = QDateTime::fromSecsSinceEpoch(0);
    const QDateTime distantFuture = QDateTime::fromSecsSinceEpoch(253402300799LL);
    const qint64 revision = again ? again->revision : 0;
    const QDateTime rewrittenAt = again ? again->updatedAt : distantPast;
    const QDateTime firstWrittenAt = m_first ? m_first->updatedAt : distantFuture;
    const bool createdKept = again && m_first && again->createdAt == m_first->createdAt;
    m_run.check(written && revision == 2 && createdKept && rewrittenAt > firstWrittenAt,
                QStringLiteral("regenerate: revision ") + QString::number(revision) +
                    QStringLiteral(", createdAt kept, updatedAt newer"));
    m_run.check(markdown.contains(QStringLiteral("revision: 2")) &&
                    markdown.contains(QStringLiteral("id: ") + m_week),
                QStringLiteral("Markdown rewritten"));
    // Counted by id, so a rewrite that added a second item instead of replacing the first would
    // give 2.
    const qsizetype copies = std::count_if(controller().history().cbegin(), controller().history().cend(),
                                           [this](const Reflection& r) { return r.id == m_week; });
    m_run.check(copies == 1, QStringLiteral("one reflection per week"));
}

// Needs entries in the week before, 2026-W49 for 2026-W50. Without them the step returns without a
// check, as there is nothing to write a second reflection from.
QCoro::Task<> ReflectRun::historySteps()
{
    const std::optional<QString> before = ReflectionWeek::adjacent(m_week, -1, calendar());
    if (!before || liveEntries(*before) < 1) {
        co_return;
    }
    auto generating = controller().generate(*before);
    co_await generating;
    if (!alive()) {
        co_return;
    }
    // Puts the main week back in the sheet for the screenshot, whichever week the write has left
    // there.
    controller().setShownID(m_week);
    QStringList ids;
    for (const Reflection& reflection : controller().history()) {
        ids.append(reflection.id);
    }
    // The whole list is compared, so a wrong order, a missing week and an extra one are all
    // caught.
    m_run.check(ids == QStringList{m_week, *before},
                QStringLiteral("history newest first: ") + quotedList(ids));
    co_await m_run.shot(QStringLiteral("reflection-sheet-menu"));
}

// Takes the canned assistant away and checks that a rewrite is refused with an explanation. It
// comes after the other writing steps, because they need that assistant.
QCoro::Task<> ReflectRun::noKeySteps()
{
    controller().setAssistantOverride(nullptr);
    m_model->refreshKeyPresence();
    // With a real key there is an assistant after all, so the refusal cannot be shown and the step
    // is skipped with a line in the output.
    if (m_model->hasDeepSeekKey()) {
        m_run.say(QStringLiteral("skip no-key check: a DeepSeek key is configured"));
        co_return;
    }
    m_run.check(!controller().hasAssistant(), QStringLiteral("no assistant without a key"));
    auto generating = controller().generate(m_week);
    const bool written = co_await generating;
    if (!alive()) {
        co_return;
    }
    const std::optional<QString> error = controller().lastError();
    m_run.check(!written && error, QStringLiteral("regenerate without a key explains it: '") +
                                       error.value_or(QStringLiteral("none")) + QLatin1Char('\''));
    co_await m_run.shot(QStringLiteral("reflection-nokey"));
}

} // namespace

QCoro::Task<> ReflectSelfTest::run(AppModel& model)
{
    // The harness's own quit.
    return run(model, {});
}

// The run object lives in this coroutine's frame and is awaited here, so it stays valid through
// the steps' waits.
QCoro::Task<> ReflectSelfTest::run(AppModel& model, std::function<void()> quit)
{
    ReflectRun reflectRun(model, std::move(quit));
    co_await reflectRun.run();
}

QString ReflectSelfTest::describe(const std::optional<ReflectionsController::HomeCard>& card)
{
    if (!card) {
        return QStringLiteral("nil");
    }
    if (const auto* offer = std::get_if<ReflectionsController::Offer>(&*card)) {
        return QStringLiteral("offer(") + offer->week + QStringLiteral(", ") +
               QString::number(offer->entries) + QStringLiteral(" entries)");
    }
    if (std::holds_alternative<ReflectionsController::Writing>(*card)) {
        return QStringLiteral("writing");
    }
    // What is neither an offer nor writing has to be a stored card. A further kind of card would
    // need its own branch above, because std::get throws on a mismatch.
    const auto& stored = std::get<ReflectionsController::StoredCard>(*card);
    return QStringLiteral("reflection(") + stored.reflection.id +
           (stored.isNew ? QStringLiteral(", new)") : QStringLiteral(")"));
}

} // namespace jg
