/*
 * Drives the app through its AI routing states against a proxy on the loopback interface and a
 * fake account service. One RoutingScenario plays the phases in a fixed order: signed out, signed
 * in, session expired, signed out again, own keys. Later phases build on the entries and captured
 * requests of earlier ones, so they cannot be reordered. Recordings are imported and given to the
 * model's own processing, then the scenario polls the store and judges the saved entry. setUp
 * takes a snapshot of settings, token store and account cache, and finish puts them back while the
 * model still exists.
 */
#include "JournalGlimm/SelfTest/RoutingSelfTest.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryImport.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Account/AIRouting.h"
#include "JournalGlimm/Account/BlockedAI.h"
#include "JournalGlimm/EntryPage/FailureText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/SelfTest/FakeAIProxy.h"
#include "JournalGlimm/SelfTest/ProxyRequestChecks.h"
#include "JournalGlimm/SelfTest/RoutingFakeAccountService.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalServices/Account/AccountCache.h"
#include "JournalServices/Http/AIMode.h"
#include "JournalServices/Http/ProviderAuth.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Refiner/DeepSeekAssistant.h"
#include "JournalServices/Refiner/DeepSeekRefiner.h"
#include "JournalServices/Secrets/LayeredSecretStore.h"
#include "JournalServices/Speech/ElevenLabsTranscriber.h"

#include <cmath>
#include <QCoroFuture>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>
#include <QUrl>

namespace jg {

namespace {

const QString routingPrefix = QStringLiteral("self-test-routing: ");
const QString proxyPath = QStringLiteral("/api/v1/ai");
// The transcript and title have to match what FakeAIProxy replies, because managed() compares the
// saved entry with them word for word.
const QString proxyTranscript = QStringLiteral("This entry went through the fake proxy.");
const QString proxyTitle = QStringLiteral("Routed through the proxy");
const QString expiredBody =
    QStringLiteral("{\"error\":{\"code\":\"session_expired\",\"message\":\"Sign in again\"}}");

// With a poll each 0.25, a timeout of 30 allows about 120 looks at the store, and the sign-out
// timeout of 10 about 40.
constexpr double settleInterval = 0.25;
constexpr double watchInterval = 0.2;
constexpr double settleTimeout = 30;
constexpr double signOutSettleTimeout = 10;
// Left after account and own-keys changes before aiMode() is read, so that the model has had time
// to take the change up.
constexpr double accountPause = 0.6;

// The kind alone does not settle it: a mode of kind none also carries the reason for the block,
// and here that reason has to be signedOut.
bool isSignedOutMode(const AIMode& mode)
{
    return mode.kind() == AIMode::Kind::none && mode.block() == PlanBlock::signedOut;
}

// "%.1f" and "%.2f" as the lines write them: QString::asprintf ignores the
// locale, so a German desktop still reads "3.00".
QString fixed(double value, int decimals)
{
    return QString::asprintf("%.*f", decimals, value);
}

// True only when the built object really is a Client and its auth matches `proxy`. A null pointer
// or another type, such as BlockedAI, fails the cast and gives false, so a blocked client never
// passes as a direct one.
template <typename Client, typename Built> bool isClientWith(const std::shared_ptr<Built>& built, bool proxy)
{
    const auto client = std::dynamic_pointer_cast<Client>(built);
    return client && client->auth().isProxy() == proxy;
}

// Discards any recording started while the scenario runs: a voice entry made
// now would be processed under whatever account state the scenario has set.
// Holds the model weakly and ends at its first look after `stop`.
QCoro::Task<> watchRecordings(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock,
                              std::stop_token stop)
{
    // The model is looked up again on each turn, because it may have gone during the sleep. A
    // recording can therefore run for about one watchInterval before it is discarded.
    while (!stop.stop_requested()) {
        if (model && model->recorder().isActive()) {
            log(routingPrefix + QStringLiteral("a recording started during the self-test: discarded"));
            model->discardRecording();
        }
        co_await clock->sleep(watchInterval, stop);
    }
}

// On success `id` is set and `error` stays empty; on failure `id` is empty and `error` holds the
// text for the failed check.
struct Imported {
    std::optional<QString> id;
    QString error;
};

// Runs on a worker: the store's import copies the file, then its checksum
// is recorded.
Imported importCopy(const std::shared_ptr<EntryStore>& store, const QString& source,
                    const QDateTime& createdAt, double duration)
{
    // Failures become text here, so importRecording gets a plain result from the future and needs
    // no try block around its co_await. JournalError is caught first so that its own description
    // is used and not what().
    try {
        const Entry entry = LibraryImport::importAudio(*store, source, createdAt, duration, false,
                                                       EntryStore::defaultClient());
        return Imported{entry.id, {}};
    } catch (const JournalError& error) {
        return Imported{std::nullopt, error.errorDescription()};
    } catch (const std::exception& error) {
        return Imported{std::nullopt, QString::fromUtf8(error.what())};
    }
}

// One run of the scenario: what it saved, what it made, and its steps.
class RoutingScenario {
public:
    // shared_from_this needs the model's clock to be owned by a shared_ptr already. The run shares
    // that ownership, so its pauses do not depend on the model staying alive.
    explicit RoutingScenario(AppModel& model)
        : m_model(&model), m_account(model.account()), m_settings(model.settings()),
          m_run({routingPrefix, model.clock().shared_from_this(), {}})
    {
    }

