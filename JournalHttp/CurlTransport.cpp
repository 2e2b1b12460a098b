// The HTTP module's code: sessions over libcurl, and the one entry point
// through which HTTPSession finds them (jg_http_transport).
#include "JournalCore/Modules/LoadableModule.h"
#include "JournalServices/Http/HTTPTransport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <QFile>
#include <QNetworkInterface>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace jg {

namespace {

// QByteArray carries its length, so a NUL in the middle is found too.
bool holdsHeaderBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

using Clock = std::chrono::steady_clock;

// The idle limit for requests whose timeoutSeconds is zero or negative.
constexpr double defaultIdleTimeoutSeconds = 60;
constexpr auto connectivityRecheckInterval = std::chrono::seconds(1);
const char* const userAgent = "JournalGlimm/0.1";

// Sessions may be opened on several threads, and libcurl's global set-up must run before its other
// calls, so the session constructor comes here first and the flag lets one thread do it.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Looks only at local interfaces: one that is up, running, not loopback and has an address counts
// as a network. Nothing is sent, so true does not mean that a server can be reached.
bool machineIsOnline()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    return std::any_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& interface) {
        const auto flags = interface.flags();
        return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
               !flags.testFlag(QNetworkInterface::IsLoopBack) && !interface.addressEntries().isEmpty();
    });
}

// libcurl's result codes read as URL-loading codes. The library's own wording
// never leaves this file.
int urlErrorCode(CURLcode code)
{
    switch (code) {
    // runOnMulti() also returns this code when a stop request ended the transfer.
    case CURLE_ABORTED_BY_CALLBACK:
        return URLError::cancelled;
    case CURLE_URL_MALFORMAT:
        return URLError::badURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLError::unsupportedURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLError::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLError::timedOut;
    // The connection existed but broke before the answer was complete, so these are kept apart
    // from a failure to connect.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return URLError::networkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP3:
        return URLError::badServerResponse;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLError::httpTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING:
        return URLError::cannotDecodeContentData;
    case CURLE_PEER_FAILED_VERIFICATION:
        return URLError::serverCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return URLError::secureConnectionFailed;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CLIENTCERT:
        return URLError::clientCertificateRejected;
    case CURLE_READ_ERROR:
        return URLError::cannotOpenFile;
    // A write refused because of the body limit does not get here, since transfer() turns it into
    // success first.
    case CURLE_WRITE_ERROR:
        return URLError::cannotWriteToFile;
    default:
        return URLError::unknown;
    }
}

// These two codes mean that no connection to the server came about, which is why perform() may
// wait and send the request again.
bool isUnreachable(int code)
{
    return code == URLError::cannotFindHost || code == URLError::cannotConnectToHost;
}

// Where a request body comes from while it is sent.
struct BodySource {
    // Borrowed from the request, which must outlive the transfer; used when file is null.
    const QByteArray* memory = nullptr;
    // Owned and closed by the destructor, so a BodySource must not be copied.
    std::FILE* file = nullptr;
    curl_off_t size = 0;
    curl_off_t offset = 0;

    ~BodySource()
    {
        if (file) {
            std::fclose(file);
        }
    }
};

using BodySink = HTTPTransport::BodySink;

// The state of one attempt, handed to the libcurl callbacks as their user pointer. It must stay at
// one address while the transfer runs, and perform() makes a new one for each attempt so that no
// header, status or count carries over.
struct Exchange {
    const HTTPRequest* request = nullptr;
    BodySource* source = nullptr;
    BodySink sink;
    HTTPResponse response;
    bool receivedAnything = false;
    // The status of the answer whose body is arriving, from its status line.
    int status = 0;
    // Bytes offered to the sink so far; storeBody() counts them before it writes.
    qint64 bodyBytes = 0;
    bool bodyTruncated = false;

