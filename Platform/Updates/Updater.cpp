/*
 * Carries an update check from its trigger to its signal. The timer and the two public check
 * functions meet in check, which asks the delegate and then runs runCheck on m_worker; the result
 * or the failure text is queued back to finish, which records the time, sets the timer again and
 * emits the outcome. m_checking is set before the worker starts and cleared in finish, so checks
 * do not overlap. No check runs until start has accepted the feed address and the key.
 */
#include "Platform/Updates/Updater.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/Log.h"
#include "JournalServices/Http/HTTPSession.h"
#include "Platform/Updates/PackageSignature.h"
#include "Platform/Updates/UpdateError.h"
#include "Platform/Updates/UpdateFeed.h"

#include <QFile>
#include <QFileInfo>

namespace jg {

namespace {

bool isAllowedFeed(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    return url.scheme() == QLatin1String("https") ||
           (url.scheme() == QLatin1String("http") && isLoopbackURL(url));
}

QString describe(const URLError& error)
{
    if (error.code() == URLError::timedOut) {
        return QStringLiteral("the server stopped answering");
    }
    return QStringLiteral("the transfer failed (%1)").arg(error.code());
}

} // namespace

Updater::Updater(UpdaterConfiguration configuration, Delegate delegate, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_delegate(std::move(delegate))
{
    if (!m_configuration.session) {
        SessionConfiguration session;
        session.waitsForConnectivity = false;
        m_configuration.session = std::make_shared<HTTPSession>(session);
    }
    const UpdaterSettings& settings = m_configuration.settings;
    if (settings.readAutomaticallyChecks) {
        // No stored choice counts as on.
        m_automaticallyChecks = settings.readAutomaticallyChecks().value_or(true);
    }
    if (settings.readLastCheckDate) {
        m_lastCheckDate = settings.readLastCheckDate();
    }
    // The timer fires once per call of schedule, which works out the next wait afresh from the
    // last check date.
    m_schedule.setSingleShot(true);
    connect(&m_schedule, &QTimer::timeout, this, &Updater::checkForUpdatesInBackground);
}

Updater::~Updater()
{
    // This only asks the worker to stop. The wait for it comes when m_worker is destroyed, so
    // destruction can block until runCheck returns.
    m_worker.request_stop();
}

std::optional<QString> Updater::start()
{
    if (!isAllowedFeed(m_configuration.feedURL)) {
        return QStringLiteral("The update feed address is not secure.");
    }
    if (m_configuration.publicKey.size() != 32) {
        return QStringLiteral("The update signing key is missing.");
    }
    // A second call changes nothing and still reports success. After a failed call m_started stays
    // false, so check returns at once.
    if (!m_started) {
        m_started = true;
        schedule();
        emit canCheckForUpdatesChanged();
    }
    return std::nullopt;
}

bool Updater::canCheckForUpdates() const
{
    return m_started && !m_checking;
}

void Updater::setAutomaticallyChecks(bool on)
{
    if (on == m_automaticallyChecks) {
        return;
    }
    m_automaticallyChecks = on;
    if (m_configuration.settings.writeAutomaticallyChecks) {
        m_configuration.settings.writeAutomaticallyChecks(on);
    }
    // Stops the timer when checks were turned off and sets it when they were turned on; before
    // start it leaves the timer stopped.
    schedule();
    emit automaticallyChecksChanged();
}

std::optional<QUrl> Updater::feedURL() const
{
    if (!m_configuration.feedURL.isValid()) {
        return std::nullopt;
    }
    return m_configuration.feedURL;
}

void Updater::checkForUpdates()
{
    check(UpdateCheckKind::userInitiated);
}

void Updater::checkForUpdatesInBackground()
{
    check(UpdateCheckKind::scheduled);
}

void Updater::check(UpdateCheckKind kind)
{
    // A trigger that arrives during a running check is dropped, not queued; finish sets the timer
    // again.
    if (!canCheckForUpdates()) {
        return;
    }
    const bool userInitiated = kind == UpdateCheckKind::userInitiated;
    if (m_delegate) {
        if (const auto refusal = m_delegate(kind)) {
            log(QStringLiteral("updates: check refused: ") + refusal->description);
            emit checkRefused(*refusal, userInitiated);
            schedule();
            return;
        }
    }
    // The path given out with updateFound is therefore good only until the next check begins.
    if (!m_offeredPackage.isEmpty()) {
        QFile::remove(m_offeredPackage);
        m_offeredPackage.clear();
    }
    m_checking = true;
    emit canCheckForUpdatesChanged();
    // The previous worker has already queued its result and finish has run, or m_checking would
    // still be set. Its thread is at its very end, so this join hardly holds up the GUI thread.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    // The worker gets its own copy of the configuration, so it does not read members that belong
    // to the GUI thread, and the copied pointer keeps the session alive.
    m_worker = std::jthread([this, configuration = m_configuration, userInitiated](std::stop_token stop) {
        std::optional<CheckResult> result;
        QString failure;
        try {
            result = runCheck(*configuration.session, configuration, stop);
        } catch (const UpdateError& error) {
            failure = error.reason();
        } catch (const URLError& error) {
            failure = describe(error);
        } catch (const std::exception& error) {
            // Other standard exceptions have to stop here as well, since an exception leaving the
            // thread function would end the program.
            failure = QString::fromUtf8(error.what());
        }
        if (stop.stop_requested()) {
            return;
        }
        // The queued call runs finish on the updater's own thread. With the updater as its
        // context, Qt drops the call if the updater is destroyed before delivery.
        QMetaObject::invokeMethod(
            this, [this, result, failure, userInitiated] { finish(result, failure, userInitiated); },
            Qt::QueuedConnection);
    });
}

void Updater::finish(std::optional<CheckResult> result, const QString& failure, bool userInitiated)
{
    m_checking = false;
    // Failed checks count as well, so after an error the next automatic check waits a full
    // interval instead of starting again at once.
    m_lastCheckDate = now();
    if (m_configuration.settings.writeLastCheckDate) {
        m_configuration.settings.writeLastCheckDate(*m_lastCheckDate);
    }
    schedule();
    emit lastUpdateCheckDateChanged();
    emit canCheckForUpdatesChanged();
    if (!result) {
        log(QStringLiteral("updates: check failed: ") + failure);
        emit checkFailed(failure, userInitiated);
    } else if (result->item) {
        // Stored before the signal goes out, so that the next check can delete the file.
        m_offeredPackage = result->packagePath;
        log(QStringLiteral("updates: version ") + result->item->version +
            QStringLiteral(" is verified and offered"));
        emit updateFound(*result->item, result->packagePath, userInitiated);
    } else {
        log(QStringLiteral("updates: no newer version"));
        emit noUpdateFound(userInitiated);
    }
}

void Updater::schedule()
{
    m_schedule.stop();
    if (!m_started || !m_automaticallyChecks) {
        return;
    }
    using namespace std::chrono;
    milliseconds wait = m_configuration.firstCheckDelay;
    if (m_lastCheckDate) {
        const qint64 due =
            m_lastCheckDate->addSecs(m_configuration.checkInterval.count()).toMSecsSinceEpoch();
        // With the default interval of 86400 seconds, a check 20 hours ago leaves a wait of 4
        // hours, or 14,400,000 ms. One three days ago gives a negative difference, raised to 0. A
        // last date in the future, as after the clock is set back, is held to one interval.
        wait = milliseconds(
            std::clamp<qint64>(due - now().toMSecsSinceEpoch(), 0,
                               duration_cast<milliseconds>(m_configuration.checkInterval).count()));
    }
    m_schedule.start(wait);
}

QDateTime Updater::now() const
{
    return m_configuration.now ? m_configuration.now() : QDateTime::currentDateTimeUtc();
}

Updater::CheckResult Updater::runCheck(HTTPSession& session, const UpdaterConfiguration& configuration,
                                       std::stop_token stop)
{
    HTTPRequest feedRequest(configuration.feedURL, "GET", configuration.idleTimeoutSeconds);
    feedRequest.maximumBodyBytes = UpdateFeed::maximumFeedBytes;
    feedRequest.maximumErrorBodyBytes = 4096;
    const HTTPResult feed = session.data(feedRequest, stop);
    if (feed.response.statusCode != 200) {
        throw UpdateError(QStringLiteral("the feed answered with status %1").arg(feed.response.statusCode));
    }
    // Tested before parsing, because a cut-off document would otherwise be reported as invalid
    // XML.
    if (feed.response.bodyTruncated) {
        throw UpdateError(QStringLiteral("the feed is larger than 1 MiB"));
    }
    const auto item = UpdateFeed::newerThan(UpdateFeed::parse(feed.body), configuration.currentVersion);
    if (!item) {
        return {};
    }

    // Created just before the try block, so that a failure in any later step removes the file.
    const QString path = PrivateScratch::createFile(QStringLiteral("update-"), QStringLiteral(".package"));
    try {
        HTTPRequest packageRequest(item->packageURL, "GET", configuration.idleTimeoutSeconds);
        // One byte more than promised shows a package that is too long.
        packageRequest.maximumBodyBytes = item->length + 1;
        packageRequest.maximumErrorBodyBytes = 4096;
        const HTTPResponse response = session.download(packageRequest, path, stop);
        if (response.statusCode != 200) {
            throw UpdateError(QStringLiteral("the package answered with status %1").arg(response.statusCode));
        }
        // For a promised length of 1000 the limit is 1001: a longer package leaves 1001 bytes or
        // is marked as truncated, and a shorter one leaves fewer than 1000.
        if (response.bodyTruncated || QFileInfo(path).size() != item->length) {
            throw UpdateError(QStringLiteral("the package of version %1 is not %2 bytes long")
                                  .arg(item->version)
                                  .arg(item->length));
        }
        // Comes after the length test, so a file of the wrong size fails without the cost of a
        // signature check over all its bytes.
        if (!PackageSignature::verifyFile(path, item->signature, configuration.publicKey)) {
            throw UpdateError(QStringLiteral("the package of version %1 does not carry a valid signature")
                                  .arg(item->version));
        }
    } catch (...) {
        // Also reached when the transfer itself throws. The bare rethrow keeps the exception's
        // type, by which the worker chooses its failure text.
        QFile::remove(path);
        throw;
    }
    return {item, path};
}

} // namespace jg
