/*
 * Computes one or more digests of a file in a single pass: each chunk read is fed to every hash
 * context before the next one is read. Both public functions go through digests() and pick their
 * results by the position of the algorithm in the list they pass. Failures to open, read or set up
 * a context end in one storage error with the file's name and the system's text for an error
 * number.
 */
#include "JournalCore/Files/FileDigest.h"

#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <openssl/evp.h>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <unistd.h>
#include <vector>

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

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The digests of the file's bytes by each of `kinds`, raw, in that order.
QList<QByteArray> digests(const QString& path, std::initializer_list<const EVP_MD*> kinds)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throwReadError(path, errno);
    }
    // An error while closing a file that was only read changes nothing.
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* descriptor) {
        ::close(*descriptor);
        // The deleter frees the heap int as well as closing the descriptor it holds, so a throw
        // further down leaks neither.
        delete descriptor;
    });
    std::vector<DigestContext> contexts;
    for (const EVP_MD* kind : kinds) {
        contexts.emplace_back(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        if (!contexts.back() || EVP_DigestInit_ex(contexts.back().get(), kind, nullptr) != 1) {
            // A context that cannot be created or set up is reported as out of memory, whatever
            // the cause.
            throwReadError(path, ENOMEM);
        }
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
        // End of file. An empty file gets here at once and yields the digests of zero bytes.
        if (count == 0) {
            break;
        }
        // Only count bytes are hashed, since a read may fill less than the chunk and leave older
        // bytes behind them.
        for (const DigestContext& context : contexts) {
            EVP_DigestUpdate(context.get(), chunk.constData(), size_t(count));
        }
    }
    QList<QByteArray> results;
    for (const DigestContext& context : contexts) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // Sets length to the real digest size, 32 for SHA-256 and 16 for MD5, within a buffer
        // sized for the largest.
        EVP_DigestFinal_ex(context.get(), digest, &length);
        results.append(QByteArray(reinterpret_cast<const char*>(digest), int(length)));
    }
    return results;
}

} // namespace

QString sha256(const QString& path)
{
    return QString::fromLatin1(digests(path, {EVP_sha256()}).constFirst().toHex());
}

Digests sha256AndMD5(const QString& path)
{
    const QList<QByteArray> both = digests(path, {EVP_sha256(), EVP_md5()});
    return {QString::fromLatin1(both.at(0).toHex()), both.at(1)};
}

} // namespace FileDigest

} // namespace jg
