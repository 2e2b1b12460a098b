/*
 * Runs the speech-to-text client against a local HTTP server and checks what it sends, how it
 * reads answers and what it leaves on disk. The fixture points the scratch folder into a temporary
 * directory, so the server can list the upload files while a request is still open. The server
 * notes each request before it answers, so requests() already holds it when a successful
 * transcribe() returns. The tests at the end cover static helpers and need no server.
 */
#include "JournalServices/Speech/ElevenLabsTranscriber.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalServices/Http/ProviderSession.h"
#include "support/ErrorPrinter.h"
#include "support/QtPrinters.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <thread>

// Readable failures: gtest would otherwise print the bytes of the objects.
namespace jg {
// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of the
// type. A missing language prints as a dash.
static void PrintTo(const TranscriptionResult& result, std::ostream* out)
{
    *out << '"' << result.text.toStdString()
         << "\" language=" << result.languageCode.value_or("-").toStdString()
         << " provider=" << result.provider.toStdString();
}
} // namespace jg

using namespace jg;

namespace {

// The defaulted comparison lets tests compare whole lists of parts, which checks their order and
// number as well as their content.
struct ReceivedPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;
    bool operator==(const ReceivedPart&) const = default;
};

void PrintTo(const ReceivedPart& part, std::ostream* out)
{
    *out << part.name << " filename=" << part.fileName << " type=" << part.contentType
         << " content=" << part.content.substr(0, 40);
}

struct ReceivedRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::vector<ReceivedPart> parts; // in the order they were sent
    QStringList scratchFilesDuringRequest;

    // Gives the value only when the header was sent exactly once. A repeated header reads as
    // absent, so comparing with an expected value fails for duplicates too.
    std::optional<std::string> header(const std::string& name) const
    {
        if (headers.count(name) != 1) {
            return std::nullopt;
        }
        return headers.find(name)->second;
    }
};

// The defaults let a case name just a status and a body. Cases that are not JSON give their own
// content type.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

// A stand-in for the speech-to-text service and the AI proxy on 127.0.0.1.
// It reads the multipart body part by part in the order sent (the order of
// the form's fields matters here, so parts are not filed by name), and notes
// which upload files sit in the scratch folder while the request is in flight.
class FakeSpeechService {
public:
    explicit FakeSpeechService(QString scratchFolder) : m_scratchFolder(std::move(scratchFolder))
    {
        // The pattern accepts any path, so a request to a wrong address is still recorded and the
        // test can show where it went. Taking a ContentReader hands the body over unread, which
        // keeps the parts in the order they were sent.
        m_server.Post(".*",
                      [this](const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& content) { handle(request, response, content); });
        // The system picks a free port. Binding happens before the thread starts, so url() has the
        // right port as soon as the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only reaches a server that is already listening.
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~FakeSpeechService()
    {
        // Handlers waiting in handle() are let go first. Then stop() ends the listening loop, and
        // only after that can join() return.
        release();
        m_server.stop();
        m_thread.join();
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

    // The answer stays in force for all later requests until another one replaces it.
    void reply(Reply answer)
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(answer);
    }

    // Holds each request until `count` requests have arrived (or release()).
    void holdUntil(int count)
    {
        std::lock_guard lock(m_mutex);
        m_holdUntil = count;
    }

    // This lasts for the rest of the server's life, since nothing sets the flag back.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    // Waits until a request has arrived (for cancelling mid-flight).
    bool waitForArrival()
    {
        // Returns at once if a request came in earlier, because the condition is checked before
        // waiting and the count is never reset. False means that none came within 30 seconds.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_arrived > 0; });
    }

    // Returns a copy made under the lock, since handler threads may still be adding to the list.
    std::vector<ReceivedRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void handle(const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader& content)
    {
        ReceivedRequest received{request.method, request.path, request.headers, {}, {}};
        if (request.is_multipart_form_data()) {
            // The first callback opens a new part and the second adds bytes to the latest one. It
            // has to append, because the content of one part may arrive in several pieces.
            content(
                [&](const httplib::MultipartFormData& part) {
                    received.parts.push_back({part.name, part.filename, part.content_type, {}});
                    return true;
                },
                [&](const char* data, size_t size) {
                    received.parts.back().content.append(data, size);
                    return true;
                });
        } else {
            // The body is read and dropped, so no unread bytes stay on the connection.
            content([](const char*, size_t) { return true; });
        }
        // Taken after the whole body was read and before any answer, while the client is still
        // waiting. The folder is listed without holding the lock.
        received.scratchFilesDuringRequest = QDir(m_scratchFolder).entryList(QDir::Files | QDir::Hidden);

        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        // Waiting gives up the mutex, so other requests can arrive meanwhile. With holdUntil(2)
        // the first request waits at a count of 1, and the second raises it to 2 and lets both go
        // on. The limit of 30 seconds keeps a request that is never released from hanging the test
        // run.
        m_changed.wait_for(lock, std::chrono::seconds(30),
                           [this] { return m_released || m_arrived >= m_holdUntil; });
        // Requests are listed in the order they finish waiting, which can differ from the order of
        // arrival when several are held.
        m_requests.push_back(received);
        response.status = m_reply.status;
        response.set_content(m_reply.body, m_reply.contentType.c_str());
    }

    QString m_scratchFolder;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Guards the answer, the recorded requests, the counts and the release flag, which test
    // threads and handler threads share. It is mutable so that the const requests() can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Reply m_reply{200, R"({"text":"ok"})"};
    std::vector<ReceivedRequest> m_requests;
    int m_holdUntil = 0;
    int m_arrived = 0;
    bool m_released = false;
};

// Bytes that look like multipart syntax must reach the service unchanged.
QByteArray sampleAudio()
{
    // The length is given because the text contains zero bytes, where a plain C string would end.
    QByteArray audio("ID3\x04\x00\x00", 6);
    audio += "\r\n--JournalGlimm-not-a-boundary\r\n\r\n";
    // Runs through all 256 byte values eleven times and then 184 more, so line breaks and zeros
    // are among them.
    for (int i = 0; i < 3000; ++i) {
        audio += char(i % 256);
    }
    return audio;
}

// An empty result means that the operation finished without an error. Exceptions of other types
// are not caught here.
std::optional<JournalError> thrownBy(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const JournalError& error) {
        return error;
    }
    return std::nullopt;
}