    QCoro::Task<> play()
    {
        // The source outlives finish(), so recordings are still discarded while the account and
        // settings are being put back.
        std::stop_source watcherStop;
        // Each phase says whether the run goes on; an early way out still
        // passes through finish.
        bool carryOn = co_await setUp(watcherStop.get_token());
        // A phase returns false where the later ones would have nothing to work with, for example
        // when no audio was found. A failed check by itself does not change the returned value; it
        // is collected in m_run and decides the closing line in finish().
        if (carryOn) {
            carryOn = co_await signedOut();
        }
        if (carryOn) {
            carryOn = co_await managed();
        }
        if (carryOn) {
            carryOn = co_await sessionExpired();
        }
        if (carryOn) {
            carryOn = co_await signedOutAgain();
        }
        if (carryOn) {
            co_await ownKeys();
        }
        co_await finish();
        watcherStop.request_stop();
    }

private:
    // Whether the next phase may start: the model is still there and no
    // other scenario has ended the process for all.
    bool goesOn() const { return m_model && !m_run.isStopped(); }

    // MARK: - Set-up

    QCoro::Task<bool> setUp(std::stop_token watcherStop)
    {
        // All four snapshots are taken before anything is changed and before the first co_await,
        // since finish() restores from them even when setUp gives up halfway.
        m_savedOwnKeys = m_settings.useOwnKeys();
        m_savedAppearance = m_settings.appearance();
        m_savedCache = readCache();
        m_savedTokenStore = m_account.tokenStore();
        selectFirstEntry();
        // Not awaited on purpose: a QCoro task starts at once and keeps running after its Task
        // object is dropped. The watcher holds copies of its arguments and nothing of the
        // scenario, so it may outlive it by one sleep.
        watchRecordings(m_model, m_model->clock().shared_from_this(), watcherStop);
        co_await m_run.pause(1.5);
        if (!m_model) {
            co_return false;
        }
        // A second try, for a library whose entries were not there yet at the first call. A
        // selection made in the meantime is kept.
        if (!m_model->selectedID()) {
            selectFirstEntry();
        }
        // Later steps dereference both the store and the cache path without asking again, so the
        // run ends here if either is absent.
        if (!m_model->store() || !m_account.cacheURL()) {
            m_run.check(false, QStringLiteral("library open"));
            co_return false;
        }
        if (!startProxy()) {
            co_return false;
        }
        m_service = std::make_shared<RoutingFakeAccountService>();
        // The fake service and the in-memory token store go in before the cache file is removed
        // and the account reloaded. loadFromDisk() then finds neither a cached account nor a
        // stored token, which gives the signed-out start that signedOut() checks.
        m_account.setServiceOverride(m_service);
        // managed() calls verify() itself after setting the code, so the automatic one is turned
        // off to keep it from running as well.
        m_account.setAutoVerify(false);
        m_account.useTokenStore(std::make_shared<AccountTokenStore>(std::make_shared<InMemorySecretStore>()));
        AccountCache::remove(*m_account.cacheURL());
        co_await m_account.loadFromDisk();
        m_settings.setUseOwnKeys(false);
        co_await m_run.pause(accountPause);
        co_return goesOn();
    }

    // Empty means that there was nothing to read, and restoreCache() then removes the file. A file
    // that exists with no content gives an empty array instead, and is written back as such.
    std::optional<QByteArray> readCache() const
    {
        const std::optional<QString> path = m_account.cacheURL();
        if (!path) {
            return std::nullopt;
        }
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return file.readAll();
    }