    // How many more body bytes may be taken in; absent: any number.
    std::optional<qint64> bodyAllowance() const
    {
        // Outside 200 to 299 the smaller of the two limits holds. With 1000 for a body and 200 for
        // an error body, a 404 may bring 200 bytes and a 200 may bring 1000; if 150 bytes of the
        // 404 are in, 50 are left.
        std::optional<qint64> limit = request->maximumBodyBytes;
        if (request->maximumErrorBodyBytes && (status < 200 || status > 299)) {
            limit =
                std::min(*request->maximumErrorBodyBytes, limit.value_or(*request->maximumErrorBodyBytes));
        }
        if (!limit) {
            return std::nullopt;
        }
        return std::max<qint64>(*limit - bodyBytes, 0);
    }
};

// Hands libcurl the next piece of the body, and 0 at its end. A body of 10 bytes in memory read
// with a capacity of 4 goes out as 4, 4, 2 and then 0.
size_t readBody(char* buffer, size_t size, size_t count, void* userData)
{
    auto* source = static_cast<BodySource*>(userData);
    const size_t capacity = size * count;
    if (source->file) {
        const size_t read = std::fread(buffer, 1, capacity, source->file);
        if (read == 0 && std::ferror(source->file)) {
            return CURL_READFUNC_ABORT;
        }
        source->offset += static_cast<curl_off_t>(read);
        return read;
    }
    // Cannot go negative: seekBody() refuses offsets beyond the size and each chunk is capped by
    // what remains.
    const size_t remaining = static_cast<size_t>(source->size - source->offset);
    const size_t chunk = std::min(capacity, remaining);
    std::memcpy(buffer, source->memory->constData() + source->offset, chunk);
    source->offset += static_cast<curl_off_t>(chunk);
    return chunk;
}