// These come first in every form, in this order. The optional language and then the file follow
// them, and tests append those to a copy.
const std::vector<ReceivedPart> fixedFields = {
    {"model_id", "", "", "scribe_v2"},
    {"diarize", "", "", "false"},
    {"tag_audio_events", "", "", "false"},
    {"timestamps_granularity", "", "", "none"},
};

class ElevenLabsTranscriberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_scratch = m_folder.filePath("scratch");
        // Set before any client exists. The folder itself is not created here, which lets a test
        // check that a refused call does not create it either.
        PrivateScratch::setFolderOverride(m_scratch);
        m_service = std::make_unique<FakeSpeechService>(m_scratch);
        SessionConfiguration configuration = ProviderSession::configuration();
        configuration.waitsForConnectivity = false;
        m_session = std::make_shared<HTTPSession>(configuration);
        m_secrets = std::make_shared<InMemorySecretStore>();
    }

    void TearDown() override
    {
        // No way out of a transcription leaves its upload body behind.
        EXPECT_EQ(scratchFiles(), QStringList());
        // Closing the client's kept-alive connections first lets the fake stop at once.
        m_session.reset();
        m_service.reset();
        // The override outlives the fixture, so it is cleared before the temporary folder is
        // deleted and a later test could be pointed at it.
        PrivateScratch::setFolderOverride(QString());
    }

    // Writes beside the scratch folder and not into it, so the source audio never counts as a
    // leftover upload body.
    QString writeAudio(const QString& name, const QByteArray& bytes = sampleAudio()) const
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Hidden files are included so that a leftover with a leading dot would show up. A folder that
    // does not exist gives an empty list.
    QStringList scratchFiles() const { return QDir(m_scratch).entryList(QDir::Files | QDir::Hidden); }

    // Puts the key into the secret store shared by the whole test, replacing the one before, and
    // passes it on as given, padding included.
    ElevenLabsTranscriber ownKeyClient(const QString& key = QStringLiteral("sk-test"))
    {
        m_secrets->setSecret(key, SecretKey::elevenLabsAPIKey);
        return ElevenLabsTranscriber(m_secrets, m_session, m_service->url("/v1/speech-to-text"));
    }

    ElevenLabsTranscriber proxyClient(std::optional<QString> token,
                                      ElevenLabsTranscriber::AudioDuration duration = {})
    {
        // The extra slashes at the end are deliberate. The request still has to go to
        // /api/v1/ai/elevenlabs/speech-to-text with single slashes.
        auto auth = ProviderAuth::proxy([token] { return token; }, m_service->url("/api/v1/ai///"));
        // The direct address is passed as well, so the path seen by the server shows that the
        // proxy's address takes its place.
        return ElevenLabsTranscriber(auth, m_session, m_service->url("/v1/speech-to-text"),
                                     std::move(duration));
    }

    QTemporaryDir m_folder;
    QString m_scratch;
    std::unique_ptr<FakeSpeechService> m_service;
    std::shared_ptr<HTTPSession> m_session;
    std::shared_ptr<InMemorySecretStore> m_secrets;
};