    // An empty library clears the selection.
    void selectFirstEntry()
    {
        const QList<Entry>& entries = m_model->entries();
        m_model->setSelectedID(entries.isEmpty() ? std::nullopt : std::optional<QString>(entries.first().id));
    }

    // Starts the proxy and then points AIRouting at it. The order matters because the port is
    // known only once start() has returned. On failure m_proxy stays set, and finish() stops and
    // releases it.
    bool startProxy()
    {
        // 0 stands for no usable launch value. The base is built from the port that start()
        // returns, not from the one wanted.
        const quint16 wanted = RoutingSelfTest::proxyPort(m_model->launchOptions().aiProxy);
        m_proxy = std::make_unique<FakeAIProxy>();
        quint16 port = 0;
        try {
            port = m_proxy->start(wanted);
        } catch (const JournalError& error) {
            m_run.check(false, QStringLiteral("fake proxy listens (") + error.errorDescription() + u')');
            return false;
        } catch (const std::exception& error) {
            m_run.check(false,
                        QStringLiteral("fake proxy listens (") + QString::fromUtf8(error.what()) + u')');
            return false;
        }
        QUrl base;
        base.setScheme(QStringLiteral("http"));
        base.setHost(QStringLiteral("127.0.0.1"));
        base.setPort(port);
        // The provider routes hang below this path: checkRequests expects the speech request at
        // proxyPath followed by FakeAIProxy::speechRoute.
        base.setPath(proxyPath);
        AIRouting::setProxyBaseOverride(base);
        m_run.say(QStringLiteral("fake proxy on 127.0.0.1:") + QString::number(port));
        return true;
    }

    // MARK: - Signed out

    QCoro::Task<bool> signedOut()
    {
        const AIMode mode = m_model->aiMode();
        m_run.check(isSignedOutMode(mode),
                    QStringLiteral("signed out without own keys routes nowhere (") + mode.label() + u')');
        // Generic because the three make functions may return different pointer types. The cast
        // yields null for any client that is not a BlockedAI.
        const auto isBlocked = [](const auto& client) {
            return bool(std::dynamic_pointer_cast<BlockedAI>(client));
        };
        m_run.check(isBlocked(m_model->makeTranscriber()) && isBlocked(m_model->makeRefiner()) &&
                        isBlocked(m_model->makeAssistant()),
                    QStringLiteral("signed out builds blocked clients"));
        // The scenario brings no sound of its own, so a library without an audio file ends the run
        // here.
        if (!findSourceAudio()) {
            m_run.check(false, QStringLiteral("the library has an audio file to import"));
            co_return false;
        }
        m_run.say(QStringLiteral("audio ") + QFileInfo(m_sourceAudio).fileName() + u' ' +
                  fixed(m_sourceDuration.value_or(0), 1) + QStringLiteral(" s"));
        const std::optional<QString> id = co_await importAndProcess(QStringLiteral("signed-out"));
        if (!id) {
            co_return false;
        }
        m_signedOutEntry = *id;
        // Passing false lets the account wait count as rest. Signed out, the entry is not expected
        // to reach a terminal stage, and waiting for one would use up the whole timeout.
        const std::optional<Entry> entry = co_await settle(*id, settleTimeout, false);
        // Both halves are needed: the entry has to name the sign-in as its reason, and its stage
        // must not be terminal, or it could not be resumed in managed().
        m_run.check(entry && entry->pipeline.planBlock() == PlanBlock::signedOut &&
                        !PipelineStages::isTerminal(entry->pipeline.stage),
                    QStringLiteral("signed out: waits ('") + lastError(entry) + QStringLiteral("')"));
        // Waiting for an account is not a failed try, so it must leave the attempt counter at 0.
        m_run.check(entry && entry->pipeline.attempts == 0, QStringLiteral("signed out: no attempt burned"));
        // The proxy base was already in place when the entry was processed, so a routed request
        // would show up here. The empty list is also the baseline for checkRequests: nothing
        // clears it in between, and the count of exactly one transcription relies on that.
        m_run.check(m_proxy->captured().isEmpty(),
                    QStringLiteral("signed out: no request reached the proxy"));
        const std::optional<FailureText::Waiting> card = FailureText::waiting(entry);
        m_run.check(card && card->block == PlanBlock::signedOut,
                    QStringLiteral("signed out: the waiting card shows (") +
                        (card ? card->message : QStringLiteral("none")) + u')');
        co_await shot(QStringLiteral("routing-signedout"), *id);
        co_return goesOn();
    }

