/*
 * Holds the table of self-test options and a registry from scenario name to the function that runs
 * it, and starts scenarios by name. The table answers what was requested, what needs entries and
 * what changes the library; it is constant, while the registry can be altered by add() and
 * addTask(). The two meet through the name column: requested() yields rows, and a row's name is
 * what start() looks up. Task scenarios pass through a counter that isRunning() reads, plain ones
 * run to their end inside start(). Neither the registry nor the counter is locked, so the callers
 * must stay on one thread.
 */
#include "JournalGlimm/SelfTest/SelfTests.h"

#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalGlimm/SelfTest/AccountSelfTest.h"
#include "JournalGlimm/SelfTest/AskSelfTest.h"
#include "JournalGlimm/SelfTest/CloudSelfTest.h"
#include "JournalGlimm/SelfTest/ComposerSelfTest.h"
#include "JournalGlimm/SelfTest/DefaultsSelfTest.h"
#include "JournalGlimm/SelfTest/DiagnosticsSelfTest.h"
#include "JournalGlimm/SelfTest/ImportSelfTest.h"
#include "JournalGlimm/SelfTest/JournalThisSelfTest.h"
#include "JournalGlimm/SelfTest/Lane2SelfTest.h"
#include "JournalGlimm/SelfTest/LockSelfTest.h"
#include "JournalGlimm/SelfTest/MainWindowSelfTest.h"
#include "JournalGlimm/SelfTest/NotifySelfTest.h"
#include "JournalGlimm/SelfTest/OriginSelfTest.h"
#include "JournalGlimm/SelfTest/PhotosSelfTest.h"
#include "JournalGlimm/SelfTest/RecordSelfTest.h"
#include "JournalGlimm/SelfTest/ReflectSelfTest.h"
#include "JournalGlimm/SelfTest/PermissionsSelfTest.h"
#include "JournalGlimm/SelfTest/RoutingSelfTest.h"
#include "JournalGlimm/SelfTest/SearchTimingProbe.h"
#include "JournalGlimm/SelfTest/StyleSelfTest.h"
#include "JournalGlimm/SelfTest/TagsSelfTest.h"
#include "JournalGlimm/SelfTest/UpdatesSelfTest.h"

#include <QHash>

namespace jg {

namespace {

using Ending = SelfTests::Ending;

// One row per option. The second lane's options all start the one inline
// scenario "self-test-lane-2", which reads its own options.
const QList<SelfTests::CatalogueRow> rows{
    // clang-format off
    {"--self-test-lock", "self-test-lock", "selfTestLock", 1, false, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestLock; }},
    {"--self-test-ask", "self-test-ask", "selfTestAsk", 2, true, Ending::terminate, false,
     [](const LaunchOptions& o) { return o.selfTestAsk; }},
    {"--self-test-reflect", "self-test-reflect", "selfTestReflect", 3, true, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestReflect; }},
    {"--self-test-import", "self-test-import", "selfTestImport", 4, false, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestImport; }},
    {"--self-test-photos", "self-test-photos", "selfTestPhotos", 5, true, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestPhotos; }},
    {"--self-test-journal-this", "self-test-journal-this", "selfTestJournalThis", 6, true, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestJournalThis; }},
    {"--self-test-tags", "self-test-tags", "selfTestTags", 7, true, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestTags; }},
    {"--self-test-replace", "self-test-replace", "selfTestReplace", 8, false, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestReplace; }},
    {"--self-test-defaults", "self-test-defaults", "selfTestDefaults", 9, false, Ending::checkExitCode, false,
     [](const LaunchOptions& o) { return o.selfTestDefaults; }},
    {"--self-test-account", "self-test-account", "selfTestAccount", 10, false, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestAccount; }},
    {"--self-test-routing", "self-test-routing", "selfTestRouting", 11, true, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestRouting; }},
    {"--self-test-permissions", "self-test-permissions", "selfTestPermissions", 12, false, Ending::terminate, false,
     [](const LaunchOptions& o) { return o.selfTestPermissions; }},
    {"--self-test-diagnostics", "self-test-diagnostics", "selfTestDiagnostics", 13, true, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestDiagnostics; }},
    {"--self-test-updates", "self-test-updates", "selfTestUpdates", 14, false, Ending::terminate, false,
     [](const LaunchOptions& o) { return o.selfTestUpdates; }},
    {"--self-test-cloud", "self-test-cloud", "selfTestCloud", 15, true, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestCloud; }},
    {"--self-test-onboarding", "self-test-onboarding", "selfTestOnboarding", 16, false, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestOnboarding; }},
    {"--self-test-palette", "self-test-palette", "selfTestPalette", 17, false, Ending::terminate, false,
     [](const LaunchOptions& o) { return o.selfTestPalette; }},
    {"--self-test-origin", "self-test-origin", "selfTestOrigin", 18, false, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestOrigin; }},
    {"--self-test-write", "self-test-write", "selfTestWrite", 19, false, Ending::terminate, true,
     [](const LaunchOptions& o) { return o.selfTestWrite; }},
    {"--self-test-record", "self-test-record", "selfTestRecordSeconds", 20, false, Ending::runsOn, true,
     [](const LaunchOptions& o) { return o.selfTestRecordSeconds.has_value(); }},
    {"--self-test-ui", "self-test-ui", "selfTestUI", 21, true, Ending::runsOnWithHold, true,
     [](const LaunchOptions& o) { return o.selfTestUI; }},
    {"--self-test-notify", "self-test-notify", "selfTestNotify", 22, false, Ending::runsOn, false,
     [](const LaunchOptions& o) { return o.selfTestNotify; }},
    {"--self-test-hud", "self-test-hud", "selfTestHUD", 23, false, Ending::runsOnWithHold, true,
     [](const LaunchOptions& o) { return o.selfTestHUD; }},
    {"--self-test-style", "self-test-style", "selfTestStyle", 24, false, Ending::runsOn, false,
     [](const LaunchOptions& o) { return o.selfTestStyle; }},
    {"--log-search-timing", "log-search-timing", "logSearchTiming", 25, false, Ending::runsOn, false,
     [](const LaunchOptions& o) { return o.logSearchTiming; }},
    {"--self-test-language", "self-test-lane-2", "selfTestLanguage", 0, false, Ending::runsOn, true,
     [](const LaunchOptions& o) { return o.selfTestLanguage.has_value(); }},
    {"--self-test-relaunch", "self-test-lane-2", "selfTestRelaunch", 0, false, Ending::relaunch, false,
     [](const LaunchOptions& o) { return o.selfTestRelaunch; }},
    {"--self-test-export", "self-test-lane-2", "selfTestExport", 0, false, Ending::runsOn, false,
     [](const LaunchOptions& o) { return o.selfTestExport.has_value(); }},
    {"--self-test-export-panel", "self-test-lane-2", "selfTestExportPanel", 0, false, Ending::runsOn, false,
     [](const LaunchOptions& o) { return o.selfTestExportPanel; }},
    // clang-format on
};

