#pragma once

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/SyncProvider.h"
#include "JournalServices/Cloud/CloudJournalKey.h"
#include "JournalServices/Cloud/CloudStorageUsage.h"
#include "JournalServices/Cloud/CloudUsage.h"
#include "JournalServices/Http/HTTPSession.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <stop_token>

namespace jg {

// The client of the managed cloud: an object store on the product's own
// service, reached with the signed-in user's session token. It lists,
// downloads, uploads and deletes objects under the remote library's keys
// and reads the account's storage usage and journal key.
//
// It never encrypts: the encrypting provider wraps it, and it refuses to
// upload a file that is not sealed. Every answer's storage-used header goes
// into the shared usage record, error answers included. The token is read
// afresh for every request, and only ever sent to an https base or to this
// machine. Bodies stream to and from files, never held in memory; a stop
// request ends a transfer at once and is checked between listing pages.
// The service has no conditional write, so an upload that must not replace
// an unseen version takes the provider contract's own look at the key (a
// one-key listing) just before and just after it.
// Immutable; safe to use from several threads at once.
class CloudSyncProvider : public SyncUploadReporting {
public:
    // The current session token or nothing; called from any thread.
    using TokenSource = std::function<std::optional<QString>()>;
    using QueryItems = QList<QPair<QString, QString>>;

    static constexpr QLatin1StringView displayNameText{"Journal Glimm Cloud"};
    // The only two key families the service stores.
    static constexpr QLatin1StringView allowedRoots[] = {QLatin1StringView("entries/"),
                                                         QLatin1StringView("reflections/")};
    // The service's cloud API; the application may name another base.
    static const QUrl& defaultBaseURL();

    // `maxObjectBytes` bounds uploads and downloads alike: no stored object
    // can be larger. Building the provider sends nothing.
    CloudSyncProvider(QUrl baseURL, std::shared_ptr<HTTPSession> session,
                      std::shared_ptr<CloudStorageUsage> usage, TokenSource token,
                      qint64 maxObjectBytes = CloudCrypto::maxObjectSize);

    const QUrl& baseURL() const { return m_baseURL; }

    QString displayName() const override;
    // Every object under the prefix over all pages; folder markers and keys
    // outside the prefix are left out. Nothing is returned until the last page.
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;
    // The destination is replaced only by a whole object; on any failure it
    // stays as it was and no scratch file is left.
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    // The object's bytes in memory; the answer is cut off one byte past
    // `maxBytes` (or past the largest object there can be), and then
    // nothing is returned.
    std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                            std::stop_token stop) override;
    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;
    // Always reports the stored object: the answer's size, else the file's.
    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;
    // An object that is not there counts as removed.
    void remove(const QString& key, std::stop_token stop) override;

    // Also stores the used and included bytes into the usage record.
    CloudUsage fetchUsage(std::stop_token stop = {});
    CloudJournalKey fetchKey(std::stop_token stop = {});

    // The base without its trailing "/", then "/" and the already encoded
    // path, then the pairs in order, each part encoded.
    QUrl url(const QString& path, const QueryItems& query = {}) const;

    // Every UTF-8 byte but A-Z a-z 0-9 "-._~" as "%XX", "/" included.
    static QString encode(const QString& text);
    // "objects/" and the encoded pieces of a key the service may store;
    // throws JournalError::sync "Invalid cloud object key: <key>" otherwise.
    static QString objectPath(const QString& key);
    // Refuses a prefix that begins with "/", holds "\" or a "." or ".." piece.
    static void validatePrefix(const QString& prefix);
    // The size of a sealed file no larger than `maxBytes`; throws the
    // storage, too-large and not-encrypted errors before any request.
    static qint64 checkUploadable(const QString& path, qint64 maxBytes = CloudCrypto::maxObjectSize);
    // Without blanks, a weak "W/" mark and quotes; nothing when empty.
    static std::optional<QString> cleanETag(const std::optional<QString>& tag);
    // The JournalError of an error answer.
    static JournalError error(int status, const QByteArray& body);

private:
    HTTPRequest request(const QByteArray& method, const QString& path, const QueryItems& query,
                        double timeoutSeconds) const;
    // Sends, requires an HTTP answer and records its storage-used header.
    HTTPResult exchange(const HTTPRequest& request, std::stop_token stop) const;
    // A 2xx answer's body; otherwise throws error(status, body).
    QByteArray successBody(const HTTPRequest& request, std::stop_token stop) const;

    QUrl m_baseURL;
    std::shared_ptr<HTTPSession> m_session;
    std::shared_ptr<CloudStorageUsage> m_usage;
    TokenSource m_token;
    qint64 m_maxObjectBytes;
};

} // namespace jg
