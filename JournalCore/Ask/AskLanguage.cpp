/*
 * Language choice runs as a chain: a text is split into lower-cased words, the words are counted
 * against two fixed sets, and the winning code becomes an English language name inside a sentence
 * for the model. The instruction prefers evidence from the question, then the hint, then a neutral
 * sentence, so it always yields some text. The word sets are built on first use and only read
 * afterwards.
 */
#include "JournalCore/Ask/AskLanguage.h"

#include "JournalCore/Entries/LanguageCode.h"

#include <QSet>
#include <QStringList>

namespace jg::AskLanguage {

namespace {

// Question words and the small words of everyday speech; the two sets share
// no word, so one word never counts for both.
const QSet<QString>& indonesianWords()
{
    // Entries must be lower case and letters only, because lookups use lower-cased runs of
    // letters. A word added to both sets would raise both counts and so decide nothing.
    static const QSet<QString> words{
        "aku",    "saya",   "gue",       "kamu",     "apa",    "apakah",  "kapan",   "siapa",
        "dimana", "mana",   "bagaimana", "gimana",   "kenapa", "mengapa", "berapa",  "yang",
        "di",     "ke",     "dari",      "dan",      "ini",    "itu",     "dengan",  "sama",
        "untuk",  "ada",    "tidak",     "nggak",    "gak",    "sudah",   "udah",    "belum",
        "lagi",   "pernah", "sering",    "terakhir", "ketemu", "bertemu", "kemarin", "minggu",
        "bulan",  "tahun",  "lalu",      "bikin",    "senang", "sedih",   "aja",     "sih",
        "dong",   "ya",     "tentang",   "hari",     "waktu",  "paling",  "merasa",  "bahagia",
    };
    return words;
}

const QSet<QString>& englishWords()
{
    static const QSet<QString> words{
        "i",    "me",   "my",    "what", "when",  "where", "who",  "why",  "how",   "did",
        "do",   "does", "was",   "were", "is",    "are",   "the",  "a",    "an",    "of",
        "to",   "in",   "on",    "with", "about", "last",  "this", "week", "month", "year",
        "made", "make", "happy", "sad",  "feel",  "felt",  "ever", "time", "have",  "has",
    };
    return words;
}

// Maximal runs of letters; anything else (spaces, digits, apostrophes)
// separates words.
QStringList letterRuns(const QString& text)
{
    QStringList words;
    QString word;
    // Going by code points rather than UTF-16 units keeps a letter outside the basic plane whole.
    // "what's" gives "what" and "s", so the question word still counts.
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLetter(c)) {
            word.append(QString::fromUcs4(&c, 1));
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    // A text that ends in a letter has no separator to close its last word.
    if (!word.isEmpty()) {
        words.append(word);
    }
    return words;
}

} // namespace

std::optional<QString> guess(const QString& text)
{
    int indonesian = 0;
    int english = 0;
    // Repeated words count each time. "Kapan terakhir aku happy?" scores 3 Indonesian to 1 English
    // and gives "id"; "happy di" scores 1 to 1 and gives nothing.
    for (const QString& word : letterRuns(text.toLower())) {
        indonesian += indonesianWords().contains(word) ? 1 : 0;
        english += englishWords().contains(word) ? 1 : 0;
    }
    if (indonesian > english) {
        return QStringLiteral("id");
    }
    if (english > indonesian) {
        return QStringLiteral("en");
    }
    return std::nullopt;
}

std::optional<QString> name(const std::optional<QString>& code)
{
    // An empty result equals neither code, so a missing code falls through to the end.
    const std::optional<QString> normalized = LanguageCode::normalized(code);
    if (normalized == QLatin1String("en")) {
        return QStringLiteral("English");
    }
    if (normalized == QLatin1String("id")) {
        return QStringLiteral("Indonesian");
    }
    return std::nullopt;
}

QString instruction(const QString& question, const std::optional<QString>& hint)
{
    if (const std::optional<QString> asked = name(guess(question))) {
        // arg() replaces both %1 markers with the same name.
        return QStringLiteral("The question is in %1. Answer in %1.").arg(*asked);
    }
    // Reached only when the question gave no winner. A hint other than English or Indonesian has
    // no name here and leads to the neutral sentence.
    if (const std::optional<QString> usual = name(hint)) {
        return QStringLiteral("Answer in the language of the question (the author usually speaks %1).")
            .arg(*usual);
    }
    return QStringLiteral("Answer in the language of the question.");
}

} // namespace jg::AskLanguage
