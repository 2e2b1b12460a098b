/*
 * Checks two sides of one promise about layout: fitsLayout says whether a text stays inside the
 * bounds, and displayForm returns such a text unchanged but gives a shortened, bounded form of one
 * beyond them. Inputs are built largely from the bounds' own constants, so the edge cases move
 * with them. For shortened forms the tests strip the added breaks and ellipsis and compare the
 * rest with the source text.
 */
#include "JournalCore/Support/TextLayoutBounds.h"

#include "JournalCore/Support/TextUnits.h"

#include <gtest/gtest.h>
#include <QString>

using namespace jg;

namespace {

const QChar acute(0x0301);
const QChar zeroWidthSpace(0x200B);
const QChar ellipsis(0x2026);

// One visible character of 11 UTF-16 units: four emoji of two units each and three joiners. A cut
// inside it would break the picture apart.
QString family()
{
    return QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
}

QString prose(qsizetype units)
{
    // The sentence has 27 units, so one repeat more than units / 27 is enough: 400 gives 15
    // repeats, 405 units, cut to 400.
    return QStringLiteral("We walked along the canal. ").repeated(units / 27 + 1).left(units);
}

// The display form of a text without line breaks, without what it adds:
// its breaks and its ellipsis.
QString withoutAdditions(QString form)
{
    form.remove(zeroWidthSpace);
    form.remove(u'\n');
    if (form.endsWith(ellipsis)) {
        form.chop(1);
    }
    return form;
}

TEST(TextLayoutBoundsTest, TextsWithinTheBoundsFitAndOneUnitBeyondAnyBoundDoesNot)
{
    using namespace TextLayoutBounds;
    // Each limit is tried at its last allowed value and just above. A prose line has 401 units
    // with its line feed, so maximumUnits / 401 lines stay within the whole bound and one more
    // line exceeds it.
    const struct {
        const char* name;
        QString text;
        bool fits;
    } cases[] = {
        {"empty", QString(), true},
        {"prose in lines", (prose(400) + u'\n').repeated(maximumUnits / 401), true},
        {"longer than the whole bound", (prose(400) + u'\n').repeated(maximumUnits / 401 + 1), false},
        {"the longest line", prose(maximumLineUnits), true},
        {"a line too long", prose(maximumLineUnits + 1), false},
        {"the longest word", QString(maximumUnbrokenUnits, u'w'), true},
        {"a word too long", QString(maximumUnbrokenUnits + 1, u'w'), false},
        {"a hyphenated link", QStringLiteral("see-the-long-link/").repeated(1000), true},
        {"ideographs without spaces", QString(20'000, QChar(0x65E5)), true},
        {"emoji without spaces", family().repeated(4'000), true},
        {"the most accents on a letter", u'a' + QString(maximumCombiningRun, acute), true},
        {"one accent too many", u'a' + QString(maximumCombiningRun + 1, acute), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitsLayout(c.text), c.fits) << c.name;
    }
}

TEST(TextLayoutBoundsTest, ATextThatFitsIsShownAsItIs)
{
    // Holds é both composed and decomposed, so normalising the text would show as a difference.
    const QString text = prose(5000) + QStringLiteral("\n\u00E9t\u00E9 e\u0301te\u0301 ") + family();
    const TextLayoutBounds::DisplayForm form = TextLayoutBounds::displayForm(text);
    EXPECT_EQ(form.text, text);
    EXPECT_FALSE(form.shortened);
}

TEST(TextLayoutBoundsTest, TheDisplayFormOfATextBeyondTheBoundsIsBoundedAndAPrefixOfWholeCharacters)
{
    using namespace TextLayoutBounds;
    const struct {
        const char* name;
        QString text;
        // The form without its additions, when it is not a prefix of the text.
        QString shown;
    } cases[] = {
        {"one letter with 300,000 accents", u'a' + QString(300'000, acute),
         u'a' + QString(maximumCombiningRun, acute)},
        {"one 200,000-letter word", QString(200'000, u'w'), {}},
        {"200,000 family emoji", family().repeated(200'000), {}},
        {"prose in one long line", prose(200'000), {}},
    };
    for (const auto& c : cases) {
        const DisplayForm form = displayForm(c.text);
        EXPECT_TRUE(form.shortened) << c.name;
        EXPECT_LE(form.text.size(), unfitDisplayUnits + unfitDisplayUnits / displayWordPiece + 1) << c.name;
        const QString shown = withoutAdditions(form.text);
        // The accent case is cut inside a single character, so the boundary check below could not
        // hold for it. A null QString, from {}, marks the cases that do take that check.
        if (!c.shown.isNull()) {
            EXPECT_EQ(shown, c.shown) << c.name;
            continue;
        }
        EXPECT_TRUE(c.text.startsWith(shown)) << c.name;
        EXPECT_TRUE(TextUnits::isCharacterBoundary(c.text, shown.size())) << c.name;
        EXPECT_TRUE(form.text.endsWith(ellipsis)) << c.name;
        // A line is shaped whole whenever a part of it is drawn.
        for (const QStringView line : QStringView(form.text).split(u'\n')) {
            EXPECT_LE(line.size(), displayLineUnits + displayWordPiece + family().size()) << c.name;
        }
    }
}

TEST(TextLayoutBoundsTest, TheDisplayFormOffersALineBreakWithinEveryPieceOfALongWord)
{
    const QString form = TextLayoutBounds::displayForm(QStringLiteral("a ") + QString(200'000, u'w')).text;
    const QList<QStringView> pieces = QStringView(form).split(zeroWidthSpace);
    // Guards against a very short form, which would pass the loop without testing much.
    EXPECT_GT(pieces.size(), 100);
    for (const QStringView piece : pieces) {
        for (const QStringView word : piece.split(u'\n')) {
            // Spaces are not split on, so the leading "a " can count with the first piece; hence
            // the 2 extra units.
            EXPECT_LE(word.size(), TextLayoutBounds::displayWordPiece + 2);
        }
    }
}

} // namespace