TEST_F(ElevenLabsTranscriberTest, OwnKeyUploadCarriesTheFormFieldsBoundaryAndVendorHeaders)
{
    m_service->reply({200, R"({"text":" hi ","language_code":"ind"})"});
    const QString audio = writeAudio("Morning walk.MP3");

    // The key and the language hint are both padded, and the checks below expect them trimmed in
    // the request.
    const TranscriptionResult result =
        ownKeyClient(" sk-test \n").transcribe(audio, QStringLiteral("  id \n"), {});

    // The answer " hi " is trimmed, and the three-letter code "ind" comes back as "id".
    EXPECT_EQ(result, (TranscriptionResult{"hi", QString("id"), "elevenlabs/scribe_v2"}));
    const auto requests = m_service->requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/speech-to-text");
    EXPECT_EQ(request.header("xi-api-key"), "sk-test");
    EXPECT_EQ(request.header("Accept"), "application/json");
    // The bearer token and the declared seconds belong to the proxy, so a request with the user's
    // own key must carry neither.
    EXPECT_FALSE(request.headers.count("Authorization"));
    EXPECT_FALSE(request.headers.count("X-GL-Audio-Seconds"));

    const QString contentType = QString::fromStdString(request.header("Content-Type").value_or(""));
    // The boundary ends in a UUID in upper case without braces. The pattern is anchored at both
    // ends, so nothing else may follow it.
    const QRegularExpression expectedType(
        "^multipart/form-data; "
        "boundary=JournalGlimm-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(expectedType.match(contentType).hasMatch()) << contentType.toStdString();

    std::vector<ReceivedPart> expectedParts = fixedFields;
    expectedParts.push_back({"language_code", "", "", "id"});
    const QByteArray bytes = sampleAudio();
    // "Morning walk.MP3" is sent as "audio.mp3". Only the type is taken from the file's name, and
    // the name itself does not leave the machine.
    expectedParts.push_back({"file", "audio.mp3", "audio/mpeg", bytes.toStdString()});
    EXPECT_EQ(request.parts, expectedParts);

    // The body was streamed from one private upload file, removed afterwards.
    ASSERT_EQ(request.scratchFilesDuringRequest.size(), 1);
    // The 36 characters are the 32 digits and 4 hyphens of a UUID.
    EXPECT_TRUE(QRegularExpression("^gl-upload-[0-9A-F-]{36}\\.multipart$")
                    .match(request.scratchFilesDuringRequest[0])
                    .hasMatch());
}

TEST_F(ElevenLabsTranscriberTest, ProxyUploadCarriesTheBearerTokenAndDeclaredSeconds)
{
    m_service->reply({200, R"({"text":"Halo semua","language_code":"ind"})"});
    // Without an extension the file is declared as audio.m4a with the type audio/mp4.
    const QString audio = writeAudio("note");
    QStringList askedFor;
    auto client = proxyClient(QStringLiteral(" token-1 \n"), [&askedFor](const QString& url) {
        askedFor.append(url);
        return std::optional<double>(61.01);
    });

    const TranscriptionResult result = client.transcribe(audio, std::nullopt, {});

    EXPECT_EQ(result.text, "Halo semua");
    // The list holds one entry, so the duration is asked for once and with the path that was
    // passed in.
    EXPECT_EQ(askedFor, QStringList{audio});
    const auto requests = m_service->requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& request = requests[0];
    EXPECT_EQ(request.path, "/api/v1/ai/elevenlabs/speech-to-text");
    EXPECT_EQ(request.header("Authorization"), "Bearer token-1");
    // A duration of 61.01 seconds is rounded up to whole seconds.
    EXPECT_EQ(request.header("X-GL-Audio-Seconds"), "62");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_FALSE(request.headers.count("xi-api-key"));
    EXPECT_TRUE(QString::fromStdString(request.header("Content-Type").value_or(""))
                    .startsWith("multipart/form-data; boundary=JournalGlimm-"));

    std::vector<ReceivedPart> expectedParts = fixedFields;
    expectedParts.push_back({"file", "audio.m4a", "audio/mp4", sampleAudio().toStdString()});
    EXPECT_EQ(request.parts, expectedParts);
}

TEST_F(ElevenLabsTranscriberTest, ProxyWithoutADurationDeclaresSecondsFromTheFileSize)
{
    // Without a duration the client counts 24,000 bytes as one second and rounds up: 48,000 bytes
    // would be 2 seconds, and one byte more makes 3.
    const QString audio = writeAudio("long.m4a", QByteArray(48'001, 'a'));
    proxyClient(QStringLiteral("token")).transcribe(audio, std::nullopt, {});
    // Here a duration callback is set but knows no answer, which must lead to the same estimate as
    // having no callback.
    proxyClient(QStringLiteral("token"), [](const QString&) {
        return std::optional<double>();
    }).transcribe(audio, std::nullopt, {});

    const auto requests = m_service->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("X-GL-Audio-Seconds"), "3");
    EXPECT_EQ(requests[1].header("X-GL-Audio-Seconds"), "3");
}

TEST_F(ElevenLabsTranscriberTest, LanguageHintIsSentTrimmedAndOnlyWhenNotBlank)
{
    const QString audio = writeAudio("a.wav");
    // Each pair holds the hint and the field value expected in the form. An empty second entry
    // means that the field must be left out, not sent blank.
    const std::pair<std::optional<QString>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("  \n\t"), std::nullopt},
        {QStringLiteral(" EN-us\n"), "EN-us"},
        {QStringLiteral("ind"), "ind"},
    };
    auto client = ownKeyClient();
    // The calls run one after another, so the request at an index belongs to the case at the same
    // index.
    for (const auto& [hint, sent] : cases) {
        client.transcribe(audio, hint, {});
    }

    const auto requests = m_service->requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (size_t i = 0; i < requests.size(); ++i) {
        ASSERT_FALSE(requests[i].parts.empty());
        // Drops the last part, which is the file, so that just the form fields are compared.
        std::vector<ReceivedPart> fields(requests[i].parts.begin(), requests[i].parts.end() - 1);
        std::vector<ReceivedPart> expected = fixedFields;
        if (cases[i].second) {
            expected.push_back({"language_code", "", "", *cases[i].second});
        }
        EXPECT_EQ(fields, expected) << "case " << i;
        EXPECT_EQ(requests[i].parts.back().fileName, "audio.wav");
    }
}

