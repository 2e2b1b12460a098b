#pragma once

#include "JournalCore/Sync/SyncProvider.h"
#include "support/FakeAccountService.h"
#include "support/FakeCloudService.h"
#include "support/ModelFixture.h"
#include "support/RequestGate.h"

#include <memory>
#include <mutex>
#include <optional>

namespace jg::test {

// A model whose account and cloud controllers are started against the fake
// account and cloud services on loopback, for the managed cloud's settings
// views. Signed in, the account ("acc-1", ana@example.com) comes from the
// library's account cache; its automatic switch-on is already decided, so the
// sync kind stays as given. The cloud's "key" and "usage" answers can be
// held back until released or replaced by a chosen answer. The model is made
// by start().
class CloudSettingsBed {
public:
    struct Options {
        bool signedIn = true;
        // The managed cloud fetches the journal key only while it is chosen.
        SyncProviderKind kind = SyncProviderKind::folder;
        // A journal key record of the account is in the keychain.
        bool storedKey = false;
    };

    // One kind of request ("key", "usage") and what it is answered.
    class Answer {
    public:
        // Answers arriving from now on wait until release().
        void hold();
        void release();
        // Nothing: the fake service answers as it does.
        void set(std::optional<FakeCloudService::Reply> reply);
        int arrived() const;
        // Called by the fake's handler for each request of the kind.
        std::optional<FakeCloudService::Reply> wait();

    private:
        mutable std::mutex m_lock;
        std::shared_ptr<RequestGate> m_gate;
        int m_arrived = 0;
        std::optional<FakeCloudService::Reply> m_reply;
    };

    static const QString accountID;
    static const QString email;

    explicit CloudSettingsBed(const Options& options);
    explicit CloudSettingsBed(const Options& options, const QDateTime& now);
    ~CloudSettingsBed();

    // Makes the model and starts its account and cloud controllers, which
    // may ask the service at once: set the answers first.
    void start();

    AppModel& model() const { return *m_model; }
    ModelFixture& fixture() { return m_fixture; }

    // The usage answer: these byte counts.
    void answerUsage(qint64 bytesUsed, qint64 bytesIncluded);
    // An error answer of the service.
    static FakeCloudService::Reply error(int status, const QByteArray& code);

    Answer key;
    Answer usage;

private:
    // First, so the services outlive the model that calls them.
    FakeAccountService m_accounts;
    FakeCloudService m_cloud;
    ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
};

} // namespace jg::test
