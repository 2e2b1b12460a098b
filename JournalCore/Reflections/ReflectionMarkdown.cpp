/*
 * Renders a reflection as a Markdown document, collected as a list of lines and joined at the end,
 * where an empty string in the list becomes a blank line. The language code picks both the section
 * labels and the month names. Text values in the front matter pass through quoted or plain, so
 * that a line break inside one cannot end its line early, while the body takes the texts
 * unescaped. weekRange supplies the dates in the heading and can also be called by itself.
 */
#include "JournalCore/Reflections/ReflectionMarkdown.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Entries/LanguageCode.h"

#include <algorithm>
#include <optional>
#include <QStringList>

namespace jg {

// Indexed by month number minus one, so the order matters and has to stay in step with
// indonesianMonths.
const std::array<QString, 12> ReflectionMarkdown::englishMonths{
    QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
    QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
    QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
    QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December"),
};

const std::array<QString, 12> ReflectionMarkdown::indonesianMonths{
    QStringLiteral("Januari"), QStringLiteral("Februari"), QStringLiteral("Maret"),
    QStringLiteral("April"),   QStringLiteral("Mei"),      QStringLiteral("Juni"),
    QStringLiteral("Juli"),    QStringLiteral("Agustus"),  QStringLiteral("September"),
    QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Desember"),
};

namespace {

// The two label sets below fill these fields by position, so reordering them here would move texts
// to the wrong sections.
struct Labels {
    QString heading;
    QString themes;
    QString mood;
    QString question;
};

const Labels english{QStringLiteral("Your week"), QStringLiteral("Themes"),
                     QStringLiteral("How the week felt"), QStringLiteral("For next week")};
const Labels indonesian{QStringLiteral("Minggumu"), QStringLiteral("Tema"),
                        QStringLiteral("Rasanya minggu ini"), QStringLiteral("Untuk minggu depan")};

// Characters that end a front-matter line or that YAML does not accept in a
// document: the C0 and C1 controls, DEL and the two Unicode line separators.
bool isControl(char16_t c)
{
    // These values all lie below the surrogate range, so testing one UTF-16 unit at a time is
    // enough and no half of an emoji matches. Tab and line feed count as controls too.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool holdsControl(const QString& value)
{
    return std::any_of(value.cbegin(), value.cend(), [](QChar c) { return isControl(c.unicode()); });
}

// A double-quoted YAML value: backslash and quote escaped as ever, and the
// controls escaped too, so a value can never split its line.
QString quoted(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    // Each character is handled once, so a backslash added by an escape is not escaped again.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (isControl(c.unicode())) {
                out += QStringLiteral("\\u") +
                       QStringLiteral("%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
            } else {
                out += c;
            }
        }
    }
    out += u'"';
    return out;
}

// A value written as it is, unless it holds a control: then quoted.
QString plain(const QString& value)
{
    return holdsControl(value) ? quoted(value) : value;
}

// Year, month (1 to 12) and day of a day string; any hyphen splits it.
struct Day {
    qint64 year;
    int month;
    qint64 day;
};

std::optional<Day> readDay(const QString& text)
{
    // "2025-03-09" gives 2025, 3 and 9. Pieces that are not numbers are dropped before the count
    // is checked.
    QList<qint64> numbers;
    for (const QString& piece : text.split(u'-', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok, 10);
        if (ok) {
            numbers.append(number);
        }
    }
    // The month becomes an array index in weekRange, hence its range check; year and day are
    // merely printed.
    if (numbers.size() != 3 || numbers[1] < 1 || numbers[1] > 12) {
        return std::nullopt;
    }
    return Day{numbers[0], int(numbers[1]), numbers[2]};
}

} // namespace

