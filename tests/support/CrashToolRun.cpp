/*
 * Serves both sides of a kill test. In the tool, armCrashPointFromEnvironment() installs a handler
 * that kills the process at a chosen passage or prints the passages. In the test, runCrashTool()
 * sets the variables and starts the tool, and crashPassages() turns the printed log into names
 * that can each be given back as `crashAt` to cut another run there.
 */
#include "support/CrashToolRun.h"

#include "JournalCore/Support/CrashPoint.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <string>

namespace jg::test {

namespace {

// The name and the passage are set before the handler is installed and only read afterwards. The
// counter changes while the tool runs and is atomic, so passages on different threads are counted
// correctly.
std::string chosenCrashPoint;
int chosenPassage = 1;
std::atomic<int> passagesSoFar{0};

void killAtChosenPassage(const char* name)
{
    // The name is compared first, so other crash points do not advance the counter. For "x#2" the
    // first passage of x makes it 1 and goes on; the second makes it 2 and kills.
    if (chosenCrashPoint == name && ++passagesSoFar == chosenPassage) {
        // SIGKILL cannot be caught, so no destructor, exit handler or buffer flush runs after this
        // point.
        std::raise(SIGKILL);
    }
}

void printPassage(const char* name)
{
    std::printf("passed %s\n", name);
    std::fflush(stdout);
}

} // namespace

QStringList crashPassages(const QByteArray& output)
{
    QStringList cuts;
    QMap<QString, int> seen;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("passed ")) {
            const QString name = QString::fromUtf8(line.mid(7));
            const int passage = ++seen[name];
            // The lines "passed a", "passed b", "passed a" give "a", "b", "a#2", the form that
            // JG_CRASH_AT takes.
            cuts.append(passage == 1 ? name : name + u'#' + QString::number(passage));
        }
    }
    return cuts;
}

void armCrashPointFromEnvironment()
{
    const QByteArray chosen = qgetenv("JG_CRASH_AT");
    if (!chosen.isEmpty()) {
        const qsizetype hash = chosen.indexOf('#');
        chosenCrashPoint = (hash < 0 ? chosen : chosen.left(hash)).toStdString();
        // Without '#' the first passage is meant. Text that is not a number becomes 0, which the
        // counter does not match, since it is raised to 1 before the first comparison.
        chosenPassage = hash < 0 ? 1 : chosen.mid(hash + 1).toInt();
        CrashPoint::install(killAtChosenPassage);
    } else if (qEnvironmentVariableIsSet("JG_CRASH_LOG")) {
        CrashPoint::install(printPassage);
    }
}

CrashToolRun runCrashTool(const QString& program, const QStringList& arguments, const QString& crashAt,
                          bool logPassages, const QHash<QString, QString>& environment)
{
    QProcess tool;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.remove(QStringLiteral("JG_CRASH_AT"));
    childEnvironment.remove(QStringLiteral("JG_CRASH_LOG"));
    if (!crashAt.isEmpty()) {
        childEnvironment.insert(QStringLiteral("JG_CRASH_AT"), crashAt);
    }
    if (logPassages) {
        childEnvironment.insert(QStringLiteral("JG_CRASH_LOG"), QStringLiteral("1"));
    }
    // Comes after the crash variables, so an entry of `environment` with the same name replaces
    // them.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        childEnvironment.insert(it.key(), it.value());
    }
    tool.setProcessEnvironment(childEnvironment);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    if (!tool.waitForFinished(120'000)) {
        tool.kill();
        tool.waitForFinished();
        return {false, -1, "timed out"};
    }
    // `killed` is true for an end by any signal, not just for the SIGKILL of the chosen crash
    // point.
    return {tool.exitStatus() == QProcess::CrashExit, tool.exitCode(), tool.readAllStandardOutput()};
}

} // namespace jg::test
