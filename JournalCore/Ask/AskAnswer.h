#pragma once

#include <QString>
#include <QStringList>

namespace jg {

struct AskContext;

// The assistant's answer to one Ask question, as the user sees it: the
// model's citations ([#4], [#3][#5]) renumbered by first citation ([1],
// [1, 2]), so that number k in `text` stands for citedEntryIDs[k - 1].
struct AskAnswer {
    QString text;
    // Each cited entry once, in the order of its first citation.
    QStringList citedEntryIDs;
    // Every source the model was given, in source order, cited or not.
    QStringList usedEntryIDs;

    bool operator==(const AskAnswer&) const = default;

    // The answer made of the model's raw reply to `context`'s prompt: a code
    // fence around the whole reply removed, citations of numbers no source
    // carries dropped with the spaces before them, spaces before
    // punctuation and at line ends removed. Never fails; a reply of nothing
    // but invalid citations, fences or blanks gives an empty text.
    static AskAnswer parse(const QString& reply, const AskContext& context);
};

} // namespace jg
