#pragma once

#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>

namespace jg {

// Stateless text helpers the export readers share to turn another journal's
// exported text into what the library stores. Safe on any thread; nothing
// here touches the file system.
//
// Three character sets are named below:
//   blanks                  the Unicode space separators (category Zs, so
//                           U+00A0 too) and the tab; no line breaks
//   whitespace and newlines blanks plus LF, VT, FF, CR, NEL, U+2028, U+2029
//   newline characters      the line breaks of that list, CR LF as one
// Every length, cut and "last character" counts user-perceived characters
// (extended grapheme clusters), so an emoji sequence or a letter with a
// combining accent is never split; comparisons are exact and case-sensitive.
namespace ImportText {

// A body with its line breaks and blank lines tidied: CR LF and CR become LF,
// spaces, tabs and no-break spaces at the end of each line go (indentation
// stays), every run of empty lines shrinks to one, and whitespace and
// newlines are trimmed from both ends. A line holding other blanks (an em
// space) is not empty.
QString tidyWhitespace(const QString& text);

// The day of `date` in `timeZone` as "yyyy-MM-dd", Gregorian with ASCII
// digits whatever the user's locale. An invalid zone counts as the system's.
QString day(const QDateTime& date, const QTimeZone& timeZone);

// The short label that names an item in problems: the day, then a blank and
// the first non-empty line of the title (or of the body when the title is
// absent or blank), cut to 39 characters and "…" when it is longer than 40.
// The day alone when there is no line.
QString label(const QDateTime& date, const QTimeZone& timeZone, const std::optional<QString>& title,
              const QString& body);

// "1 photo", "0 photos", "2 entries", "2 days", "2 other files": the count in
// plain decimal and the noun, made plural for every count but exactly 1 (a
// final "y" not after "a" becomes "ies").
QString counted(qint64 count, const QString& noun);

// A size for a message: "16 GB", "1.5 GB" (three digits at most, whole
// gigabytes from a thousand on) from a gigabyte on, else whole megabytes,
// "50 MB"; units of 1,024.
QString sizeText(qint64 bytes);

// The 64-bit FNV-1a hash of the text's UTF-8 bytes, as 16 lower-case
// hexadecimal digits with leading zeros. Import keys are made of it, so its
// output must never change.
QString fnv1a(const QString& text);

// The text of a Markdown heading line ("# Title", "### Notes ###"): one to six
// "#" at the very start followed by a space or a tab; the rest with spaces,
// tabs and "#" trimmed from both ends, possibly empty. Absent for any other
// line, one that begins with a blank included.
std::optional<QString> headingText(QStringView line);

struct DerivedTitle {
    std::optional<QString> title;
    QString body;

    bool operator==(const DerivedTitle&) const = default;
};

// A title for a body that has none, from its first non-blank line:
// - a heading gives its text (at most 200 characters, whatever `maxLength`)
//   and leaves the rest of the body, tidied, or the heading text itself when
//   nothing else remains;
// - a plain line of at most `maxLength` characters, once emphasis ("*", "_")
//   and spaces are trimmed, gives that line and leaves the body unchanged,
//   but only when more non-blank text follows it.
// Otherwise no title and the body unchanged.
DerivedTitle deriveTitle(const QString& body, qsizetype maxLength);

// Tags lower-cased, trimmed, with inner runs of whitespace and newlines as one
// space; empty ones and repeats dropped (canonically equivalent spellings
// count as repeats), the rest in the order of first occurrence. A "#" is a
// plain character.
QStringList normalizeTags(const QStringList& tags);

// Whether the text is empty once whitespace and newlines are trimmed.
bool isBlankText(QStringView text);

// The text without the blanks, or the whitespace and newlines, at either end.
QString trimmedBlanks(QStringView text);
QString trimmedWhitespace(QStringView text);

} // namespace ImportText

} // namespace jg
