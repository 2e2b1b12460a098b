/*
 * Pins where an export goes and what its files are called. The folder tests create real files
 * under a temporary directory and ask JournalExporter::destination for its choice. The name tests
 * work on entries in memory: fileBaseName joins the date with a cleaned title or a substitute for
 * it, and baseNames then makes the results unique within a year. Time zone and locale are passed
 * in, because both affect the names.
 */
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Support/TextUnits.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <ostream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace jg {
namespace {

const QTimeZone namesUtc = QTimeZone::utc();

// An entry of 3 March 2025 at 14:05 UTC.
Entry entryOn3March(const QString& title, const QString& text = QString(), const QString& id = QString())
{
    Entry entry;
    // The default id is the same for every entry, so tests that look up several entries by id must
    // pass their own.
    entry.id = id.isEmpty() ? QStringLiteral("2025-03-03_140500_abcde") : id;
    entry.createdAt = QDateTime(QDate(2025, 3, 3), QTime(14, 5), namesUtc);
    entry.updatedAt = entry.createdAt;
    entry.title = title;
    entry.source = EntrySource::text;
    entry.transcript.raw = text;
    return entry;
}

// One path component that is not hidden (the date comes first), holds no
// separator and no code unit without a UTF-8 form, and keeps its title short.
void expectSafeFileName(const QString& base, const QString& date)
{
    SCOPED_TRACE(base.toStdString());
    EXPECT_TRUE(base.startsWith(date));
    EXPECT_FALSE(base.contains(u'/'));
    EXPECT_FALSE(base.contains(u'\\'));
    EXPECT_FALSE(base.contains(QChar(0)));
    EXPECT_TRUE(QStringView(base).isValidUtf16());
    // What follows the date still starts with the separating space, so 81 allows for that space
    // and a title of 80 characters.
    EXPECT_LE(TextUnits::characterCount(base.mid(date.size())), 81);
}

// GoogleTest builds a new fixture for each test, so each starts with its own empty temporary
// directory, which QTemporaryDir deletes at the end. The chosen folder lies one level below it and
// does not exist until holding creates it.
class JournalExporterDestinationTest : public ::testing::Test {
protected:
    QString chosen() const { return m_folder.path() + QStringLiteral("/chosen"); }

    // Adds empty files to those already there, so repeated calls accumulate. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void holding(const QStringList& names) const
    {
        QDir().mkpath(chosen());
        for (const QString& name : names) {
            QFile file(chosen() + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

private:
    QTemporaryDir m_folder;
};

TEST_F(JournalExporterDestinationTest, AnEmptyOrMissingFolderOrAnEarlierExportIsUsedItself)
{
    EXPECT_EQ(JournalExporter::destination(chosen()), chosen()) << "missing";

    holding({QStringLiteral(".DS_Store"), QStringLiteral(".localized")});
    EXPECT_EQ(JournalExporter::destination(chosen()), chosen()) << "desktop leftovers only";

    // The two leftovers from the previous step are still present. The export's own marker file
    // decides here, even with notes.txt beside it.
    holding({QStringLiteral("notes.txt"), QStringLiteral(".journal-glimm-export.json")});
    EXPECT_EQ(JournalExporter::destination(chosen()), chosen()) << "an export beside other files";
}

TEST_F(JournalExporterDestinationTest, AFolderWithOtherContentGetsTheExportSubfolder)
{
    const QString subfolder = chosen() + QStringLiteral("/Journal Glimm Export");
    // Being hidden does not make a file negligible: .git counts as content, unlike the desktop
    // leftovers in the test above.
    const QStringList contents[] = {
        {QStringLiteral(".DS_Store"), QStringLiteral("notes.txt")},
        {QStringLiteral(".git")},
        {QStringLiteral(".Journal-glimm-export.json")}, // names compare exactly
    };
    for (const QStringList& names : contents) {
        // Without this the files of the earlier rows would stay and could decide the result of the
        // next one.
        QDir(chosen()).removeRecursively();
        holding(names);
        EXPECT_EQ(JournalExporter::destination(chosen()), subfolder) << names.join(u',').toStdString();
        // A trailing slash on the chosen path must not lead to a doubled one in the result.
        EXPECT_EQ(JournalExporter::destination(chosen() + u'/'), subfolder);
    }
}

TEST(JournalExporterNamesTest, TitlesAreCleanedForFileNames)
{
    // With 79 letters before it this title has 83 UTF-16 units but exactly 80 characters, so the
    // flag is kept whole. A cut after 80 units would split a surrogate pair.
    const QString flag =
        QStringLiteral("\U0001F1EB\U0001F1F7"); // one character of two code points each two units
    const struct {
        QString title;
        QString expected;
    } cases[] = {
        {QStringLiteral("  Trip: Day 1/2?  "), QStringLiteral("2025-03-03 Trip Day 1 2")},
        {QStringLiteral("...hidden"), QStringLiteral("2025-03-03 hidden")},
        {QStringLiteral("Notes..."), QStringLiteral("2025-03-03 Notes")},
        {QStringLiteral("???"), QStringLiteral("2025-03-03")},
        {QString(100, u'a'), QStringLiteral("2025-03-03 ") + QString(80, u'a')},
        {QString(79, u'b') + flag, QStringLiteral("2025-03-03 ") + QString(79, u'b') + flag},
        {QString(79, u'b') + QStringLiteral(" x"), QStringLiteral("2025-03-03 ") + QString(79, u'b')},
        {QStringLiteral("left\u200Eto\tright"), QStringLiteral("2025-03-03 left to right")},
        {QStringLiteral("a<b>c|d\"e*f\\g"), QStringLiteral("2025-03-03 a b c d e f g")},
        {QStringLiteral("one\r\ntwo\u2028three\u0085four"), QStringLiteral("2025-03-03 one two three four")},
        {QStringLiteral(".\u0301x"), QStringLiteral("2025-03-03 x")}, // a dot with a mark is still a dot
        {QStringLiteral("caf\u00E9 \u00A0 \u3000 na\u00EFve"),
         QStringLiteral("2025-03-03 caf\u00E9 na\u00EFve")},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(JournalExporter::fileBaseName(entryOn3March(row.title), QStringLiteral("en_US"), namesUtc),
                  row.expected)
            << row.title.toStdString();
    }
}

TEST(JournalExporterNamesTest, HostileTitlesNeverEscapeTheirFolderOrHideTheFile)
{
    QString loneSurrogates = QStringLiteral("a");
    loneSurrogates += QChar(0xD800);
    loneSurrogates += QStringLiteral("b");
    loneSurrogates += QChar(0xDC00);
    const QString hostile[] = {
        QStringLiteral("../../etc/passwd"),
        QStringLiteral("..\\..\\x"),
        QString(QChar(0)) + QStringLiteral("nul") + QChar(0),
        QStringLiteral("\u202Egnp.exe\u202C\u2066x\u2069"),
        QString(10000, u'w'),
        QString(10000, u'.'),
        loneSurrogates,
    };
    for (const QString& title : hostile) {
        // Checks properties rather than exact names, so the same conditions apply to path steps,
        // null characters, direction controls and very long titles.
        expectSafeFileName(
            JournalExporter::fileBaseName(entryOn3March(title), QStringLiteral("en_US"), namesUtc),
            QStringLiteral("2025-03-03"));
    }
    // U+202E reverses the display of what follows, so gnp.exe would appear as exe.png. With the
    // controls removed, the name shows in its true order.
    EXPECT_EQ(JournalExporter::sanitizedTitle(QStringLiteral("\u202Egnp.exe\u202C")),
              QStringLiteral("gnp.exe"));
    // The first lone surrogate becomes a space between the letters, the second a space at the end
    // that is trimmed.
    EXPECT_EQ(JournalExporter::sanitizedTitle(loneSurrogates), QStringLiteral("a b"));
}

TEST(JournalExporterNamesTest, UntitledEntriesAreNamedByTheirWordsOrTheirTimeOfDay)
{
    // Six words are the limit, so "seven" is dropped. The leading space does not count as a word.
    const Entry words = entryOn3March(QString(), QStringLiteral(" one two three four five six seven"));
    EXPECT_EQ(JournalExporter::fileBaseName(words, QStringLiteral("en_US"), namesUtc),
              QStringLiteral("2025-03-03 one two three four five six"));

    // Title and text are both blank, so the time of day is all that is left to name the entry. It
    // follows the locale's 12 or 24 hour clock, with a dot between hours and minutes because a
    // colon would not survive in a file name.
    const Entry blank = entryOn3March(QStringLiteral("  \n"), QStringLiteral(" \n "));
    const struct {
        const char* localeId;
        const char* expected;
    } clocks[] = {
        {"en_GB", "2025-03-03 14.05"},
        {"id_ID", "2025-03-03 14.05"},
        {"en_US", "2025-03-03 2.05 PM"},
    };
    for (const auto& row : clocks) {
        EXPECT_EQ(JournalExporter::fileBaseName(blank, QString::fromLatin1(row.localeId), namesUtc),
                  QString::fromLatin1(row.expected))
            << row.localeId;
    }
}

TEST(JournalExporterNamesTest, NamesAreUniquePerYearIgnoringLetterCase)
{
    Entry nextYear =
        entryOn3March(QStringLiteral("Walk"), QString(), QStringLiteral("2026-03-03_140500_aaaaa"));
    // The year comes from createdAt, so a changed id alone would not move this entry to 2026.
    nextYear.createdAt = nextYear.createdAt.addYears(1);
    // Numbers are given in list order. "walk" clashes with "Walk" despite its case and becomes
    // (2), and the third entry becomes (3). "Walk (4)" is still free and stays, so WALK finds (4)
    // taken and gets (5). Each name keeps its own letter case. The 2026 entry has no clash, since
    // names are compared only within a year.
    const QList<Entry> entries{
        entryOn3March(QStringLiteral("Walk"), QString(), QStringLiteral("2025-03-03_140500_aaaaa")),
        entryOn3March(QStringLiteral("walk"), QString(), QStringLiteral("2025-03-03_140500_bbbbb")),
        entryOn3March(QStringLiteral("Walk"), QString(), QStringLiteral("2025-03-03_140500_ccccc")),
        // A title that reads like a numbered name keeps it; a later clash counts past it.
        entryOn3March(QStringLiteral("Walk (4)"), QString(), QStringLiteral("2025-03-03_140500_ddddd")),
        entryOn3March(QStringLiteral("WALK"), QString(), QStringLiteral("2025-03-03_140500_eeeee")),
        nextYear,
    };
    // The result is keyed by entry id, so the distinct ids above are needed to keep one name from
    // replacing another.
    const QHash<QString, JournalExporter::EntryName> names =
        JournalExporter::baseNames(entries, QStringLiteral("en_US"), namesUtc);
    const QHash<QString, JournalExporter::EntryName> expected{
        {QStringLiteral("2025-03-03_140500_aaaaa"),
         {QStringLiteral("2025"), QStringLiteral("2025-03-03 Walk")}},
        {QStringLiteral("2025-03-03_140500_bbbbb"),
         {QStringLiteral("2025"), QStringLiteral("2025-03-03 walk (2)")}},
        {QStringLiteral("2025-03-03_140500_ccccc"),
         {QStringLiteral("2025"), QStringLiteral("2025-03-03 Walk (3)")}},
        {QStringLiteral("2025-03-03_140500_ddddd"),
         {QStringLiteral("2025"), QStringLiteral("2025-03-03 Walk (4)")}},
        {QStringLiteral("2025-03-03_140500_eeeee"),
         {QStringLiteral("2025"), QStringLiteral("2025-03-03 WALK (5)")}},
        {QStringLiteral("2026-03-03_140500_aaaaa"),
         {QStringLiteral("2026"), QStringLiteral("2026-03-03 Walk")}},
    };
    EXPECT_EQ(names, expected);
}

TEST(JournalExporterNamesTest, DateAndYearFollowTheExportTimeZone)
{
    Entry entry = entryOn3March(QStringLiteral("Eve"));
    entry.createdAt = QDateTime(QDate(2025, 12, 31), QTime(23, 30), namesUtc);
    // The offset is in seconds, so this zone is one hour ahead of UTC, and 23:30 on 31 December
    // becomes 00:30 on 1 January 2026.
    const QTimeZone plusOne(3600);
    EXPECT_EQ(JournalExporter::fileBaseName(entry, QStringLiteral("en_US"), plusOne),
              QStringLiteral("2026-01-01 Eve"));
    // The year has to move with the date in the name, or the entry would be filed under 2025 with
    // a name from 2026.
    EXPECT_EQ(JournalExporter::baseNames({entry}, QStringLiteral("en_US"), plusOne).value(entry.id).year,
              QStringLiteral("2026"));
    EXPECT_EQ(JournalExporter::fileBaseName(entry, QStringLiteral("en_US"), namesUtc),
              QStringLiteral("2025-12-31 Eve"));
}

TEST(JournalExporterNamesTest, FixedDatesFollowTheZoneAndShowItsOffset)
{
    // One instant serves all rows, so the differences come from zone and pattern alone. At 15
    // hours behind UTC, 14:05 becomes 23:05 on 2 March. ZZZZZ writes the offset with a colon, and
    // a plain Z when it is zero.
    const QDateTime instant(QDate(2025, 3, 3), QTime(14, 5), namesUtc);
    const struct {
        const char* pattern;
        QTimeZone zone;
        const char* expected;
    } cases[] = {
        {"yyyy-MM-dd", QTimeZone("Asia/Jakarta"), "2025-03-03"},
        {"yyyy-MM", QTimeZone(-15 * 3600), "2025-03"}, // the evening before, still March
        {"yyyy-MM-dd HH:mm ZZZZZ", QTimeZone("Europe/Berlin"), "2025-03-03 15:05 +01:00"},
        {"yyyy-MM-dd HH:mm ZZZZZ", QTimeZone("America/New_York"), "2025-03-03 09:05 -05:00"},
        {"yyyy-MM-dd HH:mm ZZZZZ", namesUtc, "2025-03-03 14:05 Z"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(JournalExporter::fixedDate(instant, QString::fromLatin1(row.pattern), row.zone),
                  QString::fromLatin1(row.expected))
            << row.expected;
    }
    // Summer time in the same zone, formatted after a winter instant.
    EXPECT_EQ(JournalExporter::fixedDate(QDateTime(QDate(2025, 7, 1), QTime(12, 0), namesUtc),
                                         QStringLiteral("HH:mm ZZZZZ"), QTimeZone("Europe/Berlin")),
              QStringLiteral("14:00 +02:00"));
}

} // namespace
} // namespace jg