    // Takes the first listed entry whose audio file exists on disk and remembers its path and
    // duration. Entries without audio, or with a missing file, are passed over. False means that
    // none was found or that the store could not be listed.
    bool findSourceAudio()
    {
        const std::shared_ptr<EntryStore>& store = m_model->store();
        QList<Entry> entries;
        try {
            entries = store->listAll(false);
        } catch (const std::exception&) {
            return false;
        }
        for (const Entry& entry : entries) {
            if (!entry.audio) {
                continue;
            }
            try {
                const QString path = store->audioURL(entry);
                if (QFileInfo::exists(path)) {
                    m_sourceAudio = path;
                    m_sourceDuration = AudioExport::duration(path);
                    return true;
                }
            } catch (const std::exception&) {
                // An entry whose audio cannot be named is passed over.
            }
        }
        return false;
    }

    // MARK: - Sign-in and managed routing

    QCoro::Task<bool> managed()
    {
        // The address comes from the fake service's own account record, so the request for a code
        // matches the one account it knows.
        m_account.setEmail(m_service->accountRecord().email);
        co_await m_account.requestCode();
        if (!m_model) {
            co_return false;
        }
        m_account.setCode(QString::fromLatin1(RoutingFakeAccountService::code));
        co_await m_account.verify();
        if (!m_model) {
            co_return false;
        }
        m_run.check(m_account.state().isSignedIn(),
                    QStringLiteral("signed in through the fake account service"));
        co_await m_run.pause(accountPause);
        if (!m_model) {
            co_return false;
        }
        // Read only after the pause, when the sign-in has had time to reach the model's routing.
        const AIMode mode = m_model->aiMode();
        m_run.check(mode.kind() == AIMode::Kind::managed,
                    QStringLiteral("managed AI routes through the proxy (") + mode.label() + u')');
        // All three clients are built afresh, because each make function has to pick up the new
        // mode; a cached BlockedAI would fail the cast.
        m_run.check(isClientWith<ElevenLabsTranscriber>(m_model->makeTranscriber(), true) &&
                        isClientWith<DeepSeekRefiner>(m_model->makeRefiner(), true) &&
                        isClientWith<DeepSeekAssistant>(m_model->makeAssistant(), true),
                    QStringLiteral("managed builds proxy clients"));

        // Signing in resumes the entry that waited for it; nothing here does.
        const std::optional<Entry> entry = co_await settle(m_signedOutEntry, settleTimeout, true);
        // The text serves both the check below and the closing summary, so an entry that has
        // vanished reads as "gone" in each.
        const QString stage =
            entry ? PipelineStages::rawValue(entry->pipeline.stage) : QStringLiteral("gone");
        m_run.check(entry && entry->pipeline.stage == PipelineStage::done,
                    QStringLiteral("the waiting entry resumed after sign-in (") + stage + u')');
        m_run.check(entry && entry->transcript.raw == proxyTranscript,
                    QStringLiteral("transcribed through the fake proxy"));
        // The tidy text is expected to equal the raw one, so the title is what shows that the
        // refiner's reply was used.
        m_run.check(entry && entry->title == proxyTitle && entry->transcript.tidy == proxyTranscript,
                    QStringLiteral("tidied through the fake proxy ('") + (entry ? entry->title : QString()) +
                        QStringLiteral("')"));
        // This has to run before sessionExpired(), which sends a further transcription request and
        // would break the count of one.
        const RequestCounts counts = checkRequests(entry);
        m_summary << QStringLiteral("managed=") + stage;
        m_summary << QStringLiteral("requests=") + QString::number(counts.speech) + u'+' +
                         QString::number(counts.chat);
        co_return goesOn();
    }

    struct RequestCounts {
        qsizetype speech = 0;
        qsizetype chat = 0;
    };

