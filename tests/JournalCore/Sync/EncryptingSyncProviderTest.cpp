/*
 * Exercises a sync provider that seals files on upload and opens them on download, by standing it
 * between the tests and an in-memory target. Data passes from provider() through counted, which
 * records calls, paths and byte limits, into target, where the tests plant stored bytes or read
 * them back directly. The key comes from currentKey when a transfer asks for it, so a test changes
 * the key by reassigning that member. Private temporary files go to a scratch folder set up for
 * the fixture's lifetime, and each test ends with a check that none of them remain.
 */
#include "JournalCore/Sync/EncryptingSyncProvider.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "support/CaughtError.h"
#include "support/CountingSyncProvider.h"
#include "support/EntryStoreFixtures.h"
#include "support/InMemorySyncProvider.h"

#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace jg {

using EntryStoreFixtures::readFile;
using EntryStoreFixtures::writeFile;

namespace {

const QString sealedEntryKey = QStringLiteral("entries/2025/2025-03-14_103000_abc/entry.json");
const QString photoKey = QStringLiteral("entries/2025/2025-03-14_103000_abc/attachments/photo 1.jpg");

// A key of the required length made of one repeated byte, so two different fill values give two
// keys that cannot open each other's files.
QByteArray sealingKey(char fill)
{
    return QByteArray(CloudCrypto::journalKeySize, fill);
}

// The JournalError text of a failure, or a note of what else happened.
QString failureText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const JournalError& error) {
        return error.text();
    } catch (...) {
        // A foreign exception turns into a fixed text, so a comparison with an expected message
        // fails with a readable difference instead of ending the test.
        return QStringLiteral("another error");
    }
    return QStringLiteral("no error");
}

// The key source's own failure, recognised by type.
struct KeyUnavailable : std::exception {
    const char* what() const noexcept override { return "no journal key here yet"; }
};

// A target whose one object is larger than the format allows: it downloads
// as a sparse file, so the test holds no such size in memory.
class OversizedTarget : public SyncProvider {
public:
    QString displayName() const override { return QStringLiteral("Oversized"); }
    QList<RemoteObject> listRemote(const QString&, std::stop_token) override { return {}; }
    void download(const QString&, const QString& destinationPath, std::stop_token) override
    {
        QFile file(destinationPath);
        // One byte over the limit is the smallest size that has to be refused. Growing the file
        // with resize sets its length without writing the bytes.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(CloudCrypto::maxObjectSize + 1));
    }
    void upload(const QString&, const QString&, const QString&, std::stop_token) override {}
    void remove(const QString&, std::stop_token) override {}
};

// Holds the chain of providers and two temporary folders, one for the private scratch files and
// one for the tests' own sources and destinations.
class EncryptingSyncProviderTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the scratch folder exists when its path
    // becomes the override.
    EncryptingSyncProviderTest() { PrivateScratch::setFolderOverride(m_scratch.path()); }
    // The override is cleared while m_scratch still exists, as members are destroyed after this
    // body. Later tests therefore do not inherit a path to a deleted folder.
    ~EncryptingSyncProviderTest() override { PrivateScratch::setFolderOverride(QString()); }

    // Every transfer removes its temporary file, whatever its outcome.
    void TearDown() override
    {
        // TearDown runs before the fixture is destroyed, so both folders can still be read here.
        EXPECT_EQ(leftovers(m_scratch.path()), QStringList());
        EXPECT_EQ(leftovers(m_files.path()), QStringList());
    }

    // Returns the names in the folder that carry one of the two temporary prefixes. entryList does
    // not descend, so this covers the folder's own top level.
    static QStringList leftovers(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Drops names with neither prefix, so a test's own files, such as entry.json, do not count
        // as leftovers.
        names.removeIf([](const QString& name) {
            return !name.startsWith(EncryptingSyncProvider::temporaryPrefix) &&
                   !name.startsWith(SyncProviders::downloadScratchPrefix);
        });
        return names;
    }

    // Builds the encrypting layer over the given base, or over counted when the base is null. The
    // key callback reads currentKey at the moment it is called, so a new key also reaches a
    // provider built earlier. It captures this, so the provider must not outlive the fixture.
    EncryptingSyncProvider provider(std::shared_ptr<SyncProvider> base = nullptr,
                                    quint8 level = CloudCrypto::levelStandard)
    {
        return EncryptingSyncProvider(base ? base : counted, level, [this] { return currentKey(); });
    }

    QString file(const QString& name) const { return m_files.filePath(name); }

    QTemporaryDir m_scratch;
    QTemporaryDir m_files;
    // The store itself. Calls made on it directly bypass counted, so planting an object does not
    // disturb the call counts.
    std::shared_ptr<InMemorySyncProvider> target = std::make_shared<InMemorySyncProvider>();
    // Wraps target and is initialised from it, so it has to stay declared after it.
    std::shared_ptr<CountingReportingSyncProvider> counted =
        std::make_shared<CountingReportingSyncProvider>(target);
    std::function<EncryptingSyncProvider::JournalKey()> currentKey = [] {
        return EncryptingSyncProvider::JournalKey{sealingKey(7), 3};
    };
};

} // namespace

