#include "JournalCore/Entries/EntryID.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <memory>
#include <QLocale>
#include <QRandomGenerator>
#include <unicode/datefmt.h>
#include <unicode/locid.h>

namespace jg {

namespace {
constexpr int suffixAlphabetSize = int(sizeof(EntryID::suffixAlphabet)) - 1;
static_assert(suffixAlphabetSize == 31);

// An unbiased index below the alphabet size from the system's secure source:
// draws in the incomplete last block of 31 are rejected and repeated.
int randomSuffixIndex()
{
    constexpr quint64 range = quint64(1) << 32;
    constexpr quint32 limit = quint32(range - range % suffixAlphabetSize);
    for (;;) {
        const quint32 draw = QRandomGenerator::system()->generate();
        if (draw < limit) {
            return int(draw % suffixAlphabetSize);
        }
    }
}

QString randomSuffix()
{
    QString suffix;
    suffix.reserve(EntryID::suffixLength);
    for (int i = 0; i < EntryID::suffixLength; ++i) {
        suffix.append(QLatin1Char(EntryID::suffixAlphabet[randomSuffixIndex()]));
    }
    return suffix;
}

QString zeroPadded(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSuffixCharacter(QChar c)
{
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

QString mediumDateShortTime(const QDateTime& instant)
{
    // ICU knows the medium style; Qt's locale has only long and short. The
    // C locale of Qt stands for the POSIX one.
    const QString localeName = QLocale().name();
    const icu::Locale locale(localeName == QLatin1String("C") ? "en_US_POSIX"
                                                              : localeName.toUtf8().constData());
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (formatter == nullptr) {
        return QLocale().toString(instant.toLocalTime(), QLocale::ShortFormat);
    }
    icu::UnicodeString text;
    formatter->format(UDate(instant.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
} // namespace

QString EntryID::make(const QDateTime& createdAt, const QTimeZone& timeZone,
                      const std::optional<QString>& suffix)
{
    const QDateTime local = createdAt.toTimeZone(timeZone.isValid() ? timeZone : QTimeZone::utc());
    const QDate date = local.date();
    const QTime time = local.time();
    // Year of the era, as a "yyyy" pattern gives it: Qt has no year 0.
    const qint64 year = date.year() < 0 ? -qint64(date.year()) : date.year();
    QString id;
    id.reserve(30);
    id += zeroPadded(year, 4);
    id += QLatin1Char('-');
    id += zeroPadded(date.month(), 2);
    id += QLatin1Char('-');
    id += zeroPadded(date.day(), 2);
    id += QLatin1Char('_');
    id += zeroPadded(time.hour(), 2);
    id += zeroPadded(time.minute(), 2);
    id += zeroPadded(time.second(), 2);
    id += QLatin1Char('_');
    id += suffix ? *suffix : randomSuffix();
    return id;
}

bool EntryID::isValid(const QString& id)
{
    // Checked by hand rather than with a pattern: "\d" would admit any
    // script's digits and "$" a trailing line break, and ids become folder names.
    constexpr qsizetype timeLength = 17;
    constexpr qsizetype shortest = timeLength + 1 + 3;
    constexpr qsizetype longest = timeLength + 1 + 12;
    if (id.size() < shortest || id.size() > longest) {
        return false;
    }
    static constexpr char timeShape[] = "dddd-dd-dd_dddddd_";
    for (qsizetype i = 0; i <= timeLength; ++i) {
        const QChar c = id.at(i);
        const bool matches = timeShape[i] == 'd' ? isAsciiDigit(c) : c == QLatin1Char(timeShape[i]);
        if (!matches) {
            return false;
        }
    }
    for (qsizetype i = timeLength + 1; i < id.size(); ++i) {
        if (!isSuffixCharacter(id.at(i))) {
            return false;
        }
    }
    return true;
}

QString EntryID::yearFolder(const QString& id)
{
    return id.left(4);
}

QString EntryID::cappedTitle(const QString& title)
{
    if (title.size() <= listedTitleCharacters) {
        return title;
    }
    // Whole characters up to both limits; only the characters stepped over
    // are looked at, however long the text.
    qsizetype end = 0;
    for (qsizetype count = 0; count < listedTitleCharacters && end < title.size(); ++count) {
        const qsizetype next = TextUnits::characterOffset(title, end, 1);
        if (next > listedTitleUnits) {
            break;
        }
        end = next;
    }
    if (end == title.size()) {
        return title;
    }
    if (end == 0) {
        // One character longer than the limit (a letter under thousands of
        // combining marks): its first code points.
        end = listedTitleUnits;
        if (title[end].isLowSurrogate()) {
            --end;
        }
    } else if (const qsizetype space = title.lastIndexOf(QLatin1Char(' '), end); space >= end / 2) {
        end = space;
    }
    return title.first(end) + QChar(0x2026);
}

namespace {

// The title's words are looked for in a stretch of this size of the text's
// start (see EntryText::start), four times longer each time it holds too
// few of them.
constexpr qsizetype firstWordsSize = 256;

QString joined(const QList<QStringView>& words, qsizetype count)
{
    QString text;
    for (qsizetype i = 0; i < std::min(count, words.size()); ++i) {
        if (i > 0) {
            text += QLatin1Char(' ');
        }
        text += words[i];
    }
    return text;
}

// The first words of the text, at most `count` of them. `isKnown` tells
// whether any longer text that starts with this one has the same first
// words: it holds a word more than asked for, so the last one asked for is
// whole.
QList<QStringView> leadingWords(QStringView text, qsizetype count, bool& isKnown)
{
    QList<QStringView> words = TextUnits::words(text, count + 1);
    isKnown = words.size() > count;
    return words;
}

// The first `count` words of a stored text joined with blanks, read from its
// start only, in stretches that grow until they hold them.
QString firstWords(const EntryText& text, qsizetype count)
{
    for (qsizetype size = firstWordsSize;; size *= 4) {
        bool isWhole = false;
        const QString stretch = text.start(size, isWhole);
        bool isKnown = false;
        const QList<QStringView> words = leadingWords(stretch, count, isKnown);
        if (isWhole || isKnown) {
            return joined(words, count);
        }
    }
}

} // namespace

std::optional<QString> EntryID::wordsTitleOfStart(QStringView start)
{
    bool isKnown = false;
    const QList<QStringView> words = leadingWords(start, fallbackTitleWords, isKnown);
    if (!isKnown) {
        return std::nullopt;
    }
    return joined(words, fallbackTitleWords);
}

QString EntryID::wordsTitle(const Entry& entry)
{
    // The display text is the tidy text unless it is blank, that is, unless
    // it has no words; trimming it changes none of its words.
    QString words;
    if (entry.transcript.tidy) {
        words = firstWords(*entry.transcript.tidy, fallbackTitleWords);
    }
    if (words.isEmpty()) {
        words = firstWords(entry.transcript.raw, fallbackTitleWords);
    }
    return words;
}

QString EntryID::fallbackTitle(const Entry& entry)
{
    const QString title = wordsTitle(entry);
    return title.isEmpty() ? mediumDateShortTime(entry.createdAt) : title;
}

} // namespace jg
