#include "JournalCore/Files/FileDigest.h"

#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace jg {

namespace FileDigest {

namespace {
// Read in chunks so memory use does not grow with the file.
constexpr qint64 digestChunkSize = 1024 * 1024;

[[noreturn]] void throwReadError(const QString& path, int error)
{
    throw JournalError::storage(QStringLiteral("Could not read ") + QFileInfo(path).fileName() +
                                QStringLiteral(": ") + qt_error_string(error));
}
} // namespace

QString sha256(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throwReadError(path, errno);
    }
    // An error while closing a file that was only read changes nothing.
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* descriptor) {
        ::close(*descriptor);
        delete descriptor;
    });
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throwReadError(path, ENOMEM);
    }
    QByteArray chunk(digestChunkSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t count = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwReadError(path, errno);
        }
        if (count == 0) {
            break;
        }
        EVP_DigestUpdate(context.get(), chunk.constData(), size_t(count));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace FileDigest

} // namespace jg