TEST_F(EncryptingSyncProviderTest, UploadsReachTheTargetSealedAndComeBackPlain)
{
    EncryptingSyncProvider encrypting = provider();
    const QByteArray entry("{\"title\":\"Morning walk\"}");
    const QByteArray photo(5000, 'p');

    // writeFile returns the path it wrote, which lets the source file be made inside the call.
    const auto stored = encrypting.uploadReportingObject(sealedEntryKey, writeFile(file("entry.json"), entry),
                                                         QStringLiteral("application/json"), {});
    encrypting.upload(photoKey, writeFile(file("photo.jpg"), photo), QStringLiteral("image/jpeg"), {});
    // What reached the target was a private temporary file of the format.
    static const QRegularExpression temporaryName(
        "^gl-gle1-.*[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    // The last path recorded is that of the photo, the second of the two uploads.
    const QFileInfo handed(counted->lastLocalPath());
    EXPECT_EQ(handed.absolutePath(), QDir(m_scratch.path()).absolutePath());
    EXPECT_TRUE(temporaryName.match(handed.fileName()).hasMatch()) << handed.fileName().toStdString();

    // The target holds only sealed files, bound to their keys, with the
    // plaintext's content type.
    ASSERT_EQ(target->keys(), (QStringList{photoKey, sealedEntryKey}));
    for (const auto& [key, plaintext] : {std::pair{sealedEntryKey, entry}, std::pair{photoKey, photo}}) {
        const QByteArray sealed = target->bytes(key).value();
        // The 3 is the key version that currentKey supplies. The last field is compared with the
        // 12 bytes at offset 10 of the same file, so the check holds whatever they contain.
        EXPECT_EQ(CloudCrypto::header(sealed), (CloudCrypto::Header{1, 1, 3, sealed.mid(10, 12)}));
        // Opening needs the object's key as well as the sealing key, so swapping the two stored
        // files would make this fail.
        EXPECT_EQ(CloudCrypto::open(sealed, sealingKey(7), key), plaintext);
    }
    EXPECT_EQ(target->contentType(sealedEntryKey), QStringLiteral("application/json"));
    EXPECT_EQ(target->contentType(photoKey), QStringLiteral("image/jpeg"));

    // Sizes are the plaintext's, in the upload's answer and in listings alike.
    ASSERT_TRUE(stored);
    // The entry has 24 bytes of plaintext and is stored as 62, so the upload has to answer 62 - 38
    // = 24.
    EXPECT_EQ(stored->byteSize, entry.size());
    QList<RemoteObject> expected = target->listRemote(QStringLiteral("entries/"), {});
    for (RemoteObject& object : expected) {
        // The overhead is written as a number here, so the test notices when the stored size of a
        // sealed file changes. Apart from the size, the rows are expected as the target lists
        // them.
        object.byteSize -= 38;
    }
    EXPECT_EQ(encrypting.listRemote(QStringLiteral("entries/"), {}), expected);
    // The etag is passed on from the target, so it identifies the sealed object and matches a
    // later listing.
    EXPECT_EQ(stored->etag, target->listRemote(sealedEntryKey, {}).value(0).etag);

    // Nothing in the test makes the back folder, so the download has to create it.
    encrypting.download(sealedEntryKey, file("back/entry.json"), {});
    encrypting.download(photoKey, file("back/photo.jpg"), {});
    EXPECT_EQ(readFile(file("back/entry.json")), entry);
    EXPECT_EQ(readFile(file("back/photo.jpg")), photo);
}

TEST_F(EncryptingSyncProviderTest, ListedSizesLoseTheOverheadOnlyWhenTheyCanHoldIt)
{
    // The cases sit around the overhead of 38 bytes: 37 stays 37, 38 becomes 0 and 100 becomes 62.
    // Subtracting from the 10-byte object as well would list it as -28.
    const struct {
        qint64 stored;
        qint64 listed;
    } cases[] = {{0, 0}, {10, 10}, {37, 37}, {38, 0}, {100, 62}};
    QMap<QString, qint64> expected;
    for (const auto& c : cases) {
        const QString key = QStringLiteral("entries/%1").arg(c.stored);
        // These bytes are not sealed at all, which shows that a listing goes by size and does not
        // look at the content.
        target->put(key, QByteArray(c.stored, 'x'));
        expected.insert(key, c.listed);
    }
    // Collecting both sides in maps by key makes the comparison independent of the listing's
    // order.
    QMap<QString, qint64> listed;
    for (const RemoteObject& object : provider().listRemote(QStringLiteral("entries/"), {})) {
        listed.insert(object.key, object.byteSize);
    }
    EXPECT_EQ(listed, expected);
}

// Nothing this layer stores is unsealed: an object without the header was
// put there by someone without the key, and would write into the journal.
TEST_F(EncryptingSyncProviderTest, ObjectsStoredWithoutTheSealAreRefused)
{
    target->put(sealedEntryKey, "{\"title\":\"Planted\"}");
    // The destination exists beforehand with known content, so a refused download that had already
    // replaced or emptied it would show up below.
    const QString destination = writeFile(file("entry.json"), "kept");
    const QString refused =
        "Could not decrypt " + sealedEntryKey + ": The file is not encrypted (no GLE1 header)";
    EXPECT_EQ(failureText([&] { provider().download(sealedEntryKey, destination, {}); }), refused);
    EXPECT_EQ(failureText([&] { provider().downloadBytes(sealedEntryKey, 1000, {}); }), refused);
    EXPECT_EQ(readFile(destination), "kept");
}

// An object read into memory is opened there: its plaintext never reaches
// a file, and the target is asked for no more than the limit allows.
TEST_F(EncryptingSyncProviderTest, DownloadIntoMemoryOpensThereAndStopsAtTheLimit)
{
    // The plaintext is 10 bytes, so the object has 48 with its overhead: just within a limit of 10
    // and just beyond a limit of 9.
    target->put(sealedEntryKey, CloudCrypto::seal("0123456789", sealingKey(7), 3, sealedEntryKey));

    EXPECT_EQ(provider().downloadBytes(sealedEntryKey, 10, {}), QByteArray("0123456789"));
    EXPECT_EQ(counted->lastByteLimit(), 10 + CloudCrypto::overhead);
    // Going over the limit is an answer without a value, not an error. The target is asked for at
    // most 9 + 38 = 47 bytes and the object has 48.
    EXPECT_EQ(provider().downloadBytes(sealedEntryKey, 9, {}), std::nullopt);
    EXPECT_EQ(counted->lastByteLimit(), 9 + CloudCrypto::overhead);
    // A count of zero proves that the bytes did not take the route through a downloaded file.
    EXPECT_EQ(counted->calls("download"), 0);
}

TEST_F(EncryptingSyncProviderTest, AFileOfAnotherKeyVersionSaysWhichVersionWroteIt)
{
    // Key version 2 sealed it; this computer now holds another key.
    target->put(sealedEntryKey, CloudCrypto::seal("{}", sealingKey(1), 2, sealedEntryKey));
    const QString destination = writeFile(file("entry.json"), "kept");
    const QString failed =
        "Could not decrypt " + sealedEntryKey +
        ": The file could not be decrypted: wrong journal key, or the file was changed or moved";
    // Both cases use a key that cannot open the file. The hint about versions is added when the
    // local version differs from the one in the header; with version 2 on both sides it would
    // explain nothing, so the plain message stands.
    const struct {
        quint32 localVersion;
        QString text;
    } cases[] = {
        {3, failed + " (written with journal key version 2; this Mac has version 3)"},
        {2, failed},
    };
    for (const auto& c : cases) {
        // The callback refers to this round's case, so it may be called only within the round and
        // is replaced in the next.
        currentKey = [&] {
            return EncryptingSyncProvider::JournalKey{sealingKey(9), c.localVersion};
        };
        const auto error = caught([&] { provider().download(sealedEntryKey, destination, {}); });
        EXPECT_EQ(failureText([&] { std::rethrow_exception(error); }), c.text);
        // The failure has to be of the sync kind, which is what puts "Sync problem: " before the
        // text.
        EXPECT_EQ(JournalError::userText(error), "Sync problem: " + c.text);
        EXPECT_EQ(readFile(destination), "kept");
        EXPECT_EQ(failureText([&] { provider().downloadBytes(sealedEntryKey, 1000, {}); }), c.text);
    }
}

TEST_F(EncryptingSyncProviderTest, HostileStoredObjectsFailAsDecryptionErrorsAndLeaveTheDestination)
{
    const QString destination = writeFile(file("entry.json"), "kept");
    // The space after \x07 is needed: a hex escape takes in all hex digits that follow, so the "a"
    // of "and" would become part of it. The object is long enough that the version, not the
    // length, is the reason for the refusal.
    target->put(sealedEntryKey, QByteArray("GLE1\x07 and then anything at all, long enough to parse"));
    EXPECT_EQ(failureText([&] { provider().download(sealedEntryKey, destination, {}); }),
              "Could not decrypt " + sealedEntryKey +
                  ": Unsupported encrypted file version 7; update Journal Glimm");
    // The marker is right, but the object ends two bytes after it. The explicit length of 6 leaves
    // out the literal's closing zero byte.
    target->put(sealedEntryKey, QByteArray("GLE1\x01\x01", 6));
    EXPECT_EQ(failureText([&] { provider().download(sealedEntryKey, destination, {}); }),
              "Could not decrypt " + sealedEntryKey + ": The encrypted file is truncated");
    EXPECT_EQ(failureText([&] {
                  provider(std::make_shared<OversizedTarget>()).download(sealedEntryKey, destination, {});
              }),
              "Could not decrypt " + sealedEntryKey +
                  ": The file is too large for cloud storage (268435457 bytes; the limit is 256 MB)");
    EXPECT_EQ(readFile(destination), "kept");
}

TEST_F(EncryptingSyncProviderTest, UploadsThatCannotBeSealedReachNothing)
{
    const QString source = file("audio.m4a");
    QFile sparse(source);
    // The size is set without writing the data, as for the oversized download. The message
    // expected below counts 256 * 1024 * 1024 + 1 = 268435457 bytes.
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(CloudCrypto::maxPlaintextSize + 1));
    sparse.close();
    EXPECT_EQ(failureText([&] { provider().upload(sealedEntryKey, source, "audio/mp4", {}); }),
              "Could not encrypt " + sealedEntryKey +
                  ": The file is too large for cloud storage (268435457 bytes; the limit is 256 MB)");

    const QString small = writeFile(file("entry.json"), "{}");
    EXPECT_EQ(
        failureText([&] { provider(nullptr, 3).upload(sealedEntryKey, small, "application/json", {}); }),
        "Could not encrypt " + sealedEntryKey + ": Unsupported protection level 3; update Journal Glimm");

    // Storage failures of the format pass as they are.
    const auto missing =
        caught([&] { provider().upload(sealedEntryKey, file("gone.json"), "application/json", {}); });
    // The text has no "Could not encrypt" in front and keeps its storage kind, unlike the two
    // failures above.
    EXPECT_EQ(JournalError::userText(missing), "Storage problem: File not found: gone.json");

    // Covers the three attempts together: none of them may reach the target, not even with a call
    // that fails there.
    EXPECT_EQ(counted->totalCalls(), 0);
    EXPECT_EQ(target->keys(), QStringList());
}

