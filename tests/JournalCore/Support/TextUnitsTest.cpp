#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QString>
#include <QStringList>

using namespace jg;

namespace {

struct BlankCase {
    const char16_t* text;
    bool blank;
    const char16_t* trimmed;
};

class TextUnitsBlankTest : public ::testing::TestWithParam<BlankCase> {};

TEST_P(TextUnitsBlankTest, TrimsWhiteSpaceAndLineBreaksOnlyAtTheEnds)
{
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(TextUnits::isBlank(text), GetParam().blank);
    EXPECT_EQ(TextUnits::trimmedWhiteSpace(text).toString(), QString::fromUtf16(GetParam().trimmed));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextUnitsBlankTest,
    ::testing::Values(BlankCase{u"", true, u""}, BlankCase{u" \t\r\n", true, u""},
                      // No-break, ideographic and line-separator spaces are white space too.
                      BlankCase{u"\u00A0\u3000\u2028\u0085", true, u""},
                      BlankCase{u"  two words \n", false, u"two words"},
                      BlankCase{u"\u3000\u65E5\u8A18\u3000", false, u"\u65E5\u8A18"},
                      // A zero-width space or joiner is not white space: the text is not blank.
                      BlankCase{u"\u200B", false, u"\u200B"}, BlankCase{u" \u200D ", false, u"\u200D"},
                      BlankCase{u"\U0001F600 ", false, u"\U0001F600"}));

// Callers that trim with QString::trimmed() and callers that ask isBlank()
// must agree on what blank means.
TEST(TextUnitsTest, TrimmingAgreesWithQtForEveryCodePointOfTheBasicPlane)
{
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const QString text = QStringLiteral("a") + QChar(c) + QStringLiteral("b");
        const QString alone(QChar{static_cast<char16_t>(c)});
        ASSERT_EQ(TextUnits::isBlank(alone), alone.trimmed().isEmpty()) << "U+" << std::hex << unsigned(c);
        ASSERT_EQ(TextUnits::trimmedWhiteSpace(alone).toString(), alone.trimmed())
            << "U+" << std::hex << unsigned(c);
        ASSERT_EQ(TextUnits::words(text).size(), text.simplified().split(u' ').size())
            << "U+" << std::hex << unsigned(c);
    }
}

TEST(TextUnitsTest, CharacterBoundariesKeepClustersWhole)
{
    const QString text = QStringLiteral("a\r\ne\u0301") + QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB") +
                         QStringLiteral("b");
    QList<qsizetype> boundaries;
    for (qsizetype offset = -1; offset <= text.size() + 1; ++offset) {
        if (TextUnits::isCharacterBoundary(text, offset)) {
            boundaries.append(offset);
        }
    }
    // a | CR LF | e + accent | woman ZWJ laptop | b, plus the offsets outside.
    EXPECT_EQ(boundaries, (QList<qsizetype>{-1, 0, 1, 3, 5, 10, 11, 12}));
    std::vector<qsizetype> starts = TextUnits::characterStarts(text);
    EXPECT_EQ(starts, (std::vector<qsizetype>{0, 1, 3, 5, 10, 11}));
}

TEST(TextUnitsTest, SpacingMarksAndSkinTonesBelongToTheCharacterBefore)
{
    // Devanagari "ka" with a visarga, Thai "ko kai" with "sara am", a thumb
    // with a skin tone: one character each, as a reader sees them.
    EXPECT_EQ(TextUnits::characterCount(QString::fromUtf16(u"\u0915\u0903")), 1);
    EXPECT_EQ(TextUnits::characterCount(QString::fromUtf16(u"\u0E01\u0E33")), 1);
    EXPECT_EQ(TextUnits::characterCount(QString::fromUtf16(u"\U0001F44D\U0001F3FD")), 1);
    EXPECT_EQ(TextUnits::firstCharacters(QString::fromUtf16(u"\u0E01\u0E33\u0E01"), 1).size(), 2);
}

