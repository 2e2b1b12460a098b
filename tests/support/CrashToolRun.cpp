#include "support/CrashToolRun.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace jg::test {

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
    return {tool.exitStatus() == QProcess::CrashExit, tool.exitCode(), tool.readAllStandardOutput()};
}

} // namespace jg::test