TEST_F(ElevenLabsTranscriberTest, AnswersAreTrimmedAndTheirLanguageNormalised)
{
    struct Case {
        const char* body;
        TranscriptionResult expected;
    };
    // A language that is absent, null or blank gives no language and is no error. Text made of
    // whitespace alone is a valid, empty transcription.
    const Case cases[] = {
        {R"({"text":" hi ","language_code":"ind"})", {"hi", QString("id"), "elevenlabs/scribe_v2"}},
        {R"({"text":"\n Halo \t","language_code":"eng","language_probability":0.98,"words":[]})",
         {"Halo", QString("en"), "elevenlabs/scribe_v2"}},
        {R"({"text":"no language"})", {"no language", std::nullopt, "elevenlabs/scribe_v2"}},
        {R"({"text":"null language","language_code":null})",
         {"null language", std::nullopt, "elevenlabs/scribe_v2"}},
        {R"({"text":"blank language","language_code":" "})",
         {"blank language", std::nullopt, "elevenlabs/scribe_v2"}},
        {R"({"text":"   "})", {"", std::nullopt, "elevenlabs/scribe_v2"}},
    };
    const QString audio = writeAudio("a.m4a");
    auto client = ownKeyClient();
    for (const Case& c : cases) {
        m_service->reply({200, c.body});
        EXPECT_EQ(client.transcribe(audio, std::nullopt, {}), c.expected) << c.body;
    }
}

