/*
 * Starts a program as a child process in a controlled environment and gathers what it prints
 * through a signal handler. The waits check that gathered text or the process state again and
 * again until a limit. The environment helpers build the variables a caller passes to the
 * constructor.
 */
#include "support/AppRun.h"

#include "support/BuildPaths.h"
#include "support/LogRecorder.h"

namespace jg::test {

using namespace std::chrono_literals;

AppRun::AppRun(const QString& runtimeFolder, const QStringList& arguments,
               const QHash<QString, QString>& environment, const QString& program)
{
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    processEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    processEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    processEnvironment.remove(QStringLiteral("GL_SELFTEST_TIMEOUT"));
    // The caller's variables go in last, so they win over the defaults above and can even bring
    // back the removed one.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        processEnvironment.insert(it.key(), it.value());
    }
    m_process.setProcessEnvironment(processEnvironment);
    // With the channels merged, readAll() below also returns what the child writes to standard
    // error.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    m_process.start(program.isEmpty() ? test::BuildPaths::application() : program, arguments);
}

AppRun::~AppRun()
{
    // m_output is declared after m_process and so is destroyed first; ending the child here lets
    // its last output arrive while the buffer still exists.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10'000);
    }
}

void AppRun::sendInput(const QByteArray& bytes)
{
    m_process.write(bytes);
    // The child sees end of input after these bytes, so everything it needs must go in one call.
    m_process.closeWriteChannel();
}

bool AppRun::waitForOutput(const QString& text)
{
    // The whole buffer is searched each time, so text that came before the call, or in two pieces,
    // is found.
    return processEventsUntil([&] { return output().contains(text); }, 60s);
}

bool AppRun::waitForExit()
{
    // A crash or a failed start also counts as not running; exitStatus() and exitCode() tell more.
    return processEventsUntil([&] { return m_process.state() == QProcess::NotRunning; }, 60s);
}

QHash<QString, QString> privateHomeEnvironment(const QString& home)
{
    return {{QStringLiteral("HOME"), home},
            {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")},
            {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share")},
            {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache")},
            {QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state")}};
}

QHash<QString, QString> privateHomeEnvironment(const QString& home, const QHash<QString, QString>& extra)
{
    QHash<QString, QString> environment = privateHomeEnvironment(home);
    // Equal keys are overwritten. An extra HOME replaces only HOME: the XDG folders stay inside
    // `home`.
    environment.insert(extra);
    return environment;
}

} // namespace jg::test