// At most one of the two functions is set: the built-in entries, add() and addTask() each fill one
// and leave the other empty. With both empty it stands for "nothing registered", which is what a
// failed lookup yields.
struct Registered {
    SelfTests::Scenario plain;
    SelfTests::TaskScenario task;
};

// The scenarios built into the application; the parts that build the
// others register them with add() or addTask().
QHash<QString, Registered>& scenarios()
{
    // Filled on the first call, so a registration made while other statics are still being set up
    // finds a complete map. The keys must match the table's name column letter for letter. The
    // names for replace, onboarding, palette and hud have a table row but no entry here, so they
    // start nothing until they are registered. qOverload picks the form of run that takes the
    // model alone.
    static QHash<QString, Registered> registered{
        {QStringLiteral("self-test-style"), Registered{{}, &StyleSelfTest::run}},
        {QStringLiteral("self-test-account"), Registered{{}, qOverload<AppModel&>(&AccountSelfTest::run)}},
        {QStringLiteral("self-test-routing"), Registered{{}, &RoutingSelfTest::run}},
        {QStringLiteral("self-test-record"), Registered{{}, &RecordSelfTest::run}},
        {QStringLiteral("self-test-notify"), Registered{{}, &NotifySelfTest::run}},
        {QStringLiteral("self-test-lane-2"), Registered{&Lane2SelfTest::run, {}}},
        {QStringLiteral("log-search-timing"), Registered{{}, &SearchTimingProbe::run}},
        {QStringLiteral("self-test-lock"), Registered{{}, qOverload<AppModel&>(&LockSelfTest::run)}},
        {QStringLiteral("self-test-write"), Registered{{}, qOverload<AppModel&>(&ComposerSelfTest::run)}},
        {QStringLiteral("self-test-ask"), Registered{{}, qOverload<AppModel&>(&AskSelfTest::run)}},
        {QStringLiteral("self-test-import"), Registered{{}, qOverload<AppModel&>(&ImportSelfTest::run)}},
        {QStringLiteral("self-test-origin"), Registered{{}, qOverload<AppModel&>(&OriginSelfTest::run)}},
        {QStringLiteral("self-test-tags"), Registered{{}, qOverload<AppModel&>(&TagsSelfTest::run)}},
        {QStringLiteral("self-test-ui"), Registered{{}, qOverload<AppModel&>(&MainWindowSelfTest::run)}},
        {QStringLiteral("self-test-journal-this"), Registered{{}, qOverload<AppModel&>(&JournalThisSelfTest::run)}},
        {QStringLiteral("self-test-photos"), Registered{{}, qOverload<AppModel&>(&PhotosSelfTest::run)}},
        {QStringLiteral("self-test-reflect"), Registered{{}, qOverload<AppModel&>(&ReflectSelfTest::run)}},
        {QStringLiteral("self-test-defaults"), Registered{{}, &DefaultsSelfTest::run}},
        {QStringLiteral("self-test-diagnostics"), Registered{{}, qOverload<AppModel&>(&DiagnosticsSelfTest::run)}},
        {QStringLiteral("self-test-updates"), Registered{{}, qOverload<AppModel&>(&UpdatesSelfTest::run)}},
        {QStringLiteral("self-test-permissions"), Registered{{}, qOverload<AppModel&>(&PermissionsSelfTest::run)}},
        {QStringLiteral("self-test-cloud"), Registered{{}, qOverload<AppModel&>(&CloudSelfTest::run)}},
    };
    return registered;
}

