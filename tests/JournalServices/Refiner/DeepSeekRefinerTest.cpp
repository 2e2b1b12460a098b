/*
 * Checks how DeepSeekRefiner turns one raw text into a Refinement by running it against
 * FakeChatService, which records the calls it gets and can hold its answers back. A refinement
 * makes one label call and one tidy call per part, and the tests compare the messages sent, the
 * partial reports and the final result or error. Where the order of answers matters, the
 * refinement runs on a second thread while the test waits for the expected calls and then releases
 * answers by part number, with Reports collecting the progress. The last two tests feed the
 * ResultCollector directly, without network or threads.
 */
#include "JournalServices/Refiner/DeepSeekRefiner.h"

#include "JournalServices/Http/ProviderSession.h"
#include "support/BuildPaths.h"
#include "support/ErrorPrinter.h"
#include "support/FakeChatService.h"
#include "support/QtPrinters.h"

#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <QFile>
#include <QJsonArray>

namespace jg {
// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the same
// namespace as PartialRefinement. Both texts are cut to 60 characters because a raw remainder can
// run to thousands here.
static void PrintTo(const PartialRefinement& partial, std::ostream* out)
{
    *out << "{completed " << partial.completedParts << " of " << partial.totalParts << ", tidy \""
         << partial.tidyPrefix.left(60).toStdString() << "\", raw \""
         << partial.rawRemainder.left(60).toStdString() << "\"}";
}
} // namespace jg

using namespace jg;
using jg::test::FakeChatService;
using jg::test::LoopbackServer;

namespace {

// Tuesday 3 June 2025, 14:05 in Jakarta.
const QDateTime recordedAt(QDate(2025, 6, 3), QTime(7, 5), QTimeZone::utc());
// 07:05 UTC becomes 14:05 only through this zone. Both refiner helpers of the fixture pass it in,
// so the expected times do not depend on the machine's own zone.
const QTimeZone jakarta("Asia/Jakarta");

// The language appears as a bare "id" although voiceRequest passes it with a space on either side,
// so a comparison with this text also checks the trimming.
const QString voiceContext = QStringLiteral("Recorded at: Tuesday, 3 June 2025, 14:05\n"
                                            "Detected language code: id (acoustic detection; may be wrong "
                                            "for short clips, trust the words)");
const QString previousPartHeading =
    QStringLiteral("Context (end of the previous part, already handled elsewhere; do not include it):\n");

// A golden system prompt; the file's own final line feed is not part of it.
QString golden(const QString& name)
{
    QFile file(test::BuildPaths::fixture(u"prompts/") + name + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        // A non-fatal failure, because GoogleTest's fatal ASSERT macros need a function that
        // returns void.
        ADD_FAILURE() << "missing golden text " << name.toStdString();
        return {};
    }
    QString text = QString::fromUtf8(file.readAll());
    // At most one line feed goes: a file ending in two keeps the first as part of the prompt.
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    return text;
}

// A paragraph of nine-letter words ("p3-w00042") one space apart: `count`
// words make 10 × count − 1 characters, and its last 300 characters start
// at a space, so the reading context of it is exactly its last 30 words.
QStringList paragraphWords(int paragraph, int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i) {
        // Padding the index to five digits keeps each word at 1 + 1 + 2 + 5 = 9 characters. This
        // holds for one-digit paragraph numbers and indices below 100,000; beyond that the length
        // arithmetic of the tests breaks.
        words.append(QStringLiteral("p%1-w%2").arg(paragraph).arg(i, 5, 10, QLatin1Char('0')));
    }
    return words;
}

// Paragraphs are numbered from 1, like the parts, so that the words of a paragraph name the part
// they belong to.
QStringList paragraphs(int count, int wordsEach)
{
    QStringList texts;
    for (int p = 1; p <= count; ++p) {
        texts.append(paragraphWords(p, wordsEach).join(u' '));
    }
    return texts;
}

// The number of spaces plus one is the number of words. For 250 words the cut starts at 249 + 1 −
// 30 = 220 and keeps words 220 to 249, with an ellipsis in front to mark the cut.
QString tailOf(const QString& paragraph)
{
    return QStringLiteral("…") + paragraph.split(u' ').mid(paragraph.count(u' ') + 1 - 30).join(u' ');
}

