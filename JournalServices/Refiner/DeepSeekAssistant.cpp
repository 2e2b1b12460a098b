/*
 * Answers a question about the journal and writes a weekly reflection, each through one chat
 * completion. Both operations take the same path: settle the authorisation, refuse empty input,
 * send the prompt, then turn the reply into a value or throw when nothing usable came back. The
 * answer is requested as plain text, the reflection as a JSON object whose fields are read one by
 * one with fallbacks. The helpers at the top clean themes, languages and empty texts from the
 * model. Members are set in the constructor and only read afterwards, so calls share no changing
 * state of their own.
 */
#include "JournalServices/Refiner/DeepSeekAssistant.h"

#include "JournalCore/Ask/AskPrompt.h"
#include "JournalCore/Entries/LanguageCode.h"
#include "JournalCore/Reflections/ReflectionPrompt.h"
#include "JournalServices/Refiner/ChatCompletion.h"
#include "JournalServices/Refiner/DeepSeekRefiner.h"
#include "JournalServices/Refiner/TolerantJSON.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <utility>

namespace jg {

namespace {

// Accepts either shape a model may choose for a list. An array gives its strings and skips other
// elements, a string is split at commas, and anything else, such as a missing key, gives an empty
// list. The pieces are still raw: "Work, #work" yields "Work" and " #work".
QStringList themeCandidates(const QJsonValue& value)
{
    QStringList candidates;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (element.isString()) {
                candidates.append(element.toString());
            }
        }
    } else if (value.isString()) {
        candidates = value.toString().split(u',', Qt::SkipEmptyParts);
    }
    return candidates;
}

// Outer white space goes first, so that the hashes stand at the very start when they are counted.
// The second pass then removes white space and full stops from both ends: " ## Work. " becomes "##
// Work.", then " Work.", then "Work". A candidate made only of such characters ends up empty.
QString cleanTheme(const QString& candidate)
{
    QString theme = candidate.trimmed();
    qsizetype hashes = 0;
    while (hashes < theme.size() && theme.at(hashes) == u'#') {
        ++hashes;
    }
    theme = theme.sliced(hashes);
    const auto isEdge = [](QChar c) {
        return c.isSpace() || c == u'.';
    };
    qsizetype start = 0;
    qsizetype end = theme.size();
    while (start < end && isEdge(theme.at(start))) {
        ++start;
    }
    // Testing against start keeps the length passed to sliced from going negative when nothing but
    // edge characters is left.
    while (end > start && isEdge(theme.at(end - 1))) {
        --end;
    }
    return theme.sliced(start, end - start);
}

// A text value of the reply, none when it is empty.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty()) {
        return std::nullopt;
    }
    return text;
}

// Takes the reply's language only if it normalises to a two-letter code; otherwise the input's
// dominant language stands in, which may itself be absent.
std::optional<QString> replyLanguage(const QJsonObject& reply, const ReflectionInput& input)
{
    const std::optional<QString> code =
        LanguageCode::normalized(TolerantJSON::string(reply.value(QStringLiteral("language"))));
    if (code && code->size() == 2) {
        return code;
    }
    return input.dominantLanguage;
}

} // namespace

// Hands over to the constructor below, with the secret store wrapped as own-key authorisation.
DeepSeekAssistant::DeepSeekAssistant(std::shared_ptr<SecretStore> secrets, std::optional<QString> client,
                                     std::shared_ptr<HTTPSession> session, QUrl endpoint, QString model,
                                     Clock now, double deadlineSeconds)
    : DeepSeekAssistant(ProviderAuth::ownKey(std::move(secrets)), std::move(client), std::move(session),
                        std::move(endpoint), std::move(model), std::move(now), deadlineSeconds)
{
}

DeepSeekAssistant::DeepSeekAssistant(ProviderAuth auth, std::optional<QString> client,
                                     std::shared_ptr<HTTPSession> session, QUrl endpoint, QString model,
                                     Clock now, double deadlineSeconds)
    : m_auth(std::move(auth)), m_client(std::move(client)), m_session(std::move(session)),
      m_endpoint(std::move(endpoint)), m_model(std::move(model)),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_deadlineSeconds(deadlineSeconds)
{
}

AskAnswer DeepSeekAssistant::answer(const QString& question, const AskContext& context,
                                    const std::optional<QString>& language, std::stop_token stop)
{
    const ResolvedAuth target = resolveTarget();
    if (question.trimmed().isEmpty()) {
        throw JournalError::invalidResponse(QStringLiteral("The question is empty"));
    }
    // JSON mode is off because AskAnswer::parse reads the reply as text, with the context at hand.
    const QString reply = ChatCompletion::completeText(
        *m_session, m_model, AskPrompt::system(), context.promptText(language), answerMaxTokens, target,
        std::move(stop), {.temperature = answerTemperature, .jsonMode = false}, m_deadlineSeconds);
    AskAnswer parsed = AskAnswer::parse(reply, context);
    if (parsed.text.isEmpty()) {
        throw JournalError::invalidResponse(QStringLiteral("DeepSeek returned an empty answer"));
    }
    return parsed;
}

Reflection DeepSeekAssistant::reflect(const ReflectionInput& input, std::stop_token stop)
{
    const ResolvedAuth target = resolveTarget();
    if (input.items.isEmpty()) {
        throw JournalError::invalidResponse(QStringLiteral("No entries in week ") + input.weekID);
    }
    const QJsonObject reply = TolerantJSON::parseJSONObject(ChatCompletion::completeText(
        *m_session, m_model, ReflectionPrompt::system(), input.promptText(), reflectionMaxTokens, target,
        std::move(stop), {.temperature = reflectionTemperature, .jsonMode = true}, m_deadlineSeconds));

    QString text = TolerantJSON::string(reply.value(QStringLiteral("text"))).value_or(QString());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.isEmpty()) {
        throw JournalError::invalidResponse(QStringLiteral("DeepSeek returned no reflection text"));
    }
    // The camel-case key wins whenever it holds a text, even an empty one.
    std::optional<QString> moodSummary = TolerantJSON::string(reply.value(QStringLiteral("moodSummary")));
    if (!moodSummary) {
        moodSummary = TolerantJSON::string(reply.value(QStringLiteral("mood_summary")));
    }
    // One reading of the clock serves for both time stamps, so a new reflection carries two
    // identical ones.
    const QDateTime now = m_now();
    return Reflection(input.weekID, input.weekStart, input.weekEnd, now, now, 1, m_client,
                      replyLanguage(reply, input), QStringLiteral("deepseek/") + m_model, input.entryIDs(),
                      text, themes(reply.value(QStringLiteral("themes"))), nonEmpty(moodSummary),
                      nonEmpty(TolerantJSON::string(reply.value(QStringLiteral("question")))));
}

QStringList DeepSeekAssistant::themes(const QJsonValue& value)
{
    QStringList accepted;
    QSet<QString> seen;
    // Duplicates are found by their lower-case form while the cleaned spelling is stored, so
    // "Work, #work, Sleep" gives "Work" and "Sleep". Rejected candidates do not count towards the
    // limit.
    for (const QString& candidate : themeCandidates(value)) {
        const QString theme = cleanTheme(candidate);
        if (theme.isEmpty() || seen.contains(theme.toLower())) {
            continue;
        }
        seen.insert(theme.toLower());
        accepted.append(theme);
        if (accepted.size() == maxThemes) {
            break;
        }
    }
    return accepted;
}

ResolvedAuth DeepSeekAssistant::resolveTarget() const
{
    return m_auth.resolve(DeepSeekRefiner::authTarget(m_endpoint));
}

} // namespace jg
