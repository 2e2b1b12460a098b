/*
 * Two shortcuts are held to the slower, general way of doing the same work. The first test folds
 * sample texts and low characters both by table and by the normalisers and expects equal bytes.
 * The second builds palette documents from entries with awkward long texts, and compares their
 * searched text and title with ones worked out from the whole text. The general result is the
 * yardstick in both, so a change to what folding means has to reach both routes.
 */
#include "JournalGlimm/CommandPalette/PaletteFolding.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/CommandPalette/PaletteRecords.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>

namespace jg {

namespace {

const CalendarContext foldingLondonCalendar{QTimeZone("Europe/London"), Qt::Monday};

class PaletteFoldingTest : public test::EnglishInterfaceTest {};

// The searchable text of a document made the general way: the whole display
// text converted, cut at its 200th character and folded by the normalisers.
QByteArray generalRest(const Entry& entry)
{
    const QString text = entry.displayText();
    // The newline is there even without a summary, so the text then begins with an empty line. The
    // summary goes in whole; the 200-character cut applies to the display text alone.
    return PaletteFolding::foldInGeneral((entry.summary ? entry.summary->toString() : QString()) + u'\n' +
                                         TextUnits::firstCharacters(text, 200).toString());
}

} // namespace

TEST_F(PaletteFoldingTest, TheTableFoldsEveryTextAsTheNormalisersDo)
{
    // The samples lean on characters whose folded form can differ in length from the original,
    // such as ß, and on ones that combine with a neighbour: a separate accent, a half-width kana
    // with its voicing mark, joined emoji. The null string covers empty input.
    const QString texts[] = {
        QStringLiteral("Plain ASCII, MIXED case: 42 #Work\r\n"),
        QStringLiteral("Café CAFÉ café Ærøskøbing Straße İstanbul ŉ ǰ ǅ ſ µ ÿ Ÿ"),
        QStringLiteral("e\u0301 and a\u0308: decomposed accents"),
        QStringLiteral("カレー and ｶﾚｰ, ｶﾞｷﾞ, ＦＵＬＬ ｗｉｄｔｈ"),
        QStringLiteral("日本語の日記、今日は晴れ。"),
        QStringLiteral("emoji 😀👍🏽 👨‍👩‍👧 🇮🇩 and ☕"),
        QStringLiteral("Ελληνικά ΣΊΣΥΦΟΣ and кириллица ЁЖ"),
        QString(),
    };
    for (const QString& text : texts) {
        EXPECT_EQ(PaletteFolding::fold(text), PaletteFolding::foldInGeneral(text)) << text.toStdString();
    }
    // Every character below the combining marks, alone and beside the others.
    QRandomGenerator random(150);
    QString all;
    // Starts at 1, which leaves out NUL, and stops at U+02FF, just before the combining marks
    // begin. The character's number is printed on failure because many of these do not show.
    for (char16_t unit = 1; unit < 0x300; ++unit) {
        const QString alone(1, QChar(unit));
        ASSERT_EQ(PaletteFolding::fold(alone), PaletteFolding::foldInGeneral(alone)) << int(unit);
        all += QChar(unit);
    }
    for (int round = 0; round < 50; ++round) {
        QString mixed;
        for (int i = 0; i < 40; ++i) {
            // bounded(0x2FF) gives 0 to 0x2FE, so adding 1 covers the same characters as the loop
            // above. The generator's fixed seed makes the same 50 strings on each run, so a
            // failure can be repeated.
            mixed += QChar(char16_t(1 + random.bounded(0x2FF)));
        }
        ASSERT_EQ(PaletteFolding::fold(mixed), PaletteFolding::foldInGeneral(mixed)) << mixed.toStdString();
    }
    // All 767 characters in one string, in order, which also tests a result much longer than the
    // 40-character mixtures.
    EXPECT_EQ(PaletteFolding::fold(all), PaletteFolding::foldInGeneral(all));
}

TEST_F(PaletteFoldingTest, TheSearchedTextAndFallbackTitleAreReadFromTheStartOfLongTextsAsFromTheWholeText)
{
    const QDateTime created(QDate(2026, 10, 21), QTime(9, 0), QTimeZone::utc());
    const QString filler = QStringLiteral("filler words ");
    // An absent tidy text or summary is kept apart from an empty or blank one, since some cases
    // turn on a tidy text that is present but all white space.
    struct Case {
        const char* what;
        std::optional<QString> tidy;
        QString raw;
        std::optional<QString> summary;
    };
    // Lengths are chosen around the cut at 200. In the case of many marks, 199 letters put the "e"
    // at place 200, and its 1,100 accents belong to the same character, so the cut must keep them
    // all. In the seven-word case, six times "w " and 187 letters make 199, so the 200th character
    // is the "f" of the filler, inside the seventh word. Runs of 3,000 to 5,000 blanks push the
    // first word, or the end of the text, far from where reading starts.
    const Case cases[] = {
        {"a long ASCII text", std::nullopt, filler.repeated(400), std::nullopt},
        {"a long text of accents, kana and emoji", std::nullopt,
         QStringLiteral("Café ｶﾚｰ 😀👍🏽 e\u0301 👨‍👩‍👧 日記 ").repeated(300),
         QStringLiteral("Résumé")},
        {"a character of many marks across the stretch's end", std::nullopt,
         QStringLiteral("a").repeated(199) + u'e' + QString(1100, QChar(0x301)) + filler.repeated(100),
         std::nullopt},
        {"CR LF pairs about the cut", std::nullopt, QStringLiteral("ab\r\n").repeated(700), std::nullopt},
        {"a tidy text after much white space", QString(3000, u' ') + filler.repeated(100), filler,
         std::nullopt},
        {"a blank tidy text longer than a stretch", QString(5000, u'\n'), QStringLiteral("Raw words"),
         std::nullopt},
        {"a tidy text whose end is white space after the cut",
         QStringLiteral("x").repeated(201) + QString(4000, u' '), filler, std::nullopt},
        {"a tidy text shorter than its cut before white space",
         QStringLiteral("x").repeated(150) + QString(4000, u'\t'), filler, std::nullopt},
        {"a raw text keeps its white space", std::nullopt, QString(50, u' ') + filler.repeated(200),
         std::nullopt},
        {"a long summary is searched whole", std::nullopt, QStringLiteral("short"), filler.repeated(500)},
        {"few words, one longer than the searched start", std::nullopt,
         QStringLiteral("one two ") + QString(300, u'x') + QStringLiteral(" three four five six seven"),
         std::nullopt},
        {"exactly six words", QStringLiteral("  one two three four five six  "), filler, std::nullopt},
        {"seven words ending at the cut", std::nullopt,
         QStringLiteral("w ").repeated(6) + QString(187, u'y') + filler.repeated(200), std::nullopt},
        {"a blank display text", QStringLiteral(" "), QStringLiteral("\n\t "), std::nullopt},
    };
    for (const Case& testCase : cases) {
        Entry entry = EntryStoreFixtures::sampleEntry(QStringLiteral("e1"), created);
        // Every text the case speaks of is overwritten, absent ones included, so none of the
        // sample entry's own wording reaches the comparison.
        entry.transcript.tidy = testCase.tidy ? std::optional<EntryText>(*testCase.tidy) : std::nullopt;
        entry.transcript.raw = testCase.raw;
        entry.summary = testCase.summary ? std::optional<EntryText>(*testCase.summary) : std::nullopt;
        // With no title of its own, the entry makes the document work out a fallback, which is
        // what the title check below compares.
        entry.title = QString();
        entry.pipeline.stage = PipelineStage::done;
        const CommandPaletteIndex::Document document =
            CommandPaletteIndex::documentOf(entry, foldingLondonCalendar, QStringLiteral("en_GB"));
        // The locale and time zone passed to the fallback title must be those the document was
        // built with, or the two titles could differ for reasons unrelated to long texts.
        EXPECT_EQ(document.foldedRest, generalRest(entry)) << testCase.what;
        EXPECT_EQ(document.title,
                  EntryID::fallbackTitle(entry, QStringLiteral("en_GB"), foldingLondonCalendar.timeZone))
            << testCase.what;
    }
}

} // namespace jg