// Task scenarios started and not yet ended. It is a plain int, changed without a lock.
int running = 0;

// Wraps a task scenario so that it is counted from its start to its end. The function is taken by
// value because start() drops its own copy at the first suspension, while the scenario may still
// need what the function object captured. The model is a reference and has to outlive the
// scenario.
QCoro::Task<> runCounted(SelfTests::TaskScenario scenario, AppModel& model)
{
    // Raised before the scenario is entered, so isRunning() is already true for code that runs
    // before the first suspension.
    ++running;
    // The count must fall however the scenario ends.
    struct Done {
        // A destructor does the lowering, so it happens on a normal return, on an early co_return
        // inside the scenario and when an exception leaves it.
        ~Done() { --running; }
    } done;
    co_await scenario(model);
}

} // namespace

const QList<SelfTests::CatalogueRow>& SelfTests::catalogue()
{
    return rows;
}

// Filters the table by order and by request, then sorts by order. The range 1 to 25 covers the
// numbered scenarios and the range 0 to 0 covers the second lane. A range starting at 0 would put
// the second lane first, although the table lists it last. If first is greater than last, the
// result is empty.
QList<SelfTests::CatalogueRow> SelfTests::requested(const LaunchOptions& options, int first, int last)
{
    QList<CatalogueRow> selected;
    for (const CatalogueRow& row : rows) {
        // Several options of the second lane may be requested together; each gives its own row,
        // and those rows carry the same name.
        if (row.order >= first && row.order <= last && row.isRequested(options)) {
            selected.append(row);
        }
    }
    // The sort must be stable because the second lane's rows share order 0: language, relaunch,
    // export and export-panel keep their table order.
    std::stable_sort(selected.begin(), selected.end(),
                     [](const CatalogueRow& a, const CatalogueRow& b) { return a.order < b.order; });
    return selected;
}

const QSet<QString>& SelfTests::flagsNeedingEntries()
{
    // Built once, on the first call, from a table that does not change afterwards. The set
    // therefore has to be asked for after this file's own statics are set up.
    static const QSet<QString> flags = [] {
        QSet<QString> result;
        for (const CatalogueRow& row : rows) {
            if (row.needsEntries) {
                result.insert(QString::fromLatin1(row.flag));
            }
        }
        return result;
    }();
    return flags;
}

// Reports by table position, not by position on the command line: with "--self-test-write
// --self-test-lock" the answer is "--self-test-lock", whose row comes first. Read-only scenarios
// such as "--self-test-ask" are passed over even though they need entries.
std::optional<QString> SelfTests::firstLibraryChanger(const QStringList& arguments)
{
    // Read as the launch options read them, so a flag taken as another
    // option's value is not counted.
    const LaunchOptions options = LaunchOptions::parse(arguments);
    for (const CatalogueRow& row : rows) {
        if (row.changesLibrary && row.isRequested(options)) {
            return QString::fromLatin1(row.flag);
        }
    }
    return std::nullopt;
}

// Replaces whatever the name had, including a task scenario, since the new entry leaves the task
// side empty.
void SelfTests::add(const QString& name, Scenario scenario)
{
    if (scenario) {
        scenarios().insert(name, Registered{std::move(scenario), {}});
    } else {
        // Removing a name that was never registered changes nothing.
        scenarios().remove(name);
    }
}

// The counterpart of add() for coroutines: it replaces a plain scenario of the same name, so a
// name never has both kinds.
void SelfTests::addTask(const QString& name, TaskScenario scenario)
{
    if (scenario) {
        scenarios().insert(name, Registered{{}, std::move(scenario)});
    } else {
        scenarios().remove(name);
    }
}

void SelfTests::start(AppModel& model, const QString& name)
{
    // Copied out of the map, so a scenario that calls add() or addTask() while it runs cannot pull
    // its own function away. An unknown name gives an entry with both sides empty, and neither
    // branch below is taken.
    const Registered found = scenarios().value(name);
    if (found.plain) {
        // Runs to its end before start() returns and is not counted, so isRunning() says nothing
        // about it.
        found.plain(model);
    } else if (found.task) {
        // A task runs eagerly to its first suspension; the event loop keeps
        // it going after that, so its handle may be dropped here.
        runCounted(found.task, model);
    }
}

// Covers the time a task scenario spends suspended, since the count falls when its coroutine ends,
// not when start() returns.
bool SelfTests::isRunning()
{
    return running > 0;
}

} // namespace jg