// The expected tidy text of the parts `from` to `to`, both included and counted from 1, joined by
// a blank line as the refiner joins them.
QString tidiedRun(int from, int to)
{
    QStringList tidied;
    for (int part = from; part <= to; ++part) {
        tidied.append(FakeChatService::tidied(part));
    }
    return tidied.join(QStringLiteral("\n\n"));
}

// Turns a thrown JournalError into a value that can be compared or handed back from another
// thread. An empty result means the call ended without throwing; an exception of another type
// passes through.
template <typename Call> std::optional<JournalError> refinerError(Call&& call)
{
    try {
        call();
    } catch (const JournalError& error) {
        return error;
    }
    return std::nullopt;
}

// Collects the partial reports of a refinement running on another thread.
class Reports {
public:
    // The returned function keeps a bare pointer to this object, so a Reports must outlive the
    // refinement. The tests declare it before the future from std::async, whose destructor waits
    // for the thread, so this holds even when an ASSERT leaves a test early.
    ProgressiveTextRefiner::OnPartial callback()
    {
        return [this](const PartialRefinement& partial) {
            {
                const std::lock_guard guard(m_lock);
                m_reports.append(partial);
            }
            // The inner block has already released the lock, so a woken waiter does not run
            // straight into it.
            m_changed.notify_all();
        };
    }

    bool waitFor(qsizetype count)
    {
        std::unique_lock lock(m_lock);
        // The condition is tested before the first wait, so reports that came earlier count as
        // well. After ten seconds without enough of them the result is false, for the caller's
        // ASSERT to catch.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_reports.size() >= count; });
    }

    // Goes by the run covered in the last report, not by the number of reports. Parts 5 to 8 can
    // give four reports when they finish in order, or a single one when part 5 comes last.
    bool waitForCompleted(qint64 parts)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return !m_reports.isEmpty() && m_reports.last().completedParts >= parts;
        });
    }

    // Returns a copy made under the lock, so the caller can go through it while further reports
    // arrive.
    QList<PartialRefinement> all() const
    {
        const std::lock_guard guard(m_lock);
        return m_reports;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QList<PartialRefinement> m_reports;
};

class DeepSeekRefinerTest : public ::testing::Test {
protected:
    DeepSeekRefinerTest()
    {
        SessionConfiguration configuration = ProviderSession::configuration();
        configuration.waitsForConnectivity = false;
        session = std::make_shared<HTTPSession>(configuration);
        // The key that ownKeyRefiner uses by default. A test that needs another key, or none,
        // overwrites it in this same store.
        secrets->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
    }

    DeepSeekRefiner ownKeyRefiner() const
    {
        return DeepSeekRefiner(secrets, session, service.endpoint(),
                               QString::fromLatin1(DeepSeekRefiner::defaultModel), jakarta);
    }

    // The token is captured by value, so the refiner may outlive this call. The default endpoint
    // is passed as well, yet the proxy test finds the calls at the fake service, so it is the
    // proxy base that decides the address.
    DeepSeekRefiner proxyRefiner(std::optional<QString> token) const
    {
        return DeepSeekRefiner(ProviderAuth::proxy([token] { return token; }, service.proxyBase()), session,
                               DeepSeekRefiner::defaultEndpoint(),
                               QString::fromLatin1(DeepSeekRefiner::defaultModel), jakarta);
    }

    static RefineRequest voiceRequest(const QString& text)
    {
        return RefineRequest{text, EntrySource::voice, QStringLiteral(" id "), recordedAt};
    }

    // Parts are sent side by side and may arrive in any order. Sorting by part number lets the
    // tests use index i for part i + 1.
    QList<FakeChatService::Call> tidyCalls() const
    {
        QList<FakeChatService::Call> found;
        for (const FakeChatService::Call& call : service.calls()) {
            if (call.kind == FakeChatService::CallKind::tidy) {
                found.append(call);
            }
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.part < b.part; });
        return found;
    }

    // Empty when no label call was recorded, so callers assert on it before they look inside.
    std::optional<FakeChatService::Call> labelCall() const
    {
        for (const FakeChatService::Call& call : service.calls()) {
            if (call.kind == FakeChatService::CallKind::label) {
                return call;
            }
        }
        return std::nullopt;
    }

    // Destroyed last: the refinements' connections go before the fake stops.
    FakeChatService service;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<HTTPSession> session;
};

} // namespace

