#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/FatalReport.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/SelfTest/ScratchLibraryGuard.h"
#include "JournalGlimm/Settings/DefaultsIsolation.h"
#include "JournalGlimm/Shell/JournalGlimmApp.h"

#include <QApplication>
#include <time.h>

int main(int argc, char** argv)
{
    // Read first: a timed launch compares it with when it spawned the process,
    // which shows what dynamic linking and static initialisers cost.
    timespec enteredMain{};
    clock_gettime(CLOCK_MONOTONIC, &enteredMain);

    // The C library's allocator keeps its defaults. Setting any of its
    // thresholds, the heap's top padding included, also stops it from
    // raising the size above which a block gets pages of its own: every
    // Replace preview, search result or listing above 128 KB then faults in
    // fresh pages each time, which made those two to three times slower.

    // A crash on a user's machine or a test run then leaves its reason in
    // the output that is kept.
    jg::FatalReport::install();

    // Before any thread starts (the log's among them): SIGTERM must reach
    // the power monitor's thread, which closes the recording first.
    jg::PowerMonitor::blockTerminationSignal();

    // Taken before the application object exists: it removes the options it
    // knows ("--style <value>" among them) from argv.
    const QStringList arguments = jg::StartupGuards::arguments(argc, argv);
    // Before the guards: isolation would create the library folder, and the
    // rolling log would land in the user's own journal.
    jg::ScratchLibraryGuard::refuseIfNeeded(arguments);
    jg::StartupGuards::install(arguments);
    if (arguments.contains(QStringLiteral("--log-search-timing"))) {
        jg::log(QStringLiteral("perf: main entered at %1 ns on the monotonic clock")
                    .arg(qint64(enteredMain.tv_sec) * 1'000'000'000 + enteredMain.tv_nsec));
    }

    // Every file panel is then one of our own widgets: the app lock can
    // cancel it, which a portal's dialog in another process never allows.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication application(argc, argv);
    jg::JournalGlimmApp::nameApplication();

    jg::JournalGlimmApp app(arguments);
    if (const std::optional<int> status = app.start()) {
        return *status;
    }
    return QApplication::exec();
}