TEST_F(EncryptingSyncProviderTest, KeyProblemsStopEveryTransferBeforeTheTarget)
{
    // A readable object is in place, so the downloads below would succeed if the key were not
    // asked for and checked.
    target->put(sealedEntryKey, CloudCrypto::seal("{}", sealingKey(7), 3, sealedEntryKey));
    const QString source = writeFile(file("entry.json"), "{}");
    const QString destination = file("down.json");

    // The return type is spelled out because the body only throws: it would otherwise be deduced
    // as void, which does not fit the type of currentKey.
    currentKey = []() -> EncryptingSyncProvider::JournalKey {
        throw KeyUnavailable();
    };
    // The key source's exception has to arrive with its own type, so that a caller can tell an
    // absent key from a failed transfer.
    EXPECT_THROW(provider().upload(sealedEntryKey, source, "application/json", {}), KeyUnavailable);
    EXPECT_THROW(provider().download(sealedEntryKey, destination, {}), KeyUnavailable);

    currentKey = [] {
        // Half the required length. The message names the key and not the object, as the fault is
        // the same for any object.
        return EncryptingSyncProvider::JournalKey{QByteArray(16, 7), 3};
    };
    EXPECT_EQ(failureText([&] { provider().upload(sealedEntryKey, source, "application/json", {}); }),
              "The journal key must be 32 bytes");
    EXPECT_EQ(failureText([&] { provider().download(sealedEntryKey, destination, {}); }),
              "The journal key must be 32 bytes");
    // Checked before the listing and removal below, which do go through counted.
    EXPECT_EQ(counted->totalCalls(), 0);
    EXPECT_FALSE(QFile::exists(destination));

    // Listing and removing need no key.
    EXPECT_EQ(provider().listRemote(QStringLiteral("entries/"), {}).size(), 1);
    provider().remove(sealedEntryKey, {});
    EXPECT_EQ(target->keys(), QStringList());
}

