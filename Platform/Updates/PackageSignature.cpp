#include "Platform/Updates/PackageSignature.h"

#include <memory>
#include <openssl/evp.h>
#include <QFile>

namespace jg::PackageSignature {

bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey)
{
    if (publicKey.size() != 32 || signature.size() != 64) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) {
        return false;
    }
    const qint64 size = file.size();
    const uchar* bytes = file.map(0, size);
    if (bytes == nullptr) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool valid = false;
    if (key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1) {
        valid = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                 size_t(signature.size()), bytes, size_t(size)) == 1;
    }
    file.unmap(const_cast<uchar*>(bytes));
    return valid;
}

} // namespace jg::PackageSignature
