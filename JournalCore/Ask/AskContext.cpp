/*
 * Writes the user message of an Ask request from what retrieval chose. Each source is rendered
 * through the source template, the blocks are joined, and the result goes into the user template
 * with the dates, counts, language instruction and question. Both levels share one substitution
 * helper, so the order of each placeholder list is part of the behaviour.
 */
#include "JournalCore/Ask/AskContext.h"

#include "JournalCore/Ask/AskLanguage.h"
#include "JournalCore/Ask/AskPrompt.h"
#include "JournalCore/Ask/PromptDate.h"

#include <utility>

namespace jg {

namespace {

// Plain replacement, one placeholder after the other: a value inserted by an
// earlier step is itself open to the later ones, and nothing is escaped.
QString filled(QString text, const std::initializer_list<std::pair<QLatin1String, QString>>& values)
{
    for (const auto& [placeholder, value] : values) {
        text.replace(placeholder, value);
    }
    return text;
}

QString sourceBlock(const AskSource& source, const QTimeZone& timeZone)
{
    // A missing mood and an empty tag list both read "none", and an empty passage reads "(no
    // text)", so the model sees that nothing was recorded.
    return filled(
        AskPrompt::sourceTemplate(),
        {
            {QLatin1String("{{n}}"), QString::number(source.number)},
            {QLatin1String("{{id}}"), source.entryID},
            {QLatin1String("{{date}}"), PromptDate::dateTime(source.createdAt, timeZone)},
            {QLatin1String("{{title}}"), PromptDate::oneLine(source.title)},
            {QLatin1String("{{mood}}"), source.mood.value_or(QStringLiteral("none"))},
            {QLatin1String("{{tags}}"),
             source.tags.isEmpty() ? QStringLiteral("none") : source.tags.join(QLatin1String(", "))},
            {QLatin1String("{{text}}"),
             source.passage.isEmpty() ? QStringLiteral("(no text)") : source.passage},
        });
}

// The exclusive end less one second, so a period ending at midnight reads
// up to its last day.
QString rangeLine(const std::optional<AskDateRange>& range, const QTimeZone& timeZone)
{
    // The sentence below ends in its own line break, so without a period the placeholder leaves
    // neither text nor break behind.
    if (!range) {
        return QString();
    }
    // For February 2024 the interval ends at midnight on 1 March; one second less is 23:59:59 on
    // 29 February, the day then written.
    return QStringLiteral("The question is about ") + range->label + QStringLiteral(": ") +
           PromptDate::day(range->interval.start, timeZone) + QStringLiteral(" to ") +
           PromptDate::day(range->interval.end.addSecs(-1), timeZone) + QStringLiteral(".\n");
}

} // namespace

// Nothing is filtered or merged: position i here is position i in `sources`. AskAnswer::parse
// returns this list as usedEntryIDs.
QStringList AskContext::entryIDs() const
{
    QStringList ids;
    ids.reserve(sources.size());
    for (const AskSource& source : sources) {
        ids.append(source.entryID);
    }
    return ids;
}

QString AskContext::promptText(const std::optional<QString>& languageHint) const
{
    QStringList blocks;
    blocks.reserve(sources.size());
    for (const AskSource& source : sources) {
        blocks.append(sourceBlock(source, timeZone));
    }
    const QString entries =
        blocks.isEmpty() ? QStringLiteral("(no entries)") : blocks.join(QLatin1String("\n\n"));
    // The question is filled in last, so no later step searches the user's own words for
    // placeholders.
    return filled(AskPrompt::userTemplate(),
                  {
                      {QLatin1String("{{today}}"), PromptDate::day(now, timeZone)},
                      {QLatin1String("{{range}}"), rangeLine(range, timeZone)},
                      {QLatin1String("{{count}}"), QString::number(sources.size())},
                      {QLatin1String("{{total}}"), QString::number(totalEntries)},
                      {QLatin1String("{{entries}}"), entries},
                      {QLatin1String("{{language}}"), AskLanguage::instruction(question, languageHint)},
                      {QLatin1String("{{question}}"), question.trimmed()},
                  });
}

} // namespace jg