TEST_F(ElevenLabsTranscriberTest, UnreadableAnswersFailAndLeaveNoBodyFile)
{
    // All of these come with status 200, so the failure has to come from reading the body. A
    // language code of the wrong type spoils the answer even when the text is good, although null
    // is accepted there.
    const Reply replies[] = {
        {200, "<html><body>Gateway</body></html>", "text/html"},
        {200, "", "application/json"},
        {200, R"({"language_code":"en"})"},
        {200, R"({"text":null})"},
        {200, R"({"text":42})"},
        {200, R"({"text":"x","language_code":7})"},
        {200, R"(["text"])"},
    };
    const QString audio = writeAudio("a.m4a");
    auto client = ownKeyClient();
    for (const Reply& reply : replies) {
        m_service->reply(reply);
        EXPECT_EQ(thrownBy([&] { client.transcribe(audio, std::nullopt, {}); }),
                  JournalError::invalidResponse("ElevenLabs returned an unreadable transcription"))
            << reply.body;
        // Checked in each round, so a leftover is reported with the answer that caused it.
        // TearDown could only tell that something remained.
        EXPECT_EQ(scratchFiles(), QStringList()) << reply.body;
    }
}

TEST_F(ElevenLabsTranscriberTest, VendorRejectionsCarryTheStatusAndTheBodyText)
{
    // The vendor answers errors with a "detail" object or list.
    const std::string invalidKey = R"({"detail":{"status":"invalid_api_key","message":"Invalid API key"}})";
    const std::string validation =
        R"({"detail":[{"loc":["body","file"],"msg":"field required","type":"value_error.missing"}]})";
    const std::string busy =
        R"({"detail":{"status":"system_busy","message":"We are experiencing heavy traffic"}})";
    // The body text is passed on trimmed, as the busy case with its added line break shows, and a
    // blank body is replaced by a fixed phrase. The 302 has no target to follow and is reported
    // like any other rejection.
    const std::pair<Reply, JournalError> cases[] = {
        {{401, invalidKey}, JournalError::providerRejected(401, QString::fromStdString(invalidKey))},
        {{422, validation}, JournalError::providerRejected(422, QString::fromStdString(validation))},
        {{429, busy + "\n"}, JournalError::providerRejected(429, QString::fromStdString(busy))},
        {{500, " \n", "text/plain"}, JournalError::providerRejected(500, "No response body")},
        {{302, "", "text/plain"}, JournalError::providerRejected(302, "No response body")},
    };
    const QString audio = writeAudio("a.m4a");
    auto client = ownKeyClient();
    for (const auto& [reply, expected] : cases) {
        m_service->reply(reply);
        EXPECT_EQ(thrownBy([&] { client.transcribe(audio, std::nullopt, {}); }), expected) << reply.status;
        EXPECT_EQ(scratchFiles(), QStringList()) << reply.status;
    }
}

TEST_F(ElevenLabsTranscriberTest, ProxyRejectionsReadTheErrorEnvelope)
{
    // A 401 with this envelope becomes an expired session and drops the message. Otherwise the
    // code is trimmed, put in lower case and joined to the trimmed message, so " Rate_Limited "
    // and " Slow down " give "rate_limited: Slow down". Without a message the code stands alone,
    // and a body that is no envelope is used as it is.
    const std::pair<Reply, JournalError> cases[] = {
        {{401, R"({"error":{"code":"unauthorized","message":"Session expired"}})"},
         JournalError::plan(PlanBlock::sessionExpired)},
        {{429, R"({"error":{"code":" Rate_Limited ","message":" Slow down \n"}})"},
         JournalError::providerRejected(429, "rate_limited: Slow down")},
        {{402, R"({"error":{"code":"quota_exceeded"}})"},
         JournalError::providerRejected(402, "quota_exceeded")},
        {{502, "Bad gateway", "text/plain"}, JournalError::providerRejected(502, "Bad gateway")},
    };
    const QString audio = writeAudio("a.m4a");
    auto client = proxyClient(QStringLiteral("token"));
    for (const auto& [reply, expected] : cases) {
        m_service->reply(reply);
        EXPECT_EQ(thrownBy([&] { client.transcribe(audio, std::nullopt, {}); }), expected) << reply.status;
    }
}