TEST_F(EncryptingSyncProviderTest, TargetFailuresAndRefusalsPassUnchanged)
{
    const QString source = writeFile(file("entry.json"), "{}");
    EncryptingSyncProvider encrypting = provider();

    // The injected failure applies to one call. It is set again before the download, and the
    // second download gets through to the target, where the failed upload has left nothing stored.
    counted->failNextCall(std::make_exception_ptr(JournalError::network("offline")));
    EXPECT_EQ(failureText([&] { encrypting.upload(sealedEntryKey, source, "application/json", {}); }),
              "offline");
    counted->failNextCall(std::make_exception_ptr(JournalError::network("offline")));
    EXPECT_EQ(failureText([&] { encrypting.download(sealedEntryKey, file("down.json"), {}); }), "offline");
    EXPECT_EQ(failureText([&] { encrypting.download(sealedEntryKey, file("down.json"), {}); }),
              "No object stored under " + sealedEntryKey);

    target->setAllowsWrites(false);
    const auto refused = caught([&] { encrypting.upload(sealedEntryKey, source, "application/json", {}); });
    // The target recognises its own refusal from the exception, which works only if the encrypting
    // layer hands it on as it came.
    EXPECT_TRUE(target->isWriteRefusal(refused));
    EXPECT_FALSE(QFile::exists(file("down.json")));
    // The sealed bytes went through the private scratch folder.
    EXPECT_EQ(QFileInfo(counted->lastLocalPath()).absolutePath(), QDir(m_scratch.path()).absolutePath());
}

TEST_F(EncryptingSyncProviderTest, OverATargetThatDoesNotReportUploadsReportNothing)
{
    // This wrapper counts calls but has no report of the stored object to give, unlike the one the
    // fixture uses.
    auto plain = std::make_shared<CountingSyncProvider>(target);
    const QString source = writeFile(file("entry.json"), "{\"title\":\"x\"}");
    EXPECT_EQ(provider(plain).uploadReportingObject(sealedEntryKey, source, "application/json", {}),
              std::nullopt);
    EXPECT_EQ(plain->calls("upload"), 1);
    // The missing report concerns the answer alone: the object was still sealed and stored.
    EXPECT_EQ(CloudCrypto::open(target->bytes(sealedEntryKey).value(), sealingKey(7), sealedEntryKey),
              "{\"title\":\"x\"}");
}

} // namespace jg
