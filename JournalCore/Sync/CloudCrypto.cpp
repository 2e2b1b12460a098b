#include "JournalCore/Sync/CloudCrypto.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Support/JournalError.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sys/mman.h>
#include <sys/stat.h>

namespace jg::CloudCrypto {

namespace {

constexpr qsizetype keyVersionOffset = 6;
constexpr qsizetype nonceOffset = 10;
constexpr qsizetype fileKeySize = 32;
// EVP lengths are int: larger buffers go through in slices. Far above any
// object the format allows, so normally one call.
constexpr qsizetype cipherSlice = qsizetype(1) << 30;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using KDFContext = std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)>;

const unsigned char* bytesOf(QByteArrayView data)
{
    return reinterpret_cast<const unsigned char*>(data.data());
}

// The reason of the cipher library's latest failure on this thread. Its
// texts name the failing routine, never key material.
QString cipherFailure()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    const char* reason = code == 0 ? nullptr : ERR_reason_error_string(code);
    return reason ? QString::fromLatin1(reason) : QStringLiteral("the cipher failed");
}

[[noreturn]] void throwEncryptFailure(const QString& relativeKey, const QString& reason)
{
    throw JournalError::storage(QStringLiteral("Could not encrypt ") + relativeKey + QStringLiteral(": ") +
                                reason);
}

bool validLevel(quint8 level)
{
    return level == levelStandard || level == levelAdvanced;
}

void checkJournalKey(QByteArrayView journalKey)
{
    if (journalKey.size() != journalKeySize) {
        throw CloudCryptoError::invalidJournalKey();
    }
}

// A derived file key that lives on the stack and is wiped when it goes.
class DerivedKey {
public:
    DerivedKey(QByteArrayView journalKey, QByteArrayView info)
    {
        EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
        const KDFContext context(kdf ? EVP_KDF_CTX_new(kdf) : nullptr, &EVP_KDF_CTX_free);
        EVP_KDF_free(kdf);
        char digest[] = "SHA256";
        // OSSL_PARAM wants writable pointers even for what it only reads.
        const OSSL_PARAM parameters[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(journalKey.data()),
                                              size_t(journalKey.size())),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(fileKeySalt.data()),
                                              size_t(fileKeySalt.size())),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()),
                                              size_t(info.size())),
            OSSL_PARAM_construct_end(),
        };
        if (!context || EVP_KDF_derive(context.get(), m_bytes.data(), m_bytes.size(), parameters) != 1) {
            OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
            throw JournalError::storage(QStringLiteral("Could not derive the file key for ") +
                                        QString::fromUtf8(info) + QStringLiteral(": ") + cipherFailure());
        }
    }
    ~DerivedKey() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;

    const unsigned char* data() const { return m_bytes.data(); }

private:
    std::array<unsigned char, fileKeySize> m_bytes{};
};

// Feeds `input` to an AES-GCM context: associated data when `output` is
// null, else text whose result (as long as the input) lands in `output`.
bool cipherUpdate(EVP_CIPHER_CTX* context, unsigned char* output, QByteArrayView input,
                  int (*update)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int))
{
    for (qsizetype done = 0; done < input.size();) {
        const int length = int(std::min(cipherSlice, input.size() - done));
        int written = 0;
        if (update(context, output ? output + done : nullptr, &written, bytesOf(input) + done, length) != 1) {
            return false;
        }
        done += length;
    }
    return true;
}

// One AES-256-GCM pass with the header and the relative key as associated
// data. Sealing writes `text`'s ciphertext and the tag into `output`; opening
// writes the plaintext and checks `tag`.
bool runCipher(bool encrypting, const DerivedKey& key, QByteArrayView nonce, QByteArrayView header,
               QByteArrayView relativeKey, QByteArrayView text, unsigned char* output, unsigned char* tag)
{
    const CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const auto update = encrypting ? &EVP_EncryptUpdate : &EVP_DecryptUpdate;
    int finalLength = 0;
    return context &&
           EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypting) == 1 &&
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) == 1 &&
           EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), bytesOf(nonce), encrypting) == 1 &&
           cipherUpdate(context.get(), nullptr, header, update) &&
           cipherUpdate(context.get(), nullptr, relativeKey, update) &&
           cipherUpdate(context.get(), output, text, update) &&
           (encrypting || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), tag) == 1) &&
           EVP_CipherFinal_ex(context.get(), output + text.size(), &finalLength) == 1 &&
           (!encrypting || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize), tag) == 1);
}

