#pragma once

#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace jg {

// One numbered entry of an Ask context: what the language model reads of it
// and what a citation chip shows.
struct AskSource {
    // 1-based; the number the prompt and the answer cite the entry by.
    qsizetype number = 0;
    QString entryID;
    QDateTime createdAt;
    // The trimmed title, or the entry's fallback title when it has none.
    QString title;
    std::optional<QString> mood;
    QStringList tags;
    QString passage;
    // True for the first sources, which carry their text rather than a snippet.
    bool isFullText = false;

    bool operator==(const AskSource&) const = default;
};

} // namespace jg
