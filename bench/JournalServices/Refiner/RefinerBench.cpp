// Refining a 20,000-character transcript against a chat service that takes
// 200 ms to answer each call. The labelling call and a sliding window of four
// tidy calls run side by side, so the wall time is about two answer times
// (eight parts: two windows of four) rather than nine one after another.
// Reported beside the time: the most calls the service saw in flight at once
// and the calls one refinement makes.
#include "JournalCore/Support/SecretStore.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Refiner/DeepSeekRefiner.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <httplib.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <thread>

namespace {

constexpr auto answerTime = std::chrono::milliseconds(200);
constexpr qsizetype transcriptLength = 20'000;

// A chat-completions service on 127.0.0.1 that answers every call after
// `answerTime`, counting the calls it is answering at once.
class SlowChatService {
public:
    // Returns once the server is listening, so endpoint() is valid and the first request finds an
    // open port.
    SlowChatService()
    {
        // A handler keeps its pool thread for the whole sleep, so the pool size caps how many
        // calls can overlap. With fewer threads than the refiner has calls open, the peak would
        // show the server's limit instead of the refiner's.
        m_server.new_task_queue = [] {
            return new httplib::ThreadPool(16);
        };
        m_server.Post("/chat/completions",
                      [this](const httplib::Request& request, httplib::Response& response) {
                          // The increment returns the count with this call included, so a call
                          // that runs alone records a peak of 1.
                          const int now = ++m_inFlight;
                          ++m_calls;
                          int peak = m_peak.load();
                          // A failed exchange loads the stored peak into `peak` and the test runs
                          // again. With now = 5 and peak = 3, another thread may store 4 first:
                          // the exchange fails, peak becomes 4, and the next try stores 5. Had it
                          // stored 6, the loop would end and keep the 6.
                          while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
                          }
                          std::this_thread::sleep_for(answerTime);
                          // Lowered before the answer goes out, so a call the client starts on
                          // receiving this answer does not find this one still counted.
                          --m_inFlight;
                          // The two kinds of call share one path and are told apart by a phrase of
                          // the labelling prompt. If that prompt changes its wording, labelling
                          // calls get the tidy answer.
                          const bool label = request.body.find("You label entries") != std::string::npos;
                          response.set_content(completion(label).toStdString(), "application/json");
                      });
        // The system picks a free port. Binding comes before the thread starts, so m_port is
        // settled before another thread can run.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~SlowChatService()
    {
        // stop() makes listen_after_bind() return, which lets the join finish. Destroying a thread
        // that is still joinable would end the program.
        m_server.stop();
        m_thread.join();
    }

    // The handler and the listening thread hold this object's address, so it has to stay where it
    // was made.
    SlowChatService(const SlowChatService&) = delete;
    SlowChatService& operator=(const SlowChatService&) = delete;

    QUrl endpoint() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/chat/completions").arg(m_port)); }
    int peak() const { return m_peak.load(); }
    int calls() const { return m_calls.load(); }

private:
    static QByteArray completion(bool label)
    {
        // The answer is encoded to JSON text first and then placed as a string in `content`, so
        // the client decodes twice: the completion, then the message in it.
        const QJsonObject answer =
            label ? QJsonObject{{"title", "A walk by the river"},
                                {"summary", "Today I walked by the river."},
                                {"tags", QJsonArray{"walk", "river"}},
                                {"mood", "calm"},
                                {"language", "en"}}
                  : QJsonObject{{"tidy", "So today I walked along the river and thought about the week."}};
        const QJsonObject choice{
            {"index", 0},
            {"message", QJsonObject{{"role", "assistant"},
                                    {"content", QString::fromUtf8(
                                                    QJsonDocument(answer).toJson(QJsonDocument::Compact))}}},
            {"finish_reason", "stop"}};
        const QJsonObject body{{"id", "bench"},
                               {"object", "chat.completion"},
                               {"model", "deepseek-chat"},
                               {"choices", QJsonArray{choice}},
                               {"usage", QJsonObject{{"prompt_tokens", 900}, {"completion_tokens", 700}}}};
        return QJsonDocument(body).toJson(QJsonDocument::Compact);
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Handlers run on several pool threads at once while the benchmark thread reads the totals,
    // hence atomics.
    std::atomic<int> m_inFlight = 0;
    std::atomic<int> m_peak = 0;
    std::atomic<int> m_calls = 0;
};

// A spoken-style transcript: sentences in paragraphs of about 700 characters.
QString transcript()
{
    const QString sentences[] = {
        QStringLiteral("So today I walked along the river after work and, um, thought about the week ahead."),
        QStringLiteral("The call with Sam went better than I expected, we agreed to split the project."),
        QStringLiteral(
            "I keep telling myself to start earlier in the morning, maybe tomorrow I really will."),
        QStringLiteral("Dinner was quiet, just soup and bread, and then I read for an hour before bed."),
    };
    QString text;
    qsizetype paragraph = 0;
    for (int i = 0; text.size() < transcriptLength; ++i) {
        // The four sentences have 83, 78, 84 and 78 characters, 323 a round. Two rounds make 646,
        // and the ninth sentence passes 700 (729 in the first paragraph), so a full paragraph has
        // nine sentences. The joining spaces are not counted.
        if (paragraph > 700) {
            text += QStringLiteral("\n\n");
            paragraph = 0;
        } else if (!text.isEmpty()) {
            text += u' ';
        }
        text += sentences[i % 4];
        paragraph += sentences[i % 4].size();
    }
    // The loop stops at the first sentence that reaches the limit. The cut makes the length exact
    // and may fall inside a sentence.
    text.truncate(transcriptLength);
    return text;
}

void refineLongTranscript(benchmark::State& state)
{
    // Declared first and so destroyed last: the refiner and this function's hold on the session
    // are gone before the server stops. A new service for each run also starts the counters at
    // zero.
    SlowChatService service;
    jg::SessionConfiguration configuration = jg::ProviderSession::configuration();
    configuration.waitsForConnectivity = false;
    const auto session = std::make_shared<jg::HTTPSession>(configuration);
    const auto secrets = std::make_shared<jg::InMemorySecretStore>(
        QHash<jg::SecretKey, QString>{{jg::SecretKey::deepSeekAPIKey, QStringLiteral("sk-bench")}});
    jg::DeepSeekRefiner refiner(secrets, session, service.endpoint());
    const jg::RefineRequest request{transcript(), jg::EntrySource::voice, QStringLiteral("en"),
                                    QDateTime::currentDateTimeUtc()};

    // The transcript and the request are made before the loop, so only the refinement is timed.
    for (auto _ : state) {
        benchmark::DoNotOptimize(refiner.refine(request, {}));
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["characters"] = static_cast<double>(request.text.size());
    // The service counts calls over the whole run, so the total is divided by the iterations: 45
    // calls in five refinements give 9, and one_at_a_time_ms is then 9 * 200 = 1,800. The peak is
    // a maximum and is not divided.
    state.counters["calls_per_refinement"] = service.calls() / iterations;
    state.counters["peak_calls_in_flight"] = service.peak();
    state.counters["one_at_a_time_ms"] =
        service.calls() / iterations * static_cast<double>(answerTime.count());
}

} // namespace

// The benchmark thread may spend most of a refinement waiting, so wall time is the figure that
// matters, not its processor time. The fixed five iterations keep the run short, as each one lasts
// several hundred milliseconds.
BENCHMARK(refineLongTranscript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
