/*
 * Checks that EntryText gives back exactly the string it was built from, whichever form it holds:
 * plain UTF-8, UTF-16 or compressed bytes. One table of sample texts, each with the form expected
 * for it, drives most of the tests, and QString serves as the reference for size, stretches,
 * prefixes and UTF-8 output. The remaining tests build longer or more repetitive texts to cover
 * packed reading, the denser holding of texts read seldom, and use through appending and
 * std::optional.
 */
#include "JournalCore/Entries/EntryText.h"

#include <gtest/gtest.h>
#include <QHash>

namespace jg {
namespace {

// One row of the table. With both flags false, the text is expected as uncompressed UTF-16.
struct HeldText {
    const char* name;
    QString text;
    // Whether it is held as plain UTF-8 (the smaller form, not compressed).
    bool utf8;
    // A compressed row must leave utf8 false, because isUtf8() is expected to be true only for the
    // plain form.
    bool compressed = false;
};

QString repeated(const char* sentence, int times)
{
    QString text;
    for (int n = 0; n < times; ++n) {
        // Every seventh sentence ends a paragraph and the others end in a space, so the result
        // always has trailing whitespace.
        text += QString::fromUtf8(sentence) + (n % 7 == 6 ? QStringLiteral("\n\n") : QStringLiteral(" "));
    }
    return text;
}

// Ideographs drawn at random: no form of them is worth compressing.
QString scatteredIdeographs(int count)
{
    QString text;
    quint32 state = 12345;
    for (int n = 0; n < count; ++n) {
        // The fixed seed and the wrapping 32-bit arithmetic give the same text on every run, so
        // whether it compresses cannot vary.
        state = state * 1103515245 + 12345;
        // The range is U+4E00 to U+9DFF, below the surrogates, so each unit is a valid character
        // of three UTF-8 bytes against two in UTF-16.
        text.append(QChar(char16_t(0x4E00 + (state >> 8) % 0x5000)));
    }
    return text;
}

QString loneSurrogateText()
{
    QString text = QStringLiteral("before ");
    // A high surrogate followed by a space is not valid UTF-16. Converting it to UTF-8 would lose
    // it, so only UTF-16 can give this text back.
    text.append(QChar(0xD83D));
    text.append(QStringLiteral(" after"));
    return text;
}

// Several tests walk these rows, and the comparison and hash test needs every row to hold a
// different text.
const HeldText heldTexts[] = {
    {"empty", QString(), true},
    {"ASCII with line breaks", QStringLiteral("So today I walked.\r\n- along the river\n\tand back"), true},
    {"Latin with accents", QString::fromUtf8("Kami makan soto énak di kafé, schöne Grüße"), true},
    {"Latin with an emoji family",
     QString::fromUtf8("Pagi ini \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80"
                       "\x8D\xF0\x9F\x91\xA7 kopi"),
     true},
    {"Japanese with half-width katakana",
     QString::fromUtf8("今朝は早く起きて公園を散歩しました。ｶﾚｰを食べました。"), false},
    {"a lone surrogate", loneSurrogateText(), false},
    // QString takes U+FEFF for a byte order mark when UTF-8 starts with it.
    {"U+FEFF first", QString::fromUtf16(u"\uFEFF\uFEFFkopi pagi"), false},
    {"U+FEFF inside", QString::fromUtf16(u"kopi \uFEFF\uFEFFpagi dan sore"), true},
    {"a long Latin text", repeated("Makan malam bersama teman lama di Bandung, sotonya énak.", 400), false,
     true},
    {"a long text with emoji sequences",
     repeated("Pagi \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 minum kopi "
              "\xF0\x9F\x87\xAE\xF0\x9F\x87\xA9 di kaf\xC3\xA9",
              300),
     false, true},
    {"a long Japanese text", repeated("今朝は早く起きて公園を散歩しました。ｶﾚｰを食べました。", 400), false,
     true},
    {"a long text that does not compress", scatteredIdeographs(6000), false},
};

TEST(EntryTextTest, EveryTextReadsBackExactlyInItsSmallerForm)
{
    for (const HeldText& held : heldTexts) {
        SCOPED_TRACE(held.name);
        const EntryText text(held.text);
        EXPECT_EQ(text.toString(), held.text);
        EXPECT_EQ(text.size(), held.text.size());
        EXPECT_EQ(text.isEmpty(), held.text.isEmpty());
        EXPECT_EQ(text.isUtf8(), held.utf8);
        // utf8() has something to show only when the plain UTF-8 form is held, so it is empty for
        // UTF-16 and packed texts.
        EXPECT_EQ(text.utf8().isEmpty(), !held.utf8 || held.text.isEmpty());
        if (held.text.isValidUtf16()) {
            EXPECT_EQ(text.toUtf8(), held.text.toUtf8());
        }
        if (held.compressed) {
            // Compression has to save over a quarter against the smaller of the two plain forms,
            // not just against UTF-16.
            EXPECT_LT(text.bytes().size(), std::min(held.text.toUtf8().size(), held.text.size() * 2) / 4 * 3);
        }
        // Never more than UTF-16 and its one marker byte.
        EXPECT_LE(text.bytes().size(), held.text.size() * 2 + (held.text.isEmpty() ? 0 : 1));
        // Spare capacity left over from building the bytes would stay allocated as long as the
        // text lives, so at most one extra byte is accepted.
        EXPECT_LE(text.bytes().capacity(), text.bytes().size() + 1);
    }
}

TEST(EntryTextTest, PackedTextsReadBackInAnyOrderAroundOneLongerThanTheBufferAThreadKeeps)
{
    const QString huge = repeated("Makan malam bersama teman lama di Bandung, sotonya énak.", 40000);
    const QString japanese = repeated("今朝は早く起きて公園を散歩しました。", 400);
    const QString latin = repeated("Pagi ini kopi susu di kafé.", 200);
    const EntryText hugeText(huge);
    const EntryText japaneseText(japanese);
    const EntryText latinText(latin);
    // Stops here if a text is not packed, since the reads below would then pass without unpacking
    // anything.
    ASSERT_TRUE(hugeText.isPacked() && japaneseText.isPacked() && latinText.isPacked());
    // The second round repeats the reads after the huge text of over two million characters has
    // been unpacked, so anything left behind by an earlier read would show.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(latinText.toString(), latin);
        EXPECT_EQ(hugeText.toString(), huge);
        EXPECT_EQ(japaneseText.mid(5, 30), japanese.mid(5, 30));
        EXPECT_EQ(latinText.toUtf8(), latin.toUtf8());
    }
    // After the byte that names it, the packed form is what qCompress makes.
    const QByteArray packed = latinText.bytes();
    EXPECT_EQ(qUncompress(reinterpret_cast<const uchar*>(packed.constData() + 1), packed.size() - 1),
              latin.toUtf8());
}

TEST(EntryTextTest, ATextMadeFromItsUtf8BytesIsHeldAsTheSameTextMadeFromAString)
{
    for (const HeldText& held : heldTexts) {
        if (!held.text.isValidUtf16()) {
            continue; // no UTF-8 holds a lone surrogate
        }
        SCOPED_TRACE(held.name);
        const QByteArray utf8 = held.text.toUtf8();
        const EntryText text = EntryText::fromCheckedUtf8(utf8);
        // Comparing the raw bytes proves that both ways in choose the same form, even for rows
        // where the UTF-8 input has to end up as UTF-16.
        EXPECT_EQ(text.bytes(), EntryText(held.text).bytes());
        EXPECT_EQ(text.toString(), held.text);
        EXPECT_LE(text.bytes().capacity(), text.bytes().size() + 1);
    }
}

TEST(EntryTextTest, AStretchReadsAsTheSameStretchOfTheWholeTextEvenThroughASurrogatePair)
{
    for (const HeldText& held : heldTexts) {
        SCOPED_TRACE(held.name);
        const EntryText text(held.text);
        const qsizetype size = held.text.size();
        QList<qsizetype> positions = {-3, -1};
        // Windows of up to 40 positions at the start, middle and end keep long texts quick to
        // test. For a text of 10 units the first window runs from 0 to 11, which includes
        // positions past the end.
        for (const qsizetype around : {qsizetype(0), size / 2, size - 40}) {
            for (qsizetype at = std::max<qsizetype>(0, around); at < std::min(size + 2, around + 40); ++at) {
                positions.append(at);
            }
        }
        for (const qsizetype position : positions) {
            // A length of -1 means up to the end, and the odd short lengths make some stretches
            // begin or stop between the halves of a surrogate pair.
            for (const qsizetype length : {qsizetype(-1), qsizetype(0), qsizetype(1), qsizetype(2),
                                           qsizetype(3), qsizetype(5), qsizetype(17), size}) {
                // QString sets the rule for negative positions: they use up part of the length, so
                // mid(-3, 5) gives the first two units.
                const QString expected = held.text.mid(position, length);
                const QString stretch = text.mid(position, length);
                EXPECT_EQ(stretch.size(), expected.size()) << position << " " << length;
                EXPECT_EQ(stretch, expected) << position << " " << length;
            }
        }
    }
}

TEST(EntryTextTest, AStartIsAWholeCodePointPrefixAndKnowsWhenItIsTheWholeText)
{
    for (const HeldText& held : heldTexts) {
        SCOPED_TRACE(held.name);
        const EntryText text(held.text);
        const qsizetype bytes = held.utf8 ? held.text.toUtf8().size() : held.text.size();
        // Every size up to 64 is tried, then every 97th. Going past the end checks that asking for
        // too much still gives the whole text.
        for (qsizetype size = 0; size <= bytes + 2; size += size < 64 ? 1 : 97) {
            bool isWhole = false;
            const QString start = text.start(size, isWhole);
            EXPECT_TRUE(held.text.startsWith(start)) << size;
            EXPECT_EQ(isWhole, start == held.text) << size;
            if (held.utf8) {
                // No more than the bytes asked for, less at most one code point.
                EXPECT_LE(start.toUtf8().size(), size) << size;
                // A code point takes at most four bytes, so at most three are dropped. In the
                // emoji row, 12 bytes would cut the first emoji, which starts at byte 9, so 9
                // bytes come back and 9 > 8 holds.
                EXPECT_GT(start.toUtf8().size(), size - 4) << size;
                // Bytes cut inside a code point would decode to U+FFFD at the end.
                EXPECT_FALSE(start.endsWith(QChar(0xFFFD))) << size;
            }
        }
    }
}

TEST(EntryTextTest, EqualTextsCompareAndHashEquallyAndDifferentOnesDoNot)
{
    QSet<size_t> hashes;
    for (const HeldText& held : heldTexts) {
        SCOPED_TRACE(held.name);
        const EntryText text(held.text);
        // Building from a pointer and a length copies the characters, so equality cannot come from
        // two strings sharing one buffer.
        const EntryText again(QString(held.text.constData(), held.text.size()));
        EXPECT_EQ(text, again);
        EXPECT_EQ(qHash(text), qHash(again));
        EXPECT_TRUE(text == held.text);
        EXPECT_TRUE(held.text == text);
        hashes.insert(qHash(text));
        for (const HeldText& other : heldTexts) {
            if (&other != &held) {
                EXPECT_FALSE(text == EntryText(other.text)) << other.name;
            }
        }
    }
    // Hashes may collide in general, but a set smaller than the table here means that two
    // different texts hashed alike.
    EXPECT_EQ(hashes.size(), qsizetype(std::size(heldTexts)));
}

TEST(EntryTextTest, ATextReadSeldomIsHeldCompressedFromAFewHundredBytesAndEqualsItsOtherForm)
{
    struct SeldomText {
        const char* name;
        QString text;
        bool packed;
    };
    // Size alone does not decide: the paragraph is 545 bytes and packs, while 400 random
    // ideographs take 800 bytes in UTF-16 and stay plain.
    const SeldomText texts[] = {
        {"a short sentence", QStringLiteral("So today I walked along the river."), false},
        {"a paragraph", repeated("So today I walked along the river and thought about the week ahead.", 8),
         true},
        {"Japanese", repeated("今朝は早く起きて公園を散歩しました。ｶﾚｰを食べました。", 12), true},
        {"ideographs that do not compress", scatteredIdeographs(400), false},
    };
    for (const SeldomText& held : texts) {
        SCOPED_TRACE(held.name);
        const EntryText seldom(held.text, EntryText::Reading::seldom);
        const EntryText often(held.text);
        EXPECT_EQ(seldom.isPacked(), held.packed);
        // The same texts stay unpacked under the default reading, so the packing above comes from
        // the seldom setting.
        EXPECT_FALSE(often.isPacked());
        EXPECT_EQ(EntryText::fromCheckedUtf8(held.text.toUtf8(), EntryText::Reading::seldom).bytes(),
                  seldom.bytes());
        EXPECT_EQ(seldom.toString(), held.text);
        EXPECT_EQ(seldom.toUtf8(), held.text.toUtf8());
        EXPECT_EQ(seldom.size(), held.text.size());
        EXPECT_EQ(seldom.mid(5, 20), held.text.mid(5, 20));
        // A text compares and hashes by what it holds, however it is held.
        EXPECT_EQ(seldom, often);
        EXPECT_EQ(often, seldom);
        EXPECT_EQ(qHash(seldom, 7), qHash(often, 7));
        // One added character makes a text that shares its whole beginning with the other, so a
        // comparison that stopped early would call them equal.
        const EntryText longer(held.text + u'.');
        EXPECT_NE(seldom, longer);
        EXPECT_NE(longer, seldom);
    }
}

TEST(EntryTextTest, AppendingAndOptionalTextsWorkAsWithStrings)
{
    EntryText text = "kopi";
    text += QString::fromUtf8(" susu ｶﾌｪ");
    EXPECT_EQ(text, QString::fromUtf8("kopi susu ｶﾌｪ"));
    std::optional<EntryText> summary;
    // An empty optional differs from every value, including when the comparison is with a QString.
    EXPECT_NE(summary, QStringLiteral("kopi"));
    summary = QStringLiteral("kopi");
    EXPECT_EQ(summary, QStringLiteral("kopi"));
    // value_or() returns an EntryText, so the QString fallback has to convert to one.
    EXPECT_EQ(summary.value_or(QString()).trimmed(), QStringLiteral("kopi"));
}

} // namespace
} // namespace jg
