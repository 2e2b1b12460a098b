/*
 * Gives the SHA-256 and the size in bytes of a file named by a local path. sha256 reads the file
 * in chunks, so memory use does not grow with its length; byteSize asks the file system and reads
 * no content. A failure to open, read or stat becomes a storage error that names only the last
 * part of the path.
 */
#include "JournalServices/AudioFileInfo.h"

#include "JournalCore/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace jg::AudioFileInfo {

namespace {

constexpr size_t chunkSize = 1048576;

[[noreturn]] void throwReadError(const QString& fileURL, int error)
{
    throw JournalError::storage(QStringLiteral("Could not read ") + QFileInfo(fileURL).fileName() + ": " +
                                qt_error_string(error));
}

// Closes the descriptor on every way out; an error while closing a file that
// was only read changes nothing.
struct ClosedOnExit {
    explicit ClosedOnExit(int descriptor) : fd(descriptor) {}
    // A copy would close the same descriptor a second time, perhaps after it was reused.
    ClosedOnExit(const ClosedOnExit&) = delete;
    ClosedOnExit& operator=(const ClosedOnExit&) = delete;
    ~ClosedOnExit() { ::close(fd); }
    const int fd;
};

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QString sha256(const QString& fileURL)
{
    const int fd = ::open(QFile::encodeName(fileURL).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throwReadError(fileURL, errno);
    }
    const ClosedOnExit closer(fd);

    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        // The digest setup is not known to set errno, so its failure is reported as lack of
        // memory.
        throwReadError(fileURL, ENOMEM);
    }
    const std::unique_ptr<char[]> chunk(new char[chunkSize]);
    for (;;) {
        const ssize_t count = ::read(fd, chunk.get(), chunkSize);
        if (count < 0) {
            // A signal interrupted the read before any data arrived; nothing was lost, so it is
            // repeated.
            if (errno == EINTR) {
                continue;
            }
            throwReadError(fileURL, errno);
        }
        // Zero means end of file. If reads fill the chunk, 2621440 bytes take three reads with
        // data, the last of 524288, then this one; an empty file gives the digest of no bytes.
        if (count == 0) {
            break;
        }
        EVP_DigestUpdate(context.get(), chunk.get(), size_t(count));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_DigestFinal_ex(context.get(), digest, &digestLength);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), qsizetype(digestLength)).toHex());
}

qint64 byteSize(const QString& fileURL)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(fileURL).constData(), &info) != 0) {
        throw JournalError::storage(QStringLiteral("Could not read the size of ") +
                                    QFileInfo(fileURL).fileName() + ": " + qt_error_string(errno));
    }
    return qint64(info.st_size);
}

} // namespace jg::AudioFileInfo
