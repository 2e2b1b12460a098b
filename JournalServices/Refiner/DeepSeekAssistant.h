#pragma once

#include "JournalCore/Ask/JournalAssistant.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalServices/Http/HTTPSession.h"
#include "JournalServices/Http/ProviderAuth.h"
#include "JournalServices/Refiner/ChatCompletion.h"

#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <stop_token>

namespace jg {

// The journal assistant on DeepSeek's chat model, straight with the user's
// own key or through the product's AI proxy with the session token. Every
// operation is one chat completion; the key or token is read afresh for
// each. Immutable once built: calls may run at once from several threads.
class DeepSeekAssistant final : public JournalAssistant {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr double answerTemperature = 0.3;
    static constexpr int answerMaxTokens = 1200;
    static constexpr double reflectionTemperature = 0.5;
    static constexpr int reflectionMaxTokens = 2048;
    static constexpr qsizetype maxThemes = 5;

    // Own key, read from `secrets` at each call. `client` is written into
    // reflections; `now` stamps them (the current time when not given).
    // `deadlineSeconds` bounds each whole exchange.
    DeepSeekAssistant(std::shared_ptr<SecretStore> secrets, std::optional<QString> client,
                      std::shared_ptr<HTTPSession> session, QUrl endpoint, QString model, Clock now = {},
                      double deadlineSeconds = ChatCompletion::timeoutSeconds);
    // Any authorisation; `endpoint` is used only with an own key.
    DeepSeekAssistant(ProviderAuth auth, std::optional<QString> client, std::shared_ptr<HTTPSession> session,
                      QUrl endpoint, QString model, Clock now = {},
                      double deadlineSeconds = ChatCompletion::timeoutSeconds);

    const ProviderAuth& auth() const { return m_auth; }
    const std::optional<QString>& client() const { return m_client; }
    const QUrl& endpoint() const { return m_endpoint; }
    const QString& model() const { return m_model; }

    // The parsed answer to the context's prompt; `question` only decides
    // whether there is a question at all. Throws, in this order: the route's
    // failures (missingAPIKey, plan(signedOut)); invalidResponse "The
    // question is empty" for a blank question, before any request; the
    // exchange's failures; invalidResponse "DeepSeek returned an empty
    // answer" when nothing is left of the reply once parsed.
    AskAnswer answer(const QString& question, const AskContext& context,
                     const std::optional<QString>& language, std::stop_token stop) override;

    // The week's reflection, version 1, stamped now. Throws, in this order:
    // the route's failures (missingAPIKey, plan(signedOut)); invalidResponse
    // "No entries in week <id>" for an input without items, before any
    // request; the exchange's failures; invalidResponse "DeepSeek returned
    // no reflection text" when the reply has no "text".
    Reflection reflect(const ReflectionInput& input, std::stop_token stop) override;

    // At most five themes from a reply's "themes": an array's strings or a
    // string's comma-separated pieces, each without leading "#", white space
    // and full stops at its ends; blank ones and repeats that differ only in
    // case are dropped, the first spelling kept.
    static QStringList themes(const QJsonValue& value);

private:
    ResolvedAuth resolveTarget() const;

    ProviderAuth m_auth;
    std::optional<QString> m_client;
    std::shared_ptr<HTTPSession> m_session;
    QUrl m_endpoint;
    QString m_model;
    Clock m_now;
    double m_deadlineSeconds;
};

} // namespace jg
