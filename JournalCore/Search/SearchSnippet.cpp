#include "JournalCore/Search/SearchSnippet.h"

#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <QStringList>

namespace jg {

namespace {

QStringList queryWords(const QString& query)
{
    QStringList words;
    for (QStringView piece : TextUnits::words(query)) {
        while (piece.startsWith(u'#')) {
            piece = piece.sliced(1);
        }
        while (piece.endsWith(u'#')) {
            piece.chop(1);
        }
        if (!piece.isEmpty()) {
            words.append(piece.toString());
        }
    }
    return words;
}

// The passage shows line breaks as spaces, so at its ends they are trimmed
// like spaces and tabs. Trimming works on code points, so a mark or a
// surrogate pair is never split.
struct Trimming {
    QStringView text;
    bool punctuationToo = false;

    // The size of the trimmed unit at `at` (a line break counts as one), or 0.
    qsizetype trimmedAt(qsizetype at) const
    {
        const char16_t unit = text[at].unicode();
        if (unit == u' ' || unit == u'\t' || unit == u'\n') {
            return 1;
        }
        if (unit == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') {
            return 2;
        }
        if (!punctuationToo) {
            return 0;
        }
        if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            return QChar::isPunct(QChar::surrogateToUcs4(text[at], text[at + 1])) ? 2 : 0;
        }
        return QChar::isPunct(unit) ? 1 : 0;
    }
    qsizetype trimmedBefore(qsizetype end) const
    {
        const char16_t unit = text[end - 1].unicode();
        if (unit == u'\n' && end >= 2 && text[end - 2] == u'\r') {
            return 2;
        }
        if (QChar::isLowSurrogate(unit) && end >= 2 && text[end - 2].isHighSurrogate()) {
            return trimmedAt(end - 2);
        }
        return trimmedAt(end - 1) == 1 ? 1 : 0;
    }
    QStringView trimmed() const
    {
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end) {
            const qsizetype units = trimmedAt(begin);
            if (units == 0) {
                break;
            }
            begin += units;
        }
        while (end > begin) {
            const qsizetype units = trimmedBefore(end);
            if (units == 0) {
                break;
            }
            end -= units;
        }
        return text.sliced(begin, end - begin);
    }
};

// A text searched for a passage. The display text is the tidy text trimmed;
// its trailing white space is found only when a passage reaches it, so that
// cutting a passage near the start of a long text reads nothing near its end.
struct SearchedText {
    QStringView text;
    bool hidesTrailingSpace = false;
    EntrySearch::SearchField field = EntrySearch::SearchField::raw;
    // Where `text` starts in the field.
    qsizetype offset = 0;
};

// The text a field of the folded searchable text was folded from.
// An entry's texts as UTF-16, converted once for the views a passage takes of
// them. The raw text behind a shown tidy one is often held compressed and a
// passage seldom comes from it, so it is converted only when one looks there.
struct SnippetTexts {
    explicit SnippetTexts(const Entry& entry)
        : title(entry.title),
          tidy(entry.transcript.tidy ? std::optional<QString>(*entry.transcript.tidy) : std::nullopt),
          summary(entry.summary ? std::optional<QString>(*entry.summary) : std::nullopt),
          m_storedRaw(entry.transcript.raw)
    {
    }
    QStringView raw() const
    {
        if (!m_raw) {
            m_raw = QString(m_storedRaw);
        }
        return *m_raw;
    }
    QString title;
    std::optional<QString> tidy;
    std::optional<QString> summary;

private:
    const EntryText& m_storedRaw;
    mutable std::optional<QString> m_raw;
};

QStringView fieldText(const SnippetTexts& entry, EntrySearch::SearchField field)
{
    using EntrySearch::SearchField;
    switch (field) {
    case SearchField::title:
        return entry.title;
    case SearchField::tidy:
        return entry.tidy ? QStringView(*entry.tidy) : QStringView();
    case SearchField::raw:
        return entry.raw();
    case SearchField::summary:
        return entry.summary ? QStringView(*entry.summary) : QStringView();
    case SearchField::tags:
        break;
    }
    return {};
}

