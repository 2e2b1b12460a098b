#include "JournalGlimm/Shell/AppRelaunch.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Shell/QuitController.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace jg::AppRelaunch {

QStringList forwardedArguments(const QStringList& arguments)
{
    static const QStringList withValue = {
        QStringLiteral("-AppleLanguages"), QStringLiteral("-appLanguage"), QStringLiteral("-AppleLocale"),
        QStringLiteral("--self-test-language"), QStringLiteral("--self-test-export")};
    static const QStringList alone = {QStringLiteral("--self-test-relaunch"),
                                      QStringLiteral("--self-test-export-panel")};
    QStringList forwarded;
    if (arguments.size() < 2) {
        return forwarded;
    }
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (withValue.contains(argument)) {
            ++index; // its value goes with it
        } else if (!argument.startsWith(QLatin1String("-psn_")) && !alone.contains(argument)) {
            forwarded.append(argument);
        }
    }
    return forwarded;
}

QString waitScript()
{
    return QStringLiteral(
        R"(pid="$1"; shift; while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done; exec "$@")");
}

void relaunch(const QStringList& arguments)
{
    relaunchThrough(QString::fromLatin1(shell), arguments);
}

void relaunchThrough(const QString& shellProgram, const QStringList& arguments)
{
    QuitController* quit = QuitController::installed();
    if (quit == nullptr) {
        return;
    }
    // Checked before quitting: a shell that cannot run would otherwise be
    // found out only once the application is already gone.
    if (const QFileInfo program(shellProgram); !program.isFile() || !program.isExecutable()) {
        log(QStringLiteral("relaunch failed: ") + shellProgram +
            QStringLiteral(" cannot be started (no such program or not executable)"));
        return;
    }
    // The packaged build runs from an AppImage, whose own path is the one to
    // start again; the mounted executable is gone once this process ends.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    const QString executable = appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
    if (executable.isEmpty()) {
        return;
    }
    QStringList shellArguments = {QStringLiteral("-c"), waitScript(), QStringLiteral("relaunch"),
                                  QString::number(QCoreApplication::applicationPid()), executable};
    shellArguments += forwardedArguments(arguments);
    // Started only once quitting is certain: a shell started now would stay
    // behind after a cancelled quit and start a second copy whenever this
    // one exits later.
    quit->startWhenQuitting(
        shellProgram, shellArguments,
        [](const QString& program, const QStringList& programArguments) -> std::optional<QString> {
            QProcess process;
            process.setProgram(program);
            process.setArguments(programArguments);
            if (process.startDetached()) {
                return std::nullopt;
            }
            return process.errorString();
        });
    quit->requestQuit();
}

} // namespace jg::AppRelaunch
