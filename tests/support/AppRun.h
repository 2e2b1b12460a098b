#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace jg::test {

// One run of the application on the offscreen platform; what it writes is
// collected as it comes. A run still going when this ends is killed.
class AppRun {
public:
    AppRun(const QString& runtimeFolder, const QStringList& arguments);
    ~AppRun();

    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    QString output() const { return QString::fromUtf8(m_output); }
    bool waitForOutput(const QString& text);
    bool waitForExit();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    void crash() { m_process.kill(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace jg::test
