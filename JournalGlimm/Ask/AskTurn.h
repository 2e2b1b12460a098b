#pragma once

#include "JournalCore/Ask/AskAnswer.h"
#include "JournalCore/Ask/AskSource.h"

#include <optional>
#include <QList>
#include <QString>
#include <QUuid>

namespace jg {

// One question of the Ask conversation with its outcome. It is in exactly one
// of three conditions: thinking (no answer, no error), answered (`answer`
// set) or failed (`error` set); only the last turn can be thinking.
struct AskTurn {
    // Every later result of the question finds its turn by this id.
    QUuid id;
    // Trimmed of white space at both ends.
    QString question;
    std::optional<AskAnswer> answer;
    // What the question was answered from; empty until retrieval finished.
    QList<AskSource> sources;
    // The sentence shown for a failure.
    std::optional<QString> error;
    bool isThinking = false;

    bool operator==(const AskTurn&) const = default;
};

} // namespace jg
