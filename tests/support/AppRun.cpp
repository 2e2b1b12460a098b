#include "AppRun.h"

#include "LogRecorder.h"

#include <QProcessEnvironment>

namespace jg::test {

using namespace std::chrono_literals;

AppRun::AppRun(const QString& runtimeFolder, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    environment.remove(QStringLiteral("GL_SELFTEST_TIMEOUT"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    m_process.start(QStringLiteral(JG_APP_EXECUTABLE), arguments);
}

AppRun::~AppRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10'000);
    }
}

bool AppRun::waitForOutput(const QString& text)
{
    return processEventsUntil([&] { return output().contains(text); }, 60s);
}

bool AppRun::waitForExit()
{
    return processEventsUntil([&] { return m_process.state() == QProcess::NotRunning; }, 60s);
}

} // namespace jg::test
