#include "JournalCore/Sync/SyncProvider.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/EncryptingSyncProvider.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "support/InMemorySyncProvider.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

namespace {

// 2025-03-14 09:26:53.589 UTC. The milliseconds matter, since a row that lost them would no longer
// compare equal.
const QDateTime fixedTime = QDateTime::fromMSecsSinceEpoch(1'741'944'413'589, QTimeZone::utc());

// A wrapper that neither reports uploads nor gates writes, as a plain
// provider (or a wrapper around one) looks to the engine.
class PlainProvider : public SyncProvider {
public:
    // Keeps a reference, so the wrapped provider must outlive this one.
    explicit PlainProvider(SyncProvider& inner) : m_inner(inner) {}
    QString displayName() const override { return m_inner.displayName(); }
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override
    {
        // Only the basic calls are passed on. The inner provider's gate and upload reports stay
        // out of reach, so SyncProviders falls back to its treatment of plain providers.
        return m_inner.listRemote(prefix, stop);
    }
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override
    {
        m_inner.download(key, destinationPath, stop);
    }
    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override
    {
        m_inner.upload(key, sourcePath, contentType, stop);
    }
    void remove(const QString& key, std::stop_token stop) override { m_inner.remove(key, stop); }

private:
    SyncProvider& m_inner;
};

QString writeFileInto(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // The file is closed when the function returns, so the bytes are written out before a caller
    // hands the path to an upload. The open is checked with EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Returns the thrown exception itself, of whatever type, or null when the action succeeds. Callers
// pass it to isWriteRefusal(), which has to judge the original exception and not a copy of its
// text.
std::exception_ptr providerCaught(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A target that cannot refuse a write and lets another writer in right
// after each one.
class OvertakenTarget : public InMemorySyncProvider {
public:
    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override
    {
        // The returned row describes this writer's own bytes although they have already been
        // replaced. A caller that trusted it without another look would miss the overwrite.
        std::optional<RemoteObject> stored =
            InMemorySyncProvider::uploadReportingObject(key, sourcePath, contentType, stop);
        put(key, "the other writer's version");
        return stored;
    }
};

} // namespace

TEST(SyncProviderTest, RowsAreEqualOnlyWhenAllFourFieldsAgreeAndAbsentMatchesOnlyAbsent)
{
    // Each unequal case below differs from this row in exactly one field, so a field left out of
    // the comparison fails under its own label.
    const RemoteObject base{"entries/2025/a/entry.json", 120, fixedTime, "abc"};
    struct Case {
        const char* label;
        RemoteObject other;
        bool equal;
    } cases[] = {
        {"identical", base, true},
        {"same instant in another zone", {base.key, 120, fixedTime.toOffsetFromUtc(7200), "abc"}, true},
        {"other key", {"entries/2025/b/entry.json", 120, fixedTime, "abc"}, false},
        {"other size", {base.key, 121, fixedTime, "abc"}, false},
        {"absent time", {base.key, 120, std::nullopt, "abc"}, false},
        {"other time", {base.key, 120, fixedTime.addMSecs(1), "abc"}, false},
        {"absent tag", {base.key, 120, fixedTime, std::nullopt}, false},
        {"empty tag", {base.key, 120, fixedTime, QString()}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.label;
        if (c.equal) {
            // Equal rows must hash alike, or a QSet would keep both. The row shown two hours ahead
            // (11:26:53.589+02:00) is the risky one: a hash of the displayed time would differ
            // although the instant is the same.
            EXPECT_EQ(qHash(base, 7), qHash(c.other, 7)) << c.label;
        }
    }
    const RemoteObject bare{base.key, 120, std::nullopt, std::nullopt};
    EXPECT_EQ(bare, (RemoteObject{base.key, 120, std::nullopt, std::nullopt}));

    const QSet<RemoteObject> rows{base, base, bare, {base.key, 120, fixedTime, std::nullopt}};
    // Four rows go in and three stay: the repeated base collapses, while the row without time and
    // tag and the row without tag remain distinct.
    EXPECT_EQ(rows.size(), 3);
}

TEST(SyncProviderTest, ProviderKindsRoundTripTheirExactRawTexts)
{
    const QStringList raws{"off", "folder", "s3", "cloud"};
    // Comes before the loop because allCases is indexed by positions in raws; a shorter table
    // would be read past its end.
    ASSERT_EQ(std::size(SyncProviderKinds::allCases), std::size_t(raws.size()));
    for (qsizetype i = 0; i < raws.size(); ++i) {
        const SyncProviderKind kind = SyncProviderKinds::allCases[i];
        EXPECT_EQ(SyncProviderKinds::rawValue(kind), raws[i]);
        EXPECT_EQ(SyncProviderKinds::fromRawValue(raws[i]), kind);
    }
    // Matching is exact: other case, a leading space and the empty text all give no kind instead
    // of a default.
    for (const char* unknown : {"S3", "Off", "", " s3", "dropbox"}) {
        EXPECT_EQ(SyncProviderKinds::fromRawValue(QString::fromLatin1(unknown)), std::nullopt) << unknown;
    }
}

TEST(SyncProviderTest, AProviderWithoutAGateAlwaysAllowsWritesAndNeverRefuses)
{
    InMemorySyncProvider memory;
    PlainProvider plain(memory);
    // Closes the gate of the inner provider only, which the wrapper does not show.
    memory.setAllowsWrites(false);

    EXPECT_TRUE(SyncProviders::writesAllowed(plain));
    const auto refusal = providerCaught([&] { memory.remove("entries/x", {}); });
    ASSERT_TRUE(refusal);
    // The exception is a real refusal by `memory`, but asked about `plain`, which has no gate, it
    // counts as an ordinary failure. The answer depends on the provider as well as on the
    // exception.
    EXPECT_FALSE(SyncProviders::isWriteRefusal(plain, refusal));
}

TEST(SyncProviderTest, AGatedProviderTellsItsRefusalFromAFailedWrite)
{
    QTemporaryDir dir;
    const QString file = writeFileInto(dir, "entry.json", "{}");
    InMemorySyncProvider provider;
    EXPECT_TRUE(SyncProviders::writesAllowed(provider));

    provider.setAllowsWrites(false);
    EXPECT_FALSE(SyncProviders::writesAllowed(provider));
    const auto refusedUpload =
        providerCaught([&] { provider.upload("entries/e.json", file, "application/json", {}); });
    // Nothing is stored under this key, and removing an absent object is otherwise harmless, so
    // the exception can come only from the gate.
    const auto refusedRemove = providerCaught([&] { provider.remove("entries/e.json", {}); });
    EXPECT_TRUE(SyncProviders::isWriteRefusal(provider, refusedUpload));
    EXPECT_TRUE(SyncProviders::isWriteRefusal(provider, refusedRemove));
    EXPECT_FALSE(provider.bytes("entries/e.json"));

    // A failure that is not the gate's own stays a failure.
    provider.setAllowsWrites(true);
    // The gate is open again and the source file does not exist, so this upload fails for a reason
    // of its own.
    const auto failed =
        providerCaught([&] { provider.upload("entries/e.json", dir.filePath("missing"), "", {}); });
    ASSERT_TRUE(failed);
    EXPECT_FALSE(SyncProviders::isWriteRefusal(provider, failed));
    // A null pointer, as providerCaught() returns when nothing was thrown, is not a refusal.
    EXPECT_FALSE(SyncProviders::isWriteRefusal(provider, nullptr));
}

TEST(SyncProviderTest, UploadReportsTheStoredObjectOnlyWhenTheProviderCanTell)
{
    QTemporaryDir dir;
    const QString file = writeFileInto(dir, "photo.jpg", QByteArray(10, 'x'));
    // The fixed clock makes the reported modification time predictable.
    InMemorySyncProvider memory([] { return fixedTime; });

    const auto reported =
        SyncProviders::uploadReportingObject(memory, "entries/a/image-1.jpg", file, "image/jpeg", {});
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->key, "entries/a/image-1.jpg");
    EXPECT_EQ(reported->byteSize, 10);
    EXPECT_EQ(reported->modifiedAt, fixedTime);
    // The reported row must equal the listed one in all four fields, including the tag, which the
    // lines above do not check.
    EXPECT_EQ(memory.listRemote("entries/a/", {}), QList<RemoteObject>{*reported});

    PlainProvider plain(memory);
    // No report does not mean no upload: the bytes and the content type must have arrived all the
    // same.
    EXPECT_EQ(SyncProviders::uploadReportingObject(plain, "entries/b/image-1.jpg", file, "image/jpeg", {}),
              std::nullopt);
    EXPECT_EQ(memory.bytes("entries/b/image-1.jpg"), QByteArray(10, 'x'));
    EXPECT_EQ(memory.contentType("entries/b/image-1.jpg"), "image/jpeg");
}

// The in-memory target stands in for real ones in the sync tests, so it must
// keep the promises every provider makes.
TEST(SyncProviderTest, InMemoryTargetKeepsTheProviderPromises)
{
    QTemporaryDir dir;
    InMemorySyncProvider provider;
    for (const char* key : {"entries/2025/a/entry.json", "entries/2025/a/attachments/image-1.jpg",
                            "entries.json", "sync-state.json", "entries/x"}) {
        // "entries.json" begins like the prefix but lacks the slash, so it must not be listed
        // under "entries/". The deeper keys must be, since a prefix covers whole subtrees.
        provider.put(QString::fromLatin1(key), "data");
    }

    QStringList listed;
    for (const auto& row : provider.listRemote("entries/", {})) {
        listed.append(row.key);
    }
    // Sorted here because the order of a listing is not among the promises tested.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"entries/2025/a/attachments/image-1.jpg", "entries/2025/a/entry.json",
                                   "entries/x"}));

    // Removing an absent object succeeds, whereas downloading one fails and must leave no file at
    // the destination.
    EXPECT_NO_THROW(provider.remove("never/stored", {}));
    EXPECT_THROW(provider.download("never/stored", dir.filePath("out"), {}), JournalError);
    EXPECT_FALSE(QFile::exists(dir.filePath("out")));

    provider.download("entries/x", dir.filePath("out"), {});
    QFile out(dir.filePath("out"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "data");

    std::stop_source stop;
    // Stopped before the call, so the listing has to notice the request by itself and throw, not
    // return a short or empty list.
    stop.request_stop();
    try {
        provider.listRemote("entries/", stop.get_token());
        ADD_FAILURE() << "a stopped listing must not return";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::cancelled);
    }
}

