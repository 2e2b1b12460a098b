/*
 * Reduces language codes to a short lowercase form, turns them into names for display, and guesses
 * whether a text is Indonesian or English. A code is trimmed, lowered and cut to its first subtag,
 * then looked up in a fixed table and, failing that, in ICU. The display name is built on that
 * normalized code, so both accept the same spellings. The guess is separate: it splits the lowered
 * text into words and counts hits in two fixed word lists. The table and lists are function-local
 * statics, built on first use and never changed afterwards.
 */
#include "JournalCore/Entries/LanguageCode.h"

#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <cstring>
#include <QHash>
#include <QSet>
#include <string>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace jg {

namespace {

// Three-letter codes the speech-to-text service reports, including the
// bibliographic forms (fre, ger, dut, chi, may) and the spoken varieties
// (cmn, yue) that the platform tables would not fold into their macrolanguage.
const QHash<QString, QString>& threeLetterCodes()
{
    // Keys are lowercase, so a lookup must come with lowered text. The table is asked before ICU,
    // so an entry here decides the result even where ICU would answer differently.
    static const QHash<QString, QString> table = {
        {"ind", "id"}, {"eng", "en"}, {"msa", "ms"}, {"may", "ms"}, {"jav", "jv"}, {"sun", "su"},
        {"zho", "zh"}, {"chi", "zh"}, {"cmn", "zh"}, {"yue", "zh"}, {"jpn", "ja"}, {"kor", "ko"},
        {"ara", "ar"}, {"spa", "es"}, {"fra", "fr"}, {"fre", "fr"}, {"deu", "de"}, {"ger", "de"},
        {"ita", "it"}, {"por", "pt"}, {"rus", "ru"}, {"nld", "nl"}, {"dut", "nl"}, {"tha", "th"},
        {"vie", "vi"}, {"tgl", "tl"}, {"fil", "tl"}, {"hin", "hi"}, {"tur", "tr"}, {"pol", "pl"},
        {"swe", "sv"}, {"nor", "no"}, {"dan", "da"}, {"fin", "fi"},
    };
    return table;
}

// Empty text is refused too, so a caller that gets true has at least one letter and can convert to
// Latin-1 without loss.
bool isAsciiLetters(const QString& text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (!((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'))) {
            return false;
        }
    }
    return true;
}

// The platform knows every ISO 639-2/T code with a two-letter form (the plain
// locale constructor folds those), and through its alias data also the
// bibliographic codes and the individual languages of a macrolanguage.
std::optional<QString> twoLetterCodeFromPlatform(const QString& threeLetters)
{
    if (!isAsciiLetters(threeLetters)) {
        return std::nullopt;
    }
    const QByteArray identifier = threeLetters.toLatin1();
    // Order matters: the plain constructor's answer wins, and the canonical form, which also
    // resolves aliases, is used when the first has no two-letter language.
    const icu::Locale candidates[] = {icu::Locale(identifier.constData()),
                                      icu::Locale::createCanonical(identifier.constData())};
    for (const icu::Locale& locale : candidates) {
        const char* language = locale.getLanguage();
        // ICU leaves a language it cannot shorten at three letters, so the length test tells a
        // real folding from an unchanged code.
        if (!locale.isBogus() && std::strlen(language) == 2) {
            return QString::fromLatin1(language);
        }
    }
    return std::nullopt;
}

// Expects trimmed, lowered text. "zh_hant-tw" becomes "zh-hant-tw" and yields "zh"; empty parts
// are skipped, so "-en" yields "en".
QString firstPiece(const QString& cleaned)
{
    QString unified = cleaned;
    unified.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList pieces = unified.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // A text made only of separators keeps its trimmed form and passes through.
    return pieces.isEmpty() ? cleaned : pieces.first();
}

QString fromUnicodeString(const icu::UnicodeString& text)
{
    // The ICU buffer need not end in a null, hence the explicit length. The units are copied, so
    // the result may outlive `text`.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Entries are lowercase and matched as whole words, so a new one must be lowercase and something
// words() can produce: letters and ASCII apostrophes, no spaces or hyphens.
const QSet<QString>& indonesianWords()
{
    static const QSet<QString> words = {
        "yang",   "dan",     "di",     "ke",        "dari",     "ini",     "itu",    "aku",    "saya",
        "gue",    "gw",      "kamu",   "dia",       "kita",     "kami",    "mereka", "tidak",  "nggak",
        "gak",    "ga",      "enggak", "bukan",     "sudah",    "udah",    "belum",  "akan",   "bisa",
        "harus",  "mau",     "ada",    "untuk",     "buat",     "dengan",  "sama",   "juga",   "tapi",
        "tetapi", "karena",  "kalau",  "kalo",      "jadi",     "lagi",    "banget", "sekali", "hari",
        "besok",  "kemarin", "tadi",   "nanti",     "sekarang", "pagi",    "siang",  "sore",   "malam",
        "ya",     "sih",     "dong",   "deh",       "nih",      "aja",     "saja",   "lebih",  "masih",
        "pernah", "sedang",  "lalu",   "kemudian",  "atau",     "seperti", "kayak",  "banyak", "semua",
        "apa",    "siapa",   "kenapa", "bagaimana", "gimana",   "dimana",  "kapan",  "sangat", "terus",
        "waktu",  "orang",   "tahu",   "tau",
    };
    return words;
}

const QSet<QString>& englishWords()
{
    static const QSet<QString> words = {
        "the",       "and",     "to",     "of",      "a",     "an",      "in",    "on",    "at",
        "for",       "with",    "is",     "was",     "were",  "are",     "be",    "been",  "i",
        "i'm",       "i've",    "i'd",    "i'll",    "you",   "he",      "she",   "we",    "they",
        "it",        "it's",    "my",     "me",      "this",  "that",    "these", "those", "not",
        "don't",     "didn't",  "can't",  "won't",   "have",  "has",     "had",   "do",    "did",
        "will",      "would",   "could",  "should",  "but",   "because", "so",    "if",    "then",
        "when",      "what",    "who",    "why",     "how",   "where",   "there", "today", "tomorrow",
        "yesterday", "morning", "night",  "really",  "just",  "very",    "still", "also",  "about",
        "from",      "after",   "before", "again",   "some",  "all",     "more",  "like",  "get",
        "got",       "went",    "came",   "finally", "think", "want",    "need",  "feel",  "felt",
        "time",      "day",
    };
    return words;
}

// A word is a maximal run of letters (any script) or ASCII apostrophes.
QStringList words(const QString& lowered)
{
    QStringList result;
    QString current;
    const qsizetype length = lowered.size();
    for (qsizetype index = 0; index < length; ++index) {
        char32_t codePoint = lowered.at(index).unicode();
        qsizetype units = 1;
        // Letters outside the basic plane take two UTF-16 units and must be judged as one code
        // point. An unpaired surrogate is no letter, so it ends the current word, as a digit does:
        // "it's 5pm" gives "it's" and "pm".
        if (QChar::isHighSurrogate(codePoint) && index + 1 < length &&
            lowered.at(index + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(lowered.at(index), lowered.at(index + 1));
            units = 2;
        }
        if (codePoint == U'\'' || QChar::isLetter(codePoint)) {
            current.append(lowered.mid(index, units));
        } else if (!current.isEmpty()) {
            result.append(current);
            current.clear();
        }
        // Steps over the low half of a pair; the loop's own increment covers the first unit.
        index += units - 1;
    }
    // A word that runs to the end of the text has no separator after it to store it.
    if (!current.isEmpty()) {
        result.append(current);
    }
    return result;
}

} // namespace

std::optional<QString> LanguageCode::normalized(const std::optional<QString>& code)
{
    if (!code) {
        return std::nullopt;
    }
    const QString cleaned = code->trimmed().toLower();
    if (cleaned.isEmpty()) {
        return std::nullopt;
    }
    const QString piece = firstPiece(cleaned);
    const qsizetype length = TextUnits::characterCount(piece);
    // Two characters are taken as already short and are not checked against any list of languages.
    if (length == 2) {
        return piece;
    }
    const auto& table = threeLetterCodes();
    if (const auto found = table.constFind(piece); found != table.constEnd()) {
        return found.value();
    }
    if (length == 3) {
        if (auto twoLetters = twoLetterCodeFromPlatform(piece)) {
            return twoLetters;
        }
    }
    // A code nobody can shorten is kept rather than dropped: "haw" has no two-letter form and
    // stays "haw".
    return piece;
}

// Absent only when normalized() gives nothing. Where no name can be found, the normalized code
// itself is returned, so the caller still has something to show.
std::optional<QString> LanguageCode::displayName(const std::optional<QString>& code, const QLocale& locale)
{
    const std::optional<QString> normalizedCode = normalized(code);
    if (!normalizedCode) {
        return std::nullopt;
    }
    // Only a plain language subtag is handed to the locale services: other
    // characters would be read as locale syntax (keywords, variants).
    if (!isAsciiLetters(*normalizedCode)) {
        return normalizedCode;
    }
    // Must start as success: ICU calls do nothing when handed a status that already holds a
    // failure.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale displayLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status) || displayLocale.isBogus()) {
        displayLocale = icu::Locale::getEnglish();
    }
    const icu::Locale language(normalizedCode->toLatin1().constData());
    if (language.isBogus() || std::strlen(language.getLanguage()) == 0) {
        return normalizedCode;
    }
    icu::UnicodeString name;
    language.getDisplayLanguage(displayLocale, name);
    const QString result = fromUnicodeString(name);
    return result.isEmpty() ? normalizedCode : std::optional<QString>(result);
}

std::optional<QString> LanguageGuess::guess(const QString& text)
{
    const QStringList found = words(text.toLower());
    // Counts all words, recognized or not, and repeats too; fewer than six are too little
    // evidence.
    if (found.size() < 6) {
        return std::nullopt;
    }
    qsizetype indonesian = 0;
    qsizetype english = 0;
    for (const QString& word : found) {
        if (indonesianWords().contains(word)) {
            ++indonesian;
        } else if (englishWords().contains(word)) {
            ++english;
        }
    }
    const qsizetype most = std::max(indonesian, english);
    const qsizetype least = std::min(indonesian, english);
    // The leader needs at least three hits and at least twice the other's. With 4 and 2 the guess
    // stands; with 3 and 2 it is refused, since 3 is less than 4.
    if (most < 3 || most < 2 * least) {
        return std::nullopt;
    }
    // A tie cannot get here: equal counts of three or more fail the two-to-one test above.
    return indonesian > english ? QStringLiteral("id") : QStringLiteral("en");
}

} // namespace jg
