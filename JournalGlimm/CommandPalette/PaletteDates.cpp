#include "JournalGlimm/CommandPalette/PaletteDates.h"

#include "JournalCore/Search/EntrySearch.h"

#include <algorithm>
#include <QLocale>

namespace jg::PaletteDates {

namespace {

bool isSeparator(QChar character)
{
    return character.isSpace() || character == u',' || character == u'/';
}

bool isApostrophe(QChar character)
{
    return character == u'\'' || character == u'\u2019' || character == u'`';
}

// A whole number of ASCII digits only: QLocale::c() alone would accept a
// sign and surrounding blanks, and the user's locale other digits.
std::optional<int> asciiNumber(QStringView digits)
{
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    bool ok = false;
    const int number = QLocale::c().toInt(digits, &ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace

const NameTable& months()
{
    static const NameTable table{
        {{"january", "januari"}, {"jan"}},
        {{"february", "februari", "pebruari"}, {"feb", "peb"}},
        {{"march", "maret"}, {"mar"}},
        {{"april"}, {"apr"}},
        {{"may", "mei"}, {}},
        {{"june", "juni"}, {"jun"}},
        {{"july", "juli"}, {"jul"}},
        {{"august", "agustus"}, {"aug", "agu", "ags", "agt"}},
        {{"september"}, {"sep", "sept"}},
        {{"october", "oktober"}, {"oct", "okt"}},
        {{"november", "nopember"}, {"nov", "nop"}},
        {{"december", "desember"}, {"dec", "des"}},
    };
    return table;
}

const NameTable& weekdays()
{
    static const NameTable table{
        {{"sunday", "minggu", "ahad"}, {"sun", "min"}},
        {{"monday", "senin"}, {"mon", "sen"}},
        {{"tuesday", "selasa"}, {"tue", "tues", "sel"}},
        {{"wednesday", "rabu"}, {"wed", "rab"}},
        {{"thursday", "kamis"}, {"thu", "thur", "thurs", "kam"}},
        {{"friday", "jumat"}, {"fri", "jum"}},
        {{"saturday", "sabtu"}, {"sat", "sab"}},
    };
    return table;
}

QStringList words(const QString& text)
{
    QString folded = EntrySearch::fold(text);
    folded.removeIf(isApostrophe);
    QStringList found;
    qsizetype at = 0;
    while (at < folded.size()) {
        if (isSeparator(folded[at])) {
            ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < folded.size() && !isSeparator(folded[at])) {
            ++at;
        }
        QStringView word = QStringView(folded).mid(start, at - start);
        while (word.endsWith(u'.')) {
            word.chop(1);
        }
        if (!word.isEmpty()) {
            found.append(word.toString());
        }
    }
    return found;
}

std::optional<int> year(const QString& word)
{
    if (word.size() != 4) {
        return std::nullopt;
    }
    const std::optional<int> number = asciiNumber(word);
    if (!number || *number < 1900 || *number > 2200) {
        return std::nullopt;
    }
    return number;
}

std::optional<int> dayNumber(const QString& word)
{
    QStringView digits(word);
    for (const char* ending : {"st", "nd", "rd", "th"}) {
        if (digits.endsWith(QLatin1String(ending))) {
            digits.chop(2);
            break;
        }
    }
    if (digits.size() > 2) {
        return std::nullopt;
    }
    const std::optional<int> number = asciiNumber(digits);
    if (!number || *number < 1 || *number > 31) {
        return std::nullopt;
    }
    return number;
}

std::optional<NameHit> name(const QString& word, const NameTable& table)
{
    for (qsizetype i = 0; i < table.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (table[i].names.contains(word)) {
            return NameHit{number, NameMatch::full};
        }
        if (table[i].abbreviations.contains(word)) {
            return NameHit{number, NameMatch::abbreviation};
        }
    }
    // Two letters begin too many names to mean one of them.
    if (word.size() < 3) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < table.size(); ++i) {
        const QStringList& names = table[i].names;
        if (std::any_of(names.begin(), names.end(),
                        [&word](const QString& full) { return full.startsWith(word); })) {
            return NameHit{static_cast<int>(i) + 1, NameMatch::prefix};
        }
    }
    return std::nullopt;
}

} // namespace jg::PaletteDates
