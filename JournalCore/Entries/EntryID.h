#pragma once

#include <optional>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace jg {

struct Entry;

// Entry ids: "yyyy-MM-dd_HHmmss_<suffix>", the creation time in the maker's
// time zone and a random suffix.
namespace EntryID {
// The 31 characters of made suffixes: no i, l, o, 0 or 1.
inline constexpr char suffixAlphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
inline constexpr int suffixLength = 5;

// Formats createdAt in the time zone (seconds truncated) and appends "_" and
// the suffix, which is used unchanged when given and otherwise drawn from the
// system's secure random source.
QString make(const QDateTime& createdAt, const QTimeZone& timeZone = QTimeZone::systemTimeZone(),
             const std::optional<QString>& suffix = std::nullopt);
// Four, two and two ASCII digits, "_", six ASCII digits, "_", 3 to 12 of a-z 0-9;
// the whole text, nothing before or after (not even a line break).
bool isValid(const QString& id);
// The first four characters: the year of a valid id.
QString yearFolder(const QString& id);
// The first six words of the display text, across its lines, or the
// creation time in the current locale's medium date and short time styles
// when it has none. The words are kept whole, however long.
QString fallbackTitle(const Entry& entry);
// How many words of the display text the fallback title takes.
inline constexpr qsizetype fallbackTitleWords = 6;
// The fallback title made of words: the display text's first six words
// joined with blanks; empty when it has no words. Only the start of a long
// text is read.
QString wordsTitle(const Entry& entry);
// The same title made from a start of the display text, when the start holds
// a word more than the title takes (so its last word is whole); absent
// otherwise. A caller holding the start spares reading a long text again.
std::optional<QString> wordsTitleOfStart(QStringView start);

// A list lays out many titles at once, and a title may be as long as a
// text (one stored elsewhere, or the words of a text without spaces): it
// shows at most this many characters and UTF-16 units of one, before an
// ellipsis.
inline constexpr qsizetype listedTitleCharacters = 80;
inline constexpr qsizetype listedTitleUnits = 320;
// The title itself when within both limits; otherwise cut at the last space
// in its second half, else after the last whole character that fits, and
// ended with "…".
QString cappedTitle(const QString& title);
} // namespace EntryID

} // namespace jg