QString ReflectionMarkdown::weekRange(const Reflection& reflection, bool indonesianNames)
{
    const std::optional<Day> start = readDay(reflection.weekStart);
    const std::optional<Day> end = readDay(reflection.weekEnd);
    if (!start || !end) {
        return reflection.weekStart + QStringLiteral(" – ") + reflection.weekEnd;
    }
    const auto& months = indonesianNames ? indonesianMonths : englishMonths;
    const QString& m1 = months.at(std::size_t(start->month - 1));
    const QString& m2 = months.at(std::size_t(end->month - 1));
    const auto number = [](qint64 value) {
        return QString::number(value);
    };
    // The years must be compared first: the later branches print just one year, and months alone
    // would take December 2025 and December 2026 for the same month.
    if (start->year != end->year) {
        return number(start->day) + u' ' + m1 + u' ' + number(start->year) + QStringLiteral(" – ") +
               number(end->day) + u' ' + m2 + u' ' + number(end->year);
    }
    if (start->month == end->month) {
        return number(start->day) + QStringLiteral("–") + number(end->day) + u' ' + m1 + u' ' +
               number(start->year);
    }
    // Two months within one year: 2025-09-29 and 2025-10-05 give "29 September – 5 October 2025".
    return number(start->day) + u' ' + m1 + QStringLiteral(" – ") + number(end->day) + u' ' + m2 + u' ' +
           number(start->year);
}

QString ReflectionMarkdown::render(const Reflection& reflection)
{
    // An empty optional equals no string, so a reflection without a usable code gets the English
    // labels and months.
    const bool inIndonesian = LanguageCode::normalized(reflection.language) == QStringLiteral("id");
    const Labels& labels = inIndonesian ? indonesian : english;

    QStringList lines;
    lines << QStringLiteral("---");
    lines << QStringLiteral("id: ") + plain(reflection.id);
    lines << QStringLiteral("weekStart: ") + plain(reflection.weekStart);
    lines << QStringLiteral("weekEnd: ") + plain(reflection.weekEnd);
    lines << QStringLiteral("createdAt: ") + ISO8601::string(reflection.createdAt);
    lines << QStringLiteral("updatedAt: ") + ISO8601::string(reflection.updatedAt);
    // QString::number never groups digits, whatever the locale.
    lines << QStringLiteral("revision: ") + QString::number(reflection.revision);
    if (reflection.client) {
        lines << QStringLiteral("client: ") + plain(*reflection.client);
    }
    // Unlike client, which is left out when absent, language keeps its line and says null.
    lines << QStringLiteral("language: ") +
                 (reflection.language ? plain(*reflection.language) : QStringLiteral("null"));
    // Provider and themes are quoted even without controls, so a theme such as "2026" stays text
    // for a YAML reader instead of becoming a number.
    lines << QStringLiteral("provider: ") + quoted(reflection.provider);
    lines << QStringLiteral("entries: ") + QString::number(reflection.entryIDs.size());
    // A bare "themes:" would read as null in YAML, so an empty list is spelled out.
    if (reflection.themes.isEmpty()) {
        lines << QStringLiteral("themes: []");
    } else {
        lines << QStringLiteral("themes:");
        for (const QString& theme : reflection.themes) {
            lines << QStringLiteral("  - ") + quoted(theme);
        }
    }
    lines << QStringLiteral("---");
    lines << QString();
    lines << QStringLiteral("# ") + labels.heading + QStringLiteral(" · ") +
                 weekRange(reflection, inIndonesian);
    lines << QString();

    // Outer line breaks go because the blank line after each section is added here. A text of
    // nothing but whitespace adds no section.
    const QString text = reflection.text.trimmed();
    if (!text.isEmpty()) {
        lines << text << QString();
    }
    if (!reflection.themes.isEmpty()) {
        lines << QStringLiteral("**") + labels.themes + QStringLiteral(":** ") +
                     reflection.themes.join(QStringLiteral(", "))
              << QString();
    }
    if (const QString mood = reflection.moodSummary.value_or(QString()).trimmed(); !mood.isEmpty()) {
        lines << QStringLiteral("**") + labels.mood + QStringLiteral(":** ") + mood << QString();
    }
    // The trimming matters for the underscores too: Markdown does not take "_ Why? _" as emphasis.
    if (const QString question = reflection.question.value_or(QString()).trimmed(); !question.isEmpty()) {
        lines << QStringLiteral("**") + labels.question + QStringLiteral(":** _") + question + u'_'
              << QString();
    }
    // The last element is an empty string whichever sections were added, and join puts a line feed
    // before it but none after, so the result ends in a single one.
    return lines.join(u'\n');
}

} // namespace jg