    // The shape of what reached the proxy, judged on the one snapshot the
    // counts come from.
    RequestCounts checkRequests(const std::optional<Entry>& entry)
    {
        const QList<ProxyRequest> captured = m_proxy->captured();
        const QList<ProxyRequest> speech = ProxyRequestChecks::speechRequests(captured);
        const QList<ProxyRequest> chat = ProxyRequestChecks::chatRequests(captured);
        // Built from the fake service's token, so a request carrying any other credential does not
        // match.
        const QString bearer = ProxyRequestChecks::expectedAuthorization(m_service->token());
        const QString speechPath = proxyPath + QLatin1String(FakeAIProxy::speechRoute);

        // The size is tested first, which keeps first() from being called on an empty list.
        m_run.check(speech.size() == 1 && speech.first().path == speechPath,
                    QStringLiteral("one transcription request to <base>/elevenlabs/speech-to-text (") +
                        SelfTestRun::list(ProxyRequestChecks::speechPaths(speech)) + u')');
        m_run.check(ProxyRequestChecks::speechRequestsAuthorized(speech, bearer),
                    QStringLiteral("transcription: session token, no provider key"));

        // If the entry could not be loaded, the source's duration is used, and without that 0. A
        // duration of 2.4 gives an expected "3", and 0 gives "1".
        const double duration = entry ? entry->duration : m_sourceDuration.value_or(0);
        const QString expected = QString::number(RoutingSelfTest::expectedAudioSeconds(duration));
        // The header is looked up in lower case. A missing header stays an empty optional, which
        // compares unequal to any expected string and prints as "none".
        const std::optional<QString> declared =
            speech.isEmpty() || !speech.first().headers.contains(QStringLiteral("x-gl-audio-seconds"))
                ? std::nullopt
                : std::optional<QString>(speech.first().headers.value(QStringLiteral("x-gl-audio-seconds")));
        m_run.check(declared == expected,
                    QStringLiteral("X-GL-Audio-Seconds ") + declared.value_or(QStringLiteral("none")) +
                        QStringLiteral(" (entry ") + fixed(entry ? entry->duration : 0, 2) +
                        QStringLiteral(" s → ") + expected + u')');
        // The line breaks around the model name are part of the match: the value has to follow the
        // blank line after its part header and end right there, so a longer name that starts with
        // scribe_v2 does not pass.
        m_run.check(!speech.isEmpty() &&
                        speech.first().bodyText().contains(
                            QStringLiteral("name=\"model_id\"\r\n\r\nscribe_v2\r\n")) &&
                        speech.first().bodyText().contains(QStringLiteral("filename=\"audio.m4a\"")),
                    QStringLiteral("transcription body is the ElevenLabs multipart body"));

        // A lower bound, unlike the single transcription: two chat requests or more are accepted,
        // provided that all carry the session token.
        m_run.check(chat.size() >= 2 && ProxyRequestChecks::chatRequestsAuthorized(chat, bearer),
                    QString::number(chat.size()) + QStringLiteral(" chat requests with the session token"));
        // An empty list would leave this true; the count in the check above covers that case. The
        // bodies are searched as text, so the match depends on compact JSON with no space after
        // the colons.
        bool chatBodies = true;
        for (const ProxyRequest& request : chat) {
            const QString body = request.bodyText();
            chatBodies = chatBodies && body.contains(QStringLiteral("\"model\":\"deepseek-chat\"")) &&
                         body.contains(QStringLiteral("\"stream\":false"));
        }
        m_run.check(chatBodies,
                    QStringLiteral("chat body is the DeepSeek body (deepseek-chat, stream false)"));
        return {speech.size(), chat.size()};
    }

    // MARK: - Session expired

    QCoro::Task<bool> sessionExpired()
    {
        // Set before the import, so the entry's first transcription request already meets the 401.
        m_proxy->setSpeechReply(401, expiredBody);
        const std::optional<QString> id = co_await importAndProcess(QStringLiteral("session-expired"));
        if (!id) {
            co_return false;
        }
        m_expiredEntry = *id;
        const std::optional<Entry> entry = co_await settle(*id, settleTimeout, false);
        // The 401 has to end as an account wait and not as a failure, with no attempt counted,
        // just as in the signed-out phase.
        m_run.check(entry && entry->pipeline.planBlock() == PlanBlock::sessionExpired &&
                        entry->pipeline.attempts == 0,
                    QStringLiteral("401: waits ('") + lastError(entry) + QStringLiteral("')"));
        const std::optional<FailureText::Waiting> card = FailureText::waiting(entry);
        // The expected label goes through the same L10n lookup as the card, so the check does not
        // depend on the interface language.
        m_run.check(card && card->button == L10n::string(QStringLiteral("Sign in")),
                    QStringLiteral("401: the card offers Sign in"));
        // Only after the entry has settled; putting the reply back earlier could let the request
        // succeed.
        m_proxy->setSpeechReply(200, std::nullopt);
        co_return goesOn();
    }

    // MARK: - Signed out again

