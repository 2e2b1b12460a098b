#pragma once

#include "JournalCore/Support/SecretStore.h"
#include "JournalCore/Sync/S3Config.h"
#include "JournalCore/Sync/SyncProvider.h"
#include "JournalServices/Http/HTTPSession.h"
#include "JournalServices/S3/SigV4Signer.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <stop_token>

namespace jg {

// A bucket of an S3-compatible object store (Cloudflare R2, AWS S3, MinIO...)
// as a sync target. Every call is one plain HTTP request (one per listing
// page) signed with AWS Signature Version 4; the storage keys are read from
// the secret store for every request and never kept. The provider holds no
// state that changes, never retries, and may be used from any number of
// threads at once.
//
// Keys are relative ("entries/<id>/entry.json"): the object key in the
// bucket is the configured prefix followed by the relative key, and keys
// handed back are relative again. This target is not end-to-end encrypted,
// so plain http is accepted only for an endpoint on this machine.
//
// Failures are JournalErrors; a stop request ends a transfer at once and
// throws JournalError::cancelled().
class S3SyncProvider : public SyncUploadReporting {
public:
    // Stamps each signature; it must be callable from any thread.
    using Clock = std::function<QDateTime()>;

    // Bounds on what a server's answers may make the provider hold, so a
    // broken or hostile server ends in a clear error rather than in memory
    // that grows without end.
    struct Limits {
        qint64 listingBodyBytes = 64 * 1024 * 1024;
        // Enough for any S3 error document; the message shown is shorter still.
        qint64 errorBodyBytes = 4096;
        // A journal of decades stays far below both.
        int listingPages = 10'000;
        qint64 listedObjects = 1'000'000;
    };

    // The address of the bucket, or of one object in it.
    struct Target {
        // Lower-case scheme, "://" and `host`.
        QString origin;
        // Lower-case host name, and ":port" when the port is not the scheme's default.
        QString host;
        // Percent-encoded path, exactly as signed and sent.
        QString encodedPath;

        bool operator==(const Target&) const = default;
    };

    // Nothing is checked until the first call. An empty `now` is the system
    // clock; without `listPageSize` the server's page size applies.
    S3SyncProvider(S3Config config, std::shared_ptr<SecretStore> secrets,
                   std::shared_ptr<HTTPSession> session, Clock now = {},
                   std::optional<int> listPageSize = std::nullopt);
    S3SyncProvider(S3Config config, std::shared_ptr<SecretStore> secrets,
                   std::shared_ptr<HTTPSession> session, Clock now, std::optional<int> listPageSize,
                   Limits limits);

    const S3Config& config() const { return m_config; }

    // "Cloudflare R2 / S3".
    QString displayName() const override;

    // Every object whose key begins with the prefix (leading "/" dropped),
    // all pages, in the server's order; folder markers (keys ending in "/")
    // and keys outside the configured prefix are left out.
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;

    // Streams the object into a private scratch file and moves it into place
    // only when it arrived whole: a failed download leaves the destination as
    // it was, and the scratch file is removed in every case.
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    // The object's bytes in memory; the answer is cut off one byte past
    // `maxBytes`, and then nothing is returned.
    std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                            std::stop_token stop) override;

    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;

    // Streams the file with its exact length (S3 refuses chunked bodies), its
    // SHA-256 as the signed payload hash and its MD5 as "Content-MD5": the
    // store keeps the object only when the body it received is whole, so a
    // transfer cut off anywhere never leaves a short object under the key.
    // Reports the relative key, the file's size, the local time at the answer
    // and the answer's ETag.
    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;

    // A conditional PUT: "If-Match" with the expected object's entity tag,
    // or "If-None-Match: *" when the key was empty; an answer of 412 (or 409,
    // a conditional write that met another) is RemoteObjectChanged; one of
    // 501 (a store without conditional writes) sends the file again without
    // the condition. Servers that ignore the condition are covered by a look
    // at the key just before and just after the write, as for any target
    // that cannot refuse.
    std::optional<RemoteObject> uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                  const QString& contentType,
                                                  const std::optional<RemoteObject>& expected,
                                                  std::stop_token stop) override;

    // A missing object counts as removed (an answer of 404 too).
    void remove(const QString& key, std::stop_token stop) override;

    // Succeeds when a one-object listing of the configured prefix is answered
    // and readable: the endpoint, the bucket and both keys work.
    void healthCheck(std::stop_token stop = {}) const;

    // The address for `config` of the bucket (no key) or of one already
    // prefixed object key. Throws JournalError::sync "The S3 endpoint must be
    // an http(s) URL", "The S3 endpoint must use https" (plain http to another
    // machine) and "The bucket name is empty or invalid".
    static Target target(const S3Config& config, const std::optional<QString>& key);

    // The configured prefix followed by the relative key. Throws
    // JournalError::sync "Invalid object key: <key>" for an empty key, one
    // that begins or ends with "/", and one with a "." or ".." segment, which
    // the transport would fold into another object's path.
    QString objectKey(const QString& key) const;

private:
    HTTPRequest signedRequest(const QByteArray& method, const std::optional<QString>& key,
                              const SigV4Signer::QueryItems& query, const QString& payloadHash,
                              double timeoutSeconds) const;
    // One PUT of the file, with `condition` (a header name and value) when given.
    std::optional<RemoteObject> put(const QString& key, const QString& sourcePath, const QString& contentType,
                                    const std::optional<QPair<QByteArray, QByteArray>>& condition,
                                    std::stop_token stop);
    // Reads and checks one listing page.
    QByteArray listingBody(const SigV4Signer::QueryItems& query, std::stop_token stop) const;

    S3Config m_config;
    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<HTTPSession> m_session;
    Clock m_now;
    std::optional<int> m_listPageSize;
    Limits m_limits;
};

} // namespace jg
