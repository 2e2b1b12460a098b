/*
 * Checks how a device id is recognised, hashed, loaded, made when absent and kept in a file, in
 * memory or in a chain of stores. The central call is rawID: it asks a store for an id, and when
 * there is no valid one it makes a new id, tries to save it, and returns it even if the save
 * fails. The file tests work in a fresh temporary folder each. The store tests use doubles that
 * refuse saves to show which store was tried and which error comes out.
 */
#include "JournalServices/Account/DeviceIdentity.h"

#include "JournalCore/Support/JournalError.h"
#include "support/EntryStoreFixtures.h"
#include "support/FileModes.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace jg {
namespace {

using EntryStoreFixtures::readFile;
using EntryStoreFixtures::writeFile;

// Checks the shape only: groups of 8, 4, 4, 4 and 12 lower-case hex digits, which every newly made
// id must have.
const QRegularExpression lowerCaseID("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
const QString anID = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";

// A store that refuses every save, counting the attempts.
class RefusingStore : public DeviceIDStore {
public:
    explicit RefusingStore(QString error) : m_error(std::move(error)) {}
    // Loading gives nothing instead of throwing, so a chain passes over this store when reading
    // and the refusal shows only when saving.
    std::optional<QString> loadDeviceID() const override { return std::nullopt; }
    void saveDeviceID(const QString&) override
    {
        // Counted before the throw; after it the line would never run.
        ++attempts;
        throw JournalError::storage(m_error);
    }
    int attempts = 0;

private:
    QString m_error;
};

// Outer blanks are trimmed and letters lower-cased, but the layout must be exact. Braces, missing
// hyphens, a urn prefix, one digit too few or too many, or a plus in place of a hyphen all give
// nothing, although some of these are common ways to write a UUID.
TEST(DeviceIdentityTest, OnlyTheHyphenatedFormIsAnID)
{
    const struct {
        QString text;
        std::optional<QString> expected;
    } cases[] = {
        {anID, anID},
        {"  3F2504E0-4F89-41D3-9A0C-0305E82C3301\n", anID},
        {"\t3f2504e0-4F89-41d3-9A0C-0305e82c3301\r\n", anID},
        {"{3f2504e0-4f89-41d3-9a0c-0305e82c3301}", std::nullopt},
        {"3f2504e04f8941d39a0c0305e82c3301", std::nullopt},
        {"3f2504e0-4f89-41d3-9a0c-0305e82c330", std::nullopt},
        {"3f2504e0-4f89-41d3-9a0c-0305e82c33011", std::nullopt},
        {"3f2504e0-4f89-41d3-9a0c-0305e82c330g", std::nullopt},
        {"3f2504e0-4f89-41d3-9a0c+0305e82c3301", std::nullopt},
        {"3f2504e0-4f89-41d3-9a0c-0305e82c3301 x", std::nullopt},
        {"urn:uuid:3f2504e0-4f89-41d3-9a0c-0305e82c3301", std::nullopt},
        {"not an id", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DeviceIdentity::normalized(c.text), c.expected);
    }
}

TEST(DeviceIdentityTest, HashIsSHA256OfTheLowerCasedID)
{
    // printf '3f2504e0-4f89-41d3-9a0c-0305e82c3301' | sha256sum
    const QString expected = "16362f566387b3cf5a6e92fb0a986c76ca20eb3a0c12cbdfbd0b29501e0c18df";
    // Case must not matter, or one device would get two hashes depending on how its id was
    // written.
    EXPECT_EQ(DeviceIdentity::hashed(anID), DeviceIdentity::hashed(anID.toUpper()));
    EXPECT_EQ(DeviceIdentity::hashed(anID), expected);
    const QRegularExpression hexDigest("^[0-9a-f]{64}$");
    // Hashing takes any text, not only valid ids: a null string, a non-ASCII letter and 1000
    // characters each give 64 lower-case hex digits.
    for (const QString& text : {QString(), QString("Ä"), anID.toUpper(), QString(1000, u'x')}) {
        EXPECT_TRUE(hexDigest.match(DeviceIdentity::hashed(text)).hasMatch()) << text.toStdString();
    }
}

class DeviceIdentityFileTest : public ::testing::Test {
protected:
    QTemporaryDir library;
    // Computed from the temporary folder, so each test starts with no id file and leaves nothing
    // in a real library.
    QString path() const { return DeviceIdentity::url(library.path()); }
};

// The id is normalized on its way out only. The file keeps its blanks and capitals byte for byte,
// so reading an id that is valid does not cause a write.
TEST_F(DeviceIdentityFileTest, AValidIDIsReadWithoutRewritingTheFile)
{
    const QByteArray stored = "   3F2504E0-4F89-41D3-9A0C-0305E82C3301\n";
    writeFile(path(), stored);
    FileDeviceIDStore store(path());

    EXPECT_EQ(DeviceIdentity::rawID(store), anID);
    EXPECT_EQ(DeviceIdentity::hashedID(store), DeviceIdentity::hashed(anID));
    EXPECT_EQ(readFile(path()), stored);
}

// The first call creates the folder, open to its owner only, and the file, readable and writable
// by its owner only. It writes the id with a line break after it.
TEST_F(DeviceIdentityFileTest, AMissingIDIsMadeAndKeptPrivately)
{
    EXPECT_EQ(path(), library.filePath(".cache/device-id"));
    FileDeviceIDStore store(path());

    const QString id = DeviceIdentity::rawID(store);

    EXPECT_TRUE(lowerCaseID.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(readFile(path()), id.toUtf8() + "\n");
    EXPECT_EQ(fileModeOf(library.filePath(".cache")), 0700u);
    EXPECT_EQ(fileModeOf(path()), 0600u);
    // The second call must find the file and return the same id; a new one here would mean the
    // first was never really kept.
    EXPECT_EQ(DeviceIdentity::rawID(store), id);
}

TEST_F(DeviceIdentityFileTest, ABadFileIsReplacedByANewID)
{
    QByteArray notUtf8 = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
    // Puts a byte that cannot occur in UTF-8 into an otherwise valid id, so the encoding alone is
    // what makes this row bad.
    notUtf8[3] = '\xff';
    // The enormous row would trim to a valid id, yet it must be refused: 36 + 8192 = 8228 bytes is
    // too much for an id file. The binary row passes its length because the text starts with a
    // zero byte and would otherwise end there.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not a UUID", "hello\n"},
        {"braces", "{3f2504e0-4f89-41d3-9a0c-0305e82c3301}\n"},
        {"blank", " \n\n"},
        {"binary", QByteArray("\x00\x01\x02\x03", 4)},
        {"not UTF-8", notUtf8},
        {"enormous", "3f2504e0-4f89-41d3-9a0c-0305e82c3301" + QByteArray(8192, '\n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the good id left by the previous row; otherwise that id would be read and
        // nothing replaced.
        writeFile(path(), c.bytes);
        FileDeviceIDStore store(path());

        const QString id = DeviceIdentity::rawID(store);

        EXPECT_TRUE(lowerCaseID.match(id).hasMatch()) << id.toStdString();
        EXPECT_NE(id, anID);
        EXPECT_EQ(readFile(path()), id.toUtf8() + "\n");
    }
}

// Making the inner folder turns the id file's own path into a folder that is not empty. Loading
// then finds nothing and a direct save throws, but rawID still returns an id, and the folder with
// its content must survive the attempt.
TEST_F(DeviceIdentityFileTest, AFolderInTheFilesPlaceStaysAndTheIDIsStillGiven)
{
    ASSERT_TRUE(QDir().mkpath(path() + "/inside"));
    FileDeviceIDStore store(path());

    EXPECT_EQ(store.loadDeviceID(), std::nullopt);
    EXPECT_THROW(store.saveDeviceID(anID), JournalError);
    EXPECT_TRUE(lowerCaseID.match(DeviceIdentity::rawID(store)).hasMatch());
    EXPECT_TRUE(QFileInfo(path() + "/inside").isDir());
}

TEST(DeviceIdentityStoreTest, AReadOnlyStoreGivesANewIDEachTime)
{
    // The second argument makes the store read-only. Each rawID call finds nothing and cannot keep
    // what it made, so three calls give three different ids.
    InMemoryDeviceIDStore store(std::nullopt, true);

    QSet<QString> ids;
    for (int i = 0; i < 3; ++i) {
        ids.insert(DeviceIdentity::rawID(store));
    }

    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(store.loadDeviceID(), std::nullopt);
    try {
        store.saveDeviceID(anID);
        ADD_FAILURE() << "a read-only store took a save";
    } catch (const JournalError& error) {
        EXPECT_EQ(error, JournalError::storage("read-only device id store"));
    }
}

TEST(DeviceIdentityStoreTest, AWritableMemoryStoreKeepsTheFirstNewID)
{
    InMemoryDeviceIDStore store;
    const QString id = DeviceIdentity::rawID(store);
    EXPECT_EQ(store.loadDeviceID(), id);
    EXPECT_EQ(DeviceIdentity::rawID(store), id);
}

// The chain judges each stored text itself: "garbage" is present but not valid, so the search goes
// on past it and past the empty store to the third. Finding the id there does not copy it into the
// earlier stores.
TEST(DeviceIdentityStoreTest, FallbackLoadsTheFirstValidIDAndRepairsNothing)
{
    auto bad = std::make_shared<InMemoryDeviceIDStore>(QString("garbage"));
    auto empty = std::make_shared<InMemoryDeviceIDStore>();
    auto good = std::make_shared<InMemoryDeviceIDStore>(QString(" 3F2504E0-4F89-41D3-9A0C-0305E82C3301\n"));
    FallbackDeviceIDStore fallback({bad, empty, good});

    EXPECT_EQ(fallback.loadDeviceID(), good->loadDeviceID());
    EXPECT_EQ(DeviceIdentity::rawID(fallback), anID);
    EXPECT_EQ(bad->loadDeviceID(), "garbage");
    EXPECT_EQ(empty->loadDeviceID(), std::nullopt);
}

// Saving stops at the first store that accepts, so the second stays empty in the first half. In
// the second half the refusal is swallowed because a later store took the id.
TEST(DeviceIdentityStoreTest, FallbackSavesIntoTheFirstStoreThatAccepts)
{
    auto refusing = std::make_shared<RefusingStore>("first");
    auto first = std::make_shared<InMemoryDeviceIDStore>();
    auto second = std::make_shared<InMemoryDeviceIDStore>();

    FallbackDeviceIDStore({first, second}).saveDeviceID(anID);
    EXPECT_EQ(first->loadDeviceID(), anID);
    EXPECT_EQ(second->loadDeviceID(), std::nullopt);

    FallbackDeviceIDStore({refusing, second}).saveDeviceID(anID);
    EXPECT_EQ(refusing->attempts, 1);
    EXPECT_EQ(second->loadDeviceID(), anID);
}

// When no store accepts, the caller sees the error of the store tried last, not the first. An
// empty chain has no such error and throws one of its own.
TEST(DeviceIdentityStoreTest, FallbackThrowsTheLastErrorOrNoStore)
{
    auto first = std::make_shared<RefusingStore>("first");
    auto last = std::make_shared<RefusingStore>("last");
    const struct {
        const char* name;
        QList<std::shared_ptr<DeviceIDStore>> stores;
        JournalError expected;
    } cases[] = {
        {"every store refuses", {first, last}, JournalError::storage("last")},
        {"no stores", {}, JournalError::storage("No device id store")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FallbackDeviceIDStore fallback(c.stores);
        EXPECT_EQ(fallback.loadDeviceID(), std::nullopt);
        try {
            fallback.saveDeviceID(anID);
            ADD_FAILURE() << "the save did not fail";
        } catch (const JournalError& error) {
            EXPECT_EQ(error, c.expected);
        }
        EXPECT_TRUE(lowerCaseID.match(DeviceIdentity::rawID(fallback)).hasMatch());
    }
    // The first store was tried twice in its only row: once by the direct save and once by rawID,
    // which hides the failure and returns an id anyway.
    EXPECT_EQ(first->attempts, 2);
}

} // namespace
} // namespace jg