// A buffer for a whole sealed or opened file, written once from end to end.
// Fresh memory of that size costs a page fault (and a page zeroed) every
// 4 KiB, which for large files weighs as much as the cipher itself; asking
// for huge pages makes that a few faults. Only a hint: the system may ignore
// it, and small buffers are left alone.
QByteArray outputBuffer(qint64 size)
{
    QByteArray buffer(size, Qt::Uninitialized);
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    if (size >= qint64(2 * hugePage)) {
        const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
        const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
        const std::uintptr_t last = (begin + std::uintptr_t(size)) & ~(hugePage - 1);
        if (last > first) {
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
    }
    return buffer;
}

QByteArray freshNonce(const QString& relativeKey)
{
    QByteArray nonce(nonceSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), int(nonceSize)) != 1) {
        throwEncryptFailure(relativeKey, cipherFailure());
    }
    return nonce;
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

[[noreturn]] void throwReadFailure(const QString& path, const QString& reason)
{
    throw JournalError::storage(QStringLiteral("Could not read ") + fileName(path) + QStringLiteral(": ") +
                                reason);
}

// The size the file system records for the file, without opening it. Only
// regular files are taken: opening a pipe to read it could block for ever.
qint64 recordedSize(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        throw JournalError::storage(QStringLiteral("File not found: ") + fileName(path));
    }
    if (!S_ISREG(info.st_mode)) {
        throwReadFailure(path, QStringLiteral("not a regular file"));
    }
    return qint64(info.st_size);
}

// The whole content of a file, mapped into memory when the system allows it
// so that large photos and recordings are not copied once more. The bytes
// stay valid while the object lives.
class SourceBytes {
public:
    SourceBytes(const QString& path, qint64 recordedSize) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly)) {
            throwReadFailure(path, m_file.errorString());
        }
        if (recordedSize == 0) {
            return;
        }
        if (const uchar* mapped = m_file.map(0, recordedSize)) {
            m_bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), recordedSize);
            return;
        }
        // At most the recorded size, so a file growing meanwhile cannot take
        // the read past the limit checked on that size.
        m_bytes = m_file.read(recordedSize);
        if (m_file.error() != QFileDevice::NoError) {
            throwReadFailure(path, m_file.errorString());
        }
    }

    const QByteArray& bytes() const { return m_bytes; }

private:
    QFile m_file;
    QByteArray m_bytes;
};

void writeDestination(const QByteArray& data, const QString& path)
{
    try {
        DurableFile::write(data, path, false);
    } catch (const JournalError& error) {
        throw JournalError::storage(QStringLiteral("Could not write ") + fileName(path) +
                                    QStringLiteral(": ") + error.text());
    }
}

} // namespace

QByteArray Header::bytes() const
{
    QByteArray encoded;
    encoded.reserve(headerSize);
    encoded.append(magic);
    encoded.append(char(version));
    encoded.append(char(level));
    char keyVersionBytes[4];
    qToBigEndian(keyVersion, keyVersionBytes);
    encoded.append(keyVersionBytes, sizeof keyVersionBytes);
    encoded.append(nonce);
    return encoded;
}

bool isEncrypted(QByteArrayView data)
{
    return data.startsWith(magic);
}

Header header(QByteArrayView file)
{
    if (!isEncrypted(file)) {
        throw CloudCryptoError::notEncrypted();
    }
    if (file.size() < overhead) {
        throw CloudCryptoError::truncated();
    }
    const auto version = quint8(file.at(magic.size()));
    if (version != formatVersion) {
        throw CloudCryptoError::unsupportedVersion(version);
    }
    const auto level = quint8(file.at(magic.size() + 1));
    if (!validLevel(level)) {
        throw CloudCryptoError::unsupportedLevel(level);
    }
    return {version, level, qFromBigEndian<quint32>(file.data() + keyVersionOffset),
            file.sliced(nonceOffset, nonceSize).toByteArray()};
}

