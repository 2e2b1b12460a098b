#pragma once

#include <functional>
#include <optional>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace jg {

class AppModel;
struct LaunchOptions;

// The self-test scenarios a launch option starts ("--self-test-ui" starts
// "self-test-ui"), and the catalogue that says when each starts, what it
// needs and what it does to the library it runs on. Each scenario is
// registered under its option's name by the part that builds it; starting a
// name nobody registered does nothing. GUI thread only.
namespace SelfTests {

using Scenario = std::function<void(AppModel& model)>;
// A scenario that runs as a coroutine on the GUI thread: several interleave
// at their suspensions, and the first to finish ends the process for all.
using TaskScenario = std::function<QCoro::Task<>(AppModel& model)>;

// Where the script that builds the seed library lives, for the scenarios
// that need a library with entries.
inline constexpr const char* seedLibraryScript = "scripts/seed-library";

// How the process ends when a scenario is left alone.
enum class Ending {
    terminate,      // the application is asked to quit normally
    checkExitCode,  // exit code 1 when a check failed, else 0
    runsOn,         // logs its end and stays open (the watchdog still ends it)
    runsOnWithHold, // terminates, but stays open while a screenshot hold is set
    relaunch,       // starts the application again
};

struct CatalogueRow {
    // The option, with its dashes: "--self-test-lock".
    const char* flag;
    // The name it is registered and started under.
    const char* name;
    // The launch options' field, for reading this table against them.
    const char* field;
    // When the launch work creates its task, 1 first; 0 for the second
    // lane, which runs inline.
    int order;
    bool needsEntries;
    Ending ending;
    // Whether it edits, deletes or resets what it runs on, so that it must
    // never run on the user's own journal.
    bool changesLibrary;
    bool (*isRequested)(const LaunchOptions& options);
};

// Every self-test option, in catalogue order (the second lane last).
const QList<CatalogueRow>& catalogue();
// The requested rows whose order lies in [first, last], in that order.
QList<CatalogueRow> requested(const LaunchOptions& options, int first, int last);
// The flags of the scenarios that need a library with entries.
const QSet<QString>& flagsNeedingEntries();
// The first requested scenario, in catalogue order, that changes its
// library; none when no such scenario is requested.
std::optional<QString> firstLibraryChanger(const QStringList& arguments);

// Makes `scenario` the one started for `name`; an empty one removes it.
void add(const QString& name, Scenario scenario);
void addTask(const QString& name, TaskScenario scenario);
// Starts the scenario of `name`, if any: a task scenario runs until its
// first suspension and goes on from the event loop.
void start(AppModel& model, const QString& name);
// Whether a task scenario has started and not yet ended.
bool isRunning();

} // namespace SelfTests

} // namespace jg
