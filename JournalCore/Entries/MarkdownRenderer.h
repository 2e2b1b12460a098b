#pragma once

#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QMap>
#include <QString>
#include <QStringList>

namespace jg {

// The human-readable twin of an entry: YAML front matter with its metadata, a
// heading with its title, the tidied text, its photos as image links and, where
// it differs, the original text. `entry.json` stays the record; this text is
// derived from it and rendered again on every save, for "entry.md", sync,
// export and copying. Pure functions: the same entry and prefix give the same
// text.
namespace MarkdownRenderer {

// The whole document, lines joined by "\n" and ending with exactly one "\n".
// Image links are `attachmentLinkPrefix` + "/" + the percent-encoded file name.
QString render(const Entry& entry, const QString& attachmentLinkPrefix);

// One "![](link)" line per attachment of kind "image", in stored order, then
// one empty line; nothing at all when there is no image.
QStringList imageLines(const Entry& entry, const QString& prefix);

// A relative path as a link destination: percent-encoded with the path
// characters kept. Parentheses stay only when they pair up, since an unpaired
// one would end the link early ("Smile )" must not cut the link short). A text
// that is not valid UTF-16 is returned unchanged.
QString linkDestination(const QString& path);

// Reads back the front matter that `render` writes (a subset of YAML): key to
// value text, list values joined with ", ", keys whose value is null or ~ left
// out. Absent when the text does not begin with a complete front matter.
std::optional<QMap<QString, QString>> frontMatter(const QString& markdown);

// Whether a scalar must be double-quoted to read back as the same text in YAML
// (empty, padded, starting with an indicator, holding ": " or " #", control
// characters, boolean or null words, numbers and dates).
bool needsQuoting(const QString& value);
// The value in double quotes with YAML escapes.
QString doubleQuoted(const QString& value);
// The value as written in the front matter: quoted when it needs to be.
QString scalar(const QString& value);
// A single- or double-quoted scalar read back; anything else unchanged.
QString unquote(const QString& value);
// Rounded to three decimals; whole numbers without a decimal point; "0" for
// values that are not finite.
QString formatNumber(double value);

} // namespace MarkdownRenderer

} // namespace jg