// The folder's own compare-and-replace, the same folder behind the
// encrypting wrapper, and a target that cannot refuse (looked at before and
// after the write): each writes only over the object the writer expects.
TEST(SyncProviderTest, ConditionalUploadWritesOnlyOverTheObjectTheWriterExpects)
{
    QTemporaryDir dir;
    const auto folder = [&](const QString& name) {
        return std::make_shared<FolderSyncProvider>(dir.filePath(name));
    };
    const std::pair<const char*, std::shared_ptr<SyncProvider>> targets[] = {
        {"folder", folder("plain")},
        {"sealed folder", std::make_shared<EncryptingSyncProvider>(
                              folder("sealed"), 1,
                              [] {
                                  return EncryptingSyncProvider::JournalKey{QByteArray(32, 'k'), 1};
                              })},
        {"in memory", std::make_shared<InMemorySyncProvider>()},
    };
    const QString key = "entries/2025/2025-03-10_080000_fir/entry.json";
    const QString first = writeFileInto(dir, "first", "the first version");
    const QString second = writeFileInto(dir, "second", "the second version, longer");
    for (const auto& [name, target] : targets) {
        SCOPED_TRACE(name);
        const auto stored = [&] {
            return target->downloadBytes(key, 1000, {}).value_or("nothing");
        };
        // The empty expected object means that nothing may be stored under the key yet.
        const std::optional<RemoteObject> placed =
            target->uploadIfUnchanged(key, first, "text/plain", {}, {});
        ASSERT_TRUE(placed);
        EXPECT_TRUE(SyncProviders::isSameObject(SyncProviders::lookUp(*target, key, {}), placed));

        // Expected empty, or expected as it was before another write: refused, kept.
        EXPECT_THROW(target->uploadIfUnchanged(key, second, "text/plain", {}, {}), RemoteObjectChanged);
        // Starts from the true row and changes only its size, so a mismatch in that single field
        // must be enough for a refusal.
        RemoteObject stale = *placed;
        stale.byteSize += 1;
        EXPECT_THROW(target->uploadIfUnchanged(key, second, "text/plain", stale, {}), RemoteObjectChanged);
        EXPECT_EQ(stored(), "the first version");

        // A fresh look gives the object as it is now, and the write goes through. The second text
        // has 26 bytes against 17, so the versions differ in size even if both were stored at the
        // same instant.
        target->uploadIfUnchanged(key, second, "text/plain", SyncProviders::lookUp(*target, key, {}), {});
        EXPECT_EQ(stored(), "the second version, longer");
    }

    // A version that slipped in between the look and the write is noticed.
    OvertakenTarget overtaken;
    // The key is empty, so the look before the write finds what was expected. The second writer
    // then replaces the object, and only the look after the write can reveal it.
    EXPECT_THROW(overtaken.uploadIfUnchanged(key, first, "text/plain", {}, {}), RemoteObjectChanged);
    // The exception does not undo anything: the other writer's version stays in place.
    EXPECT_EQ(overtaken.bytes(key), "the other writer's version");
}

} // namespace jg
