/*
 * Supplies the constant wording of a request as three texts, each assembled once from a list of
 * lines and then returned by reference. The system text is complete as it stands, while the other
 * two keep their {{...}} placeholders for the caller to fill. They depend on each other: the
 * system text tells the model to cite markers in the form that the source block prints.
 */
#include "JournalCore/Ask/AskPrompt.h"

#include <QStringList>

namespace jg::AskPrompt {

namespace {

// Joining puts line feeds only between items, so an empty item becomes a blank line and the last
// line stays open.
QString lines(const QStringList& lines)
{
    return lines.join(u'\n');
}

} // namespace

const QString& system()
{
    // Each list item is one line of the prompt; adjacent literals within an item merge, so their
    // breaks in the code add no line feed.
    static const QString text = lines({
        QStringLiteral("You answer questions about the author's own journal. You are given some of their "
                       "journal entries, each marked with a number like [#3]. Rules:"),
        QStringLiteral("- Answer only from these entries. Never invent people, events, dates or feelings."),
        QStringLiteral("- If the entries do not contain the answer, say so plainly and kindly in one or two "
                       "sentences (for example that you could not find it in these entries). Do not guess."),
        QStringLiteral(
            "- Cite the entries you used right after the sentence they support, with their markers "
            "exactly as given: [#3], or [#3][#5] for several. Never cite an entry you did not use."),
        QStringLiteral("- Speak to the author as \"you\" (in Indonesian \"kamu\"), warmly and simply, like a "
                       "friend who has read their journal. Keep it brief: usually two to five sentences; a "
                       "short list only when the question asks for several things."),
        QStringLiteral("- Use the dates in the entries when \"when\" matters; say dates naturally (e.g. \"on "
                       "Monday 19 October\")."),
        QStringLiteral(
            "- Keep the language of the question: an Indonesian question gets an Indonesian answer, "
            "an English question an English answer."),
        QStringLiteral("- No headings, no preamble, no list of sources at the end. Plain text only."),
    });
    return text;
}

const QString& userTemplate()
{
    // The empty strings set the entries apart with blank lines. An empty {{range}} leaves its line
    // starting at "Journal entries".
    static const QString text = lines({
        QStringLiteral("Today is {{today}}."),
        QStringLiteral("{{range}}Journal entries ({{count}} of {{total}}, most relevant first):"),
        QString(),
        QStringLiteral("{{entries}}"),
        QString(),
        QStringLiteral("{{language}}"),
        QStringLiteral("Question: {{question}}"),
    });
    return text;
}

const QString& sourceTemplate()
{
    // With {{n}} as 3 the block opens with [#3], the marker form the system text asks for, so a
    // change to the brackets or the # must be made in both.
    static const QString text = lines({
        QStringLiteral("[#{{n}}] {{date}} \u00B7 {{title}}"),
        QStringLiteral("id: {{id}}"),
        QStringLiteral("mood: {{mood}} \u00B7 tags: {{tags}}"),
        QStringLiteral("{{text}}"),
    });
    return text;
}

} // namespace jg::AskPrompt
