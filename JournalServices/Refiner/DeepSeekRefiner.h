#pragma once

#include "JournalCore/Pipeline/ServiceContracts.h"
#include "JournalServices/Http/HTTPSession.h"
#include "JournalServices/Http/ProviderAuth.h"
#include "JournalServices/Refiner/RefinementPrompts.h"
#include "JournalServices/Refiner/TolerantJSON.h"

#include <memory>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <stop_token>
#include <variant>

namespace jg {

// Turns the raw text of one entry (a transcript, or text the user typed) into
// a tidy text with a title, a summary, tags, a mood and a language, by asking
// the DeepSeek chat model, straight with the user's own key or through the
// product's AI proxy.
//
// One refinement is one labelling call on the whole text plus one tidy call
// per part of the text. Long texts are cut into parts that are tidied at most
// four at a time, in a sliding window, while the labelling call runs beside
// them; every finished leading run of parts is reported as a partial result,
// so the entry shows tidied text before the whole refinement is done. Any
// failed call cancels the others: a refinement either returns a complete
// Refinement or fails.
//
// Immutable once built: any number of refinements may run at once.
class DeepSeekRefiner final : public ProgressiveTextRefiner {
public:
    static constexpr const char* defaultModel = "deepseek-chat";
    static constexpr const char* proxyPath = "deepseek/chat/completions";
    static constexpr int metadataMaxTokens = 1024;
    static constexpr int tidyMaxTokens = 8192;

    // The vendor's chat-completions endpoint, used with an own key.
    static const QUrl& defaultEndpoint();
    // What a DeepSeek chat call tells ProviderAuth: the chat key slot and
    // "Authorization: Bearer …" at `endpoint`, or the proxy's DeepSeek route.
    static AuthTarget authTarget(const QUrl& endpoint);

    // A part's tidied text, by the part's index in text order.
    struct TidiedPart {
        qsizetype index = 0;
        QString tidy;
        bool operator==(const TidiedPart&) const = default;
    };
    // What one call of a refinement yields.
    using CallResult = std::variant<TolerantJSON::Metadata, TidiedPart>;

    // The bookkeeping of one refinement, kept by the refinement's own thread:
    // which part starts next, what each call answered, and how far the leading
    // run of tidied parts has been reported.
    class ResultCollector {
    public:
        explicit ResultCollector(QStringList parts);

        qsizetype totalParts() const { return m_parts.size(); }

        // The next part to start, if any is left; counts it as started.
        std::optional<qsizetype> startNextPart();

        // Keeps a call's result (a part's index is one this collector gave
        // out). A part that extends the finished leading run of parts gives a
        // report of that whole run with the raw text of the rest; no report
        // is due when the run covers every part and the labelling answer is
        // already in, since the final result follows.
        std::optional<PartialRefinement> take(const CallResult& result);

        // The labelling answer with the tidied parts joined by blank lines;
        // throws invalidResponse "DeepSeek returned no title" when the
        // labelling call never answered.
        Refinement refinement() const;

    private:
        QStringList m_parts;
        QList<std::optional<QString>> m_results;
        std::optional<TolerantJSON::Metadata> m_metadata;
        qsizetype m_nextIndex = 0;
        qsizetype m_reportedCount = 0;
    };

    // Own key, read from `secrets` at each refinement. `timeZone` is the zone
    // the recording time is written in; absent: the system's current zone.
    DeepSeekRefiner(std::shared_ptr<SecretStore> secrets, std::shared_ptr<HTTPSession> session, QUrl endpoint,
                    QString model = QString::fromLatin1(defaultModel),
                    std::optional<QTimeZone> timeZone = std::nullopt);
    // Any authorisation; `endpoint` is used only with an own key.
    DeepSeekRefiner(ProviderAuth auth, std::shared_ptr<HTTPSession> session, QUrl endpoint,
                    QString model = QString::fromLatin1(defaultModel),
                    std::optional<QTimeZone> timeZone = std::nullopt);

    const ProviderAuth& auth() const { return m_auth; }
    const std::shared_ptr<HTTPSession>& session() const { return m_session; }
    const QUrl& endpoint() const { return m_endpoint; }
    const QString& model() const { return m_model; }
    // Target size of one part, in user-perceived characters.
    qsizetype maxChunkChars() const { return 3000; }
    // Tidy calls in flight at once; the labelling call runs beside them.
    qsizetype maxConcurrentChunks() const { return 4; }
    const QTimeZone& timeZone() const { return m_timeZone; }

    // A spoken entry's transcript; the recording time heads every message.
    Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                      const QDateTime& recordedAt, std::stop_token stop) override;
    Refinement refine(const RefineRequest& request, std::stop_token stop) override;
    Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                      const QDateTime& recordedAt, const OnPartial& onPartial, std::stop_token stop) override;
    // Throws, before any request: missingAPIKey (own key), plan(signedOut)
    // (proxy without a session), then invalidResponse with the style's empty
    // message for a blank text. Afterwards the first failed call's error, as
    // the exchange reports it; a stop request gives cancelled. `onPartial`
    // runs on the calling thread, one report at a time, in increasing order of
    // completed parts, while the calls in flight go on.
    Refinement refine(const RefineRequest& request, const OnPartial& onPartial,
                      std::stop_token stop) override;

    // The head of every user message of a refinement: the date line in this
    // refiner's time zone and the language line.
    QString contextLines(const std::optional<QString>& languageCode, const QDateTime& createdAt,
                         const Prompts::Style& style) const;

private:
    ResolvedAuth resolveTarget() const;
    TolerantJSON::Metadata label(const QString& text, const QString& context, const Prompts::Style& style,
                                 const ResolvedAuth& target, std::stop_token stop) const;
    QString tidy(const QStringList& parts, qsizetype index, const QString& context,
                 const Prompts::Style& style, const ResolvedAuth& target, std::stop_token stop) const;
    QJsonObject complete(const QString& system, const QString& user, int maxTokens,
                         const ResolvedAuth& target, std::stop_token stop) const;

    ProviderAuth m_auth;
    std::shared_ptr<HTTPSession> m_session;
    QUrl m_endpoint;
    QString m_model;
    QTimeZone m_timeZone;
};

} // namespace jg
