/*
 * Tests the store that keeps the session token usable when the store beneath it refuses to change.
 * Writes go to the base first; if it throws for the token, the outcome is kept in memory and later
 * reads answer from there. Other keys go to the base directly, and its errors reach the caller.
 * What is held in memory ends with the token store, so a new one over the same base sees only what
 * the base holds. The last test reads from a second thread while a write is still inside the base.
 */
#include "JournalGlimm/Account/AccountTokenStore.h"

#include "JournalServices/Secrets/EnvironmentSecretStore.h"

#include <future>
#include <gtest/gtest.h>

using namespace jg;

namespace {

// An in-memory store that can refuse writes or removals, as a locked keychain
// or the read-only environment does; it counts the calls it gets.
class RefusingStore final : public SecretStore {
public:
    // `values` is what the store holds from the start. It goes in without passing setSecret(), so
    // even a store that refuses writes can begin with a token.
    RefusingStore(bool refusesWrites, bool refusesRemovals, QHash<SecretKey, QString> values = {})
        : m_refusesWrites(refusesWrites), m_refusesRemovals(refusesRemovals), m_values(std::move(values))
    {
    }

    std::optional<QString> secret(SecretKey key) const override
    {
        const QMutexLocker lock(&m_lock);
        // A missing key gives nothing, not an empty text, so the tests can tell the two apart.
        const auto found = m_values.constFind(key);
        return found == m_values.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }

    void setSecret(const std::optional<QString>& value, SecretKey key) override
    {
        const QMutexLocker lock(&m_lock);
        // A blank value such as " \n" counts as a removal, just like no value, so it is
        // `m_refusesRemovals` that decides about it.
        const bool removal = !value || value->trimmed().isEmpty();
        // The refusal comes before any change, so after the exception the old value is still
        // there.
        if (removal ? m_refusesRemovals : m_refusesWrites) {
            throw JournalError::storage(QStringLiteral("refused"));
        }
        if (removal) {
            m_values.remove(key);
        } else {
            // Stored exactly as received. When the base ends up with "tok" after " tok\n" was
            // written, the trimming was done by the token store.
            m_values.insert(key, *value);
        }
    }

private:
    const bool m_refusesWrites;
    const bool m_refusesRemovals;
    QHash<SecretKey, QString> m_values;
    mutable QMutex m_lock;
};

constexpr SecretKey token = SecretKey::sessionToken;

TEST(AccountTokenStoreTest, TheSessionTokenSurvivesABaseThatRefuses)
{
    // The bases are made by functions so that each row starts with a fresh one and no write
    // carries over to the next row.
    const auto accepting = [] {
        return std::make_shared<RefusingStore>(false, false);
    };
    const auto refusingWrites = [] {
        return std::make_shared<RefusingStore>(true, false);
    };
    // Begins with a token, since a refused removal only shows when there is something left to
    // hide.
    const auto refusingRemovals = [] {
        return std::make_shared<RefusingStore>(false, true, QHash<SecretKey, QString>{{token, "old"}});
    };
    const auto refusingBoth = [] {
        return std::make_shared<RefusingStore>(true, true, QHash<SecretKey, QString>{{token, "old"}});
    };
    // A read-only base that supplies a token, as the environment under --no-keychain.
    const auto environment = [] {
        return std::make_shared<EnvironmentSecretStore>(
            QHash<QString, QString>{{QStringLiteral("GL_SESSION_TOKEN"), QStringLiteral("from-env")}});
    };

    // Follow the two writes after a refused removal. The removal leaves "old" in the base but
    // hides it. If the base then accepts "new", both reads give "new"; if it refuses that too, the
    // token store answers "new" from memory while the base still holds "old".
    const struct {
        const char* name;
        std::function<std::shared_ptr<SecretStore>()> base;
        QList<std::optional<QString>> writes; // in order; nothing or blank removes
        std::optional<QString> read;          // through the token store
        std::optional<QString> inBase;        // what the base holds afterwards
    } rows[] = {
        {"a token is stored trimmed", accepting, {QStringLiteral(" tok\n")}, "tok", "tok"},
        {"a blank value removes the token",
         accepting,
         {QStringLiteral("tok"), QStringLiteral(" \n")},
         {},
         {}},
        {"a refused write is kept in memory", refusingWrites, {QStringLiteral("tok")}, "tok", {}},
        {"a refused removal hides the base's token", refusingRemovals, {std::nullopt}, {}, "old"},
        {"a later write shows the new token",
         refusingRemovals,
         {std::nullopt, QStringLiteral("new")},
         "new",
         "new"},
        {"a refused write after a refused removal reads from memory",
         refusingBoth,
         {std::nullopt, QStringLiteral("new")},
         "new",
         "old"},
        {"a read-only base's token is hidden after sign-out", environment, {std::nullopt}, {}, "from-env"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<SecretStore> base = row.base();
        AccountTokenStore store(base);
        for (const std::optional<QString>& value : row.writes) {
            // For the session token a refusal must not reach the caller, who signs in or out as if
            // it had worked.
            EXPECT_NO_THROW(store.setSecret(value, token));
        }
        EXPECT_EQ(store.secret(token), row.read);
        // Where the base refused, this differs from the read above. The new store made below has
        // nothing in memory, so it gives the base's value again: "old" is hidden only as long as
        // the first store lives.
        EXPECT_EQ(base->secret(token), row.inBase);
        // The next launch reads the base again.
        EXPECT_EQ(AccountTokenStore(base).secret(token), row.inBase);
    }
}

TEST(AccountTokenStoreTest, OtherKeysPassStraightThrough)
{
    // This base refuses everything, so any change that seems to work below would have come from
    // the token store's memory.
    auto base =
        std::make_shared<RefusingStore>(true, true, QHash<SecretKey, QString>{{SecretKey::s3AccessKey, "k"}});
    AccountTokenStore store(base);
    EXPECT_EQ(store.secret(SecretKey::s3AccessKey), QStringLiteral("k"));
    EXPECT_THROW(store.setSecret(QStringLiteral("x"), SecretKey::deepSeekAPIKey), JournalError);
    // Unlike the session token, a refused removal here is reported and hides nothing: the key can
    // still be read afterwards.
    EXPECT_THROW(store.setSecret(std::nullopt, SecretKey::s3AccessKey), JournalError);
    EXPECT_EQ(store.secret(SecretKey::s3AccessKey), QStringLiteral("k"));
    // Refusals of other keys put nothing in memory.
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), std::nullopt);
}

