#pragma once

#include "JournalCore/Ask/AskDateRange.h"
#include "JournalCore/Ask/AskSource.h"

#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace jg {

// What retrieval chose from the journal to answer one Ask question.
struct AskContext {
    // As the user typed it.
    QString question;
    // In prompt order; a source's number is its place here, from 1.
    QList<AskSource> sources;
    // The period the question names.
    std::optional<AskDateRange> range;
    // Live entries of the whole journal when the question was asked.
    qsizetype totalEntries = 0;
    // Whether any entry scored on the question's terms.
    bool matchedKeywords = false;
    QDateTime now;
    // The zone every date of the prompt is written in.
    QTimeZone timeZone = QTimeZone::utc();

    bool operator==(const AskContext&) const = default;

    // The sources' entry ids, in source order.
    QStringList entryIDs() const;

    // The user message of the Ask request. `languageHint` is the language
    // the author usually writes in, when known.
    QString promptText(const std::optional<QString>& languageHint) const;
};

} // namespace jg