TEST(TextUnitsTest, WordsStopAtTheLimit)
{
    const QString text = QStringLiteral("  one\ttwo\u3000three\n\nfour ");
    EXPECT_EQ(TextUnits::words(text), (QList<QStringView>{u"one", u"two", u"three", u"four"}));
    EXPECT_EQ(TextUnits::words(text, 2), (QList<QStringView>{u"one", u"two"}));
    EXPECT_TRUE(TextUnits::words(text, 0).isEmpty());
    EXPECT_TRUE(TextUnits::words(QStringLiteral(" \n ")).isEmpty());
}

} // namespace

namespace {

TEST(TextUnitsTest, CharacterOffsetsStepOverWholeCharacters)
{
    // a | CR LF | e + accent | woman ZWJ laptop | b
    const QString text = QStringLiteral("a\r\ne\u0301") + QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB") +
                         QStringLiteral("b");
    const struct {
        qsizetype offset;
        qsizetype count;
        qsizetype expected;
    } cases[] = {
        {0, 1, 1},   {1, 1, 3},  {0, 3, 5},   {0, 4, 10},   {0, 5, 11}, {0, 99, 11}, {11, -1, 10},
        {10, -1, 5}, {5, -2, 1}, {11, -5, 0}, {11, -99, 0}, {3, 0, 3},  {-4, 1, 1},  {40, -1, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextUnits::characterOffset(text, c.offset, c.count), c.expected)
            << c.offset << " " << c.count;
    }
    // Walking a long plain text costs only the steps taken, and agrees with
    // the character starts.
    const QString plain = QString(QStringLiteral("ab\r\ncd ")).repeated(1000);
    const std::vector<qsizetype> starts = TextUnits::characterStarts(plain);
    EXPECT_EQ(TextUnits::characterOffset(plain, 0, 7), starts[7]);
    EXPECT_EQ(TextUnits::characterOffset(plain, plain.size(), -7), starts[starts.size() - 8]);

    // From every character start, every short walk either way lands where
    // the character starts say, whether the walk meets a CR LF, a mark or an
    // emoji at its ends, in its middle or not at all.
    for (const QString& mixed :
         {QStringLiteral("plain words only here"), QStringLiteral("ab cd\r\nef gh ij"),
          QStringLiteral("kopi e\u0301nak sekali ya"),
          QStringLiteral("ok ") + QString::fromUtf16(u"\U0001F44D\U0001F3FD") + " ok ok"}) {
        const std::vector<qsizetype> mixedStarts = TextUnits::characterStarts(mixed);
        const auto characters = static_cast<qsizetype>(mixedStarts.size()) - 1;
        for (qsizetype k = 0; k <= characters; ++k) {
            for (qsizetype count = -8; count <= 8; ++count) {
                const qsizetype expected =
                    mixedStarts[size_t(std::clamp<qsizetype>(k + count, 0, characters))];
                EXPECT_EQ(TextUnits::characterOffset(mixed, mixedStarts[size_t(k)], count), expected)
                    << mixed.toStdString() << " " << k << " " << count;
            }
        }
    }
}

TEST(TextUnitsTest, FirstCharactersEndAtTheCharacterStartsOfTheWholeText)
{
    // Marks, CR LF, emoji sequences, flags, half-width katakana with voiced
    // marks and Hangul jamo, at the start, in the middle and at the end of
    // the kept head, and a long tail the head must not depend on.
    const QString mixed = QString::fromUtf16(u"e\u0301a\r\nb\U0001F469\u200D\U0001F4BBc\U0001F1EE\U0001F1E9"
                                             u"\uFF76\uFF9E\uFF8A\uFF9F\u1100\u1161\u11A8 x\u0915\u0903");
    for (const QString& text : {QString(), QStringLiteral("plain"), mixed,
                                mixed + QString(QStringLiteral("tail ")).repeated(500)}) {
        const std::vector<qsizetype> starts = TextUnits::characterStarts(text);
        const auto characters = static_cast<qsizetype>(starts.size()) - 1;
        for (qsizetype count = -1; count <= characters + 2; ++count) {
            const qsizetype end = starts[size_t(std::clamp<qsizetype>(count, 0, characters))];
            EXPECT_EQ(TextUnits::firstCharacters(text, count).size(), end) << count;
        }
    }
}

} // namespace
