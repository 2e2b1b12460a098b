/*
 * Builds Ask answers and weekly reflections from fixed sentences filled with the caller's own
 * titles, tags and moods. answer and reflect wait out the delay, then hand over to the static
 * replyText and reflection, which can also be called directly for the text without the wait. The
 * wording depends on the input alone; the clock supplies the wait and the reflection's timestamp.
 */
#include "JournalGlimm/SelfTest/SelfTestAssistant.h"

#include "JournalCore/Ask/AskLanguage.h"

#include <algorithm>
#include <QHash>

namespace jg {

namespace {

const QString openQuote = QStringLiteral("\u201C");
const QString closeQuote = QStringLiteral("\u201D");
constexpr qsizetype mostThemes = 4;
constexpr qsizetype mostMoods = 2;

QString quoted(const QString& title)
{
    return openQuote + title + closeQuote;
}

// The markers must follow the order of the titles, because the parser maps them back to the
// sources by number. More than two titles would also take the default case, which reads the first
// two.
QString englishReply(const QStringList& titles)
{
    switch (titles.size()) {
    case 0:
        return QStringLiteral("I couldn't find that in your entries.");
    case 1:
        return QStringLiteral("That was ") + quoted(titles.at(0)) +
               QStringLiteral(" [#1]. It sounds like a warm day.");
    default:
        return QStringLiteral("Mostly ") + quoted(titles.at(0)) + QStringLiteral(" [#1], and also ") +
               quoted(titles.at(1)) + QStringLiteral(" [#2]. Small, good moments.");
    }
}

// Carries the same markers for the same number of titles as englishReply, so the citations do not
// depend on the language.
QString indonesianReply(const QStringList& titles)
{
    switch (titles.size()) {
    case 0:
        return QStringLiteral("Aku tidak menemukan itu di catatanmu.");
    case 1:
        return QStringLiteral("Terakhir kali ada di ") + quoted(titles.at(0)) +
               QStringLiteral(" [#1]. Kedengarannya hari yang hangat.");
    default:
        return QStringLiteral("Terakhir kali ada di ") + quoted(titles.at(0)) +
               QStringLiteral(" [#1], dan sebelumnya di ") + quoted(titles.at(1)) + QStringLiteral(" [#2].");
    }
}

// The four tags used most, equal counts in text order.
QStringList themesOf(const QList<ReflectionInput::Item>& items)
{
    QHash<QString, qsizetype> counts;
    for (const ReflectionInput::Item& item : items) {
        // A tag that occurs twice in one item counts twice.
        for (const QString& tag : item.tags) {
            ++counts[tag];
        }
    }
    QStringList tags = counts.keys();
    // QHash gives its keys in no fixed order, so the comparison by text is what makes the result
    // repeatable. Counts of walk 3, tea 1 and home 3 give home, walk, tea.
    std::sort(tags.begin(), tags.end(), [&counts](const QString& a, const QString& b) {
        const qsizetype countA = counts.value(a);
        const qsizetype countB = counts.value(b);
        return countA != countB ? countA > countB : a < b;
    });
    return tags.mid(0, mostThemes);
}

// Takes the first two moods as they come, without sorting, so the order of moodCounts decides
// which are named. Calm and tired give "Mostly calm and tired, with a few softer days."; a single
// mood appears without the "and".
QString moodLineOf(const QList<ReflectionInput::MoodCount>& moodCounts)
{
    QStringList moods;
    for (const ReflectionInput::MoodCount& count : moodCounts.mid(0, mostMoods)) {
        moods.append(count.mood);
    }
    if (moods.isEmpty()) {
        return QStringLiteral("A week without many moods noted.");
    }
    return QStringLiteral("Mostly ") + moods.join(QStringLiteral(" and ")) +
           QStringLiteral(", with a few softer days.");
}

QString reflectionText(const ReflectionInput& input)
{
    QStringList titles;
    for (const ReflectionInput::Item& item : input.items) {
        titles.append(item.title);
    }
    // Each name has a fallback, so the text is complete for any number of titles. With none, the
    // bullets read "a quiet start" and "a quiet end"; with A alone, all four names are A; with A
    // and B, second and third are both B; with four titles, the bullets are the second and third
    // and the closing name is the fourth.
    const QString first = titles.isEmpty() ? QStringLiteral("a quiet start") : titles.first();
    const QString last = titles.isEmpty() ? QStringLiteral("a quiet end") : titles.last();
    const QString second = titles.size() >= 2 ? titles.at(1) : first;
    const QString third = titles.size() >= 3 ? titles.at(2) : last;
    return QStringLiteral("This week began with ") + quoted(first) + QStringLiteral(" and ended with ") +
           quoted(last) + QStringLiteral(". In between there were ") + QString::number(input.entryCount) +
           QStringLiteral(" entries, and you came back to the same few things more than once.\n\n- ") +
           second + QStringLiteral("\n- ") + third +
           QStringLiteral("\n\nIt reads like a week of small steadiness, with room for the harder days too.");
}

} // namespace

// A null clock is replaced by the system one, because answer and reflect use m_clock without
// checking it.
SelfTestAssistant::SelfTestAssistant(double delay, std::shared_ptr<ModelClock> clock)
    : m_delay(delay), m_clock(clock ? std::move(clock) : ModelClock::system())
{
}

AskAnswer SelfTestAssistant::answer(const QString& question, const AskContext& context,
                                    const std::optional<QString>& /*language*/, std::stop_token stop)
{
    m_clock->sleepBlocking(m_delay, stop);
    // The same context goes to both calls, so the numbers in the reply refer to the sources the
    // parser sees. The language argument is ignored: the reply's language is guessed from the
    // question.
    return AskAnswer::parse(replyText(question, context), context);
}

Reflection SelfTestAssistant::reflect(const ReflectionInput& input, std::stop_token stop)
{
    m_clock->sleepBlocking(m_delay, stop);
    // The clock is read after the wait, so the reflection is dated when the delay ended, not when
    // it was requested.
    return reflection(input, m_clock->now());
}

QString SelfTestAssistant::replyText(const QString& question, const AskContext& context)
{
    QStringList titles;
    // mid() accepts a shorter list, so titles holds none, one or two entries, matching the three
    // cases of the reply functions.
    for (const AskSource& source : context.sources.mid(0, 2)) {
        titles.append(source.title);
    }
    const bool indonesian = AskLanguage::guess(question) == QStringLiteral("id");
    return indonesian ? indonesianReply(titles) : englishReply(titles);
}

Reflection SelfTestAssistant::reflection(const ReflectionInput& input, const QDateTime& now)
{
    // A missing dominant language becomes "en". The value does not affect the sentences, which are
    // English either way.
    return Reflection(input.weekID, input.weekStart, input.weekEnd, now, std::nullopt, 1,
                      QStringLiteral("mac"), input.dominantLanguage.value_or(QStringLiteral("en")),
                      QStringLiteral("self-test"), input.entryIDs(), reflectionText(input),
                      themesOf(input.items), moodLineOf(input.moodCounts),
                      QStringLiteral("What would you like more of next week?"));
}

} // namespace jg
