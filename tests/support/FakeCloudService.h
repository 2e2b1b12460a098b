#pragma once

#include "JournalGlimm/SelfTest/FakeCloudWorker.h"
#include "support/LoopbackServer.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace jg::test {

// The managed cloud's object API on 127.0.0.1 for the tests: the
// application's own fake cloud server (FakeCloudWorker) answers, reached
// through a LoopbackServer so that a script can answer any request in its
// place (a refusal, a slow or endless body, a dropped connection) and every
// request is recorded. On top of the server it plays an account whose key
// id, key version, key, quota and page size a test chooses, takes the tokens
// a test's account fake hands out, and puts the stored byte count in
// "X-GL-Storage-Used" on every answer, refusals included.
class FakeCloudService {
public:
    using Request = LoopbackServer::Request;
    using Reply = LoopbackServer::Reply;
    // The answer to the `number`-th request (from 1), or nothing to let the
    // service answer it.
    using Script = std::function<std::optional<Reply>(const Request& request, int number)>;

    struct Account {
        QString token = QStringLiteral("session-token-1");
        QString keyID = QStringLiteral("jk_1");
        quint32 keyVersion = 3;
        QByteArray key = QByteArray(32, '\x2a');
        qint64 quotaBytes = 20LL * 1024 * 1024 * 1024;
        int pageSize = 1000;
        // Whether an upload's answer names the stored size.
        bool putAnswersSize = true;
    };

    FakeCloudService();
    FakeCloudService(const FakeCloudService&) = delete;
    FakeCloudService& operator=(const FakeCloudService&) = delete;

    // "http://127.0.0.1:<port>/api/v1/cloud".
    QUrl baseURL() const;
    Account account() const;
    void setAccount(const Account& account);
    void setScript(Script script);
    // Which bearer tokens the service takes; the account's `token` alone
    // until set (a test signed in through the account fake takes its tokens).
    void setTokenCheck(std::function<bool(const QString& token)> check);

    // Stores the content as it is, past every check of an upload.
    void putObject(const QString& key, const QByteArray& content);
    // Forgets every object, as the service does when the account's journal
    // key is replaced.
    void removeAllObjects();
    std::optional<QByteArray> object(const QString& key) const;
    QStringList keys() const;
    qint64 storedBytes() const;

    QList<Request> requests() const;
    // The requests' targets after the base path, query included.
    QStringList targets() const;

    // An error answer as the service writes it.
    static Reply errorReply(int status, const QByteArray& code, const QByteArray& message);

private:
    Reply answer(const Request& request);
    Reply serve(const Request& request);
    // The server takes the account's key and limits.
    void applyAccount(const Account& account);

    mutable std::mutex m_mutex;
    Account m_account;
    Script m_script;
    std::function<bool(const QString& token)> m_tokenCheck;
    int m_answered = 0;
    QTemporaryDir m_folder;
    FakeCloudWorker m_worker;
    // Last, so it stops before the store it answers from goes away.
    LoopbackServer m_server;
};

} // namespace jg::test
