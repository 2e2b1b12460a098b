#pragma once

#include "JournalCore/Pipeline/ServiceContracts.h"
#include "JournalServices/Http/HTTPSession.h"
#include "JournalServices/Http/ProviderAuth.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>
#include <QUrl>

namespace jg {

// Turns one recording into text with the ElevenLabs speech-to-text service,
// straight with the user's own key or through the product's AI proxy. The
// audio is uploaded as a multipart form streamed from a private scratch file,
// so a recording of any length is never held in memory whole.
//
// Immutable once built: any number of transcriptions may run at once, each
// with its own body file.
class ElevenLabsTranscriber final : public Transcriber {
public:
    // The recording's length in seconds, or nothing; callable from any thread.
    using AudioDuration = std::function<std::optional<double>(const QString& audioURL)>;

    struct MediaDescriptor {
        QString fileName;
        QString mimeType;
        bool operator==(const MediaDescriptor&) const = default;
    };

    static constexpr const char* model = "scribe_v2";
    static constexpr const char* provider = "elevenlabs/scribe_v2";
    static constexpr const char* proxyPath = "elevenlabs/speech-to-text";
    // Declares the recording's length to the proxy, which meters by it.
    static constexpr const char* audioSecondsHeader = "X-GL-Audio-Seconds";

    // The vendor's own endpoint, used with an own key.
    static const QUrl& defaultEndpoint();

    // Own key, read from `secrets` at each request.
    ElevenLabsTranscriber(std::shared_ptr<SecretStore> secrets, std::shared_ptr<HTTPSession> session,
                          QUrl endpoint);
    // Any authorisation; `endpoint` is ignored with the proxy, and
    // `audioDuration` is asked only with the proxy.
    ElevenLabsTranscriber(ProviderAuth auth, std::shared_ptr<HTTPSession> session, QUrl endpoint,
                          AudioDuration audioDuration = {});

    // How requests are authorised: an own key or the proxy's session token.
    const ProviderAuth& auth() const { return m_auth; }

    // Throws missingAPIKey, plan(signedOut), the upload body's storage errors,
    // network/cancelled for transport failures, the HTTP layer's rejections,
    // and invalidResponse for an answer that cannot be read. The body file is
    // removed on every way out.
    TranscriptionResult transcribe(const QString& audioURL, const std::optional<QString>& languageHint,
                                   std::stop_token stop) override;

    // Whole seconds declared to the proxy: the duration rounded up when it is
    // known and positive, else an estimate from the size (24,000 bytes a
    // second); never below 1.
    static qint64 declaredSeconds(std::optional<double> duration, qint64 byteSize);

    // The fixed file name and content type sent for the file's extension; the
    // file's own name never reaches the service.
    static MediaDescriptor mediaDescriptor(const QString& audioURL);

private:
    ProviderAuth m_auth;
    std::shared_ptr<HTTPSession> m_session;
    QUrl m_endpoint;
    AudioDuration m_audioDuration;
};

} // namespace jg
