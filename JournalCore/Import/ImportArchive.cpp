#include "JournalCore/Import/ImportArchive.h"

#include "JournalCore/Files/ArchiveModule.h"
#include "JournalCore/Files/FileDescriptor.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Import/ImportModel.h"
#include "JournalCore/Import/ImportText.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unicode/ucnv.h>
#include <unistd.h>

namespace jg::ImportArchive {

namespace {

constexpr QByteArrayView localFileHeader{"PK\x03\x04", 4};
constexpr mode_t fileMode = 0600;
constexpr qint64 stopCheckInterval = 1024 * 1024;
// Names in messages are cut to this many characters: a hostile name can be
// as long as the archive.
constexpr qsizetype shownNameLength = 120;

// Why an unpacking stops, in words of our own: libarchive's wording never
// reaches the user.
struct UnpackFailure {
    QString reason;
};

struct UnpackStopped {};

const QString damagedReason = QStringLiteral("the file is damaged or not a zip archive");

QString shownName(const QString& name)
{
    return name.size() <= shownNameLength ? name : name.left(shownNameLength) + QStringLiteral("…");
}

std::optional<qint64> statvfsFreeSpace(const QString& folder)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0) {
        return std::nullopt;
    }
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

// Zip tools that do not flag a name as UTF-8 write it in the DOS code page
// 437; a name that is valid UTF-8 is taken as that anyway, since many tools
// write UTF-8 without the flag.
QString decodeName(const QByteArray& raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(raw);
    if (!utf8.hasError()) {
        return asUtf8;
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("ibm-437", &status);
    if (U_FAILURE(status)) {
        return QString::fromLatin1(raw);
    }
    QString decoded(raw.size() * 2, Qt::Uninitialized);
    const int32_t length =
        ucnv_toUChars(converter, reinterpret_cast<UChar*>(decoded.data()), int32_t(decoded.size()),
                      raw.constData(), int32_t(raw.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status)) {
        return QString::fromLatin1(raw);
    }
    decoded.resize(length);
    return decoded;
}

// The folders of a member's name, checked: never absolute, never climbing
// with "..", never deeper than the limit. Empty and "." components are left
// out, as every zip tool does.
QStringList checkedComponents(const QString& name, const Limits& limits)
{
    if (name.startsWith(u'/')) {
        throw UnpackFailure{shownName(name) + QStringLiteral(" would be written outside the import folder")};
    }
    QStringList components;
    for (const QString& component : name.split(u'/', Qt::SkipEmptyParts)) {
        if (component == QStringLiteral("..")) {
            throw UnpackFailure{shownName(name) +
                                QStringLiteral(" would be written outside the import folder")};
        }
        if (component != QStringLiteral(".")) {
            components.append(component);
        }
    }
    if (components.size() > limits.maxDepth) {
        throw UnpackFailure{QStringLiteral("it nests folders more than ") + QString::number(limits.maxDepth) +
                            QStringLiteral(" levels deep")};
    }
    return components;
}

// Writes members below one folder, opened once. Every step goes through a
// descriptor of the folder above it and never follows a symbolic link, so no
// name and no link met on the way can lead outside; the process's working
// folder, shared by all threads, plays no part.
class FolderWriter {
public:
    explicit FolderWriter(const QString& root)
        : m_root(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (m_root.get() < 0) {
            throw JournalError::storage(QStringLiteral("Could not open the import folder: ") +
                                        qt_error_string(errno));
        }
    }

    // The folder made of the first `count` components, created user-only
    // where missing.
    FileDescriptor folder(const QStringList& components, qsizetype count, const QString& name) const
    {
        FileDescriptor current(::dup(m_root.get()));
        for (qsizetype i = 0; i < count && current.get() >= 0; ++i) {
            const QByteArray part = QFile::encodeName(components.at(i));
            if (::mkdirat(current.get(), part.constData(), PrivateFolder::mode) != 0 && errno != EEXIST) {
                failWriting(name);
            }
            current = FileDescriptor(
                ::openat(current.get(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (current.get() < 0) {
            failWriting(name);
        }
        return current;
    }

    // A new or emptied regular file at the components, 0600.
    FileDescriptor file(const QStringList& components, const QString& name) const
    {
        const FileDescriptor parent = folder(components, components.size() - 1, name);
        FileDescriptor file(::openat(parent.get(), QFile::encodeName(components.last()).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                                     fileMode));
        struct stat info {};
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            failWriting(name);
        }
        // A name seen twice keeps the mode of files written here.
        ::fchmod(file.get(), fileMode);
        return file;
    }

    [[noreturn]] static void failWriting(const QString& name)
    {
        throw UnpackFailure{QStringLiteral("could not write ") + shownName(name) + QStringLiteral(" (") +
                            qt_error_string(errno) + u')'};
    }

private:
    FileDescriptor m_root;
};

// libarchive converts names flagged as UTF-8 to the thread's character set;
// under the C locale that mangles every non-ASCII letter. The unpacking runs
// under UTF-8 on its own thread only (uselocale), and reads unflagged names
// as their raw bytes.
class ThreadUtf8Locale {
public:
    ThreadUtf8Locale() : m_locale(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)))
    {
        if (m_locale) {
            m_previous = ::uselocale(m_locale);
        }
    }
    ~ThreadUtf8Locale()
    {
        if (m_locale) {
            ::uselocale(m_previous);
            ::freelocale(m_locale);
        }
    }
    ThreadUtf8Locale(const ThreadUtf8Locale&) = delete;
    ThreadUtf8Locale& operator=(const ThreadUtf8Locale&) = delete;

private:
    locale_t m_locale;
    locale_t m_previous = static_cast<locale_t>(nullptr);
};

class Unpacker {
public:
    Unpacker(const QString& archivePath, const QString& folder, std::stop_token stop, const Limits& limits)
        : m_archivePath(archivePath), m_writer(folder), m_stop(std::move(stop)), m_limits(limits)
    {
        m_byteCap = limits.maxBytes;
        const auto freeSpace = limits.freeSpace ? limits.freeSpace(folder) : statvfsFreeSpace(folder);
        if (freeSpace) {
            m_byteCap = std::min(m_byteCap, std::max<qint64>(0, *freeSpace - limits.freeSpaceReserve));
        }
    }

    ~Unpacker()
    {
        if (m_archive) {
            m_calls.archive_read_free(m_archive);
        }
    }

    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    void run()
    {
        m_archive = m_calls.archive_read_new();
        if (!m_archive) {
            throw UnpackFailure{damagedReason};
        }
        m_calls.archive_read_support_format_zip(m_archive);
        if (m_calls.archive_read_open_filename(m_archive, QFile::encodeName(m_archivePath).constData(),
                                               64 * 1024) != ARCHIVE_OK) {
            logLibraryError("could not open the archive");
            throw UnpackFailure{damagedReason};
        }
        qint64 members = 0;
        for (;;) {
            checkStop();
            archive_entry* entry = nullptr;
            const int status = m_calls.archive_read_next_header(m_archive, &entry);
            if (status == ARCHIVE_EOF) {
                return;
            }
            if (status < ARCHIVE_WARN) {
                logLibraryError("could not read a member");
                throw UnpackFailure{damagedReason};
            }
            if (++members > m_limits.maxMembers) {
                throw UnpackFailure{QStringLiteral("it holds more than ") +
                                    QString::number(m_limits.maxMembers) + QStringLiteral(" files")};
            }
            unpack(entry);
        }
    }

private:
    void checkStop() const
    {
        if (m_stop.stop_requested()) {
            throw UnpackStopped{};
        }
    }

    void logLibraryError(const char* what) const
    {
        const char* detail = m_calls.archive_error_string(m_archive);
        log(QStringLiteral("import: ") + QLatin1String(what) + QStringLiteral(": ") +
            (detail ? QString::fromUtf8(detail) : QStringLiteral("no detail")));
    }

    QString memberName(archive_entry* entry) const
    {
        if (const char* raw = m_calls.archive_entry_pathname(entry)) {
            return decodeName(QByteArray(raw));
        }
        if (const char* utf8 = m_calls.archive_entry_pathname_utf8(entry)) {
            return QString::fromUtf8(utf8);
        }
        return QString();
    }

    void unpack(archive_entry* entry)
    {
        const QString name = memberName(entry);
        const mode_t type = m_calls.archive_entry_filetype(entry);
        if (m_calls.archive_entry_hardlink(entry) || type == AE_IFLNK ||
            (type != AE_IFREG && type != AE_IFDIR)) {
            // Links could lead a later member out of the folder, and devices
            // or FIFOs are never part of an export.
            log(QStringLiteral("import: skipped a member that is not a file or a folder"));
            return;
        }
        if (name.isEmpty()) {
            // Flagged as UTF-8 but not valid UTF-8: libarchive gives no
            // name at all. The reader reports what the export misses.
            log(QStringLiteral("import: skipped a member whose name cannot be read"));
            return;
        }
        const QStringList components = checkedComponents(name, m_limits);
        if (components.isEmpty()) {
            return;
        }
        if (m_calls.archive_entry_is_encrypted(entry)) {
            throw UnpackFailure{QStringLiteral("the archive is password-protected")};
        }
        if (type == AE_IFDIR) {
            m_writer.folder(components, components.size(), name);
            return;
        }
        const FileDescriptor file = m_writer.file(components, name);
        writeData(file.get(), name);
    }

    void writeData(int fd, const QString& name)
    {
        qint64 sinceStopCheck = 0;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = m_calls.archive_read_data_block(m_archive, &block, &size, &offset);
            if (status == ARCHIVE_EOF) {
                return;
            }
            if (status < ARCHIVE_WARN) {
                logLibraryError("could not read a member's data");
                if (m_calls.archive_read_has_encrypted_entries(m_archive) > 0) {
                    throw UnpackFailure{QStringLiteral("the archive is password-protected")};
                }
                throw UnpackFailure{damagedReason};
            }
            if (size > 0 && qint64(size) > m_byteCap - m_written) {
                throw UnpackFailure{QStringLiteral("it would unpack to more than ") +
                                    ImportText::sizeText(m_byteCap)};
            }
            writeAll(fd, static_cast<const char*>(block), size, offset, name);
            m_written += qint64(size);
            sinceStopCheck += qint64(size);
            if (sinceStopCheck >= stopCheckInterval) {
                sinceStopCheck = 0;
                checkStop();
            }
        }
    }

    static void writeAll(int fd, const char* data, size_t size, qint64 offset, const QString& name)
    {
        while (size > 0) {
            const ssize_t written = ::pwrite(fd, data, size, off_t(offset));
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                FolderWriter::failWriting(name);
            }
            data += written;
            size -= size_t(written);
            offset += written;
        }
    }

    // Loaded before anything is read: a missing module fails the unpacking
    // in the loader's words.
    const ArchiveCalls& m_calls = ArchiveModule::calls();
    QString m_archivePath;
    FolderWriter m_writer;
    std::stop_token m_stop;
    const Limits& m_limits;
    archive* m_archive = nullptr;
    qint64 m_byteCap = 0;
    qint64 m_written = 0;
};

void removeQuietly(const QString& folder)
{
    try {
        LibraryFiles::removeFolderIfPresent(folder);
    } catch (const JournalError& error) {
        log(QStringLiteral("import: could not remove an unpacked archive: ") + error.errorDescription());
    }
}

} // namespace

