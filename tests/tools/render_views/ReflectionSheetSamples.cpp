// The weekly-reflection sheet in each state of its reading card: no key,
// the empty state with and without the offer, a full reflection with the
// earlier weeks, a write of the shown week under way, and a failed write.
#include "JournalCore/Ask/JournalAssistant.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Reflections/ReflectionInput.h"
#include "JournalCore/Reflections/ReflectionStore.h"
#include "JournalCore/Reflections/ReflectionWeek.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/Reflections/ReflectionView.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalServices/Account/JournalSettingsService.h"
#include "RenderedViews.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <condition_variable>
#include <mutex>

namespace jg::render {

namespace {

// The constructor below compares against these strings to choose the key, the entries, the stored
// reflections and the scripted write. Their order here is the order of the variants.
const QStringList reflectionSheetStates = {QStringLiteral("no-key"),  QStringLiteral("empty"),
                                           QStringLiteral("offer"),   QStringLiteral("reflection"),
                                           QStringLiteral("writing"), QStringLiteral("error")};

// Writes nothing: waits until the sheet goes, or fails as a lost
// connection would.
class ScriptedAssistant : public JournalAssistant {
public:
    explicit ScriptedAssistant(bool fails) : m_fails(fails) {}

    // The sheet's states need reflect() alone, so a question that reaches this assistant throws
    // instead of returning an invented answer.
    AskAnswer answer(const QString&, const AskContext&, const std::optional<QString>&,
                     std::stop_token) override
    {
        throw JournalError::invalidResponse(QStringLiteral("not used"));
    }

    // Has two endings, both by exception: a network error at once when m_fails is set, otherwise a
    // cancellation once stop is requested. Until then it blocks its thread, so it must not be
    // called on the GUI thread.
    Reflection reflect(const ReflectionInput&, std::stop_token stop) override
    {
        if (m_fails) {
            throw JournalError::network(QStringLiteral("offline"));
        }
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate stays false and nothing notifies, so a stray wake-up goes back to waiting
        // and a stop request is what ends the wait. This overload with a stop token is why the
        // variable is a condition_variable_any.
        never.wait(lock, stop, [] { return false; });
        throw JournalError::cancelled();
    }

private:
    bool m_fails;
};

// The account's switch as the service holds it: off, answered at once.
class FixedJournalSettings final : public JournalSettingsService {
public:
    JournalSettings fetch(const QString&, std::stop_token) override { return {false}; }
    // Echoes the requested value without keeping it; a later fetch() still answers off.
    JournalSettings update(bool on, const QString&, std::stop_token) override { return {on}; }
};

// Builds a stored reflection for the given week. The four entry ids are plain letters and do not
// match the entries addEntries() creates; they give the reflection a count of four.
Reflection sample(const QString& week, const ReflectionWeek::Days& days, bool full)
{
    Reflection reflection;
    reflection.id = week;
    reflection.weekStart = days.start;
    reflection.weekEnd = days.end;
    reflection.entryIDs = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")};
    // The short form serves the earlier week: it has a text, while themes, mood summary and
    // question keep their defaults.
    if (!full) {
        reflection.text = QStringLiteral("A slower week, with rain most days and two long calls home.");
        return reflection;
    }
    reflection.text = QStringLiteral("You started the week tired but **steadier** than the one before.\n\n"
                                     "## What stood out\n"
                                     "- The walk by the river on Tuesday\n"
                                     "- Dinner with Ana, and how easy it felt\n\n"
                                     "Work was loud, yet you kept your mornings for writing.");
    reflection.themes = {QStringLiteral("rest"), QStringLiteral("friendship"), QStringLiteral("work"),
                         QStringLiteral("mornings")};
    reflection.moodSummary = QStringLiteral("Mostly calm, with a tired middle and a lighter weekend.");
    reflection.question = QStringLiteral("What would make next Monday feel as easy as Saturday did?");
    return reflection;
}

// Brings a real model and its controller into the wanted state step by step, running the event
// loop between steps, and builds the sheet last, on a state that has settled.
class ReflectionSheetSample : public QWidget {
public:
    explicit ReflectionSheetSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        const bool withKey = state != QStringLiteral("no-key");
        // The clock is set to the render's own time, the same value the week is computed from
        // below, so model and sample agree on what the previous week is.
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        // The secret is placed before make(), so the model finds it, or its absence, from the
        // start.
        if (withKey) {
            fixture.keychain->setSecret(QStringLiteral("sk-render"), SecretKey::deepSeekAPIKey);
        }
        fixture.settings->setUseOwnKeys(true);
        model = fixture.make();
        test::ModelFixture::waitUntilLoaded(*model);
        // Waits until the model's own answer agrees with the state, be it yes or no, because the
        // sheet is given the model and not the keychain.
        test::processEventsUntil([&] { return model->hasDeepSeekKey() == withKey; });
        model->settings().setDecorationOverride(DecorationLevel::playful);
        model->settings().setCompanionHiddenOverride(false);

