#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Support/TextUnits.h"

#include <QDir>
#include <QSet>
#include <unicode/uchar.h>

namespace jg::JournalExporter {

namespace {

constexpr qsizetype longestTitle = 80;
constexpr char16_t reservedPunctuation[] = u"/\\:*?\"<>|";

bool isUnfitForFileName(char32_t c)
{
    if (c < 0x10000 && QStringView(reservedPunctuation).contains(QChar(char16_t(c)))) {
        return true;
    }
    const int8_t category = u_charType(UChar32(c));
    return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || TextUnits::isLineBreak(c);
}

// One space for every code point that may not stand in a file name, and for
// every unpaired surrogate.
QString withUnfitCharactersAsSpaces(QStringView title)
{
    QString fit;
    fit.reserve(title.size());
    for (qsizetype i = 0; i < title.size();) {
        const QChar unit = title[i];
        if (unit.isHighSurrogate() && i + 1 < title.size() && title[i + 1].isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(unit, title[i + 1]);
            fit.append(isUnfitForFileName(c) ? QStringView(u" ") : title.mid(i, 2));
            i += 2;
            continue;
        }
        fit.append(unit.isSurrogate() || isUnfitForFileName(unit.unicode()) ? QChar(u' ') : unit);
        ++i;
    }
    return fit;
}

// The pieces between white-space characters joined by single spaces. A
// character is white space when it starts with a White_Space code point, so
// a space carrying a combining mark goes with the mark.
QString withSingleSpaces(const QString& text)
{
    const std::vector<qsizetype> starts = TextUnits::characterStarts(text);
    QStringList pieces;
    qsizetype pieceStart = 0;
    const auto endPiece = [&](qsizetype end) {
        if (end > pieceStart) {
            pieces.append(text.mid(pieceStart, end - pieceStart));
        }
    };
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        // Every White_Space code point lies in the Basic Multilingual Plane.
        if (u_isUWhiteSpace(text[starts[k]].unicode())) {
            endPiece(starts[k]);
            pieceStart = starts[k + 1];
        }
    }
    endPiece(text.size());
    return pieces.join(u' ');
}

// Leading dots would hide the file and trailing ones are dropped by some file
// systems; a whole character goes, marks attached to the dot included.
QString withoutLeadingDots(QString text)
{
    while (text.startsWith(u'.')) {
        text.remove(0, TextUnits::characterOffset(text, 0, 1));
    }
    return text;
}

QString withoutTrailingDots(QString text)
{
    while (!text.isEmpty()) {
        const qsizetype last = TextUnits::characterOffset(text, text.size(), -1);
        if (text[last] != u'.') {
            break;
        }
        text.truncate(last);
    }
    return text;
}

QString uniquenessKey(const QString& year, const QString& base)
{
    return (year + u'/' + base).toLower();
}

} // namespace

QString destination(const QString& chosenFolder)
{
    QStringList names;
    if (!chosenFolder.isEmpty()) {
        names = QDir(chosenFolder)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Left behind by desktops that never count as the user's content.
    names.removeAll(QStringLiteral(".DS_Store"));
    names.removeAll(QStringLiteral(".localized"));
    if (names.isEmpty() || names.contains(manifestFileName)) {
        return chosenFolder;
    }
    const QString separator = chosenFolder.endsWith(u'/') ? QString() : QStringLiteral("/");
    return chosenFolder + separator + defaultFolderName;
}

QString sanitizedTitle(const QString& title)
{
    QString cleaned = withSingleSpaces(withUnfitCharactersAsSpaces(title));
    cleaned = withoutLeadingDots(cleaned);
    cleaned = TextUnits::firstCharacters(cleaned, longestTitle).toString();
    cleaned = TextUnits::trimmedSpacesAndTabs(cleaned).toString();
    cleaned = withoutTrailingDots(cleaned);
    return TextUnits::trimmedSpacesAndTabs(cleaned).toString();
}

QString fixedDate(const QDateTime& instant, const QString& pattern, const QTimeZone& timeZone)
{
    return DatePattern(pattern, QStringLiteral("en_US_POSIX")).format(instant, timeZone);
}

QString fileBaseName(const Entry& entry, const QString& localeId, const QTimeZone& timeZone)
{
    const QString date = fixedDate(entry.createdAt, QStringLiteral("yyyy-MM-dd"), timeZone);
    QString title = entry.title.trimmed();
    if (title.isEmpty()) {
        // A time of day keeps its digits apart with "." rather than losing
        // the ":" to a space.
        title = entry.displayText().trimmed().isEmpty()
                    ? ClockTime::string(entry.createdAt, localeId, timeZone).replace(u':', u'.')
                    : EntryID::fallbackTitle(entry, localeId, timeZone);
    }
    const QString cleaned = sanitizedTitle(title);
    return cleaned.isEmpty() ? date : date + u' ' + cleaned;
}

QHash<QString, EntryName> baseNames(const QList<Entry>& entries, const QString& localeId,
                                    const QTimeZone& timeZone)
{
    QHash<QString, EntryName> names;
    names.reserve(entries.size());
    QSet<QString> used;
    for (const Entry& entry : entries) {
        const QString base = fileBaseName(entry, localeId, timeZone);
        const QString year = fixedDate(entry.createdAt, QStringLiteral("yyyy-MM-dd"), timeZone).left(4);
        QString candidate = base;
        for (int number = 2; used.contains(uniquenessKey(year, candidate)); ++number) {
            candidate = base + QStringLiteral(" (") + QString::number(number) + u')';
        }
        used.insert(uniquenessKey(year, candidate));
        names.insert(entry.id, EntryName{year, candidate});
    }
    return names;
}

} // namespace jg::JournalExporter
