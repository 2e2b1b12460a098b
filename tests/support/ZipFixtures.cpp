/*
 * Writes zip archives for tests through libarchive, one entry at a time, with links, chosen name
 * encodings and optional encryption. The constructor sets the format and encryption before it
 * opens the file, as libarchive requires. Each entry then goes through add() for its header and,
 * if it has content, writeData() for its bytes. The archive is complete only after close() or
 * destruction, so close it before reading the file.
 */
#include "ZipFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <QFile>
#include <stdexcept>
#include <sys/stat.h>

namespace jg::test {

namespace {

void check(archive* zip, int status, const char* step)
{
    // libarchive's codes fall as severity grows (OK 0, WARN -20, FAILED -25, FATAL -30), so
    // warnings pass and the last two throw.
    if (status < ARCHIVE_WARN) {
        const char* message = archive_error_string(zip);
        throw std::runtime_error(std::string(step) + ": " + (message ? message : "no detail"));
    }
}

} // namespace

ZipBuilder::ZipBuilder(const QString& path, const QByteArray& passphrase, Names names)
    : m_archive(archive_write_new()), m_names(names)
{
    check(m_archive, archive_write_set_format_zip(m_archive), "format");
    if (!passphrase.isEmpty()) {
        check(m_archive, archive_write_set_options(m_archive, "zip:encryption=zipcrypt"), "encryption");
        check(m_archive, archive_write_set_passphrase(m_archive, passphrase.constData()), "passphrase");
    }
    check(m_archive, archive_write_open_filename(m_archive, QFile::encodeName(path).constData()), "open");
}

ZipBuilder::~ZipBuilder()
{
    close();
}

void ZipBuilder::close()
{
    // The null check lets a test close early and the destructor call this again without effect. No
    // entry can be added afterwards.
    if (m_archive) {
        archive_write_close(m_archive);
        archive_write_free(m_archive);
        m_archive = nullptr;
    }
}

ZipBuilder& ZipBuilder::file(const QByteArray& name, const QByteArray& data)
{
    add(name, AE_IFREG, data.size(), QByteArray(), false);
    writeData(data.constData(), data.size());
    return *this;
}

ZipBuilder& ZipBuilder::zeros(const QByteArray& name, qint64 size)
{
    add(name, AE_IFREG, size, QByteArray(), false);
    const QByteArray block(1024 * 1024, '\0');
    // Writing in blocks keeps memory at 1 MiB however large the entry. For 2.5 MiB the writes are
    // 1, 1 and 0.5 MiB, then left is negative and the loop ends.
    for (qint64 left = size; left > 0; left -= block.size()) {
        writeData(block.constData(), std::min<qint64>(left, block.size()));
    }
    return *this;
}

ZipBuilder& ZipBuilder::folder(const QByteArray& name)
{
    add(name, AE_IFDIR, 0, QByteArray(), false);
    return *this;
}

ZipBuilder& ZipBuilder::symlink(const QByteArray& name, const QByteArray& target)
{
    add(name, AE_IFLNK, 0, target, false);
    return *this;
}

ZipBuilder& ZipBuilder::hardlink(const QByteArray& name, const QByteArray& target)
{
    // libarchive has no file type for hard links: the entry is a regular file without data, and
    // the link field alone marks it.
    add(name, AE_IFREG, 0, target, true);
    return *this;
}

void ZipBuilder::add(const QByteArray& name, unsigned type, qint64 size, const QByteArray& link, bool hard)
{
    archive_entry* entry = archive_entry_new();
    archive_entry_copy_pathname(entry, name.constData());
    archive_entry_set_filetype(entry, type);
    archive_entry_set_perm(entry, type == AE_IFDIR ? 0777 : 0666);
    archive_entry_set_size(entry, size);
    // A fixed time keeps the entry's header independent of when the test runs.
    archive_entry_set_mtime(entry, 1'700'000'000, 0);
    if (!link.isEmpty()) {
        if (hard) {
            archive_entry_copy_hardlink(entry, link.constData());
        } else {
            archive_entry_copy_symlink(entry, link.constData());
        }
    }
    // libarchive's writer flags a name as UTF-8 under a UTF-8 locale and
    // writes its bytes as they are under "C"; the thread's locale decides,
    // whatever the environment of the test.
    const locale_t wanted =
        ::newlocale(LC_CTYPE_MASK, m_names == Names::raw ? "C" : "C.UTF-8", static_cast<locale_t>(nullptr));
    const locale_t previous = ::uselocale(wanted);
    const int status = archive_write_header(m_archive, entry);
    ::uselocale(previous);
    ::freelocale(wanted);
    archive_entry_free(entry);
    // Checked last because check() may throw: by now the thread's locale is restored and the
    // locale and entry are freed.
    check(m_archive, status, "header");
}

void ZipBuilder::writeData(const char* data, qint64 size)
{
    // The call returns a byte count or a negative code. Passing ARCHIVE_FATAL makes every negative
    // result throw, even a warning.
    if (size > 0 && archive_write_data(m_archive, data, size_t(size)) < 0) {
        check(m_archive, ARCHIVE_FATAL, "data");
    }
}

} // namespace jg::test
