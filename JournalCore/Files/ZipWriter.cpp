#include "JournalCore/Files/ZipWriter.h"

#include "JournalCore/Files/ArchiveModule.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QScopeGuard>
#include <unistd.h>

namespace jg {

namespace {

// The writer's callers handle its own failures only: a module that cannot be
// loaded is one of them, in the loader's words.
const ArchiveCalls& loadedCalls()
{
    try {
        return ArchiveModule::calls();
    } catch (const JournalError& error) {
        throw ZipWriter::Failure(error.text());
    }
}

} // namespace

ZipWriter::Failure::Failure(const QString& message) : std::runtime_error(message.toStdString()) {}

ZipWriter::ZipWriter(const QString& path) : m_calls(loadedCalls()), m_zip(m_calls.archive_write_new())
{
    if (m_zip == nullptr)
        throw Failure(QStringLiteral("no memory for the archive"));
    // A constructor that throws runs no destructor: the archive and the file
    // opened for it are let go here instead.
    auto release = qScopeGuard([this] {
        m_calls.archive_write_free(m_zip);
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    });
    if (m_calls.archive_write_set_format_zip(m_zip) != ARCHIVE_OK)
        fail("zip format unavailable");
    // Made user-only whatever the umask: the archive holds logs, settings or
    // entries. A file already there keeps its own mode.
    m_descriptor =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, fileMode);
    if (m_descriptor < 0)
        throw Failure(QStringLiteral("cannot open the archive: ") + QString::fromLocal8Bit(strerror(errno)));
    if (m_calls.archive_write_open_fd(m_zip, m_descriptor) != ARCHIVE_OK)
        fail("cannot open the archive");
    release.dismiss();
}

ZipWriter::~ZipWriter()
{
    m_calls.archive_write_free(m_zip);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void ZipWriter::addFile(const QString& name, const QByteArray& data, qint64 modifiedSeconds)
{
    add(name, data, false, modifiedSeconds);
}

void ZipWriter::addFolder(const QString& name, qint64 modifiedSeconds)
{
    add(name + u'/', {}, true, modifiedSeconds);
}

void ZipWriter::close()
{
    if (m_calls.archive_write_close(m_zip) != ARCHIVE_OK)
        fail("cannot finish the archive");
}

void ZipWriter::add(const QString& name, const QByteArray& data, bool folder, qint64 modifiedSeconds)
{
    archive_entry* entry = m_calls.archive_entry_new();
    m_calls.archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
    m_calls.archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
    m_calls.archive_entry_set_perm(entry, folder ? folderMode : fileMode);
    m_calls.archive_entry_set_size(entry, data.size());
    m_calls.archive_entry_set_mtime(entry, modifiedSeconds, 0);
    const int header = m_calls.archive_write_header(m_zip, entry);
    m_calls.archive_entry_free(entry);
    if (header != ARCHIVE_OK)
        fail("cannot write a member");
    if (!data.isEmpty() && m_calls.archive_write_data(m_zip, data.constData(), size_t(data.size())) < 0)
        fail("cannot write a member");
}

void ZipWriter::fail(const char* fallback) const
{
    const char* message = m_calls.archive_error_string(m_zip);
    throw Failure(QString::fromUtf8(message ? message : fallback));
}

} // namespace jg