    QCoro::Task<bool> signedOutAgain()
    {
        co_await m_account.signOut();
        co_await m_run.pause(accountPause);
        if (!m_model) {
            co_return false;
        }
        const AIMode mode = m_model->aiMode();
        m_run.check(isSignedOutMode(mode),
                    QStringLiteral("after sign-out routes nowhere (") + mode.label() + u')');
        // settle() would not do here: the entry is already waiting, for the expired session, and
        // would count as at rest at once. This waits until the reason itself has changed to
        // signedOut.
        const std::optional<Entry> entry =
            co_await settleWaitingFor(m_expiredEntry, PlanBlock::signedOut, signOutSettleTimeout);
        m_run.check(entry && entry->pipeline.planBlock() == PlanBlock::signedOut,
                    QStringLiteral("after sign-out the entry waits for sign-in"));
        // Has to come before own keys are turned on, because that setting could set waiting
        // entries going with real provider keys.
        retireImportedEntries();
        // One waiting entry, whichever it is, ends the run with own keys still off.
        if (!m_model->entriesWaitingForAccount(true).isEmpty()) {
            m_run.check(false, QStringLiteral("no entry left waiting before turning own keys on"));
            co_return false;
        }
        m_settings.setUseOwnKeys(true);
        co_await m_run.pause(accountPause);
        co_return goesOn();
    }

    // The two entries stay as tombstones, so nothing of them is processed
    // once own keys are on.
    void retireImportedEntries()
    {
        const std::shared_ptr<EntryStore>& store = m_model->store();
        // Both ids are set by now: this phase is reached only after signedOut() and
        // sessionExpired() have each stored theirs.
        for (const QString& id : {m_signedOutEntry, m_expiredEntry}) {
            try {
                store->update(id, m_model->clock().now(), [](Entry& entry) { entry.deleted = true; });
            } catch (const std::exception&) {
                // Left as it is: step 51 reports an entry still waiting.
            }
        }
        // The store was changed behind the model's back, so the model has to read it again before
        // it is asked which entries still wait.
        m_model->reloadEntries();
    }

    // MARK: - Own keys

    QCoro::Task<bool> ownKeys()
    {
        const LayeredSecretStore& layers = m_model->secretLayers();
        // Depends on the machine the test runs on. One of the two keys is enough to count as
        // having own keys.
        const bool hasOwnKeys = layers.secret(SecretKey::elevenLabsAPIKey).has_value() ||
                                layers.secret(SecretKey::deepSeekAPIKey).has_value();
        const AIMode mode = m_model->aiMode();
        // Turning the setting on without any key must not change the routing: the mode is then
        // still the signed-out one. With a key it has to be ownKeys.
        const bool expected = hasOwnKeys ? mode.kind() == AIMode::Kind::ownKeys : isSignedOutMode(mode);
        m_run.check(expected, QStringLiteral("useOwnKeys with") +
                                  (hasOwnKeys ? QString() : QStringLiteral("out")) +
                                  QStringLiteral(" keys → ") + mode.label());
        m_run.check(directClientsAreDirect(), QStringLiteral("own-keys mode builds the direct clients"));
        if (hasOwnKeys) {
            m_run.check(isClientWith<ElevenLabsTranscriber>(m_model->makeTranscriber(), false),
                        QStringLiteral("own keys: the runner's transcriber is direct"));
        }
        // Both words appear only in the closing line, which finish() writes when no check has
        // failed.
        m_summary << QStringLiteral("ownKeys=direct") << QStringLiteral("signedOut=waiting");
        m_settings.setUseOwnKeys(false);
        co_await m_run.pause(0.3);
        co_return goesOn();
    }

    // Built here, from the same secrets the model reads, so the check holds
    // whether or not a key is present.
    bool directClientsAreDirect() const
    {
        const std::shared_ptr<SecretStore>& secrets = m_model->secrets().inner();
        const std::shared_ptr<HTTPSession> session = ProviderSession::shared();
        const ElevenLabsTranscriber transcriber(secrets, session, ElevenLabsTranscriber::defaultEndpoint());
        const DeepSeekRefiner refiner(secrets, session, DeepSeekRefiner::defaultEndpoint());
        const DeepSeekAssistant assistant(secrets, QStringLiteral("mac"), session,
                                          DeepSeekRefiner::defaultEndpoint(),
                                          QString::fromLatin1(DeepSeekRefiner::defaultModel));
        // The mode rule is asked with fixed arguments as well, so its own-keys answer is tested
        // even where aiMode() cannot give it for want of a key.
        return !transcriber.auth().isProxy() && !refiner.auth().isProxy() && !assistant.auth().isProxy() &&
               AIMode::decide(true, true, std::nullopt).kind() == AIMode::Kind::ownKeys;
    }

