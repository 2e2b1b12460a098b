/*
 * Uploads one recording as a multipart form and turns the JSON answer into a TranscriptionResult.
 * transcribe resolves the authorisation, writes the form to a scratch file, sends it, checks the
 * response and reads the text. The scratch file belongs to a guard that lives until transcribe
 * ends, because the request only names the file. Requests through the proxy also declare the
 * recording's length, worked out from its duration or, failing that, its size.
 */
#include "JournalServices/Speech/ElevenLabsTranscriber.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/LanguageCode.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalServices/Http/HTTPSend.h"
#include "JournalServices/Http/MultipartBody.h"
#include "JournalServices/Http/ResponseChecks.h"
#include "JournalServices/Speech/AudioFileInfo.h"

#include <cmath>
#include <QFileInfo>
#include <QUuid>

namespace jg {

namespace {

// One request carries the whole recording, so its idle time-out is generous.
constexpr double uploadTimeoutSeconds = 900;
// Rough bytes per second of a compressed recording, for the declared length
// when the duration is not known.
constexpr double bytesPerSecondEstimate = 24'000;

// A row has room for two extensions; a null second entry means there is only one, and the lookup
// skips it.
struct MediaRow {
    const char* extensions[2];
    const char* fileName;
    const char* mimeType;
};

// Extensions must be in lower case here, as mediaDescriptor lowers the file's suffix before it
// compares. Types not listed get the fallback at the end of that method.
constexpr MediaRow mediaRows[] = {
    {{"mp3", nullptr}, "audio.mp3", "audio/mpeg"},   {{"wav", nullptr}, "audio.wav", "audio/wav"},
    {{"caf", nullptr}, "audio.caf", "audio/x-caf"},  {{"aac", nullptr}, "audio.aac", "audio/aac"},
    {{"flac", nullptr}, "audio.flac", "audio/flac"}, {{"ogg", "oga"}, "audio.ogg", "audio/ogg"},
    {{"webm", nullptr}, "audio.webm", "audio/webm"},
};

// A boundary must not occur inside the parts it separates. A fresh random UUID for each upload
// makes a clash with the audio bytes practically impossible.
QString newBoundary()
{
    return QStringLiteral("JournalGlimm-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QList<MultipartBody::Field> formFields(const std::optional<QString>& languageHint)
{
    QList<MultipartBody::Field> fields = {
        {QStringLiteral("model_id"), QString::fromLatin1(ElevenLabsTranscriber::model)},
        {QStringLiteral("diarize"), QStringLiteral("false")},
        {QStringLiteral("tag_audio_events"), QStringLiteral("false")},
        {QStringLiteral("timestamps_granularity"), QStringLiteral("none")},
    };
    // The hint goes as the caller wrote it: the service accepts both two- and
    // three-letter codes.
    const QString hint = languageHint.value_or(QString()).trimmed();
    // Without a hint the field is left out altogether rather than sent empty.
    if (!hint.isEmpty()) {
        fields.append({QStringLiteral("language_code"), hint});
    }
    return fields;
}

// Deletes the upload body on every way out of a transcription.
class BodyFileGuard {
public:
    explicit BodyFileGuard(MultipartBody body) : m_body(std::move(body)) {}
    ~BodyFileGuard() { m_body.remove(); }
    // Not copyable: a copy's destructor would remove the file while the other guard's upload may
    // still need it.
    BodyFileGuard(const BodyFileGuard&) = delete;
    BodyFileGuard& operator=(const BodyFileGuard&) = delete;
    const MultipartBody& body() const { return m_body; }

private:
    MultipartBody m_body;
};

// A size that cannot be read does not stop the transcription. The 0 returned instead makes
// declaredSeconds give its minimum of 1 when the duration is unknown too.
qint64 sizeOrZero(const QString& audioURL)
{
    try {
        return AudioFileInfo::byteSize(audioURL);
    } catch (const JournalError&) {
        return 0;
    }
}

// A JSONCodingError from decoding or from reading either field becomes the same invalidResponse,
// so callers need not know the JSON layer's errors.
TranscriptionResult readAnswer(const QByteArray& body)
{
    QString text;
    std::optional<QString> languageCode;
    try {
        const JSONObjectReader answer(JSONCoding::sharedDecoder().decodeObject(body));
        text = answer.requiredString(QStringLiteral("text"));
        languageCode = answer.optionalString(QStringLiteral("language_code"));
    } catch (const JSONCodingError&) {
        throw JournalError::invalidResponse(
            QStringLiteral("ElevenLabs returned an unreadable transcription"));
    }
    // An empty transcript is returned as it is: the pipeline decides what it means.
    return TranscriptionResult{text.trimmed(), LanguageCode::normalized(languageCode),
                               QString::fromLatin1(ElevenLabsTranscriber::provider)};
}

} // namespace

const QUrl& ElevenLabsTranscriber::defaultEndpoint()
{
    static const QUrl url(QStringLiteral("https://api.elevenlabs.io/v1/speech-to-text"));
    return url;
}

ElevenLabsTranscriber::ElevenLabsTranscriber(std::shared_ptr<SecretStore> secrets,
                                             std::shared_ptr<HTTPSession> session, QUrl endpoint)
    : ElevenLabsTranscriber(ProviderAuth::ownKey(std::move(secrets)), std::move(session), std::move(endpoint))
{
}

ElevenLabsTranscriber::ElevenLabsTranscriber(ProviderAuth auth, std::shared_ptr<HTTPSession> session,
                                             QUrl endpoint, AudioDuration audioDuration)
    : m_auth(std::move(auth)), m_session(std::move(session)), m_endpoint(std::move(endpoint)),
      m_audioDuration(std::move(audioDuration))
{
}

TranscriptionResult ElevenLabsTranscriber::transcribe(const QString& audioURL,
                                                      const std::optional<QString>& languageHint,
                                                      std::stop_token stop)
{
    // Authorisation first: without a key or a session nothing is written or sent.
    const ResolvedAuth auth =
        m_auth.resolve(AuthTarget{SecretKey::elevenLabsAPIKey, m_endpoint, QStringLiteral("xi-api-key"),
                                  QString(), QString::fromLatin1(proxyPath)});

    // Only the extension of the recording's path shapes the declared name and type; the content is
    // not inspected.
    const MediaDescriptor media = mediaDescriptor(audioURL);
    // Keep this a named local: it is destroyed when transcribe returns or throws, after the send
    // has finished. A temporary would delete the body before it is sent.
    const BodyFileGuard upload(MultipartBody::make(formFields(languageHint), QStringLiteral("file"),
                                                   media.fileName, media.mimeType, audioURL,
                                                   PrivateScratch::folder(), newBoundary()));

    HTTPRequest request(auth.url, "POST", uploadTimeoutSeconds);
    request.setHeader(auth.headerName.toUtf8(), auth.headerValue.toUtf8());
    request.setHeader("Content-Type", upload.body().contentType().toUtf8());
    request.setHeader("Accept", "application/json");
    if (auth.isProxy) {
        const std::optional<double> duration = m_audioDuration ? m_audioDuration(audioURL) : std::nullopt;
        // The size is looked up even when the duration is known; declaredSeconds then ignores it.
        const qint64 seconds = declaredSeconds(duration, sizeOrZero(audioURL));
        request.setHeader(audioSecondsHeader, QByteArray::number(seconds));
    }
    request.bodyFile = upload.body().fileURL;

    HTTPResult result;
    try {
        // Whatever the session throws passes through mapTransportError, so callers see the mapped
        // error and not the session's own exception.
        result = m_session->data(request, std::move(stop));
    } catch (...) {
        throw HTTP::mapTransportError(std::current_exception());
    }
    // Validation stands outside the try, so a rejected response keeps its own error and is not
    // mapped as a transport failure. It comes before readAnswer, which expects the body of a
    // successful answer.
    HTTP::validate(result.response, result.body, auth.isProxy);
    return readAnswer(result.body);
}

// A duration of 61.2 gives 62. With no duration, 100,000 bytes give 100,000 / 24,000 = 4.17, so 5.
// With neither, the result is 1.
qint64 ElevenLabsTranscriber::declaredSeconds(std::optional<double> duration, qint64 byteSize)
{
    double seconds = 0;
    // NaN, infinite, zero and negative durations count as unknown and fall through to the estimate
    // from the size.
    if (duration && std::isfinite(*duration) && *duration > 0) {
        seconds = std::ceil(*duration);
    } else {
        seconds = std::ceil(static_cast<double>(std::max<qint64>(byteSize, 0)) / bytesPerSecondEstimate);
    }
    // A duration too long for a whole number is declared as the largest one.
    constexpr double largest = 9'007'199'254'740'992.0; // 2^53, exact in a double
    // The cap comes before the cast, because converting a double outside the range of qint64 is
    // undefined behaviour. The outer max lifts a result of 0 to 1.
    return std::max<qint64>(1, static_cast<qint64>(std::min(seconds, largest)));
}

ElevenLabsTranscriber::MediaDescriptor ElevenLabsTranscriber::mediaDescriptor(const QString& audioURL)
{
    // suffix() is the part after the last dot: "Take.1.OGA" gives "oga" and is sent as audio.ogg
    // with type audio/ogg.
    const QString extension = QFileInfo(audioURL).suffix().toLower();
    for (const MediaRow& row : mediaRows) {
        for (const char* candidate : row.extensions) {
            if (candidate && extension == QLatin1String(candidate)) {
                return {QString::fromLatin1(row.fileName), QString::fromLatin1(row.mimeType)};
            }
        }
    }
    // Anything not in the table, m4a and files without an extension included, is declared as
    // MPEG-4 audio.
    return {QStringLiteral("audio.m4a"), QStringLiteral("audio/mp4")};
}

} // namespace jg
