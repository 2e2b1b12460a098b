/*
 * Makes an Ed25519 key in memory through OpenSSL, gives out its raw public half and signs whole
 * messages with the private one. Each object has a key of its own, so a signature verifies only
 * with the public key of the object that made it.
 */
#pragma once

#include <memory>
#include <openssl/evp.h>
#include <QByteArray>

namespace jg::test {

// An Ed25519 key pair made for one test, to sign update packages with.
class SigningKey {
public:
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}

    QByteArray publicKey() const
    {
        // A raw Ed25519 public key is 32 bytes; `length` tells OpenSSL the room there is and
        // receives the size written.
        QByteArray raw(32, '\0');
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        return raw;
    }

    QByteArray sign(const QByteArray& message) const
    {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                              &EVP_MD_CTX_free);
        // An Ed25519 signature is 64 bytes, whatever the message's length.
        QByteArray signature(64, '\0');
        size_t length = 64;
        // The digest stays null because Ed25519 does its own hashing; for the same reason the
        // message goes in whole, in one call, not in pieces.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

} // namespace jg::test