// Lets libcurl rewind a body it has to send again, and perform() calls it to start each attempt at
// byte 0. CANTSEEK leaves libcurl free to find another way, while FAIL ends the transfer.
int seekBody(void* userData, curl_off_t offset, int origin)
{
    auto* source = static_cast<BodySource*>(userData);
    if (origin != SEEK_SET || offset < 0 || offset > source->size) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    if (source->file && fseeko(source->file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return CURL_SEEKFUNC_FAIL;
    }
    source->offset = offset;
    return CURL_SEEKFUNC_OK;
}

// Takes in `length` bytes of the body; false when they could not be stored.
bool storeBody(Exchange& exchange, const char* data, qint64 length)
{
    exchange.bodyBytes += length;
    if (exchange.sink.file) {
        return exchange.sink.file->write(data, length) == length;
    }
    // Nothing may be thrown through libcurl's C frames: a failed append
    // fails the transfer instead.
    try {
        exchange.sink.memory->append(data, qsizetype(length));
    } catch (...) {
        return false;
    }
    return true;
}

size_t writeBody(char* data, size_t size, size_t count, void* userData)
{
    auto* exchange = static_cast<Exchange*>(userData);
    const size_t length = size * count;
    exchange->receivedAnything = true;
    // A piece that fits exactly is not a cut. With 100 bytes allowed and 200 arriving, 100 are
    // stored and 0 is returned, which libcurl reports as a write error; bodyTruncated tells that
    // apart from a sink that failed.
    if (const auto allowance = exchange->bodyAllowance(); allowance && qint64(length) > *allowance) {
        // Storing up to the limit and refusing the rest ends the transfer;
        // transfer() then reads the cut answer as an answer.
        exchange->bodyTruncated = storeBody(*exchange, data, *allowance);
        return 0;
    }
    // A short write makes the transfer fail with a write error.
    return storeBody(*exchange, data, qint64(length)) ? length : 0;
}

// Called once per header line. "HTTP/1.1 404 Not Found" sets the status to 404, which
// bodyAllowance() needs before the body arrives; the blank closing line has no colon and is passed
// over. Returning 0 after an exception makes the transfer fail.
size_t receiveHeader(char* data, size_t size, size_t count, void* userData)
{
    auto* exchange = static_cast<Exchange*>(userData);
    const size_t length = size * count;
    exchange->receivedAnything = true;
    try {
        const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new status line (after "100 Continue", say): only the last answer's headers count.
            exchange->response.headers.clear();
            exchange->status = line.split(' ').value(1).toInt();
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            exchange->response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
    } catch (...) {
        return 0;
    }
    return length;
}

// One reusable transfer slot: a multi handle (which owns the kept connection)
// with its easy handle. Slots are kept per host, so a host never has more
// open connections than it has slots.
struct Slot {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;

    Slot()
    {
        multi = curl_multi_init();
        easy = curl_easy_init();
        // The multi handle keeps the connection cache, so one entry is enough for a slot that runs
        // one transfer at a time.
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 1L);
    }
    ~Slot()
    {
        // runOnMulti() has already taken the easy handle out of the multi handle, so both can be
        // freed, the easy one first.
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
};

// The slots of one host: idle ones wait here, while those in use are only counted. Their sum is
// held to maximumConnectionsPerHost.
struct HostSlots {
    std::vector<std::unique_ptr<Slot>> idle;
    int busy = 0;
};

QString hostKey(const QUrl& url)
{
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(
               url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

URLError openFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return URLError(URLError::fileDoesNotExist);
    case EACCES:
    case EPERM:
        return URLError(URLError::noPermissionsToReadFile);
    default:
        return URLError(URLError::cannotOpenFile);
    }
}

// Runs requests that block their calling thread, and several threads may call perform() at once.
// Each borrows a slot for its host, so a slot's handles serve one thread at a time; slotsMutex
// guards the map and shareLocks guard what libcurl shares. No request may be running when the
// session is destroyed.
class CurlSession final : public HTTPTransport::Session {
public:
    SessionConfiguration configuration;
    CURLSH* share = nullptr;
    std::mutex shareLocks[CURL_LOCK_DATA_LAST];

    std::mutex slotsMutex;
    std::condition_variable_any slotFreed;
    std::unordered_map<QString, HostSlots> slotsByHost;

    explicit CurlSession(SessionConfiguration sessionConfiguration)
        : configuration(std::move(sessionConfiguration))
    {
        initialiseCurlOnce();
        // With a limit of 0, acquireSlot() would wait until it was stopped.
        if (configuration.maximumConnectionsPerHost < 1) {
            configuration.maximumConnectionsPerHost = 1;
        }
        // Name lookups and TLS sessions are shared across slots; connections
        // are not, because libcurl cannot share one connection cache between
        // threads that transfer at the same time.
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlSession::lockShare);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlSession::unlockShare);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    ~CurlSession() override
    {
        // The easy handles are still attached to the share, and libcurl refuses to free a share in
        // use, so the slots go first.
        slotsByHost.clear();
        curl_share_cleanup(share);
    }

    // One mutex for each kind of shared data. The access mode is ignored, so readers also exclude
    // each other.
    static void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* userData)
    {
        static_cast<CurlSession*>(userData)->shareLocks[data].lock();
    }
    static void unlockShare(CURL*, curl_lock_data data, void* userData)
    {
        static_cast<CurlSession*>(userData)->shareLocks[data].unlock();
    }

    bool isOnline() const { return configuration.isOnline ? configuration.isOnline() : machineIsOnline(); }

    // Takes an idle slot or makes one while the host is below its limit, else waits. With a limit
    // of 2, one busy and none idle allows a new slot; two busy means waiting until releaseSlot()
    // or a stop. The resource deadline does not end this wait, so perform() checks the time left
    // afterwards.
    std::unique_ptr<Slot> acquireSlot(const QString& host, std::stop_token stop)
    {
        std::unique_lock lock(slotsMutex);
        // The reference stays valid during the wait: other hosts may be added, but that does not
        // move map elements, and entries are removed only by the destructor.
        HostSlots& hostSlots = slotsByHost[host];
        const bool available = slotFreed.wait(lock, stop, [&] {
            return !hostSlots.idle.empty() ||
                   hostSlots.busy + int(hostSlots.idle.size()) < configuration.maximumConnectionsPerHost;
        });
        if (!available) {
            throw URLError(URLError::cancelled);
        }
        ++hostSlots.busy;
        // The slot returned last is taken first, as its connection is the likeliest to be open
        // still.
        if (!hostSlots.idle.empty()) {
            std::unique_ptr<Slot> slot = std::move(hostSlots.idle.back());
            hostSlots.idle.pop_back();
            return slot;
        }
        // The new slot is already counted as busy, so it can be built without holding up other
        // threads.
        lock.unlock();
        return std::make_unique<Slot>();
    }

    void releaseSlot(const QString& host, std::unique_ptr<Slot> slot)
    {
        {
            std::lock_guard lock(slotsMutex);
            HostSlots& hostSlots = slotsByHost[host];
            // Count and list change under one lock, so no waiter sees the slot missing from both
            // or present in both.
            --hostSlots.busy;
            hostSlots.idle.push_back(std::move(slot));
        }
        // Waiters for every host share this condition, so waking just one could pick a thread
        // whose host has gained nothing.
        slotFreed.notify_all();
    }

    // The caller frees the list. Each line may be a temporary because curl_slist_append copies it.
    curl_slist* headerList(const HTTPRequest& request) const
    {
        curl_slist* list = nullptr;
        for (const auto& [name, value] : request.headers) {
            // "Name;" is how libcurl is told to send a header with an empty value.
            const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
            list = curl_slist_append(list, line.constData());
        }
        // libcurl would add these on its own; an empty value suppresses them.
        list = curl_slist_append(list, "Expect:");
        if (!request.header("Content-Type")) {
            list = curl_slist_append(list, "Content-Type:");
        }
        return list;
    }

    void configureMethodAndBody(CURL* easy, const HTTPRequest& request, BodySource* source) const
    {
        const QByteArray method = request.method.toUpper();
        // NOBODY rather than a custom method name, which would leave libcurl waiting for a body
        // that a HEAD answer does not have.
        if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "GET" && !source) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // A POST without a body must say 0, or libcurl would ask a read callback for one.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, source ? source->size : curl_off_t(0));
        } else if (source) {
            // Covers PUT, PATCH and also a GET that has a body. UPLOAD alone would send PUT, so
            // the method name is set as well.
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, source->size);
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
        } else {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
        }
        if (source) {
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &readBody);
            curl_easy_setopt(easy, CURLOPT_READDATA, source);
            curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &seekBody);
            curl_easy_setopt(easy, CURLOPT_SEEKDATA, source);
        }
    }

    // One attempt on one slot. Returns the URL-loading code of a failure, or 0.
    int transfer(Slot& slot, const HTTPRequest& request, Exchange& exchange, double remainingSeconds,
                 std::stop_token stop)
    {
        CURL* easy = slot.easy;
        // Clears the options of the slot's last request but keeps its open connection.
        curl_easy_reset(easy);

        const QByteArray url = request.url.toString(QUrl::FullyEncoded).toUtf8();
        const double idle = request.timeoutSeconds > 0 ? request.timeoutSeconds : defaultIdleTimeoutSeconds;
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for timeouts, which does not work with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
        // A redirect is returned to the caller as the answer, with its 3xx status and headers.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // A peer that answers without a status line is reported as "not an
        // HTTP response" (status 0) rather than as a transport failure.
        curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent);
        // Rounded up and at least 1, because 0 would mean no limit: 0.0004 seconds left become 1
        // ms.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(std::max(1.0, std::ceil(remainingSeconds * 1000))));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1.0, std::ceil(idle * 1000))));
        // Less than one byte a second for the whole idle time counts as a timeout. libcurl takes
        // whole seconds here, so 2.5 becomes 3.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(std::max(1.0, std::ceil(idle))));

        curl_slist* connectTo = nullptr;
        const auto redirected = configuration.connectTo.constFind(request.url.host());
        if (redirected != configuration.connectTo.constEnd()) {
            connectTo = curl_slist_append(
                connectTo, (request.url.host() + QStringLiteral("::") + *redirected).toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
        }
        if (connectTo || isLoopbackURL(request.url)) {
            // A proxy from the environment must never stand between us and a fake on this machine.
            curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        }

        curl_slist* headers = headerList(request);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        configureMethodAndBody(easy, request, exchange.source);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &receiveHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);

        CURLcode result = runOnMulti(slot, stop);
        // This is the stop that writeBody() forced at the limit, so the status and headers
        // received are still a valid answer.
        if (result == CURLE_WRITE_ERROR && exchange.bodyTruncated) {
            result = CURLE_OK;
            exchange.response.bodyTruncated = true;
        }

        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            exchange.response.statusCode = int(status);
            exchange.response.url = request.url;
        }
        // The slot outlives this call: nothing of this request may stay in it.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, nullptr);
        // Freed only now, because libcurl keeps pointers to these lists instead of copying them.
        curl_slist_free_all(headers);
        curl_slist_free_all(connectTo);
        return result == CURLE_OK ? 0 : urlErrorCode(result);
    }

    // Drives one transfer with the multi interface, so that a stop request
    // wakes the poll at once instead of waiting for the next progress tick.
    static CURLcode runOnMulti(Slot& slot, std::stop_token stop)
    {
        curl_multi_add_handle(slot.multi, slot.easy);
        std::optional<CURLcode> done;
        {
            // The callback runs on the thread that requests the stop, hence the atomic and
            // curl_multi_wakeup, which other threads may call. A wake-up sent before the poll
            // begins makes that poll return at once, so it is not lost. The scope ends the
            // callback before the handles are used again.
            std::atomic<bool> stopRequested = false;
            std::stop_callback wakeOnStop(stop, [&] {
                stopRequested = true;
                curl_multi_wakeup(slot.multi);
            });
            int running = 1;
            while (!stopRequested) {
                if (curl_multi_perform(slot.multi, &running) != CURLM_OK) {
                    break;
                }
                int queued = 0;
                while (CURLMsg* message = curl_multi_info_read(slot.multi, &queued)) {
                    if (message->msg == CURLMSG_DONE && message->easy_handle == slot.easy) {
                        // Copied out because the message does not survive the removal of the
                        // handle.
                        done = message->data.result;
                    }
                }
                if (done || running == 0) {
                    break;
                }
                // Returns as soon as a socket is ready or a wake-up comes; 1000 ms is only the
                // longest sleep.
                if (curl_multi_poll(slot.multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
                    break;
                }
            }
        }
        // Removing an unfinished transfer closes its connection.
        curl_multi_remove_handle(slot.multi, slot.easy);
        // A finished transfer keeps its result even if a stop came at the same moment. Ending
        // without a result or a stop is reported as a lost connection.
        if (done) {
            return *done;
        }
        return stop.stop_requested() ? CURLE_ABORTED_BY_CALLBACK : CURLE_RECV_ERROR;
    }

    // Waits until the machine has a network again. False when the stop token
    // or the resource deadline ends the wait first.
    bool waitForConnectivity(Clock::time_point resourceDeadline, std::stop_token stop)
    {
        // Nobody notifies this pair; they only make a sleep that the stop token can interrupt.
        std::mutex mutex;
        std::condition_variable_any wakeUp;
        std::unique_lock lock(mutex);
        while (!isOnline()) {
            // Sleeps one second at most and not past the deadline: with 0.4 seconds left it waits
            // 0.4 and then returns false.
            const auto until = std::min(resourceDeadline, Clock::now() + connectivityRecheckInterval);
            wakeUp.wait_until(lock, stop, until, [] { return false; });
            if (stop.stop_requested() || Clock::now() >= resourceDeadline) {
                return false;
            }
        }
        return true;
    }

    // Checks the request, opens its body, then tries until there is an answer or an error to
    // throw. An HTTP error status is an answer, not an exception. Only a failure to connect while
    // the machine is offline leads to another attempt.
    HTTPResponse perform(const HTTPRequest& request, const BodySink& sink, std::stop_token stop) override
    {
        const QString scheme = request.url.scheme().toLower();
        if (!request.url.isValid() || request.url.host().isEmpty()) {
            throw URLError(URLError::badURL);
        }
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            throw URLError(URLError::unsupportedURL);
        }
        if (stop.stop_requested()) {
            throw URLError(URLError::cancelled);
        }
        // A line break in a header would end it and start another of the
        // sender's choosing (a token from outside, say); a NUL would cut it.
        for (const auto& [name, value] : request.headers) {
            if (holdsHeaderBreak(name) || holdsHeaderBreak(value)) {
                throw HTTPTransport::RefusedHeader();
            }
        }

        BodySource source;
        BodySource* sourcePointer = nullptr;
        // A body file wins over a body in memory. An empty file still counts as a body of size 0,
        // while empty memory counts as none.
        if (!request.bodyFile.isEmpty()) {
            source.file = std::fopen(QFile::encodeName(request.bodyFile).constData(), "rbe");
            if (!source.file) {
                throw openFailure(errno);
            }
            struct stat info {};
            if (fstat(fileno(source.file), &info) != 0) {
                throw openFailure(errno);
            }
            source.size = info.st_size;
            sourcePointer = &source;
        } else if (!request.body.isEmpty()) {
            source.memory = &request.body;
            source.size = request.body.size();
            sourcePointer = &source;
        }

        // The clamp keeps the conversion to clock ticks from overflowing and makes zero or
        // negative values 1 ms. One deadline covers all attempts and the waits between them.
        const auto resourceTimeout = std::chrono::duration<double>(
            std::clamp(configuration.resourceTimeoutSeconds, 0.001, 366.0 * 24 * 3600));
        const auto resourceDeadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(resourceTimeout);
        const QString host = hostKey(request.url);

        while (true) {
            Exchange exchange;
            exchange.request = &request;
            exchange.source = sourcePointer;
            exchange.sink = sink;
            if (sourcePointer) {
                seekBody(sourcePointer, 0, SEEK_SET);
            }
            std::unique_ptr<Slot> slot = acquireSlot(host, stop);
            // Measured after the wait for a slot, which may have used up the time; then no
            // transfer starts and the preset timedOut stands.
            const double remaining = std::chrono::duration<double>(resourceDeadline - Clock::now()).count();
            int failure = URLError::timedOut;
            try {
                if (remaining > 0) {
                    failure = transfer(*slot, request, exchange, remaining, stop);
                }
            } catch (...) {
                // Without this the slot would stay counted as busy and the host would lose one
                // connection for good.
                releaseSlot(host, std::move(slot));
                throw;
            }
            // Returned before any wait for the network, so other requests to this host are not
            // held up.
            releaseSlot(host, std::move(slot));
            if (failure == 0) {
                return exchange.response;
            }
            if (failure == URLError::cancelled || stop.stop_requested()) {
                throw URLError(URLError::cancelled);
            }
            // A request made while the machine is offline waits for the network
            // instead of failing. A fake on this machine needs no network.
            const bool offline = isUnreachable(failure) && !exchange.receivedAnything &&
                                 !isLoopbackURL(request.url) && !isOnline();
            if (!offline) {
                throw URLError(failure);
            }
            if (!configuration.waitsForConnectivity) {
                throw URLError(URLError::notConnectedToInternet);
            }
            if (!waitForConnectivity(resourceDeadline, stop)) {
                throw URLError(stop.stop_requested() ? URLError::cancelled : URLError::timedOut);
            }
            // The next attempt counts its body from zero, so the sink must be empty and written
            // from its start.
            if (sink.file) {
                sink.file->resize(0);
                sink.file->seek(0);
            }
            if (sink.memory) {
                sink.memory->clear();
            }
        }
    }
};

// Holds no state: each session gets its own copy of the configuration and its own slots, so the
// limit per host applies within one session.
class CurlTransport final : public HTTPTransport {
public:
    std::unique_ptr<Session> openSession(const SessionConfiguration& configuration) const override
    {
        return std::make_unique<CurlSession>(configuration);
    }
};

} // namespace

} // namespace jg

// C linkage keeps the name unmangled and default visibility exports it, so that it can be looked
// up by name in the loaded module.
extern "C" __attribute__((visibility("default"))) jg::HTTPTransport* jg_http_transport(int version)
{
    return jg::LoadableModule::moduleInterface<jg::HTTPTransport, jg::CurlTransport>(version);
}
