// The side copy the onboarding self-test keeps of what it changes: a killed
// run's copy is put back at the next start on the same preferences only.
#include "JournalGlimm/SelfTest/OnboardingSideCopy.h"

#include "JournalGlimm/Settings/PreferencesStore.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace jg {

namespace {

// Exercises the side copy on real preference files below a temporary root. The tests take a
// snapshot of a store, write it into a scratch folder as a run would before changing anything, and
// then call restoreLeftovers as the next start does. Its return value counts the copies put back,
// so the tests read it together with the store's values, the cache file and what remains in the
// scratch folder.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as a marker, not as empty bytes, so a missing cache is
    // not mistaken for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // Opening for writing does not create parent folders, and a new temporary root has no
    // library/.cache yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A fatal assertion returns from this helper only, which therefore has to return void; the
    // calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class OnboardingSideCopyTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_root.filePath(name); }
    QTemporaryDir m_root;
};

TEST_F(OnboardingSideCopyTest, AKilledRunsCopyPutsValuesAbsentKeysAndTheCacheBackOnce)
{
    const QString scratch = path(QStringLiteral("scratch"));
    QDir().mkpath(scratch);
    const QString cache = path(QStringLiteral("library/.cache/account.json"));
    const QByteArray cacheBytes("{\"version\":1,\"kept\":\"exactly\"}\n");
    writeAll(cache, cacheBytes);
    {
        // The block confines this store to the killed run, so the store opened after it starts
        // from the file.
        auto store = PreferencesStore::open(path(QStringLiteral("library/.local-preferences.json")));
        store->setString(QStringLiteral("style"), QStringLiteral("midnight"));
        store->setBool(QStringLiteral("onboardingDone"), true);
        store->setString(QStringLiteral("appLanguage"), QStringLiteral("id"));
        store->flush();
        const OnboardingSideCopy::Snapshot snapshot = OnboardingSideCopy::take(*store, cache);
        const QString copy = OnboardingSideCopy::write(snapshot, scratch);
        EXPECT_EQ(OnboardingSideCopy::read(copy), snapshot);

        // What a run changes before it is killed.
        store->setString(QStringLiteral("style"), QStringLiteral("paper"));
        store->setBool(QStringLiteral("onboardingDone"), false);
        // This key and useOwnKeys are not set before the snapshot. Putting back false would not be
        // enough: contains() below tells a removed key from a false one.
        store->setBool(QStringLiteral("styleChosen"), true);
        store->setBool(QStringLiteral("useOwnKeys"), true);
        // The changes must reach the file, or the reopened store could show the old values without
        // any restore.
        store->flush();
        QFile::remove(cache);
    }

    auto next = PreferencesStore::open(path(QStringLiteral("library/.local-preferences.json")));
    EXPECT_EQ(OnboardingSideCopy::restoreLeftovers(*next, scratch), 1);
    EXPECT_EQ(next->string(QStringLiteral("style")), QStringLiteral("midnight"));
    EXPECT_EQ(next->boolean(QStringLiteral("onboardingDone")), true);
    EXPECT_FALSE(next->contains(QStringLiteral("styleChosen"))) << "absent before, absent again";
    EXPECT_FALSE(next->contains(QStringLiteral("useOwnKeys")));
    EXPECT_EQ(next->string(QStringLiteral("appLanguage")), QStringLiteral("id")) << "other keys are not touched";
    EXPECT_EQ(readAll(cache), cacheBytes);
    EXPECT_TRUE(QDir(scratch).isEmpty()) << "the copy is gone once put back";
    // A second start finds no copy, so it cannot overwrite what was changed since the first
    // restore.
    EXPECT_EQ(OnboardingSideCopy::restoreLeftovers(*next, scratch), 0);
}

TEST_F(OnboardingSideCopyTest, ACacheThatDidNotExistIsRemovedAgain)
{
    const QString scratch = path(QStringLiteral("scratch"));
    QDir().mkpath(scratch);
    const QString cache = path(QStringLiteral("library/.cache/account.json"));
    auto store = PreferencesStore::open(path(QStringLiteral("library/.local-preferences.json")));
    // The cache path is given while no file exists there, so the snapshot has to carry that
    // absence for the restore to delete the file written next.
    OnboardingSideCopy::write(OnboardingSideCopy::take(*store, cache), scratch);
    writeAll(cache, "{\"written\":\"by the run\"}");
    EXPECT_EQ(OnboardingSideCopy::restoreLeftovers(*store, scratch), 1);
    EXPECT_FALSE(QFile::exists(cache));
}

TEST_F(OnboardingSideCopyTest, CopiesOfOtherPreferencesAndUnreadableCopiesStayWhereTheyAre)
{
    const QString scratch = path(QStringLiteral("scratch"));
    QDir().mkpath(scratch);
    auto other = PreferencesStore::open(path(QStringLiteral("other/.local-preferences.json")));
    other->setString(QStringLiteral("style"), QStringLiteral("ink"));
    const QString otherCopy = OnboardingSideCopy::write(OnboardingSideCopy::take(*other, std::nullopt), scratch);
    const QString broken = scratch + QStringLiteral("/onboarding-self-test-broken.json");
    // Not parseable as JSON: it must neither count as restored nor be deleted.
    writeAll(broken, "{not json");

    auto store = PreferencesStore::open(path(QStringLiteral("library/.local-preferences.json")));
    store->setString(QStringLiteral("style"), QStringLiteral("paper"));
    // Two files lie in the scratch folder, yet neither belongs to this store, so the count is 0
    // and its style stays "paper".
    EXPECT_EQ(OnboardingSideCopy::restoreLeftovers(*store, scratch), 0);
    EXPECT_EQ(store->string(QStringLiteral("style")), QStringLiteral("paper"));
    EXPECT_TRUE(QFile::exists(otherCopy)) << "kept for the next start on its own preferences";
    EXPECT_TRUE(QFile::exists(broken));
}

} // namespace

} // namespace jg