TEST_F(DeepSeekRefinerTest,
       ATenThousandCharacterTranscriptMakesOneLabelAndFourTidyCallsWithTheirGoldenMessages)
{
    const QStringList raw = paragraphs(4, 250);
    const QString text = raw.join(QStringLiteral("\n\n"));
    ASSERT_EQ(text.size(), 10'002);

    // The white space around the text has to disappear, since the messages below are compared with
    // the bare text.
    const Refinement refinement = ownKeyRefiner().refine(voiceRequest("\n  " + text + "  \n"), {});

    EXPECT_EQ(refinement,
              (Refinement{"A walk by the river", tidiedRun(1, 4),
                          QStringLiteral("Today I walked by the river after work."),
                          QStringList{"walk", "river"}, QStringLiteral("calm"), QStringLiteral("en")}));
    ASSERT_EQ(service.calls().size(), 5);

    const std::optional<FakeChatService::Call> label = labelCall();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->system, golden("metadata"));
    // The label call gets an excerpt of a long text: of 10,002 characters it carries the first
    // 3,000 and the last 1,000, and the mark between them stands for the 6,002 left out.
    EXPECT_EQ(label->user, voiceContext + "\n\nTranscript (may be an excerpt):\n" + text.left(3000) +
                               "\n\n[…]\n\n" + text.right(1000));
    EXPECT_EQ(label->body.value("max_tokens"), QJsonValue(1024));

    const QList<FakeChatService::Call> tidies = tidyCalls();
    ASSERT_EQ(tidies.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(tidies[i].part, i + 1);
        EXPECT_EQ(tidies[i].totalParts, 4);
        EXPECT_EQ(tidies[i].system, golden("chunk"));
        // Part 1 has nothing before it and carries no context block. Later parts quote the raw end
        // of the part before, not its tidied form, so a part can be sent before the previous one
        // is answered.
        const QString previous = i == 0 ? QString() : "\n\n" + previousPartHeading + tailOf(raw[i - 1]);
        EXPECT_EQ(tidies[i].user, voiceContext + QStringLiteral("\nPart %1 of 4.").arg(i + 1) + previous +
                                      "\n\nTranscript part:\n" + raw[i]);
        EXPECT_EQ(tidies[i].body.value("max_tokens"), QJsonValue(8192));
    }
    for (const FakeChatService::Call& call : service.calls()) {
        EXPECT_EQ(call.request.path, "/chat/completions");
        EXPECT_EQ(call.request.header("authorization"), "Bearer sk-test");
        EXPECT_EQ(call.body.value("model").toString(), "deepseek-chat");
    }
}

// A text that makes a single part is sent without a "Part 1 of 1" line. Its inner blank line is
// kept while the outer white space goes, and a missing language is written as unknown.
TEST_F(DeepSeekRefinerTest, ATypedEntryUsesTheTypedStyleAndAShortTextIsTidiedWhole)
{
    const QString text = QStringLiteral("Beli kopi di pasar, lalu pulang.\n\nSore hujan.");
    const RefineRequest request{"  " + text + "\n", EntrySource::text, std::nullopt, recordedAt};

    const Refinement refinement = ownKeyRefiner().refine(request, {});

    EXPECT_EQ(refinement.tidy, FakeChatService::tidied(1));
    ASSERT_EQ(service.calls().size(), 2);
    const QString typedContext =
        QStringLiteral("Written at: Tuesday, 3 June 2025, 14:05\n"
                       "Detected language code: unknown (use the text's own language)");
    const QList<FakeChatService::Call> tidies = tidyCalls();
    ASSERT_EQ(tidies.size(), 1);
    EXPECT_EQ(tidies[0].system, golden("typedTidy"));
    EXPECT_EQ(tidies[0].user, typedContext + "\n\nText:\n" + text);
    ASSERT_TRUE(labelCall());
    EXPECT_EQ(labelCall()->system, golden("typedMetadata"));
    EXPECT_EQ(labelCall()->user, typedContext + "\n\nText (may be an excerpt):\n" + text);
}

