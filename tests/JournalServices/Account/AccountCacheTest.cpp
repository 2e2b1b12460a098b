/*
 * Checks how the account cache is written, read, removed and put back, using real files in a
 * temporary library. Saving reports trouble by throwing JournalError, while loading answers
 * nullopt for whatever it cannot use, and the tests hold both to leaving existing files as they
 * were. Most tests go through path(), look at the .cache folder on disk for modes, bytes and
 * leftover names, and compare what loads with aSnapshot.
 */
#include "JournalServices/Account/AccountCache.h"

#include "JournalCore/Support/JournalError.h"
#include "support/EntryStoreFixtures.h"
#include "support/FileModes.h"
#include "support/FillingDisk.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace jg {
namespace {

using EntryStoreFixtures::namesIn;
using EntryStoreFixtures::readFile;
using EntryStoreFixtures::writeFile;

// Qt::UTC keeps the expected values independent of the time zone of the machine that runs the
// tests.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int millisecond = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond), Qt::UTC);
}

// The first session fills every field and the second only its id, so a round trip covers optionals
// that are set and optionals that are empty. The 999 milliseconds of the last time reappear in the
// check of the saved text.
const AccountSnapshot aSnapshot{
    {"acc_1", "ana@example.com", utc(2024, 1, 2, 3, 4, 5, 600)},
    {{"s1", {"Ana's Mac", "mac", "1.2", QString(64, u'c')}, utc(2024, 5, 6, 7, 8, 9, 10), true},
     {"s2", {}, std::nullopt, false}},
    utc(2024, 5, 6, 7, 8, 9, 999)};

// A complete cache file, with the version's JSON text to fill in.
QByteArray cacheText(const QByteArray& version)
{
    // The version goes in without quotes, so the caller chooses its JSON type: 1.5 makes a number,
    // and a text that brings its own quotes makes a string. The session has nothing but an id,
    // which is enough for it to load.
    return R"({"account": {"id": "acc_1", "email": "ana@example.com", "createdAt": "2024-01-02T03:04:05Z"},
               "sessions": [{"id": "s1"}], "fetchedAt": "2024-05-06T07:08:09.999Z", "version": )" +
           version + "}";
}

class AccountCacheTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with an empty library,
    // and the folder is deleted along with the fixture.
    QTemporaryDir library;
    QString cacheFolder() const { return library.filePath(".cache"); }
    QString path() const { return AccountCache::url(library.path()); }
};

TEST_F(AccountCacheTest, LivesInTheLibrarysCacheFolder)
{
    EXPECT_EQ(AccountCache::url("/home/ana/Journal"), "/home/ana/Journal/.cache/account.json");
    // A trailing slash on the library must not end up doubled in the path.
    EXPECT_EQ(AccountCache::url("/home/ana/Journal/"), "/home/ana/Journal/.cache/account.json");
}

TEST_F(AccountCacheTest, SavingCreatesAPrivateFolderAndFileThatLoadBack)
{
    // Neither the folder nor the file exists yet, and that counts as an absent cache, not as an
    // error.
    EXPECT_EQ(AccountCache::load(path()), std::nullopt);

    AccountCache::save(aSnapshot, path());

    EXPECT_EQ(fileModeOf(cacheFolder()), 0700u);
    EXPECT_EQ(fileModeOf(path()), 0600u);
    EXPECT_EQ(AccountCache::load(path()), aSnapshot);
    // A temporary file left behind by the save would show up in this list.
    EXPECT_EQ(namesIn(cacheFolder()), QStringList{"account.json"});
    const QByteArray text = readFile(path());
    EXPECT_TRUE(text.contains("\"version\": 1")) << text.constData();
    // Both comparisons fit keys written in alphabetical order: account, fetchedAt, sessions,
    // version.
    EXPECT_LT(text.indexOf("\"account\""), text.indexOf("\"fetchedAt\""));
    EXPECT_LT(text.indexOf("\"sessions\""), text.indexOf("\"version\""));
    EXPECT_TRUE(text.contains("\"2024-05-06T07:08:09.999Z\""));
}

TEST_F(AccountCacheTest, SavingTightensALooseCacheFolder)
{
    ASSERT_TRUE(QDir().mkpath(cacheFolder()));
    // The mode mkpath gives depends on the umask, so it is set outright to be sure the folder
    // starts out looser than 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(cacheFolder()).constData(), 0755), 0);

    AccountCache::save(aSnapshot, path());

    EXPECT_EQ(fileModeOf(cacheFolder()), 0700u);
}

