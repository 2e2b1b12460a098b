/*
 * Writes log lines to standard error, then hands them to a replaceable sink kept in a
 * mutex-guarded static.
 */
#include "JournalCore/Log.h"

#include <cstdio>
#include <QMutex>

namespace jg {

namespace {
QMutex sinkMutex;
LogSink& installedSink()
{
    static LogSink sink;
    return sink;
}
} // namespace

void setLogSink(LogSink sink)
{
    QMutexLocker lock(&sinkMutex);
    installedSink() = std::move(sink);
}

void log(const QString& line)
{
    const QByteArray bytes = ("[JournalGlimm] " + line + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    // The sink runs from a copy without the mutex, so it may itself log.
    LogSink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = installedSink();
    }
    if (sink) {
        sink(line);
    }
}

} // namespace jg