// The order of release decides the outcome here. With the label in first, the only part would
// complete the refinement and no report would be made, so the label stays held until the report
// has arrived.
TEST_F(DeepSeekRefinerTest, AShortTranscriptTidiedBeforeItsLabelIsReportedOnceInFull)
{
    service.holdAnswers();
    Reports reports;
    DeepSeekRefiner refiner = ownKeyRefiner();
    auto refinement = std::async(std::launch::async, [&] {
        return refiner.refine(QStringLiteral("um so today I walked"), QStringLiteral("en"), recordedAt,
                              reports.callback(), {});
    });
    ASSERT_TRUE(service.waitForCalls(2));
    service.release(1);
    ASSERT_TRUE(reports.waitFor(1));
    service.release(FakeChatService::labelKey);

    EXPECT_EQ(refinement.get().tidy, FakeChatService::tidied(1));
    EXPECT_EQ(reports.all(), (QList<PartialRefinement>{{FakeChatService::tidied(1), QString(), 1, 1}}));
}

TEST_F(DeepSeekRefinerTest, PartsAnsweredOutOfOrderAreReportedAsWholeLeadingRunsInOrder)
{
    // About 16,000 characters: eight parts, tidied four at a time.
    const QStringList raw = paragraphs(8, 200);
    // Parts count from 1 and list positions from 0: rawFrom(4) skips three paragraphs and joins
    // parts 4 to 8.
    const auto rawFrom = [&](int part) {
        return raw.mid(part - 1).join(QStringLiteral("\n\n"));
    };
    const auto partsRequested = [&] {
        QList<int> parts;
        for (const FakeChatService::Call& call : service.calls()) {
            // The label is entered as 0, which no part uses, so it sorts to the front of the list.
            parts.append(call.kind == FakeChatService::CallKind::label ? 0 : call.part);
        }
        std::sort(parts.begin(), parts.end());
        return parts;
    };
    service.holdAnswers();
    Reports reports;
    DeepSeekRefiner refiner = ownKeyRefiner();
    auto refinement = std::async(std::launch::async, [&] {
        return refiner.refine(voiceRequest(raw.join(QStringLiteral("\n\n"))), reports.callback(), {});
    });

    // The label and a window of four parts; each part that finishes makes room
    // for the next one at once, whatever its place in the text.
    ASSERT_TRUE(service.waitForCalls(5));
    EXPECT_EQ(partsRequested(), (QList<int>{0, 1, 2, 3, 4}));
    service.release(3);
    ASSERT_TRUE(service.waitForCalls(6));
    EXPECT_EQ(partsRequested(), (QList<int>{0, 1, 2, 3, 4, 5}));
    service.release(2);
    ASSERT_TRUE(service.waitForCalls(7));
    // Parts 2 and 3 have finished, but a report covers an unbroken run from the start of the text,
    // and part 1 is still held.
    EXPECT_TRUE(reports.all().isEmpty());

    service.release(1);
    // Part 4 must stay held until this report is in. If it were taken before part 1, the run would
    // jump from 0 straight to 4 and the report of three parts expected below would never be made.
    ASSERT_TRUE(reports.waitFor(1));
    service.release(4);
    ASSERT_TRUE(reports.waitFor(2));
    for (int part : {8, 7, 6, 5}) {
        service.release(part);
    }
    // The label has to wait for this report: once it is in, the part that finishes last yields the
    // result and no report of its own.
    ASSERT_TRUE(reports.waitForCompleted(8));
    service.release(FakeChatService::labelKey);

    const Refinement result = refinement.get();
    EXPECT_EQ(result.tidy, tidiedRun(1, 8));
    // Four tidy calls and the label, which does not take up a place in the window of parts.
    EXPECT_EQ(service.mostCallsAtOnce(), 5);

    const QList<PartialRefinement> seen = reports.all();
    // Guards the fixed indices below. Runs of 3, 4 and 8 parts are certain to be reported, while
    // 5, 6 and 7 depend on which answer gets in first.
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen[0], (PartialRefinement{tidiedRun(1, 3), rawFrom(4), 3, 8}));
    EXPECT_EQ(seen[1], (PartialRefinement{tidiedRun(1, 4), rawFrom(5), 4, 8}));
    // Parts 5 to 8 finish in any order: every later report still covers a
    // longer leading run, and the last one, made before the label is in,
    // covers every part.
    for (qsizetype i = 2; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        const int completed = int(seen[i].completedParts);
        EXPECT_GT(completed, seen[i - 1].completedParts);
        EXPECT_EQ(seen[i],
                  (PartialRefinement{tidiedRun(1, completed),
                                     completed == 8 ? QString() : rawFrom(completed + 1), completed, 8}));
    }
    EXPECT_EQ(seen.last().completedParts, 8);
}

