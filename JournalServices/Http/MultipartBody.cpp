#include "JournalServices/Http/MultipartBody.h"

#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <unistd.h>
#include <vector>

namespace jg {

namespace {

constexpr qint64 copyBlockSize = 262144;
const QByteArray crlf = QByteArrayLiteral("\r\n");

// A failed system call after the body file exists, carrying its errno.
struct WriteFailure {
    int error;
};

// False with errno set on failure, as an injected writer reports.
bool writeWholeBlock(int fd, const char* data, qint64 size)
{
    const int error = FileSystemCalls::posix().writeAll(fd, QByteArrayView(data, size));
    if (error != 0) {
        errno = error;
    }
    return error == 0;
}

// Names and file names go inside double quotes of a header line: a line break
// would end the header and a quote would end the name.
QByteArray escapedHeaderName(QString name)
{
    name.remove('\r');
    name.remove('\n');
    name.replace('"', QStringLiteral("%22"));
    return name.toUtf8();
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    int get() const { return m_fd; }
    // Returns the errno of a failed close, 0 on success.
    int close()
    {
        if (m_fd < 0) {
            return 0;
        }
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

class BodyWriter {
public:
    BodyWriter(int fd, const MultipartBody::BlockWriter& writer) : m_fd(fd), m_writer(writer) {}

    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    void write(const char* data, qint64 size)
    {
        if (size == 0) {
            return;
        }
        errno = 0;
        const bool written = m_writer ? m_writer(m_fd, data, size) : writeWholeBlock(m_fd, data, size);
        if (!written) {
            throw WriteFailure{errno != 0 ? errno : EIO};
        }
    }

private:
    int m_fd;
    const MultipartBody::BlockWriter& m_writer;
};

void copySource(const QString& sourceURL, BodyWriter& body)
{
    Descriptor source(::open(QFile::encodeName(sourceURL).constData(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) {
        throw WriteFailure{errno};
    }
    std::vector<char> block(copyBlockSize);
    for (;;) {
        const ssize_t count = ::read(source.get(), block.data(), block.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw WriteFailure{errno};
        }
        if (count == 0) {
            break;
        }
        body.write(block.data(), count);
    }
}

void writeBody(int fd, const MultipartBody::BlockWriter& writer, const QList<MultipartBody::Field>& fields,
               const QByteArray& boundary, const QString& fileFieldName, const QString& fileName,
               const QString& mimeType, const QString& sourceURL)
{
    BodyWriter body(fd, writer);
    for (const MultipartBody::Field& field : fields) {
        body.write("--" + boundary + crlf + "Content-Disposition: form-data; name=\"" +
                   escapedHeaderName(field.name) + "\"" + crlf + crlf + field.value.toUtf8() + crlf);
    }
    body.write("--" + boundary + crlf + "Content-Disposition: form-data; name=\"" +
               escapedHeaderName(fileFieldName) + "\"; filename=\"" + escapedHeaderName(fileName) + "\"" +
               crlf + "Content-Type: " + mimeType.toUtf8() + crlf + crlf);
    copySource(sourceURL, body);
    body.write(crlf + "--" + boundary + "--" + crlf);
}

JournalError writeError(const QString& reason)
{
    return JournalError::storage(QStringLiteral("Could not write the upload body: ") + reason);
}

} // namespace

QString MultipartBody::contentType() const
{
    return QStringLiteral("multipart/form-data; boundary=") + boundary;
}

MultipartBody MultipartBody::make(const QList<Field>& fields, const QString& fileFieldName,
                                  const QString& fileName, const QString& mimeType, const QString& sourceURL,
                                  const QString& directory, const QString& boundary,
                                  const BlockWriter& writer)
{
    const QString bodyURL = directory + QStringLiteral("/gl-upload-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                            QStringLiteral(".multipart");
    if (!QFileInfo::exists(sourceURL)) {
        throw JournalError::storage(QStringLiteral("Upload source file is missing: ") +
                                    QFileInfo(sourceURL).fileName());
    }
    // The body holds the user's recording: user-only, and never an existing file.
    Descriptor bodyFile(::open(QFile::encodeName(bodyURL).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (bodyFile.get() < 0) {
        throw JournalError::storage(QStringLiteral("Could not create a temporary upload file"));
    }

    // A local failure (a full disk above all) is a storage problem of this
    // machine: it must never read as a network failure that the pipeline would
    // keep retrying, and it must not leave a partial body behind.
    auto discardBody = [&] {
        bodyFile.close();
        ::unlink(QFile::encodeName(bodyURL).constData());
    };
    try {
        writeBody(bodyFile.get(), writer, fields, boundary.toUtf8(), fileFieldName, fileName, mimeType,
                  sourceURL);
        // A file system may report a deferred write failure only when the file is closed.
        if (const int closeError = bodyFile.close(); closeError != 0) {
            throw WriteFailure{closeError};
        }
    } catch (const WriteFailure& failure) {
        discardBody();
        throw writeError(qt_error_string(failure.error));
    } catch (const JournalError&) {
        discardBody();
        throw;
    } catch (const std::exception& error) {
        discardBody();
        throw writeError(QString::fromLocal8Bit(error.what()));
    }
    return MultipartBody{boundary, bodyURL};
}

void MultipartBody::remove() const
{
    ::unlink(QFile::encodeName(fileURL).constData());
}

} // namespace jg
