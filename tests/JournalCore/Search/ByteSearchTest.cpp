/*
 * Holds the byte search to the results of a deliberately simple one that compares the needle at
 * each possible start. Small wrappers turn both into offsets, with -1 for no hit, so that the
 * first hit and the full list of hits can be compared directly. One test uses short hand-picked
 * pairs, the other generated texts of growing length.
 */
#include "JournalCore/Search/ByteSearch.h"

#include <cstring>
#include <gtest/gtest.h>
#include <QByteArray>
#include <vector>

namespace jg {

namespace {

// The plain answer: every start tried in turn.
qsizetype naiveFind(const QByteArray& haystack, const QByteArray& needle)
{
    // The bound lets a needle longer than the text skip the loop and give -1. An empty needle
    // compares zero bytes, which counts as equal, so it is found at 0 even in an empty text.
    for (qsizetype at = 0; at + needle.size() <= haystack.size(); ++at) {
        if (std::memcmp(haystack.constData() + at, needle.constData(), size_t(needle.size())) == 0) {
            return at;
        }
    }
    return -1;
}

qsizetype found(const QByteArray& haystack, const QByteArray& needle)
{
    const char* hit = ByteSearch::find(haystack.constData(), size_t(haystack.size()), needle.constData(),
                                       size_t(needle.size()));
    // A null pointer means no hit; otherwise the distance from the start of the text is the
    // offset.
    return hit ? hit - haystack.constData() : -1;
}

// Every start where the needle occurs, overlapping ones included.
std::vector<qsizetype> naiveFindAll(const QByteArray& haystack, const QByteArray& needle)
{
    std::vector<qsizetype> starts;
    // An empty needle is ruled out here, unlike in the single search: finding all of its
    // occurrences must give none, while finding the first gives 0.
    for (qsizetype at = 0; !needle.isEmpty() && at + needle.size() <= haystack.size(); ++at) {
        if (std::memcmp(haystack.constData() + at, needle.constData(), size_t(needle.size())) == 0) {
            starts.push_back(at);
        }
    }
    return starts;
}

std::vector<qsizetype> foundAll(const QByteArray& haystack, const QByteArray& needle)
{
    std::vector<qsizetype> starts;
    ByteSearch::findAll(haystack, needle, starts);
    return starts;
}

} // namespace

TEST(ByteSearchTest, FindsTheFirstOccurrenceOrNothing)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"garden party", "party"},
        {"garden party", "garden"},
        {"garden party", "y"},
        {"garden party", ""},
        {"", ""},
        {"", "a"},
        {"ab", "abc"},
        {"aaaaab", "aab"},
        {"caf\xc3\xa9 caf\xc3\xa9", "\xc3\xa9"},
        {"zzqx", "zzqy"},
    };
    for (const auto& [haystack, needle] : cases) {
        EXPECT_EQ(found(haystack, needle), naiveFind(haystack, needle))
            << haystack.constData() << " / " << needle.constData();
        EXPECT_EQ(foundAll(haystack, needle), naiveFindAll(haystack, needle))
            << haystack.constData() << " / " << needle.constData();
    }
    EXPECT_TRUE(ByteSearch::contains("We dug in the garden all day.", "garden"));
    EXPECT_FALSE(ByteSearch::contains("We dug in the garden all day.", "gardens"));
}

// Long texts take the vector scan after a few misses of the rarest byte (and
// finding every occurrence always does):
// hits at every offset around the blocks' edges, near misses and a needle
// whose first and last bytes are everywhere.
TEST(ByteSearchTest, AgreesWithAPlainSearchAcrossBlockEdges)
{
    const QByteArray needles[] = {"ee", "eee", "e e", "the end", "ea", "zebra", "x"};
    for (const QByteArray& needle : needles) {
        // Since 7 is odd, the 43 sizes leave every possible remainder modulo 8, 16 and 32, so the
        // tail after the last full block varies in length.
        for (qsizetype size = 0; size < 300; size += 7) {
            for (const qsizetype at : {qsizetype(0), size / 2, size - needle.size()}) {
                QByteArray haystack(size, 'e');
                // Spaces at 3, 8, 13 and so on leave runs of four e's, in which "ee" and "eee"
                // overlap themselves.
                for (qsizetype i = 3; i < size; i += 5) {
                    haystack[i] = ' ';
                }
                // In short texts the last position is negative or the needle doesn't fit. The text
                // then stays as it is and serves as a case without a planted hit.
                if (at >= 0 && at + needle.size() <= size) {
                    haystack.replace(at, needle.size(), needle);
                }
                EXPECT_EQ(found(haystack, needle), naiveFind(haystack, needle))
                    << needle.constData() << " size " << size << " at " << at;
                EXPECT_EQ(foundAll(haystack, needle), naiveFindAll(haystack, needle))
                    << needle.constData() << " size " << size << " at " << at;
            }
        }
    }
}

} // namespace jg