TEST_F(DeepSeekRefinerTest, TheFirstFailedCallEndsTheRefinementAndCancelsTheCallsInFlight)
{
    const QString text = paragraphs(4, 250).join(QStringLiteral("\n\n"));
    service.holdAnswers();
    service.setAnswer([](const FakeChatService::Call& call) {
        // The JSON in this answer is complete and holds a tidy text, so "length" alone has to turn
        // it into a failure.
        if (call.part == 2) {
            return LoopbackServer::Reply::json(
                200, FakeChatService::completion(R"({"tidy": "Tidied part 2, cut"})", "length"));
        }
        return FakeChatService::answerWith({{"tidy", FakeChatService::tidied(call.part)}});
    });
    Reports reports;
    DeepSeekRefiner refiner = ownKeyRefiner();
    auto failure = std::async(std::launch::async, [&] {
        return refinerError([&] { refiner.refine(voiceRequest(text), reports.callback(), {}); });
    });
    ASSERT_TRUE(service.waitForCalls(5));
    service.release(2);

    // Parts 1, 3 and 4 and the label are still held by the service: the
    // refinement ends only because it stops them.
    EXPECT_EQ(failure.get(), JournalError::invalidResponse("DeepSeek output was cut off (too long)"));
    EXPECT_TRUE(reports.all().isEmpty());
}

