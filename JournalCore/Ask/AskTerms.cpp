/*
 * Splits a question into folded words and picks out those worth searching for. Text flows one way:
 * words() folds it and cuts it wherever a character is neither alphabetic nor numeric, then
 * contentTerms() drops short words, stopwords and repeats. Because folding comes first, the length
 * test, the stopword lookup and the repeat check all work on the folded spelling. The only shared
 * state is the stopword table, built on first use and only read afterwards.
 */
#include "JournalCore/Ask/AskTerms.h"

#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/TextUnits.h"

#include <unicode/uchar.h>

namespace jg {

namespace {

// By the first code point only: a letter with a combining accent, or a digit
// with a variation selector, stays one word character. QChar::isLetter
// misses letters such as the Alphabetic marks of Indic scripts.
bool isWordCharacter(QStringView character)
{
    // The view must not be empty, since constFirst() needs an element; words() passes one whole
    // character at a time. Converting to UCS-4 joins a surrogate pair into one code point, so
    // letters beyond U+FFFF are tested as themselves.
    const char32_t first = character.toUcs4().constFirst();
    return u_hasBinaryProperty(UChar32(first), UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(UChar32(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace

// One pass over the characters, with wordStart marking the open word, or -1 when none is open.
// "Don't stop" folds to "don't stop": the apostrophe closes "don", the space closes "t", and
// "stop" is still open when the loop ends.
QStringList AskTerms::words(const QString& text)
{
    const QString folded = EntrySearch::fold(text);
    // Boundaries come from the folded text because folding can change the length, and every slice
    // below is cut from the folded string.
    const std::vector<qsizetype> starts = TextUnits::characterStarts(folded);
    QStringList found;
    qsizetype wordStart = -1;
    // The last element serves only as the end of the final character, so the loop stops one short
    // of it.
    for (std::size_t index = 0; index + 1 < starts.size(); ++index) {
        const QStringView character =
            QStringView(folded).sliced(starts[index], starts[index + 1] - starts[index]);
        if (isWordCharacter(character)) {
            if (wordStart < 0) {
                wordStart = starts[index];
            }
        } else if (wordStart >= 0) {
            found.append(folded.sliced(wordStart, starts[index] - wordStart));
            wordStart = -1;
        }
    }
    // A word that reaches the end of the text has met no separator to close it.
    if (wordStart >= 0) {
        found.append(folded.sliced(wordStart));
    }
    return found;
}

QStringList AskTerms::contentTerms(const QString& text)
{
    const QSet<QString>& stops = stopwords();
    QStringList terms;
    // The set tells whether a word was already taken; the list keeps the order of first
    // occurrence, which a QSet does not.
    QSet<QString> taken;
    for (const QString& word : words(text)) {
        if (TextUnits::characterCount(word) < 2 || stops.contains(word) || taken.contains(word)) {
            continue;
        }
        taken.insert(word);
        terms.append(word);
    }
    return terms;
}

const QSet<QString>& AskTerms::stopwords()
{
    // Lookups are exact, so an entry must be spelled as words() yields it: folded, and one
    // unbroken run of letters. "im" and "whats" match the spellings without an apostrophe;
    // "what's" arrives as "what" and "s", the first dropped by this table, the second by its
    // length.
    static const QSet<QString> table = {
        // English
        "a",
        "about",
        "after",
        "again",
        "all",
        "am",
        "an",
        "and",
        "any",
        "anything",
        "are",
        "as",
        "at",
        "be",
        "been",
        "before",
        "being",
        "but",
        "by",
        "can",
        "could",
        "did",
        "do",
        "does",
        "doing",
        "done",
        "during",
        "each",
        "ever",
        "every",
        "everything",
        "few",
        "for",
        "from",
        "get",
        "got",
        "had",
        "has",
        "have",
        "having",
        "how",
        "i",
        "if",
        "im",
        "in",
        "into",
        "is",
        "it",
        "its",
        "just",
        "kind",
        "last",
        "like",
        "lot",
        "made",
        "make",
        "makes",
        "many",
        "me",
        "mention",
        "mentioned",
        "more",
        "most",
        "much",
        "my",
        "myself",
        "never",
        "of",
        "often",
        "on",
        "once",
        "only",
        "or",
        "other",
        "our",
        "out",
        "over",
        "please",
        "said",
        "say",
        "should",
        "since",
        "so",
        "some",
        "something",
        "tell",
        "than",
        "that",
        "the",
        "their",
        "them",
        "then",
        "there",
        "these",
        "they",
        "thing",
        "things",
        "this",
        "those",
        "time",
        "times",
        "to",
        "too",
        "up",
        "us",
        "usually",
        "very",
        "was",
        "we",
        "went",
        "were",
        "what",
        "whats",
        "when",
        "where",
        "which",
        "while",
        "who",
        "why",
        "will",
        "with",
        "would",
        "write",
        "wrote",
        "written",
        "you",
        "your",
        "journal",
        "entries",
        "entry",
        "talk",
        "talked",
        "talking",
        "go",
        "going",
        "gone",
        "show",
        "give",
        "list",
        "summarize",
        "summary",
        "remind",
        "recall",
        "remember",
        "feel",
        "felt",
        "feeling",
        "think",
        "thought",
        "lately",
        "recently",
        "week",
        "month",
        "year",
        "day",
        "days",
        "happen",
        "happened",
        "happens",
        // Indonesian
        "aku",
        "saya",
        "gue",
        "gw",
        "kamu",
        "kau",
        "dia",
        "kita",
        "kami",
        "mereka",
        "ku",
        "mu",
        "nya",
        "apa",
        "apakah",
        "kapan",
        "siapa",
        "dimana",
        "mana",
        "bagaimana",
        "gimana",
        "kenapa",
        "mengapa",
        "berapa",
        "yang",
        "di",
        "ke",
        "dari",
        "dan",
        "atau",
        "ini",
        "itu",
        "dengan",
        "sama",
        "untuk",
        "buat",
        "pada",
        "ada",
        "tidak",
        "nggak",
        "gak",
        "ga",
        "bisa",
        "sudah",
        "udah",
        "belum",
        "akan",
        "lagi",
        "juga",
        "saja",
        "aja",
        "sih",
        "dong",
        "deh",
        "kok",
        "ya",
        "pernah",
        "sering",
        "paling",
        "banyak",
        "terakhir",
        "tentang",
        "soal",
        "cerita",
        "ceritakan",
        "jurnal",
        "catatan",
        "entri",
        "tulis",
        "menulis",
        "nulis",
        "bikin",
        "membuat",
        "merasa",
        "rasa",
        "terasa",
        "hal",
        "semua",
        "selama",
        "waktu",
        "saat",
        "ketika",
        "lalu",
        "kemarin",
        "minggu",
        "pekan",
        "bulan",
        "tahun",
        "hari",
        "adalah",
        "jadi",
        "kalau",
        "kalo",
        "biasanya",
        "belakangan",
        "tolong",
        "coba",
        "rasanya",
        "kayak",
        "seperti",
        "ngapain",
        "terjadi",
        "lakukan",
        "melakukan",
    };
    return table;
}

} // namespace jg
