#include "JournalCore/Support/Log.h"

#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Support/Redaction.h"

#include <memory>
#include <QDir>
#include <QMutex>
#include <unistd.h>

namespace jg {

namespace {

QBasicMutex sinkMutex;

// Shared so that a line in flight keeps the sink it took alive while another
// thread replaces it, without copying the function for every line.
// Never destroyed: a thread may still log while the process exits.
std::shared_ptr<const LogSink>& installedSink()
{
    static auto* const sink = new std::shared_ptr<const LogSink>;
    return *sink;
}

} // namespace

void setLogSink(LogSink sink)
{
    auto replacement = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
    QMutexLocker lock(&sinkMutex);
    installedSink() = std::move(replacement);
}

void writeStandardError(QByteArrayView bytes)
{
    FileSystemCalls::posix().writeAll(STDERR_FILENO, bytes);
}

void log(const QString& line)
{
    const QString redacted = Redaction::redact(line, QDir::homePath(), Redaction::knownSecrets());
    writeStandardError(QString(QStringLiteral("[JournalGlimm] ") + redacted + QLatin1Char('\n')).toUtf8());
    std::shared_ptr<const LogSink> sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = installedSink();
    }
    if (sink) {
        (*sink)(line);
    }
}

} // namespace jg
