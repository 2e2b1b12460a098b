#include "JournalGlimm/CommandPalette/PaletteFolding.h"

#include "JournalCore/Search/EntrySearch.h"

#include <algorithm>
#include <array>

namespace jg::PaletteFolding {

namespace {

// Every code unit below this is a whole character of its own that neither
// combines with nor composes with its neighbours.
constexpr char16_t firstCombiningMark = 0x300;

// The fold of each character below U+0300, made once by the general path.
struct CharacterFolds {
    std::array<QByteArray, firstCombiningMark> folds;
    qsizetype longest = 0;

    CharacterFolds()
    {
        for (char16_t unit = 0; unit < firstCombiningMark; ++unit) {
            folds[unit] = foldInGeneral(QStringView(&unit, 1));
            longest = std::max(longest, folds[unit].size());
        }
    }
};

const CharacterFolds& characterFolds()
{
    static const CharacterFolds table;
    return table;
}

} // namespace

QByteArray foldInGeneral(QStringView text)
{
    return EntrySearch::fold(text).toUtf8();
}

QByteArray fold(QStringView text)
{
    const CharacterFolds& table = characterFolds();
    QByteArray folded(text.size() * table.longest, Qt::Uninitialized);
    char* out = folded.data();
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit < 0x80) {
            *out++ = char(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit);
        } else if (unit < firstCombiningMark) {
            const QByteArray& fold = table.folds[unit];
            out = std::copy(fold.begin(), fold.end(), out);
        } else {
            return foldInGeneral(text);
        }
    }
    folded.truncate(out - folded.constData());
    return folded;
}

} // namespace jg::PaletteFolding
