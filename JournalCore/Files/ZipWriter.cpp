#include "JournalCore/Files/ZipWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <QFile>

namespace jg {

ZipWriter::Failure::Failure(const QString& message) : std::runtime_error(message.toStdString()) {}

ZipWriter::ZipWriter(const QString& path) : m_zip(archive_write_new())
{
    if (m_zip == nullptr)
        throw Failure(QStringLiteral("no memory for the archive"));
    if (archive_write_set_format_zip(m_zip) != ARCHIVE_OK)
        fail("zip format unavailable");
    if (archive_write_open_filename(m_zip, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        fail("cannot open the archive");
}

ZipWriter::~ZipWriter()
{
    archive_write_free(m_zip);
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
    if (archive_write_close(m_zip) != ARCHIVE_OK)
        fail("cannot finish the archive");
}

void ZipWriter::add(const QString& name, const QByteArray& data, bool folder, qint64 modifiedSeconds)
{
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
    archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, folder ? 0755 : 0644);
    archive_entry_set_size(entry, data.size());
    archive_entry_set_mtime(entry, modifiedSeconds, 0);
    const int header = archive_write_header(m_zip, entry);
    archive_entry_free(entry);
    if (header != ARCHIVE_OK)
        fail("cannot write a member");
    if (!data.isEmpty() && archive_write_data(m_zip, data.constData(), size_t(data.size())) < 0)
        fail("cannot write a member");
}

void ZipWriter::fail(const char* fallback) const
{
    const char* message = archive_error_string(m_zip);
    throw Failure(QString::fromUtf8(message ? message : fallback));
}

} // namespace jg