    // MARK: - Finish

    // The one way out: puts back, in this order, everything the run changed,
    // then reports and asks the application to quit.
    QCoro::Task<> finish()
    {
        // The override goes first, so that nothing new is pointed at the proxy while it shuts
        // down.
        AIRouting::setProxyBaseOverride(std::nullopt);
        if (m_proxy) {
            m_proxy->stop();
            m_proxy.reset();
        }
        if (!m_model) {
            co_return;
        }
        // Signing out happens while the fake service and the in-memory token store are still in
        // place, so it ends the test session and does not reach the user's own account or token.
        if (m_account.state().isSignedIn()) {
            co_await m_account.signOut();
            if (!m_model) {
                co_return;
            }
        }
        m_account.setServiceOverride(nullptr);
        m_account.setAutoVerify(true);
        // Empty when the account had no token store at the start; the in-memory one is then left
        // in place.
        if (m_savedTokenStore) {
            m_account.useTokenStore(m_savedTokenStore);
        }
        // The token store and the cache file have to be back before loadFromDisk(), which reads
        // the account state from them.
        restoreCache();
        co_await m_account.loadFromDisk();
        if (!m_model) {
            co_return;
        }
        // Restored last, when the account has been loaded again, so the saved settings do not act
        // on the test's account state.
        m_settings.setUseOwnKeys(m_savedOwnKeys);
        m_settings.setAppearance(m_savedAppearance);
        if (m_run.failures().isEmpty()) {
            m_run.say(QStringLiteral("ok ") + m_summary.join(u' '));
        }
        m_run.finish();
    }

    void restoreCache()
    {
        const std::optional<QString> path = m_account.cacheURL();
        if (!path) {
            return;
        }
        // No snapshot means no cache file at the start, so the one written during the run is
        // removed.
        if (!m_savedCache) {
            AccountCache::remove(*path);
            return;
        }
        try {
            // A failed write is logged and not passed on, so the rest of finish() still runs.
            DurableFile::write(*m_savedCache, *path, false);
        } catch (const std::exception& error) {
            log(routingPrefix + QStringLiteral("the account cache could not be put back: ") +
                QString::fromUtf8(error.what()));
        }
    }

    // MARK: - Local steps