SearchedText summaryText(const SnippetTexts& entry)
{
    return {entry.summary ? QStringView(*entry.summary) : QStringView(), false,
            EntrySearch::SearchField::summary};
}

SearchedText displayText(const SnippetTexts& entry)
{
    if (entry.tidy) {
        const QStringView tidy = *entry.tidy;
        qsizetype first = 0;
        while (first < tidy.size() && tidy[first].isSpace()) {
            ++first;
        }
        if (first < tidy.size()) {
            return SearchedText{tidy.sliced(first), true, EntrySearch::SearchField::tidy, first};
        }
    }
    return SearchedText{entry.raw()};
}

QString cut(SearchedText searched, qsizetype hitStart, qsizetype wordCharacters, int length)
{
    const QStringView text = searched.text;
    const qsizetype lead = std::max<qsizetype>(0, (length - wordCharacters) / 3);
    const qsizetype start = TextUnits::characterOffset(text, hitStart, -lead);
    qsizetype end = TextUnits::characterOffset(text, start, length);
    bool cutAtEnd = end < text.size();
    if (cutAtEnd && searched.hidesTrailingSpace) {
        qsizetype next = end;
        while (next < text.size() && text[next].isSpace()) {
            ++next;
        }
        if (next == text.size()) {
            // Only the hidden white space follows: the passage reaches the end.
            while (end > start && text[end - 1].isSpace()) {
                --end;
            }
            cutAtEnd = false;
        }
    }
    const QStringView shown = Trimming{text.sliced(start, end - start), cutAtEnd}.trimmed();
    // Written through a pointer: a search cuts a passage for every hit.
    QString result(shown.size() + 2, Qt::Uninitialized);
    char16_t* written = reinterpret_cast<char16_t*>(result.data());
    if (start > 0) {
        *written++ = u'…';
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t unit = shown[i].unicode();
        if (unit == u'\r' && i + 1 < shown.size() && shown[i + 1] == u'\n') {
            continue;
        }
        *written++ = unit == u'\n' ? u' ' : unit;
    }
    if (cutAtEnd) {
        *written++ = u'…';
    }
    result.truncate(written - reinterpret_cast<const char16_t*>(result.constData()));
    return result;
}

// Where a word first occurs in a text. The folded fields are searched as
// bytes, and a hit maps back to the text without folding it again.
std::optional<qsizetype> find(const SnippetTexts& entry, const EntrySearch::Folded* folded,
                              const SearchWord& word, const SearchedText& text)
{
    // The folded texts no longer tell a full-width letter from a plain one.
    if (word.hasWidthForms || EntrySearch::hasWidthForms(text.text)) {
        if (const auto hit = EntrySearch::locateKeepingWidth(word.typed, text.text)) {
            return hit->first;
        }
        return std::nullopt;
    }
    if (folded) {
        const EntrySearch::FieldHit hit =
            EntrySearch::findInField(*folded, text.field, word.utf8, fieldText(entry, text.field));
        if (!hit.found) {
            return std::nullopt;
        }
        if (hit.offset) {
            return *hit.offset - text.offset;
        }
    }
    if (const auto hit = EntrySearch::locate(word.folded, text.text)) {
        return hit->first;
    }
    return std::nullopt;
}

std::optional<QString> passageIn(const SnippetTexts& entry, const EntrySearch::Folded* folded,
                                 const SearchWord& word, const SearchedText& text, int length)
{
    if (text.text.isEmpty()) {
        return std::nullopt;
    }
    if (const auto hit = find(entry, folded, word, text)) {
        return cut(text, *hit, word.characters, length);
    }
    return std::nullopt;
}

} // namespace

SearchSnippet::SearchSnippet(const QString& query, int length) : m_length(length)
{
    for (const QString& word : queryWords(query)) {
        QString folded = EntrySearch::fold(word);
        if (!folded.isEmpty()) {
            QByteArray utf8 = folded.toUtf8();
            m_words.append(Word{std::move(folded), std::move(utf8), TextUnits::characterCount(word), word,
                                EntrySearch::hasWidthForms(word)});
        }
    }
}