TEST_F(AccountCacheTest, AnyIntegerVersionLoads)
{
    // The number's value does not decide whether the file loads, only that it is whole: 1.0 passes
    // here, while 1.5 is refused in the next test.
    for (const QByteArray version : {"1", "2", "0", "-3", "1.0"}) {
        SCOPED_TRACE(version.constData());
        writeFile(path(), cacheText(version));
        const std::optional<AccountSnapshot> loaded = AccountCache::load(path());
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->account.email, "ana@example.com");
        EXPECT_EQ(loaded->sessions.size(), 1);
        EXPECT_EQ(loaded->sessions.first().device, DeviceInfo());
    }
}

TEST_F(AccountCacheTest, DamagedOrForeignFilesLoadAsAbsentAndStayAsTheyAre)
{
    QByteArray notUtf8 = cacheText("1");
    // The byte 0xff occurs in no valid UTF-8 text, so the encoding is the only thing wrong with
    // this file.
    notUtf8.replace("ana@", "an\xff@");
    QByteArray enormous = cacheText("1");
    // Spaces after the opening brace leave the JSON valid, so only the size, just over 1 MiB, can
    // get this file refused.
    enormous.insert(1, QByteArray(1024 * 1024, ' '));
    // The binary case passes its length of 6 because its first byte is a NUL, which would
    // otherwise end the string at once.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty object", "{}"},
        {"cut off", cacheText("1").left(60)},
        {"fetchedAt not a date", cacheText("1").replace("2024-05-06T07:08:09.999Z", "last Tuesday")},
        {"version as a string", cacheText("\"1\"")},
        {"version with a fraction", cacheText("1.5")},
        {"version missing", cacheText("1").replace(R"(, "version": 1)", "")},
        {"a session without id", cacheText("1").replace(R"({"id": "s1"})", R"({"current": true})")},
        {"a list, not an object", "[1, 2]"},
        {"binary", QByteArray("\x00\x01\x02\xfe\xff\x00", 6)},
        {"not UTF-8", notUtf8},
        {"enormous", enormous},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), c.bytes);
        EXPECT_EQ(AccountCache::load(path()), std::nullopt);
        // Loading must not repair, rename or delete a file it cannot read.
        EXPECT_EQ(readFile(path()), c.bytes);
        EXPECT_EQ(namesIn(cacheFolder()), QStringList{"account.json"});
    }
}

TEST_F(AccountCacheTest, AFolderInTheFilesPlaceIsLeftAlone)
{
    // The inner folder makes account.json a directory with contents, so neither a rename over it
    // nor a plain removal can succeed.
    ASSERT_TRUE(QDir().mkpath(path() + "/inside"));

    EXPECT_EQ(AccountCache::load(path()), std::nullopt);
    EXPECT_THROW(AccountCache::save(aSnapshot, path()), JournalError);
    AccountCache::remove(path());

    EXPECT_TRUE(QFileInfo(path() + "/inside").isDir());
}

TEST_F(AccountCacheTest, AFailedSaveKeepsThePreviousCache)
{
    AccountCache::save(aSnapshot, path());
    AccountSnapshot newer = aSnapshot;
    // Without its sessions the new snapshot differs from the old one, so the load below can tell
    // which of them is on disk.
    newer.sessions.clear();

    EXPECT_THROW(AccountCache::save(newer, path(), FillingDisk(0)), JournalError);

    EXPECT_EQ(AccountCache::load(path()), aSnapshot);
    EXPECT_EQ(namesIn(cacheFolder()), QStringList{"account.json"});
}

TEST_F(AccountCacheTest, ALibraryWhoseCacheFolderCannotBeMadeRefusesTheSave)
{
    // A plain file already holds the name .cache, so no folder can be made there.
    writeFile(cacheFolder(), "not a folder");

    EXPECT_THROW(AccountCache::save(aSnapshot, path()), JournalError);
    EXPECT_EQ(readFile(cacheFolder()), "not a folder");
}

TEST_F(AccountCacheTest, RemovingTwiceIsHarmless)
{
    AccountCache::save(aSnapshot, path());

    AccountCache::remove(path());
    // The second call finds no file and must not throw.
    AccountCache::remove(path());

    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(AccountCache::load(path()), std::nullopt);
}

TEST_F(AccountCacheTest, PutBackRestoresTheBytesPrivatelyOrRemovesTheFile)
{
    AccountCache::save(aSnapshot, path());
    const QByteArray before = readFile(path());
    AccountCache::remove(path());

    // Takes the bytes as they were read before the removal, without going through a snapshot, so
    // the file comes back byte for byte.
    AccountCache::putBack(before, path());
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(fileModeOf(path()), 0600u);

    // No bytes stands for a file that did not exist before, so putting that state back deletes the
    // current one.
    AccountCache::putBack(std::nullopt, path());
    EXPECT_FALSE(QFileInfo::exists(path()));
}

} // namespace
} // namespace jg