// While the base store works (a keychain call can take seconds), readers on
// other threads are not held up: the lock guards the two fields only.
TEST(AccountTokenStoreTest, ReadersAreNotBlockedWhileTheBaseStoreWorks)
{
    // Calls back into the token store from within the write. A lock held around the base's work
    // would keep the other thread's read waiting past the time limit, and the flag would stay
    // false.
    class SlowStore final : public SecretStore {
    public:
        std::optional<QString> secret(SecretKey) const override { return std::nullopt; }
        void setSecret(const std::optional<QString>&, SecretKey) override
        {
            // Generous: only a fault makes the read wait for this call to end.
            auto read = std::async(std::launch::async, [this] { return owner->secret(token); });
            readFinishedDuringTheCall = read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            // Refusing at the end sends the token down the in-memory path, after the read has been
            // timed.
            throw JournalError::storage(QStringLiteral("refused"));
        }
        // A plain pointer that owns nothing: the token store holds this base, so owning it back
        // would make a cycle.
        AccountTokenStore* owner = nullptr;
        bool readFinishedDuringTheCall = false;
    };
    auto base = std::make_shared<SlowStore>();
    AccountTokenStore store(base);
    // Set after both objects exist, as each needs the other, and before the first write, which
    // uses it.
    base->owner = &store;
    store.setSecret(QStringLiteral("tok"), token);
    EXPECT_TRUE(base->readFinishedDuringTheCall);
    // The base never returns a token, so this value can only come from memory.
    EXPECT_EQ(store.secret(token), QStringLiteral("tok"));
}

} // namespace
