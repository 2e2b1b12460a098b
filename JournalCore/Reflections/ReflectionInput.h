#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Insights/Insights.h"

#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace jg {

// One week's entries condensed for the language model that writes the week's
// reflection: at most 25 of them, spread over the week and oldest first, each
// with its text cut to 1,200 characters, and totals that still cover every
// entry of the week. A plain value built by pure functions; any thread may
// build it and hand it on.
struct ReflectionInput {
    static constexpr qsizetype maxEntries = 25;
    static constexpr qsizetype maxCharsPerEntry = 1200;

    // One entry the model is shown.
    struct Item {
        QString entryID;
        QDateTime createdAt;
        // The trimmed title, or the entry's fallback title when that is blank.
        QString title;
        // The mood key of the entry's mood.
        std::optional<QString> mood;
        QStringList tags;
        // The tidy text when it is not blank, else the raw text; truncated.
        QString text;
        bool isTyped = false;
        double duration = 0;

        bool operator==(const Item&) const = default;
    };

    struct MoodCount {
        QString mood;
        qint64 count = 0;

        bool operator==(const MoodCount&) const = default;
    };

    QString weekID;
    // The day strings of the week's Monday and Sunday.
    QString weekStart;
    QString weekEnd;
    QList<Item> items;
    // Counted over all live entries of the week, not only the shown ones.
    qint64 entryCount = 0;
    qint64 voiceCount = 0;
    qint64 typedCount = 0;
    // Seconds spoken: the finite, non-negative durations of voice entries.
    double talkTime = 0;
    // Most frequent first, equal counts by key.
    QList<MoodCount> moodCounts;
    std::optional<QString> dominantLanguage;
    // Where the entries' dates are written in the prompt.
    QTimeZone timeZone = QTimeZone::utc();

    bool operator==(const ReflectionInput&) const = default;

    // The input for the week out of all the library's entries (deleted ones
    // and other weeks' are left out here); nothing for a week id that is not
    // valid. A week without entries gives an input without items.
    static std::optional<ReflectionInput> build(const QString& weekID, const QList<Entry>& entries,
                                                const CalendarContext& calendar,
                                                const Insights::MoodKey& moodKey);

    // The language most entries are in: the stored code, else one guessed
    // from the entry's text; equal counts go to the code first in text
    // order. Nothing when no entry has a language.
    static std::optional<QString> dominantLanguageOf(const QList<Entry>& entries);

    // The user message of the request, from ReflectionPrompt's templates.
    QString promptText() const;

    // The shown entries' ids, in the order the model sees them.
    QStringList entryIDs() const;
};

} // namespace jg