std::optional<QString> SearchSnippet::passage(const Entry& entry, const EntrySearch::Folded* folded) const
{
    return passageFrom(entry, folded, 0);
}

std::optional<QString> SearchSnippet::passageFrom(const Entry& shown, const EntrySearch::Folded* folded,
                                                  qsizetype firstWord) const
{
    using EntrySearch::SearchField;
    if (m_words.isEmpty()) {
        return std::nullopt;
    }
    const SnippetTexts entry(shown);
    const SearchedText display = displayText(entry);
    const bool rawIsShown = display.field == SearchField::raw;
    for (qsizetype i = firstWord; i < m_words.size(); ++i) {
        const Word& word = m_words[i];
        if (find(entry, folded, word, SearchedText{entry.title, false, SearchField::title})) {
            return std::nullopt;
        }
        // The display text, then the raw text when it is not the one shown,
        // then the summary; the raw text is read only when the display text
        // lacks the word.
        if (auto made = passageIn(entry, folded, word, display, m_length)) {
            return made;
        }
        if (!rawIsShown) {
            if (auto made = passageIn(entry, folded, word, SearchedText{entry.raw()}, m_length)) {
                return made;
            }
        }
        if (auto made = passageIn(entry, folded, word, summaryText(entry), m_length)) {
            return made;
        }
    }
    return std::nullopt;
}

std::optional<QString> SearchSnippet::passage(const Entry& shown, const EntrySearch::Folded& folded,
                                              const QStringList& tokens, const qsizetype* firstHits,
                                              qsizetype hitCount) const
{
    using EntrySearch::SearchField;
    const SnippetTexts entry(shown);
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        const Word& word = m_words[i];
        if (i >= hitCount || i >= tokens.size() || tokens[i] != word.folded) {
            // From here on the words and the tokens differ ("#" at a word's
            // end, a word split by other white space): search as usual.
            return passageFrom(shown, &folded, i);
        }
        // The first hit in the whole text is the first in its field, and no
        // field before it holds the word.
        const qsizetype at = firstHits[i];
        if (at < 0) {
            return passageFrom(shown, &folded, i);
        }
        const SearchField field = EntrySearch::fieldAt(folded, at);
        if (word.hasWidthForms || EntrySearch::hasWidthForms(entry.title) ||
            EntrySearch::hasWidthForms(fieldText(entry, field))) {
            // The hit may be one of width alone, which does not count here.
            return passageFrom(shown, &folded, i);
        }
        if (field == SearchField::title) {
            return std::nullopt;
        }
        if (field == SearchField::tags) {
            // Only the summary, after the tags, may still hold it.
            if (auto made = passageIn(entry, &folded, word, summaryText(entry), m_length)) {
                return made;
            }
            continue;
        }
        // A hit in the tidy text makes it the display text (it is not blank);
        // a hit in the raw text means the display text, if tidy, lacks it.
        const SearchedText searched = field == SearchField::tidy  ? displayText(entry)
                                      : field == SearchField::raw ? SearchedText{entry.raw()}
                                                                  : summaryText(entry);
        if (searched.field != field) {
            // A tidy text of characters that trimming takes for space but
            // the tokens do not: the display text is the raw one.
            return passageFrom(shown, &folded, i);
        }
        const std::optional<qsizetype> offset =
            EntrySearch::offsetInField(folded, field, at, fieldText(entry, field));
        if (offset) {
            return cut(searched, *offset - searched.offset, word.characters, m_length);
        }
        if (const auto hit = EntrySearch::locate(word.folded, searched.text)) {
            return cut(searched, hit->first, word.characters, m_length);
        }
    }
    return std::nullopt;
}

std::optional<QString> SearchSnippet::passage(const Entry& entry, const QString& query, int length)
{
    return SearchSnippet(query, length).passage(entry);
}

} // namespace jg