TEST_F(ElevenLabsTranscriberTest, MissingCredentialsStopBeforeAnythingIsWrittenOrSent)
{
    const QString audio = writeAudio("a.m4a");
    for (const QString& key : {QString(), QStringLiteral(" \n")}) {
        EXPECT_EQ(thrownBy([&] { ownKeyClient(key).transcribe(audio, std::nullopt, {}); }),
                  JournalError::missingAPIKey(SecretKey::elevenLabsAPIKey));
    }
    m_secrets->setSecret(std::nullopt, SecretKey::elevenLabsAPIKey);
    EXPECT_EQ(thrownBy([&] {
                  // Built directly, because ownKeyClient() would store a key again and undo the
                  // removal above.
                  ElevenLabsTranscriber(m_secrets, m_session, m_service->url("/v1/speech-to-text"))
                      .transcribe(audio, std::nullopt, {});
              }),
              JournalError::missingAPIKey(SecretKey::elevenLabsAPIKey));
    // No token and a blank token both count as being signed out, which is a different error from
    // the expired session that a 401 gives.
    for (const std::optional<QString>& token : {std::optional<QString>(), std::optional<QString>(" \t\n")}) {
        EXPECT_EQ(thrownBy([&] { proxyClient(token).transcribe(audio, std::nullopt, {}); }),
                  JournalError::plan(PlanBlock::signedOut));
    }
    EXPECT_TRUE(m_service->requests().empty());
    // Not even the scratch folder was made.
    EXPECT_FALSE(QFileInfo::exists(m_scratch));
}

TEST_F(ElevenLabsTranscriberTest, MissingAudioFileIsAStorageProblemAndNothingIsSent)
{
    const QString missing = m_folder.filePath("gone.m4a");
    // The message names the file without its folder.
    EXPECT_EQ(thrownBy([&] { ownKeyClient().transcribe(missing, std::nullopt, {}); }),
              JournalError::storage("Upload source file is missing: gone.m4a"));
    EXPECT_TRUE(m_service->requests().empty());
}

TEST_F(ElevenLabsTranscriberTest, UnreachableServiceIsANetworkProblem)
{
    QUrl closed;
    {
        // Listening for a moment finds a port that is free. The listener closes at the end of the
        // block, so the connection is then refused.
        QTcpServer unused;
        ASSERT_TRUE(unused.listen(QHostAddress::LocalHost));
        closed = QUrl(QStringLiteral("http://127.0.0.1:%1/v1/speech-to-text").arg(unused.serverPort()));
    }
    m_secrets->setSecret(QStringLiteral("sk-test"), SecretKey::elevenLabsAPIKey);
    const QString audio = writeAudio("a.m4a");
    EXPECT_EQ(thrownBy([&] {
                  ElevenLabsTranscriber(m_secrets, m_session, closed).transcribe(audio, std::nullopt, {});
              }),
              JournalError::network("Cannot connect to the server"));
}

