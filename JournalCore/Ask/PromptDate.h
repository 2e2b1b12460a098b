#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace jg {

// Dates and titles as prompts write them for the language model: fixed
// English patterns, whatever the user's locale, in the zone the author lives
// in. Pure functions, safe on any thread.
namespace PromptDate {

// "EEE d MMM yyyy" in "en_US_POSIX" ("Mon 28 Dec 2026").
QString day(const QDateTime& instant, const QTimeZone& timeZone);

// "EEE d MMM yyyy HH:mm" in "en_US_POSIX" ("Mon 28 Dec 2026 09:15").
QString dateTime(const QDateTime& instant, const QTimeZone& timeZone);

// The text's lines joined by single spaces (split at every line break, so
// CR LF leaves two), spaces and tabs trimmed at both ends; runs of spaces
// inside stay.
QString oneLine(const QString& text);

} // namespace PromptDate

} // namespace jg
