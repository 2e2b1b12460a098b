#include "JournalServices/Secrets/KeychainItems.h"

#include "JournalCore/Modules/LoadableModule.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalServices/Secrets/SecretServiceCalls.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#ifndef JG_KEYCHAIN_MODULE_NAME
#error "the build defines JG_KEYCHAIN_MODULE_NAME"
#endif

namespace jg::KeychainItems {

namespace {

// Calls that may prompt take turns: two writes must not each ask for a new
// keyring. Reads never take it.
std::timed_mutex promptingCalls;

// Loaded once, at the first keyring call.
SecretServiceCalls& secretServiceCalls()
{
    static LoadableModule::Once once(QStringLiteral("keychain"), QStringLiteral(JG_KEYCHAIN_MODULE_NAME),
                                     "jg_secret_service_calls", [](void* entry) -> void* {
                                         SecretServiceCalls* calls =
                                             LoadableModule::callEntryPoint<SecretServiceCalls>(entry);
                                         if (calls != nullptr) {
                                             calls->setLog(&jg::log);
                                         }
                                         return calls;
                                     });
    return *static_cast<SecretServiceCalls*>(once.get());
}

std::optional<QString> decodedText(const QByteArray& bytes)
{
    const std::optional<QString> text = TextUnits::strictUtf8(bytes);
    if (!text || TextUnits::isBlank(*text)) {
        return std::nullopt;
    }
    return TextUnits::trimmedWhiteSpace(*text).toString();
}

// The user's keyring through the module; a module that cannot be loaded
// fails the call with its reason.
class SecretServiceBackend final : public Backend {
public:
    std::optional<QString> readText(const KeychainItem& item, std::stop_token stop) override
    {
        for (const QByteArray& secret : secretServiceCalls().secrets(item, std::move(stop))) {
            if (std::optional<QString> text = decodedText(secret)) {
                return text;
            }
        }
        return std::nullopt;
    }

    bool isAvailable(std::stop_token stop) override
    {
        return secretServiceCalls().isAvailable(std::move(stop));
    }

    void store(const KeychainItem& item, const QString& label, const QByteArray& data,
               std::stop_token stop) override
    {
        try {
            secretServiceCalls().store(item, label, data, std::move(stop));
        } catch (const SecretServiceCalls::Failed& failure) {
            throw JournalError::storage(
                QStringLiteral("Keychain write failed (status %1)").arg(failure.status()));
        }
    }

    void remove(const KeychainItem& item, std::stop_token stop) override
    {
        try {
            secretServiceCalls().remove(item, std::move(stop));
        } catch (const SecretServiceCalls::Failed& failure) {
            throw JournalError::storage(
                QStringLiteral("Keychain delete failed (status %1)").arg(failure.status()));
        }
    }
};

// Runs `call` on a thread of its own and waits for it until `timeout`. True
// when it ended in time (its exception, if any, is rethrown here); false when
// it did not: it is then asked to stop and left to end by itself, keeping
// what it uses alive, and nobody waits for it.
bool runWithin(std::function<void(std::stop_token)> call, std::chrono::milliseconds timeout)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr failure;
        std::stop_source stop;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, call = std::move(call)] {
        std::exception_ptr failure;
        try {
            call(shared->stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(shared->mutex);
            shared->done = true;
            shared->failure = failure;
        }
        shared->ended.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (!shared->ended.wait_for(lock, timeout, [&shared] { return shared->done; })) {
        shared->stop.request_stop();
        return false;
    }
    if (shared->failure) {
        std::rethrow_exception(shared->failure);
    }
    return true;
}

QString secondsText(std::chrono::milliseconds timeout)
{
    return QString::number(double(timeout.count()) / 1000.0, 'g', 3);
}

// A call that may prompt: waits its turn, within the same deadline as the
// call itself, so a prompt nobody answers holds up later writes no longer
// than their own time-outs.
void runPrompting(const QString& what, const KeychainItem& item, std::chrono::milliseconds timeout,
                  std::function<void(std::stop_token)> call)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto turnTaking = [what, deadline, call = std::move(call)](std::stop_token stop) {
        std::unique_lock turn(promptingCalls, deadline);
        // A turn that never came did nothing: never reported as done.
        if (!turn.owns_lock() || stop.stop_requested()) {
            throw JournalError::storage(
                QStringLiteral("Keychain %1 failed (status %2)").arg(what).arg(Status::timedOut));
        }
        call(std::move(stop));
    };
    bool ended = false;
    try {
        ended = runWithin(turnTaking, timeout);
    } catch (const std::system_error&) {
        // No thread to run it on: nothing was done.
        throw JournalError::storage(
            QStringLiteral("Keychain %1 failed (status %2)").arg(what).arg(Status::failed));
    }
    if (!ended) {
        log(QStringLiteral("keychain: %1 for %2 had no answer within %3 s; it is left to end by itself")
                .arg(what, item.account, secondsText(timeout)));
        throw JournalError::storage(
            QStringLiteral("Keychain %1 failed (status %2)").arg(what).arg(Status::timedOut));
    }
}

} // namespace

std::shared_ptr<Backend> secretService()
{
    static const std::shared_ptr<Backend> backend = std::make_shared<SecretServiceBackend>();
    return backend;
}

Reading readText(const std::shared_ptr<Backend>& backend, const KeychainItem& item,
                 std::chrono::milliseconds timeout)
{
    auto text = std::make_shared<std::optional<QString>>();
    try {
        if (runWithin([backend, item, text](std::stop_token stop) { *text = backend->readText(item, stop); },
                      timeout)) {
            return {true, *text};
        }
    } catch (const std::system_error&) {
        // No thread to run it on: no answer.
        return {};
    } catch (...) {
        // A backend's read never throws; one that does gives nothing.
        return {true, std::nullopt};
    }
    log(QStringLiteral("keychain: lookup for %1 had no answer within %2 s")
            .arg(item.account, secondsText(timeout)));
    return {};
}

bool isAvailable(const std::shared_ptr<Backend>& backend, std::chrono::milliseconds timeout)
{
    auto available = std::make_shared<bool>(true);
    try {
        if (runWithin([backend, available](std::stop_token stop) { *available = backend->isAvailable(stop); },
                      timeout)) {
            return *available;
        }
    } catch (...) {
        // No thread to run it on, or a backend that broke its promise: nothing is known.
        return true;
    }
    log(QStringLiteral("keychain: the probe had no answer within %1 s").arg(secondsText(timeout)));
    return true;
}

void store(const std::shared_ptr<Backend>& backend, const KeychainItem& item, const QString& label,
           const QByteArray& data, std::chrono::milliseconds timeout)
{
    runPrompting(QStringLiteral("write"), item, timeout, [backend, item, label, data](std::stop_token stop) {
        backend->store(item, label, data, stop);
    });
}

void remove(const std::shared_ptr<Backend>& backend, const KeychainItem& item,
            std::chrono::milliseconds timeout)
{
    runPrompting(QStringLiteral("delete"), item, timeout,
                 [backend, item](std::stop_token stop) { backend->remove(item, stop); });
}

} // namespace jg::KeychainItems
