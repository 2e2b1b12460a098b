/*
 * Exercises the preferences store through its JSON file: values are set, flushed and read again
 * from a newly opened store, or raw bytes are planted before opening to see how damaged or
 * mistyped content is handled. Typed readings give no value on a mismatch, while boolReading
 * settles on true or false. A file that does not parse leads to the backup if there is one, and
 * otherwise to an empty store with the old bytes kept aside.
 */
#include "JournalGlimm/Settings/PreferencesStore.h"

#include "JournalCore/Support/JournalError.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>

namespace jg {

namespace {

class PreferencesStoreTest : public ::testing::Test {
protected:
    // The prefs folder is not created here, so tests that skip writeFile also rely on the store to
    // make it.
    QString file() const { return QDir(m_dir.path()).filePath(QStringLiteral("prefs/preferences.json")); }
    // Opening with WriteOnly truncates, so earlier content is replaced, and the file is closed
    // when out leaves scope, before a test opens a store on it. A failed ASSERT ends this helper
    // but not the test that called it.
    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(QDir(m_dir.path()).filePath(QStringLiteral("prefs")));
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PreferencesStoreTest, EveryTypeReadsBackAsItselfAfterReopening)
{
    // The trailing 123 milliseconds would be lost if dates were stored in whole seconds.
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    {
        auto store = PreferencesStore::open(file());
        store->setBool(QStringLiteral("flag"), false);
        store->setInteger(QStringLiteral("count"), 9'007'199'254'740'993); // past a double's exact range
        store->setNumber(QStringLiteral("size"), 15.5);
        store->setString(QStringLiteral("name"), QStringLiteral("Catatan / notes"));
        // The length of 10 keeps the leading zero byte. The rest mixes a byte that is not valid
        // UTF-8 with characters that look like JSON, so the bytes cannot simply be written as
        // plain text.
        store->setData(QStringLiteral("bytes"), QByteArray("\x00\xff{\"$date\"", 10));
        store->setDate(QStringLiteral("when"), instant);
        store->setStringList(QStringLiteral("codes"), {QStringLiteral("id")});
        store->setValue(QStringLiteral("nested"),
                        QVariantMap{{QStringLiteral("inner"), QVariantList{1, true}}});
        store->flush();
    }
    auto store = PreferencesStore::open(file());
    EXPECT_EQ(store->boolean(QStringLiteral("flag")), false);
    // This is 2^53 + 1; passing through a double would turn it into 9007199254740992.
    EXPECT_EQ(store->integer(QStringLiteral("count")), 9'007'199'254'740'993);
    EXPECT_EQ(store->number(QStringLiteral("size")), 15.5);
    EXPECT_EQ(store->string(QStringLiteral("name")), QStringLiteral("Catatan / notes"));
    EXPECT_EQ(store->data(QStringLiteral("bytes")), QByteArray("\x00\xff{\"$date\"", 10));
    EXPECT_EQ(store->date(QStringLiteral("when")), instant);
    EXPECT_EQ(store->stringList(QStringLiteral("codes")), QStringList{"id"});
    // The nested 1 was set as an int and is expected back as a 64-bit integer, the width integers
    // are read with.
    EXPECT_EQ(store->value(QStringLiteral("nested")),
              QVariant(QVariantMap{{QStringLiteral("inner"), QVariantList{qlonglong(1), true}}}));
}

TEST_F(PreferencesStoreTest, TypedReadingsRefuseValuesOfAnotherType)
{
    // The values come close to the type asked for: "true" is text, 2.5 is not whole, "AAEC" would
    // even decode as Base64, and a single number among the codes refuses the whole list.
    writeFile(R"({"flag": "true", "count": 2.5, "name": 3, "bytes": "AAEC", "when": "2024-01-01T00:00:00Z",
                 "gone": null, "codes": ["id", 1]})");
    auto store = PreferencesStore::open(file());
    EXPECT_EQ(store->boolean(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(store->integer(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(store->string(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(store->data(QStringLiteral("bytes")), std::nullopt);
    EXPECT_EQ(store->date(QStringLiteral("when")), std::nullopt);
    EXPECT_EQ(store->stringList(QStringLiteral("codes")), std::nullopt);
    // A JSON null counts as an absent key, while a value of the wrong type still counts as
    // present.
    EXPECT_FALSE(store->contains(QStringLiteral("gone")));
    EXPECT_TRUE(store->contains(QStringLiteral("flag")));
    // The same 3 that string() refused is readable as a number, and a whole number widens to 3.0.
    EXPECT_EQ(store->number(QStringLiteral("name")), 3.0);
}

TEST_F(PreferencesStoreTest, LenientBooleanReading)
{
    writeFile(
        R"({"b": true, "n": 2, "zero": 0, "yes": "YES", "t": "true", "one": "1", "no": "no", "list": []})");
    auto store = PreferencesStore::open(file());
    // Numbers count as true unless zero, and text counts without regard to case, as "YES" shows. A
    // list or an absent key gives false, where boolean() would give no value for them.
    const std::pair<const char*, bool> cases[] = {
        {"b", true},   {"n", true},   {"zero", false}, {"yes", true},      {"t", true},
        {"one", true}, {"no", false}, {"list", false}, {"missing", false},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(store->boolReading(QString::fromLatin1(key)), expected) << key;
    }
}

TEST_F(PreferencesStoreTest, AFileThatDoesNotParseFallsBackToItsBackup)
{
    {
        // Two flushes are needed: the first writes "ink", and the second writes "midnight" and
        // leaves "ink" behind as the backup.
        auto store = PreferencesStore::open(file());
        store->setString(QStringLiteral("style"), QStringLiteral("ink"));
        store->flush();
        store->setString(QStringLiteral("style"), QStringLiteral("midnight"));
        store->flush();
    }
    // This damages the main file and leaves the backup alone, so the store comes back one flush
    // behind.
    writeFile("{ torn");
    auto store = PreferencesStore::open(file());
    EXPECT_EQ(store->string(QStringLiteral("style")), QStringLiteral("ink"));
}

TEST_F(PreferencesStoreTest, AnUnreadableFileIsMovedAsideNotOverwritten)
{
    // Nothing was flushed before, so there is no backup to fall back to.
    writeFile("not json at all");
    auto store = PreferencesStore::open(file());
    EXPECT_TRUE(store->dictionary().isEmpty());
    // The flush writes new content to the original path, which would destroy the old bytes if they
    // had not been moved first.
    store->setBool(QStringLiteral("fresh"), true);
    store->flush();
    const QDir quarantine(QDir(m_dir.path()).filePath(QStringLiteral("prefs/.corrupt")));
    const QStringList kept = quarantine.entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile moved(quarantine.filePath(kept.first()));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "not json at all");
}

TEST_F(PreferencesStoreTest, AFolderThatCannotExistIsRefused)
{
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the test runs with.
    const QString regularFile = QDir(m_dir.path()).filePath(QStringLiteral("file"));
    QFile blocker(regularFile);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(PreferencesStore::open(regularFile + QStringLiteral("/L/.local-preferences.json")),
                 JournalError);
}

TEST_F(PreferencesStoreTest, ValuesJsonCannotHoldAreRefusedAndLeaveTheKeyAlone)
{
    auto store = PreferencesStore::open(file());
    // A good value goes in first, so that a refused write which cleared or replaced the key would
    // show.
    store->setNumber(QStringLiteral("size"), 14);
    store->setNumber(QStringLiteral("size"), std::nan(""));
    store->setNumber(QStringLiteral("size"), INFINITY);
    store->setValue(QStringLiteral("size"), QVariant(QSize(1, 2)));
    EXPECT_EQ(store->number(QStringLiteral("size")), 14.0);
    store->flush();
    // Reopening shows that the refused values did not spoil the flush either.
    EXPECT_EQ(PreferencesStore::open(file())->number(QStringLiteral("size")), 14.0);
}

TEST_F(PreferencesStoreTest, RemovingAKeyRemovesItFromTheFile)
{
    auto store = PreferencesStore::open(file());
    store->setString(QStringLiteral("libraryPath"), QStringLiteral("/tmp/L"));
    store->remove(QStringLiteral("libraryPath"));
    store->flush();
    // Asking a newly opened store after the flush checks the written state and not just the first
    // store's memory.
    EXPECT_FALSE(PreferencesStore::open(file())->contains(QStringLiteral("libraryPath")));
}

} // namespace jg
