#pragma once

#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace jg {

// Every text that goes into the refiner's requests to the language model: the
// system prompts, the two styles that choose among them (spoken and typed
// entries) and the layout of the user messages. The wording is behaviour: the
// titles, tags and moods users see follow from it, and the JSON keys the
// prompts ask for are the keys the refiner reads back.
namespace Prompts {

// What differs between spoken and typed entries.
struct Style {
    QString tidy;                // system prompt when the text is tidied in one piece
    QString chunk;               // system prompt for each part of a text tidied in parts
    QString metadata;            // system prompt of the labelling request
    QString textLabel;           // heading of the entry text in the user message
    QString dateLabel;           // label of the date line
    QString knownLanguageNote;   // remark after a known language code
    QString unknownLanguageNote; // remark when no language code is known
    QString emptyMessage;        // error text for a text that is empty after trimming

    bool operator==(const Style&) const = default;
};

// System prompts for spoken entries.
const QString& tidy();
const QString& chunk();
const QString& metadata();
// System prompts for typed entries.
const QString& typedTidy();
const QString& typedChunk();
const QString& typedMetadata();

const Style& voice();
const Style& typed();
// Typed entries use `typed`, everything else `voice`.
const Style& forSource(EntrySource source);

// The system and user message of one chat request.
struct Messages {
    QString system;
    QString user;

    bool operator==(const Messages&) const = default;
};

// Characters of the previous part's end that a part's request carries.
inline constexpr qsizetype tailContextLength = 300;
// A labelling request sees texts up to this length whole...
inline constexpr qsizetype excerptLimit = 4000;
// ...and longer ones as their start and end around a "[…]" marker.
inline constexpr qsizetype excerptHead = 3000;
inline constexpr qsizetype excerptTail = 1000;

// The head of every user message of one refinement: the date line, written
// in English with a 24-hour clock in the given time zone, and the language
// line with the trimmed code or, when there is none, a note that leaves the
// language to the model. Two lines, no final line feed.
QString contextLines(const std::optional<QString>& languageCode, const QDateTime& createdAt,
                     const Style& style, const QTimeZone& timeZone);

// The tidy request for the part at `index` of `parts`. A single part is sent
// with the style's `tidy` prompt; each of several parts with its `chunk`
// prompt, its number, and (after the first) the end of the previous part's
// raw text as context.
Messages tidyMessages(const QStringList& parts, qsizetype index, const QString& context, const Style& style);

// The labelling request for a whole (trimmed) entry text.
Messages metadataMessages(const QString& text, const QString& context, const Style& style);

// The text whole when it has at most `excerptLimit` characters; otherwise its
// first `excerptHead` characters, a "[…]" marker between blank lines, and its
// last `excerptTail` characters.
QString metadataExcerpt(const QString& text);

} // namespace Prompts

} // namespace jg