bool isZip(const QString& path)
{
    if (QFileInfo(path).suffix().toLower() == QStringLiteral("zip")) {
        return true;
    }
    // Non-blocking, and only a regular file is read: a FIFO or a device
    // handed in by name must not hang the preparation.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char bytes[4] = {};
    ssize_t count = 0;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        count = ::read(fd, bytes, sizeof bytes);
    }
    ::close(fd);
    return count == qsizetype(sizeof bytes) && QByteArrayView(bytes, sizeof bytes) == localFileHeader;
}

void unzip(const QString& archive, const QString& folder, std::stop_token stop, const Limits& limits)
{
    PrivateFolder::create(folder);
    PrivateFolder::tighten(folder);
    const ThreadUtf8Locale utf8;
    try {
        Unpacker unpacker(archive, folder, std::move(stop), limits);
        unpacker.run();
    } catch (const UnpackFailure& failure) {
        removeQuietly(folder);
        log(QStringLiteral("import: could not unpack an archive: ") + failure.reason);
        throw ImportError::unzipFailed(failure.reason);
    } catch (const UnpackStopped&) {
        removeQuietly(folder);
        throw JournalError::cancelled();
    } catch (...) {
        removeQuietly(folder);
        throw;
    }
}

} // namespace jg::ImportArchive