TEST_F(ElevenLabsTranscriberTest, CancellingMidUploadGivesCancelledAndRemovesTheBody)
{
    m_service->holdUntil(1'000); // answers only when released
    const QString audio = writeAudio("a.m4a");
    auto client = ownKeyClient();
    std::stop_source stop;
    // Written by the worker and read only after join(), so it needs no lock.
    std::optional<JournalError> error;
    std::thread worker(
        [&] { error = thrownBy([&] { client.transcribe(audio, std::nullopt, stop.get_token()); }); });
    // A request counts as arrived once its body has been read, so the client is waiting for the
    // answer when the stop is requested.
    ASSERT_TRUE(m_service->waitForArrival());
    stop.request_stop();
    // The server still holds its answer here, so it is the stop request that ends the call.
    // Releasing first could let the answer win.
    worker.join();
    m_service->release();

    EXPECT_EQ(error, JournalError::cancelled());
}

TEST_F(ElevenLabsTranscriberTest, ConcurrentTranscriptionsUseTheirOwnBodyFiles)
{
    // Neither request is answered until both have arrived, which makes sure that the two upload
    // files exist at the same time.
    m_service->holdUntil(2);
    const QString audio = writeAudio("a.m4a");
    // One client serves both threads, so this also exercises concurrent calls on the same object.
    auto client = ownKeyClient();
    std::thread first([&] { client.transcribe(audio, QStringLiteral("en"), {}); });
    std::thread second([&] { client.transcribe(audio, QStringLiteral("id"), {}); });
    first.join();
    second.join();

    const auto requests = m_service->requests();
    ASSERT_EQ(requests.size(), 2u);
    // The later arrival saw both bodies in the folder, under different names.
    const QStringList seen = requests[0].scratchFilesDuringRequest.size() == 2
                                 ? requests[0].scratchFilesDuringRequest
                                 : requests[1].scratchFilesDuringRequest;
    EXPECT_EQ(seen.size(), 2);
    // Both bodies arrive complete, so neither call overwrote or removed the file of the other.
    EXPECT_EQ(requests[0].parts.back().content, sampleAudio().toStdString());
    EXPECT_EQ(requests[1].parts.back().content, sampleAudio().toStdString());
}

TEST(ElevenLabsTranscriberStaticTest, MediaDescriptorFollowsTheExtensionOnly)
{
    using Media = ElevenLabsTranscriber::MediaDescriptor;
    // Only the part after the last dot of the file name counts, in any case: a.tar.wav is WAV, and
    // a dot in a folder name has no effect. An extension that is not known, such as opus, falls
    // back to m4a like a name without one.
    const std::pair<const char*, Media> cases[] = {
        {"/x/Recording.MP3", {"audio.mp3", "audio/mpeg"}}, {"/x/a.wav", {"audio.wav", "audio/wav"}},
        {"/x/a.caf", {"audio.caf", "audio/x-caf"}},        {"/x/a.AAC", {"audio.aac", "audio/aac"}},
        {"/x/a.flac", {"audio.flac", "audio/flac"}},       {"/x/a.ogg", {"audio.ogg", "audio/ogg"}},
        {"/x/a.oga", {"audio.ogg", "audio/ogg"}},          {"/x/a.webm", {"audio.webm", "audio/webm"}},
        {"/x/a.m4a", {"audio.m4a", "audio/mp4"}},          {"/x/noextension", {"audio.m4a", "audio/mp4"}},
        {"/x.mp3/inside", {"audio.m4a", "audio/mp4"}},     {"/x/a.mp3.opus", {"audio.m4a", "audio/mp4"}},
        {"/x/a.tar.wav", {"audio.wav", "audio/wav"}},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(ElevenLabsTranscriber::mediaDescriptor(path), expected) << path;
    }
}

TEST(ElevenLabsTranscriberStaticTest, DeclaredSecondsRoundUpAndNeverFallBelowOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // A positive, finite duration wins over the size, so 60.0 stays 60 whatever the size. Zero,
    // negative and non-finite durations fall back to the size at 24,000 bytes a second, and 72,001
    // bytes give 4. The result is at least 1 and at most 2 to the power of 53, the limit up to
    // which a double holds every whole number exactly.
    const std::tuple<std::optional<double>, qint64, qint64> cases[] = {
        {0.2, 0, 1},
        {61.01, 0, 62},
        {60.0, 999'999, 60},
        {1.0, 0, 1},
        {std::nullopt, 48'001, 3},
        {std::nullopt, 48'000, 2},
        {std::nullopt, 0, 1},
        {std::nullopt, -50, 1},
        {infinity, 48'001, 3},
        {-infinity, 48'001, 3},
        {nan, 48'001, 3},
        {0.0, 72'001, 4},
        {-5.0, 0, 1},
        {1e300, 0, 9'007'199'254'740'992},
    };
    for (const auto& [duration, size, expected] : cases) {
        // Prints -1 in place of a missing duration, since reading an empty optional is not
        // allowed.
        EXPECT_EQ(ElevenLabsTranscriber::declaredSeconds(duration, size), expected)
            << (duration ? *duration : -1) << " " << size;
    }
}

TEST(ElevenLabsTranscriberStaticTest, DefaultEndpointIsTheVendorsHttpsSpeechToTextPath)
{
    const QUrl& endpoint = ElevenLabsTranscriber::defaultEndpoint();
    EXPECT_EQ(endpoint.scheme(), "https");
    EXPECT_EQ(endpoint.path(), "/v1/speech-to-text");
}

} // namespace
