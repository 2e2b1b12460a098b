/*
 * Checks how a cloud key record is read from and written to JSON, and how the key store keeps one
 * in a secret slot. The store reads the slot at the first ask and then answers from memory; a save
 * or a removal takes effect in memory even when the slot refuses it. Two fake secret stores supply
 * the hard cases: one throws on changes, the other holds its reads. Tests with the held store wait
 * until a read has begun, act while it is blocked, then release it before collecting results.
 */
#include "JournalGlimm/Sync/CloudKeyStore.h"

#include "JournalCore/Support/SecretStore.h"
#include "JournalServices/Cloud/CloudJournalKey.h"
#include "support/QtPrinters.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <QThread>
#include <thread>

using namespace jg;
using namespace std::chrono_literals;

namespace {

// Encodes `size` copies of one byte, so a test picks the decoded length directly: 32 bytes give 44
// characters, the last of them a single = of padding.
QString base64OfBytes(int size, char fill = 'k')
{
    return QString::fromLatin1(QByteArray(size, fill).toBase64());
}

const QString validKey = base64OfBytes(32);

QString recordText(const QString& body)
{
    return QStringLiteral("{") + body + QStringLiteral("}");
}

// The version goes in without quotes, so a caller can pass a number, a fraction or quoted text and
// get exactly that JSON value. One arg call fills both placeholders, which leaves any %1 inside
// the inserted text alone.
QString fields(const QString& key = validKey, const QString& version = QStringLiteral("3"))
{
    return QStringLiteral(R"("accountId":"acct-7","keyId":"k1","keyVersion":%1,"key":"%2")")
        .arg(version, key);
}

// Equals what recordText(fields()) decodes to. It has to stay below validKey, because globals of
// one source file are initialised in the order they are defined.
const CloudKeyRecord sampleRecord{QStringLiteral("acct-7"), QStringLiteral("k1"), 3, validKey};

// A secret store that keeps what it holds when asked to change it, as a
// read-only layer (the environment) or a refusing keychain does.
class RefusingSecretStore final : public SecretStore {
public:
    explicit RefusingSecretStore(std::optional<QString> value) : m_value(std::move(value)) {}
    std::optional<QString> secret(SecretKey) const override { return m_value; }
    void setSecret(const std::optional<QString>&, SecretKey) override
    {
        throw JournalError::storage(QStringLiteral("No writable secret store is configured"));
    }

private:
    std::optional<QString> m_value;
};

// A secret store whose reads wait until the test lets them finish, so a test
// can look at the key store while the keyring is busy.
class HeldSecretStore final : public SecretStore {
public:
    explicit HeldSecretStore(QString value) : m_value(std::move(value)) {}

    // Counts the read and notes its thread before waiting, which lets waitForReads see a read that
    // has begun but not ended. The wait gives up m_mutex, so release, reads and setSecret can run
    // meanwhile.
    std::optional<QString> secret(SecretKey) const override
    {
        std::unique_lock lock(m_mutex);
        ++m_reads;
        m_readers.push_back(std::this_thread::get_id());
        m_changed.notify_all();
        // Bounded, so that a store calling this on the test's own thread
        // fails its checks instead of hanging the run.
        m_changed.wait_for(lock, 20s, [this] { return m_released; });
        return m_value;
    }
    // Leaves m_value alone, so a read already under way returns the old text even after a save.
    // The test of a save during the first read depends on that.
    void setSecret(const std::optional<QString>& value, SecretKey) override
    {
        const std::lock_guard lock(m_mutex);
        m_written = value;
    }

    void waitForReads(int count) const
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_reads >= count; });
    }
    // Works one way: m_released stays true, so later reads return without waiting. The condition
    // variable also serves waitForReads, hence notify_all.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int reads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }
    std::vector<std::thread::id> readers() const
    {
        const std::lock_guard lock(m_mutex);
        return m_readers;
    }

private:
    QString m_value;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable int m_reads = 0;
    mutable std::vector<std::thread::id> m_readers;
    bool m_released = false;
    std::optional<QString> m_written;
};

} // namespace

