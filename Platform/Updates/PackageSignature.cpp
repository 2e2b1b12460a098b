/*
 * Checks Ed25519 signatures with OpenSSL, over a mapped file or over bytes in memory. Both public
 * functions end in verifyBytes, and a failure on the way, be it a wrong size, an unreadable file
 * or an OpenSSL error, comes back as the same false as a signature that does not match.
 */
#include "Platform/Updates/PackageSignature.h"

#include <memory>
#include <openssl/evp.h>
#include <QFile>

namespace jg::PackageSignature {

namespace {

bool verifyBytes(const uchar* bytes, size_t size, const QByteArray& signature, const QByteArray& publicKey)
{
    if (publicKey.size() != 32 || signature.size() != 64) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument stays null; OpenSSL refuses a named
    // digest for this key type.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // Only 1 means a match. A mismatch gives 0 and other errors can give a negative number, which
    // a plain truth test would take for success.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), bytes, size) == 1;
}

} // namespace

bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey)
{
    if (publicKey.size() != 32 || signature.size() != 64) {
        return false;
    }
    QFile file(path);
    // An empty file is refused here, although verify accepts an empty message.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) {
        return false;
    }
    const qint64 size = file.size();
    const uchar* bytes = file.map(0, size);
    if (bytes == nullptr) {
        return false;
    }
    const bool valid = verifyBytes(bytes, size_t(size), signature, publicKey);
    file.unmap(const_cast<uchar*>(bytes));
    return valid;
}

bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    return verifyBytes(reinterpret_cast<const uchar*>(message.constData()), size_t(message.size()), signature,
                       publicKey);
}

} // namespace jg::PackageSignature