        ReflectionsController& reflections = model->reflections();
        // This switch and the two overrides below are set before start(), so the controller begins
        // with the sample's settings service and token.
        reflections.setAutoEnabled(false);
        // A full reflection is drawn signed in, with the note under the
        // switch; the other states signed out.
        const bool signedIn = state == QStringLiteral("reflection");
        reflections.setSettingsOverride(std::make_shared<FixedJournalSettings>());
        // signedIn is captured by value, since the lambda may be called when this constructor's
        // locals are gone. An empty optional stands for signed out.
        reflections.setTokenOverride([signedIn]() -> std::optional<QString> {
            return signedIn ? std::optional<QString>(QStringLiteral("render-token")) : std::nullopt;
        });
        reflections.start(model.get());
        const CalendarContext calendar = model->dayClock().calendar();
        // Derived from context.now, so another render date moves the entries, the stored
        // reflections and the opened week together.
        const QString week = *ReflectionWeek::previousCompleteWeek(context.now, calendar);
        const ReflectionWeek::Days days = *ReflectionWeek::days(week, calendar);
        // One entry cannot be written about; a write needs entries to send.
        const QHash<QString, int> entries = {{QStringLiteral("empty"), 1},
                                             {QStringLiteral("offer"), 3},
                                             {QStringLiteral("writing"), 2},
                                             {QStringLiteral("error"), 2}};
        // "no-key" and "reflection" are missing from the table and get no entries; the stored
        // reflection does not need them.
        if (entries.contains(state)) {
            addEntries(*ReflectionWeek::interval(week, calendar), entries.value(state));
        }
        // Opened on the root folder of the model's own store, so that what is saved here is found
        // by the model's controller.
        const ReflectionStore store(model->store()->rootURL());
        const bool stored = state == QStringLiteral("reflection") || state == QStringLiteral("writing") ||
                            state == QStringLiteral("error");
        if (stored) {
            // The week before the shown one gets the short sample, which gives the history a
            // second item. Both are saved before open(), so the first read of the history can find
            // them.
            const QString earlier = *ReflectionWeek::adjacent(week, -1, calendar);
            store.saveGenerated(sample(earlier, *ReflectionWeek::days(earlier, calendar), false),
                                context.now);
            store.saveGenerated(sample(week, days, true), context.now);
        }
        reflections.open(week);
        // The history is read off the GUI thread: wait for it, or the sheet is
        // drawn before it knows of the stored weeks.
        test::processEventsUntil([&] {
            // The second condition works both ways: with stored reflections it waits for one to be
            // shown, and in the other states it asks that none is.
            return reflections.isPresented() && reflections.shown().has_value() == stored &&
                   reflections.signedIn() == signedIn;
        });
        // The scripted assistant comes in after the stored reflection is on show, so both states
        // draw a write over an existing text and not over an empty card.
        if (state == QStringLiteral("writing") || state == QStringLiteral("error")) {
            reflections.setAssistantOverride(
                std::make_shared<ScriptedAssistant>(state == QStringLiteral("error")));
            reflections.generate(week);
            test::processEventsUntil([&] {
                // A failed write is over when its error is known. A running one is caught as soon
                // as the controller names the week, which holds because the assistant blocks until
                // it is stopped.
                return state == QStringLiteral("error") ? reflections.lastError().has_value()
                                                        : reflections.generatingWeek().has_value();
            });
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new ReflectionView(*model));
    }

    // Creates one entry a day from the first day of the week. It may be called once, on an empty
    // journal, because the wait at the end expects exactly count entries in the model.
    void addEntries(const DateInterval& week, int count)
    {
        for (int day = 0; day < count; ++day) {
            // Ten hours after the start of the day: with a count of 3 the entries fall on the
            // first, second and third day of the week.
            const QDateTime createdAt = week.start.addDays(day).addSecs(10 * 3600);
            // The id carries the time in UTC and the day's index. For an entry at 10:00 UTC on 8
            // May 2024 with day 2 it is "2024-05-08_100000_rfl2x".
            const QString id = createdAt.toUTC().toString(QStringLiteral("yyyy-MM-dd_HHmmss_")) +
                               QStringLiteral("rfl%1x").arg(day);
            model->store()->create(EntryStoreFixtures::sampleEntry(id, createdAt));
        }
        // The entries went straight to the store, so the model has to read them again before it
        // can list them.
        model->reloadEntries();
        test::processEventsUntil([&] { return model->entries().size() == count; });
    }

    // Outlives the model, which is declared after it and so destroyed first.
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace

std::unique_ptr<QWidget> makeReflectionSheetSample(const RenderContext& context)
{
    return std::make_unique<ReflectionSheetSample>(context);
}

// Passes the six states on; an option naming a state outside the list makes variantsPerState()
// throw.
QList<RenderVariant> reflectionSheetVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("reflection-sheet"), reflectionSheetStates, given);
}

} // namespace jg::render