QByteArray fileKey(QByteArrayView journalKey, const QString& relativeKey)
{
    const DerivedKey key(journalKey, relativeKey.toUtf8());
    return QByteArray(reinterpret_cast<const char*>(key.data()), fileKeySize);
}

QByteArray seal(QByteArrayView plaintext, QByteArrayView journalKey, quint32 keyVersion,
                const QString& relativeKey, quint8 level, const std::optional<QByteArray>& nonce,
                qint64 maxSealedSize)
{
    checkJournalKey(journalKey);
    if (!validLevel(level)) {
        throw CloudCryptoError::unsupportedLevel(level);
    }
    const qint64 sealedSize = qint64(plaintext.size()) + overhead;
    if (sealedSize > maxSealedSize) {
        throw CloudCryptoError::tooLarge(sealedSize);
    }
    const Header fileHeader{formatVersion, level, keyVersion, nonce ? *nonce : freshNonce(relativeKey)};
    if (fileHeader.nonce.size() != nonceSize) {
        throwEncryptFailure(relativeKey, QStringLiteral("the nonce must be 12 bytes"));
    }
    const QByteArray headerBytes = fileHeader.bytes();
    const QByteArray relativeKeyBytes = relativeKey.toUtf8();
    const DerivedKey key(journalKey, relativeKeyBytes);

    QByteArray sealed = outputBuffer(sealedSize);
    auto* output = reinterpret_cast<unsigned char*>(sealed.data());
    std::memcpy(output, headerBytes.constData(), headerSize);
    if (!runCipher(true, key, fileHeader.nonce, headerBytes, relativeKeyBytes, plaintext, output + headerSize,
                   output + headerSize + plaintext.size())) {
        throwEncryptFailure(relativeKey, cipherFailure());
    }
    return sealed;
}

QByteArray open(QByteArrayView sealed, QByteArrayView journalKey, const QString& relativeKey)
{
    checkJournalKey(journalKey);
    header(sealed);
    const DerivedKey key(journalKey, relativeKey.toUtf8());
    const QByteArrayView ciphertext = sealed.sliced(headerSize, sealed.size() - overhead);
    std::array<unsigned char, tagSize> tag{};
    std::memcpy(tag.data(), sealed.data() + sealed.size() - tagSize, tagSize);

    QByteArray plaintext = outputBuffer(ciphertext.size());
    // The cipher's own failure says nothing the user can act on, and telling
    // failures apart would only help someone probing the format.
    if (!runCipher(false, key, sealed.sliced(nonceOffset, nonceSize), sealed.first(headerSize),
                   relativeKey.toUtf8(), ciphertext, reinterpret_cast<unsigned char*>(plaintext.data()),
                   tag.data())) {
        ERR_clear_error();
        throw CloudCryptoError::authenticationFailed();
    }
    return plaintext;
}

qint64 sealFile(const QString& sourcePath, const QString& destinationPath, QByteArrayView journalKey,
                quint32 keyVersion, const QString& relativeKey, quint8 level, qint64 maxSealedSize)
{
    const qint64 size = recordedSize(sourcePath);
    if (size > maxSealedSize - overhead) {
        throw CloudCryptoError::tooLarge(size + overhead);
    }
    const SourceBytes source(sourcePath, size);
    const QByteArray sealed =
        seal(source.bytes(), journalKey, keyVersion, relativeKey, level, std::nullopt, maxSealedSize);
    writeDestination(sealed, destinationPath);
    return sealed.size();
}

bool openFile(const QString& sourcePath, const QString& destinationPath, QByteArrayView journalKey,
              const QString& relativeKey, bool allowPlaintext, qint64 maxSealedSize)
{
    const qint64 size = recordedSize(sourcePath);
    if (size > maxSealedSize) {
        throw CloudCryptoError::tooLarge(size);
    }
    const SourceBytes source(sourcePath, size);
    if (isEncrypted(source.bytes())) {
        writeDestination(open(source.bytes(), journalKey, relativeKey), destinationPath);
        return true;
    }
    if (!allowPlaintext) {
        throw CloudCryptoError::notEncrypted();
    }
    writeDestination(source.bytes(), destinationPath);
    return false;
}

} // namespace jg::CloudCrypto
