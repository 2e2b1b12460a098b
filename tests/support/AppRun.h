#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace jg::test {

// One run of the built application, offscreen, with its own runtime folder;
// what it writes to standard output and error is collected as it comes.
// Killed when the object goes while it still runs.
class AppRun {
public:
    // `program` is the built application unless given (a copy of it placed
    // elsewhere, for what it finds beside itself).
    AppRun(const QString& runtimeFolder, const QStringList& arguments,
           const QHash<QString, QString>& environment = {}, const QString& program = {});
    ~AppRun();

    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    // Writes `bytes` to the run's standard input and closes it.
    void sendInput(const QByteArray& bytes);

    QString output() const { return QString::fromUtf8(m_output); }
    // Each waits up to a minute.
    bool waitForOutput(const QString& text);
    bool waitForExit();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    qint64 processId() const { return m_process.processId(); }
    void crash() { m_process.kill(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// HOME and the XDG folders of a run, all inside `home`, so it touches
// nothing of the user running the tests.
QHash<QString, QString> privateHomeEnvironment(const QString& home);
// The same with `extra` variables added (or overriding).
QHash<QString, QString> privateHomeEnvironment(const QString& home, const QHash<QString, QString>& extra);

} // namespace jg::test
