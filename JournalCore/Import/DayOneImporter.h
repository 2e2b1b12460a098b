#pragma once

#include "JournalCore/Import/ImportArchive.h"
#include "JournalCore/Import/ImportModel.h"

#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace jg {

// Reads a Day One JSON export into import items: a folder holding one or more
// JSON files with their photos/ and audios/ folders, or a single JSON file.
// Only reads; safe on any thread, and meant for a worker thread.
//
// The JSON is outside input and read strictly: a value of another JSON type
// than a key expects counts as missing (a number is never a text, 1 is not
// true), and an array with one element of the wrong type counts as missing as
// a whole. Media names are data: they are matched against the media folders'
// own listings, and nothing outside the export is ever returned.
namespace DayOneImporter {

// A JSON file larger than this is not loaded.
inline constexpr qint64 maxJSONFileBytes = qint64(1) << 30;

// The items of every JSON file of the export, in file order and within a file
// in entry order, the first of several entries with one key winning; the
// problems file by file. Throws ImportError::unsupportedFile for a file that
// is not ".json", ImportError::unreadable for a JSON file over
// maxJSONFileBytes or an export of more than `limits.maxEntries` entries,
// and ImportError::noEntries when no file held an "entries" array. Entries
// that cannot be read are problems, never errors. Files are read an entry at
// a time, so memory follows what the items hold, not the files' size.
ImportContents read(const QString& path, const ImportArchive::Limits& limits = {});

// The items and the reader's problems of one JSON file's entry objects.
// `journal` names the file in problems; media are looked up in the photos/
// and audios/ folders of `mediaRoot` (absent: the file has no media folders)
// and accepted only inside `exportRoot`.
ImportContents parse(const QList<QJsonObject>& entries, const QString& journal,
                     const std::optional<QString>& mediaRoot, const QString& exportRoot);

// MARK: - Field readers

// An entry's "creationDate": ISO 8601 with a zone, else
// "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-ddTHH:mm:ss.SSS"
// read as UTC; spaces and tabs around it are ignored. Absent otherwise,
// including for a day that does not exist.
std::optional<QDateTime> parseDate(const QString& text);

// A JSON number, or a text that spells a decimal number and nothing else, in
// the C locale whatever the user's. Absent for anything else (an undefined
// value is a missing key) and for a value that is not finite.
std::optional<double> number(const QJsonValue& value);

// The sort key of a photo: where its identifier first occurs in the entry's
// stored text; else its "orderInEntry" plus 1,000,000,000, so photos found
// in the text come first; else the largest key. An "orderInEntry" whose whole
// part would not fit a key counts as missing.
qint64 order(const QJsonObject& photo, const QString& text);

// Day One's Markdown as a body: CR LF as LF, moment embeds removed, moment
// links reduced to their labels, bare moment addresses removed, backslash
// escapes of ASCII punctuation undone, whitespace tidied.
QString cleanText(const QString& text);

// A recording's transcript, as stored: "transcription", then "transcript",
// each as a text or as an object's "text", the first that is not blank.
std::optional<QString> transcriptText(const QJsonObject& recording);

// "📍 Home Cafe, Bandung · 28 °C": up to two distinct parts of the place and
// the temperature rounded half away from zero; absent when neither is known.
std::optional<QString> placeLine(const std::optional<QJsonObject>& location,
                                 const std::optional<QJsonObject>& weather);

} // namespace DayOneImporter

} // namespace jg
