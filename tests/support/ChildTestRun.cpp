/*
 * Runs one test of this same program again in a child process and collects what it found. The role
 * travels to the child in an environment variable that childMode() reads; the findings travel back
 * as prefixed lines that report() prints and runChildTest() picks out of the captured output.
 */
#include "support/ChildTestRun.h"

#include <cstdio>
#include <QCoreApplication>
#include <QProcess>

namespace jg::test {

namespace {

const char* const childModeVariable = "JG_TEST_CHILD_MODE";

} // namespace

QString childMode()
{
    return qEnvironmentVariable(childModeVariable);
}

void report(const QByteArray& name, const QString& value)
{
    std::printf("report:%s=%s\n", name.constData(), value.toUtf8().constData());
    // Flushed at once, so the finding is not lost in the buffer if the child dies later. The
    // parent reads line by line, so a value with a line break would be cut there.
    std::fflush(stdout);
}

ChildRun runChildTest(const QString& testName, const QString& mode,
                      const QHash<QString, QString>& environment)
{
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    // The child's languages come only from `environment`.
    for (const QString& name : childEnvironment.keys()) {
        if (name == QLatin1String("LANGUAGE") || name == QLatin1String("LANG") || name.startsWith("LC_")) {
            childEnvironment.remove(name);
        }
    }
    childEnvironment.insert(QString::fromLatin1(childModeVariable), mode);
    childEnvironment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    // Applied last, so a caller's value wins over the role, TZ and the language removal above.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        childEnvironment.insert(it.key(), it.value());
    }
    QProcess process;
    process.setProcessEnvironment(childEnvironment);
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--gtest_filter=") + testName});
    process.start();
    ChildRun run;
    if (!process.waitForFinished(120'000)) {
        // A child that runs past two minutes is killed, which makes its exit status a crash and so
        // its exit code -1 below.
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput() + process.readAllStandardError();
    for (const QByteArray& line : run.output.split('\n')) {
        if (line.startsWith("report:")) {
            // The name ends at the first '=', so a value may contain more of them: "report:a=b=c"
            // gives "a" the value "b=c". The 7 is the length of "report:".
            const qsizetype equals = line.indexOf('=');
            run.reported.insert(QString::fromUtf8(line.mid(7, equals - 7)),
                                QString::fromUtf8(line.mid(equals + 1)));
        }
    }
    return run;
}

} // namespace jg::test