TEST(CloudKeyRecordTest, ReadsOnlyTheCompleteObjectWithAStrict32ByteKey)
{
    struct Row {
        const char* name;
        QString text;
        bool accepted;
    };
    // The largest 32-bit value, 4294967295, passes and one more does not. The line break is
    // written as an escape that becomes a real newline once the JSON is parsed. In the URL-safe
    // row, bytes of 0xfb encode to -_v7 where the standard alphabet gives +/v7, so the text is
    // sure to hold characters that strict decoding refuses.
    const Row rows[] = {
        {"the stored form", recordText(fields()), true},
        {"an extra key", recordText(fields() + QStringLiteral(R"(,"level":1)")), true},
        {"the largest version", recordText(fields(validKey, QStringLiteral("4294967295"))), true},
        {"31 key bytes", recordText(fields(base64OfBytes(31))), false},
        {"33 key bytes", recordText(fields(base64OfBytes(33))), false},
        {"a line break in the key", recordText(fields(validKey.left(20) + "\\n" + validKey.mid(20))), false},
        {"a space in the key", recordText(fields(" " + validKey)), false},
        {"unpadded key", recordText(fields(validKey.chopped(1))), false},
        {"URL-safe alphabet",
         recordText(
             fields(QString::fromLatin1(QByteArray(32, '\xfb').toBase64(QByteArray::Base64UrlEncoding)))),
         false},
        {"a negative version", recordText(fields(validKey, QStringLiteral("-1"))), false},
        {"a version beyond 32 bits", recordText(fields(validKey, QStringLiteral("4294967296"))), false},
        {"a fractional version", recordText(fields(validKey, QStringLiteral("1.5"))), false},
        {"a version as text", recordText(fields(validKey, QStringLiteral("\"3\""))), false},
        {"no keyId", QStringLiteral(R"({"accountId":"a","keyVersion":1,"key":"%1"})").arg(validKey), false},
        {"a numeric accountId",
         QStringLiteral(R"({"accountId":7,"keyId":"k1","keyVersion":1,"key":"%1"})").arg(validKey), false},
        {"an array", QStringLiteral("[") + recordText(fields()) + QStringLiteral("]"), false},
        {"not JSON", QStringLiteral("GL_JOURNAL_KEY=abc"), false},
        {"empty", QString(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<CloudKeyRecord> record = CloudKeyRecord::decode(row.text);
        EXPECT_EQ(record.has_value(), row.accepted);
    }
    EXPECT_EQ(CloudKeyRecord::decode(recordText(fields())), sampleRecord);
}

TEST(CloudKeyRecordTest, StoresCompactJSONAndPrintsWithoutTheKeyOrTheAccount)
{
    const CloudJournalKey fetched{QStringLiteral("k1"), 3, QByteArray(32, 'k'), 1};
    const CloudKeyRecord record = CloudKeyRecord::fromKey(QStringLiteral("acct-7"), fetched);
    EXPECT_EQ(record, sampleRecord);
    EXPECT_EQ(record.keyBytes(), fetched.key);

    const QByteArray json = record.toJSON();
    // Members come out in alphabetical order, unlike the order in which fields writes them, so the
    // exact text is pinned here.
    EXPECT_EQ(json, QByteArray(R"({"accountId":"acct-7","key":")") + validKey.toLatin1() +
                        QByteArray(R"(","keyId":"k1","keyVersion":3})"));
    EXPECT_EQ(CloudKeyRecord::decode(QString::fromUtf8(json)), record);

    EXPECT_EQ(record.description(), QStringLiteral("CloudKeyRecord(k1, version 3, <redacted>)"));
    EXPECT_FALSE(record.description().contains(QStringLiteral("acct-7")));
    EXPECT_EQ(::testing::PrintToString(record), "CloudKeyRecord(k1, version 3, <redacted>)");
}

TEST(CloudKeyStoreTest, AnEmptyOrUnreadableSlotGivesNoRecordAndStaysAsItWas)
{
    // The second slot holds a record with a 31-byte key, which decode refuses. Its text must
    // survive the read: an unreadable value is not cleared.
    for (const std::optional<QString>& slot :
         {std::optional<QString>(), std::optional(recordText(fields(base64OfBytes(31))))}) {
        auto secrets = std::make_shared<InMemorySecretStore>();
        if (slot) {
            secrets->setSecret(slot, SecretKey::journalKey);
        }
        CloudKeyStore store(secrets);
        EXPECT_FALSE(store.isLoaded()) << "nothing is read before the record is asked for";
        EXPECT_EQ(store.record(), std::nullopt);
        EXPECT_FALSE(store.persisted());
        EXPECT_EQ(secrets->secret(SecretKey::journalKey), slot);
    }
}

TEST(CloudKeyStoreTest, ASavedRecordComesBackInTheNextStoreOverTheSameSlot)
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    CloudKeyStore first(secrets);
    first.save(sampleRecord);
    EXPECT_TRUE(first.persisted());
    EXPECT_EQ(secrets->secret(SecretKey::journalKey), QString::fromUtf8(sampleRecord.toJSON()));

    CloudKeyStore second(secrets);
    EXPECT_EQ(second.record(), sampleRecord);
    EXPECT_TRUE(second.persisted());

    second.remove();
    EXPECT_EQ(second.record(), std::nullopt);
    EXPECT_EQ(secrets->secret(SecretKey::journalKey), std::nullopt);
}

TEST(CloudKeyStoreTest, KeepsTheRecordInMemoryWhenTheSlotRefusesChanges)
{
    const CloudKeyRecord newer{QStringLiteral("acct-7"), QStringLiteral("k1"), 4, base64OfBytes(32, 'n')};
    auto secrets = std::make_shared<RefusingSecretStore>(recordText(fields()));
    CloudKeyStore store(secrets);
    EXPECT_EQ(store.record(), sampleRecord);
    EXPECT_TRUE(store.persisted());

    // setSecret throws here, but save keeps that to itself: the new record takes effect in memory
    // and persisted turns false.
    store.save(newer);
    EXPECT_EQ(store.record(), newer);
    EXPECT_FALSE(store.persisted()) << "the caller logs \", memory only\"";

    store.remove();
    EXPECT_EQ(store.record(), std::nullopt) << "the slot still holds the old text but is not read again";
    EXPECT_FALSE(store.persisted());
}

TEST(CloudKeyStoreTest, ReadsTheSlotOnceOnAWorkerWithoutHoldingItsLock)
{
    auto secrets = std::make_shared<HeldSecretStore>(recordText(fields()));
    CloudKeyStore store(secrets);

    QFuture<std::optional<CloudKeyRecord>> loading = store.load();
    // Makes sure the worker is inside secret before the checks below. If isLoaded or persisted
    // needed a lock held during the read, they would block here.
    secrets->waitForReads(1);
    EXPECT_FALSE(store.isLoaded()) << "the lock is free while the secret store is busy";
    EXPECT_FALSE(store.persisted());

    // A sync thread asking now waits for the same read.
    std::optional<CloudKeyRecord> seenBySync;
    // The race with release may go either way: the thread waits for the running read or finds the
    // record loaded, and the count stays at one. seenBySync is read only after the join.
    std::jthread sync([&] { seenBySync = store.record(); });
    QFuture<std::optional<CloudKeyRecord>> again = store.load();
    secrets->release();
    sync.join();

    EXPECT_EQ(loading.result(), sampleRecord);
    EXPECT_EQ(again.result(), sampleRecord);
    EXPECT_EQ(seenBySync, sampleRecord);
    EXPECT_EQ(secrets->reads(), 1);
    ASSERT_EQ(secrets->readers().size(), 1u);
    EXPECT_NE(secrets->readers().front(), std::this_thread::get_id())
        << "the GUI thread never reads the keyring";
    EXPECT_TRUE(store.load().isFinished()) << "a loaded store answers at once";
}

TEST(CloudKeyStoreTest, ASaveDuringTheFirstReadIsNotUndoneByIt)
{
    const CloudKeyRecord fetched{QStringLiteral("acct-7"), QStringLiteral("k2"), 1, base64OfBytes(32, 'f')};
    auto secrets = std::make_shared<HeldSecretStore>(recordText(fields()));
    CloudKeyStore store(secrets);

    QFuture<std::optional<CloudKeyRecord>> loading = store.load();
    secrets->waitForReads(1);
    // The order is the point: the read has begun and will return the k1 text, and the save of k2
    // arrives before it ends. The late result must not replace the newer record or mark it as
    // unsaved.
    store.save(fetched);
    secrets->release();
    loading.waitForFinished();

    EXPECT_EQ(store.record(), fetched);
    EXPECT_TRUE(store.persisted());
}
