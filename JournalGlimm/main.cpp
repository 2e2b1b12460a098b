#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Settings/DefaultsIsolation.h"
#include "JournalGlimm/Shell/JournalGlimmApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any thread starts (the log's among them): SIGTERM must reach
    // the power monitor's thread, which closes the recording first.
    jg::PowerMonitor::blockTerminationSignal();

    // Taken before the application object exists: it removes the options it
    // knows ("--style <value>" among them) from argv.
    const QStringList arguments = jg::StartupGuards::arguments(argc, argv);
    jg::StartupGuards::install(arguments);

    QApplication application(argc, argv);
    jg::JournalGlimmApp::nameApplication();

    jg::JournalGlimmApp app(arguments);
    if (const std::optional<int> status = app.start()) {
        return *status;
    }
    return QApplication::exec();
}