TEST_F(DeepSeekRefinerTest, AnswersWithoutUsableTextFailTheRefinement)
{
    const QString twoPartText = paragraphs(2, 250).join(QStringLiteral("\n\n"));
    struct Case {
        const char* name;
        QString text;
        std::function<QJsonObject(const FakeChatService::Call&)> answer;
        QString failure;
    };
    // Builds an answer function that gives `answer` to the tidy call of one part and usable
    // answers to the other calls. The inner lambda copies both values because it stays in the case
    // table after tidyOr has returned.
    const auto tidyOr = [](QJsonObject answer, int part) {
        return [answer, part](const FakeChatService::Call& call) {
            if (call.kind == FakeChatService::CallKind::tidy && call.part == part) {
                return answer;
            }
            return call.kind == FakeChatService::CallKind::label
                       ? FakeChatService::label()
                       : QJsonObject{{"tidy", FakeChatService::tidied(call.part)}};
        };
    };
    // The message names the part when the text has more than one: the short entry gives "no tidy
    // text", the two-part text "no tidy text for part 2".
    const Case cases[] = {
        {"a blank tidy text of the only part", "Short entry.", tidyOr({{"tidy", "  \n"}}, 1),
         "DeepSeek returned no tidy text"},
        {"no tidy key in the second part", twoPartText, tidyOr({{"text", "Part two."}}, 2),
         "DeepSeek returned no tidy text for part 2"},
        {"a tidy number in the first part", twoPartText, tidyOr({{"tidy", 7}}, 1),
         "DeepSeek returned no tidy text for part 1"},
        {"a label without a title", "Short entry.",
         [](const FakeChatService::Call& call) {
             // This title is not an empty string, but a pair of quotation marks between spaces
             // still has to count as no title.
             return call.kind == FakeChatService::CallKind::label
                        ? QJsonObject{{"title", " \"\" "}, {"mood", "calm"}}
                        : QJsonObject{{"tidy", "Fine."}};
         },
         "DeepSeek returned no title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // By value: a call of the refiner's that was still on its way when the
        // refinement failed may be answered after this case, or this test, ended.
        service.setAnswer([answer = c.answer](const FakeChatService::Call& call) {
            return FakeChatService::answerWith(answer(call));
        });
        EXPECT_EQ(refinerError([&] { ownKeyRefiner().refine(voiceRequest(c.text), {}); }),
                  JournalError::invalidResponse(c.failure));
    }
}

TEST_F(DeepSeekRefinerTest, NothingIsSentWithoutAKeyASessionOrAText)
{
    struct Case {
        const char* name;
        // A function and not a finished refiner, because the cases share one secret store. Each
        // key is set just before its own case runs; set up front, the last one would be left for
        // all of them.
        std::function<DeepSeekRefiner()> refiner;
        RefineRequest request;
        JournalError expected;
    };
    const RefineRequest text = voiceRequest("Hello.");
    const RefineRequest blankVoice = voiceRequest(" \n\n\t ");
    const RefineRequest blankTyped{" \n ", EntrySource::text, std::nullopt, recordedAt};
    const auto withKey = [this](std::optional<QString> key) {
        return [this, key] {
            secrets->setSecret(key, SecretKey::deepSeekAPIKey);
            return ownKeyRefiner();
        };
    };
    // The third case has two faults, no session token and a blank text, and expects the signed-out
    // error. That fixes the order of the checks: credentials come before the text.
    const Case cases[] = {
        {"no key", withKey(std::nullopt), text, JournalError::missingAPIKey(SecretKey::deepSeekAPIKey)},
        {"a blank key", withKey(" \n"), text, JournalError::missingAPIKey(SecretKey::deepSeekAPIKey)},
        {"no session token, blank text", [this] { return proxyRefiner(std::nullopt); }, blankVoice,
         JournalError::plan(PlanBlock::signedOut)},
        {"a blank session token", [this] { return proxyRefiner(" \t"); }, text,
         JournalError::plan(PlanBlock::signedOut)},
        {"a blank transcript", withKey("sk-test"), blankVoice,
         JournalError::invalidResponse("The transcript is empty")},
        {"a blank typed text", withKey("sk-test"), blankTyped,
         JournalError::invalidResponse("The text is empty")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refinerError([&] { c.refiner().refine(c.request, {}); }), c.expected);
    }
    // One check after the loop is enough, as a call made by any of the cases would show up here.
    EXPECT_TRUE(service.calls().isEmpty());
}

TEST_F(DeepSeekRefinerTest, ThroughTheProxyTheSameBodiesGoToItsRouteWithTheSessionToken)
{
    const RefineRequest request = voiceRequest("So today I walked by the river.");
    ownKeyRefiner().refine(request, {});
    // Taken before the proxy run, so that its size marks where the proxied calls begin in the
    // service's growing list.
    const QList<FakeChatService::Call> direct = service.calls();

    DeepSeekRefiner refiner = proxyRefiner(QStringLiteral("  tok-123\n"));
    EXPECT_TRUE(refiner.auth().isProxy());
    refiner.refine(request, {});
    const QList<FakeChatService::Call> proxied = service.calls().mid(direct.size());

    ASSERT_EQ(direct.size(), 2);
    ASSERT_EQ(proxied.size(), 2);
    for (const FakeChatService::Call& call : proxied) {
        EXPECT_EQ(call.request.path, "/api/v1/ai/deepseek/chat/completions");
        EXPECT_EQ(call.request.header("authorization"), "Bearer tok-123");
        // The label and tidy calls of a run may arrive in either order, so they are paired by kind
        // and not by position. This short text gives one call of each kind.
        const auto same = std::find_if(direct.begin(), direct.end(),
                                       [&](const FakeChatService::Call& d) { return d.kind == call.kind; });
        ASSERT_NE(same, direct.end());
        EXPECT_EQ(call.body, same->body);
    }

    // An expired session reported by the proxy has to surface as a plan error, not as an invalid
    // response.
    service.setAnswer([](const FakeChatService::Call&) {
        return LoopbackServer::Reply::json(401, R"({"error":{"code":"session_expired"}})");
    });
    EXPECT_EQ(refinerError([&] { refiner.refine(request, {}); }),
              JournalError::plan(PlanBlock::sessionExpired));
}

TEST_F(DeepSeekRefinerTest, AStopRequestCancelsEveryCallInFlight)
{
    service.holdAnswers();
    std::stop_source stop;
    DeepSeekRefiner refiner = ownKeyRefiner();
    auto failure = std::async(std::launch::async, [&] {
        return refinerError([&] {
            refiner.refine(voiceRequest(paragraphs(4, 250).join(QStringLiteral("\n\n"))), stop.get_token());
        });
    });
    // Without this wait the stop could come before the calls were sent, and the test would not
    // cover calls in flight. As the answers stay held, the stop is what ends the refinement.
    ASSERT_TRUE(service.waitForCalls(5));
    stop.request_stop();
    EXPECT_EQ(failure.get(), JournalError::cancelled());
}

TEST(DeepSeekRefinerCollectorTest, ReportsFollowTheLeadingRunOfFinishedParts)
{
    using Collector = DeepSeekRefiner::ResultCollector;
    // Part indices start at 0, so −1 cannot clash with one.
    constexpr int label = -1;
    struct Case {
        const char* name;
        int parts;
        QList<int> finishOrder; // part indices from 0, or `label`
        QList<qint64> reported; // completedParts of each report
    };
    // A report is due when a part lengthens the finished run from the start while something is
    // still missing. In 2, 1, 0, label, 3 the arrival of part 0 lifts the run from 0 to 3, which
    // is reported. The label adds no text and gives no report, and part 3 then completes
    // everything, so the result replaces a report of 4.
    const Case cases[] = {
        {"one part tidied first", 1, {0, label}, {1}},
        {"one part labelled first", 1, {label, 0}, {}},
        {"four parts 2, 1, 0, 3, label last", 4, {2, 1, 0, 3, label}, {3, 4}},
        {"four parts 2, 1, 0, label, 3", 4, {2, 1, 0, label, 3}, {3}},
        {"four parts in order after the label", 4, {label, 0, 1, 2, 3}, {1, 2, 3}},
        {"later parts wait for the first", 3, {2, 1, label, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList raw;
        for (int i = 0; i < c.parts; ++i) {
            raw.append(QStringLiteral("raw %1").arg(i));
        }
        Collector collector(raw);
        QList<qint64> reported;
        for (int event : c.finishOrder) {
            const std::optional<PartialRefinement> report =
                event == label ? collector.take(TolerantJSON::Metadata{"Title", {}, {}, {}, {}})
                               : collector.take(DeepSeekRefiner::TidiedPart{
                                     event, QStringLiteral("tidy %1").arg(event)});
            if (report) {
                EXPECT_EQ(report->totalParts, c.parts);
                reported.append(report->completedParts);
            }
        }
        EXPECT_EQ(reported, c.reported);
        QStringList tidied;
        for (int i = 0; i < c.parts; ++i) {
            tidied.append(QStringLiteral("tidy %1").arg(i));
        }
        // Tidied parts are joined by index and not by arrival, so the text is the same for each
        // finish order.
        EXPECT_EQ(collector.refinement().tidy, tidied.join("\n\n"));
    }
}

TEST(DeepSeekRefinerCollectorTest, AReportJoinsTheTidiedRunAndTheRawRestAndTheLabelIsRequired)
{
    DeepSeekRefiner::ResultCollector collector({"raw 0", "raw 1", "raw 2", "raw 3"});
    QList<qsizetype> started;
    // Indices are handed out in text order, and an empty answer once all parts have been started
    // ends the loop.
    while (const std::optional<qsizetype> next = collector.startNextPart()) {
        started.append(*next);
    }
    EXPECT_EQ(started, (QList<qsizetype>{0, 1, 2, 3}));

    EXPECT_FALSE(collector.take(DeepSeekRefiner::TidiedPart{1, "tidy 1"}));
    // Part 1 was already waiting, so part 0 makes a run of two at once. Those two form the tidied
    // prefix, and the raw texts 2 and 3 the remainder.
    EXPECT_EQ(collector.take(DeepSeekRefiner::TidiedPart{0, "tidy 0"}),
              (PartialRefinement{"tidy 0\n\ntidy 1", "raw 2\n\nraw 3", 2, 4}));
    // Part 3 is kept but not reported, because part 2 still breaks the run; when that arrives, the
    // run goes from 2 to 4 and the raw remainder is empty.
    EXPECT_EQ(collector.take(DeepSeekRefiner::TidiedPart{3, "tidy 3"}), std::nullopt);
    EXPECT_EQ(collector.take(DeepSeekRefiner::TidiedPart{2, "tidy 2"}),
              (PartialRefinement{"tidy 0\n\ntidy 1\n\ntidy 2\n\ntidy 3", "", 4, 4}));
    // Every part is in, but the label never came.
    EXPECT_EQ(refinerError([&] { collector.refinement(); }),
              JournalError::invalidResponse("DeepSeek returned no title"));

    // The failed call above used nothing up: once the label is added, the same collector gives the
    // full result.
    collector.take(TolerantJSON::Metadata{"Walk", "A walk.", {"walk"}, "calm", "en"});
    EXPECT_EQ(
        collector.refinement(),
        (Refinement{"Walk", "tidy 0\n\ntidy 1\n\ntidy 2\n\ntidy 3", "A walk.", {"walk"}, "calm", "en"}));
}