    std::optional<Entry> load(const QString& id) const
    {
        // The copied pointer keeps the store alive during the load. A missing model, a missing
        // store and an unreadable entry all give an empty result, which the waits below treat as
        // not there yet.
        const std::shared_ptr<EntryStore> store = m_model ? m_model->store() : nullptr;
        if (!store) {
            return std::nullopt;
        }
        try {
            return store->load(id);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Waits for the entry to come to rest: a terminal stage, or (unless
    // `until`) a wait for the account. Hands back what the store holds then.
    QCoro::Task<std::optional<Entry>> settle(QString id, double timeout, bool until)
    {
        // Named rather than a temporary of the co_await (see importRecording).
        const std::function<bool()> atRest = [this, id, until] {
            // The entry is read from the store on each poll, so the wait sees what was saved and
            // not the model's copy. Capturing `this` holds because the scenario lives until play()
            // has ended.
            const std::optional<Entry> entry = load(id);
            return entry && (PipelineStages::isTerminal(entry->pipeline.stage) ||
                             (!until && entry->pipeline.isWaiting()));
        };
        // The outcome of the wait is not looked at. After a timeout the entry is handed back as it
        // stands, and the caller's check fails with its actual state.
        co_await m_run.waitUntil(atRest, settleInterval, timeout);
        co_return load(id);
    }

    QCoro::Task<std::optional<Entry>> settleWaitingFor(QString id, PlanBlock block, double timeout)
    {
        const std::function<bool()> held = [this, id, block] {
            const std::optional<Entry> entry = load(id);
            return entry && entry->pipeline.planBlock() == block;
        };
        co_await m_run.waitUntil(held, settleInterval, timeout);
        co_return load(id);
    }

    // Starts the processing and returns without waiting for it; callers follow with settle(). An
    // empty result means that the import failed, which is already reported, or that the model has
    // gone.
    QCoro::Task<std::optional<QString>> importAndProcess(QString name)
    {
        const std::optional<QString> id = co_await importRecording(name);
        if (id && m_model) {
            m_model->process(*id);
        }
        co_return m_model ? id : std::nullopt;
    }

    // A new voice entry holding a copy of the source recording; the source
    // itself is never moved.
    QCoro::Task<std::optional<QString>> importRecording(QString name)
    {
        // Held by value, because the worker and this coroutine use the store across a suspension
        // during which the model may go.
        const std::shared_ptr<EntryStore> store = m_model->store();
        const QDateTime now = m_model->clock().now();
        const double duration = m_sourceDuration.value_or(0);
        // The future is named, not a temporary of the co_await: GCC destroys
        // a temporary closure in that position twice.
        QFuture<Imported> importing = QtConcurrent::run(&importCopy, store, m_sourceAudio, now, duration);
        const Imported imported = co_await importing;
        if (!m_model) {
            co_return std::nullopt;
        }
        if (!imported.id) {
            m_run.check(false,
                        QStringLiteral("import ") + name + QStringLiteral(" (") + imported.error + u')');
            co_return std::nullopt;
        }
        // The import wrote straight to the store, so the model has to reload before process() is
        // called with the new id.
        m_model->reloadEntries();
        m_run.say(QStringLiteral("imported ") + name + QStringLiteral(" as ") + *imported.id);
        co_return imported.id;
    }

    // Puts the entry's page on screen; with a hold, in light and then dark,
    // the appearance put back afterwards.
    QCoro::Task<> shot(QString name, QString id)
    {
        m_model->setSelectedID(id);
        m_model->setShowingCalendar(false);
        // Without a hold no picture is taken; the page is only shown for a moment.
        if (m_run.hold() <= 0) {
            co_await m_run.pause(0.3);
            co_return;
        }
        // The suffix is added to the name, so "routing-signedout" gives "routing-signedout-light"
        // and then "routing-signedout-dark".
        for (const auto& [appearance, suffix] :
             {std::pair{AppearancePreference::light, QStringLiteral("-light")},
              std::pair{AppearancePreference::dark, QStringLiteral("-dark")}}) {
            m_settings.setAppearance(appearance);
            co_await m_run.pause(1.2);
            if (!m_model) {
                co_return;
            }
            co_await m_run.shot(name + suffix);
            if (!m_model) {
                co_return;
            }
        }
        m_settings.setAppearance(m_savedAppearance);
    }

    // An entry that could not be loaded and an entry without an error both read as "none".
    static QString lastError(const std::optional<Entry>& entry)
    {
        return entry && entry->pipeline.lastError ? *entry->pipeline.lastError : QStringLiteral("none");
    }

    // Becomes null when the model is destroyed, which can happen at any co_await. The two plain
    // references below do not notice that, so this is the member to test before using them.
    QPointer<AppModel> m_model;
    AccountController& m_account;
    AppSettings& m_settings;
    SelfTestRun m_run;
    QStringList m_summary;

    bool m_savedOwnKeys = false;
    AppearancePreference m_savedAppearance = AppearancePreference::system;
    std::optional<QByteArray> m_savedCache;
    std::shared_ptr<AccountTokenStore> m_savedTokenStore;

    std::unique_ptr<FakeAIProxy> m_proxy;
    // Shared with the account controller, which gets it as its override; the scenario keeps it to
    // know the email and token to expect.
    std::shared_ptr<RoutingFakeAccountService> m_service;
    QString m_sourceAudio;
    std::optional<double> m_sourceDuration;
    QString m_signedOutEntry;
    QString m_expiredEntry;
};

} // namespace

quint16 RoutingSelfTest::proxyPort(const std::optional<QString>& launchValue)
{
    if (!launchValue) {
        return 0;
    }
    const QUrl url(launchValue->trimmed(), QUrl::StrictMode);
    // QUrl refuses a port outside 0…65535, so a valid one fits 16 bits.
    if (!url.isValid() || url.host() != QLatin1String("127.0.0.1") || url.port() < 0) {
        return 0;
    }
    return quint16(url.port());
}

// Rounds up to whole seconds with a minimum of 1: 3.0 stays 3, 3.01 becomes 4, and 0 becomes 1.
qint64 RoutingSelfTest::expectedAudioSeconds(double duration)
{
    return std::max<qint64>(1, qint64(std::ceil(duration)));
}

QCoro::Task<> RoutingSelfTest::run(AppModel& model)
{
    // A local of this coroutine, so it lives in the frame across every suspension until play() has
    // ended. The phases and their lambdas rely on that when they use `this`.
    RoutingScenario scenario(model);
    co_await scenario.play();
}

} // namespace jg
