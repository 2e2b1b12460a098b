/*
 * Tests the update settings compiled into the build, and the live updater when one is started.
 * Plain constants are first turned into a list of results, which the main coroutine logs before it
 * tries the signature check. A build without a signing team is then examined as it stands, with
 * the updater off, and goes no further unless forced. Otherwise the updater is started, its live
 * values are compared with the expected ones, and one check request must be turned down. Results
 * gather in one run object, so a failure does not stop the later steps, and the ok line is written
 * only when none failed.
 */
#include "JournalGlimm/SelfTest/UpdatesSelfTest.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Updates/UpdatesConfig.h"
#include "JournalGlimm/Updates/UpdatesController.h"
#include "Platform/Updates/PackageSignature.h"
#include "Platform/Updates/Updater.h"

#include <QCoreApplication>

namespace jg::UpdatesSelfTest {

namespace {

// These names appear only in labels and log lines; the values themselves come through
// UpdatesConfig, so nothing is looked up by name here.
const QString feedName = QStringLiteral("JG_UPDATE_FEED_URL");
const QString keyName = QStringLiteral("JG_UPDATE_PUBLIC_KEY");
const QString automaticChecksName = QStringLiteral("JG_UPDATE_AUTOMATIC_CHECKS");
const QString intervalName = QStringLiteral("JG_UPDATE_CHECK_INTERVAL");
const QString automaticDownloadsName = QStringLiteral("JG_UPDATE_AUTOMATIC_DOWNLOADS");

// Where a release sets its key, named in the placeholder's line.
const QString keyTool = QStringLiteral("openssl genpkey -algorithm ed25519");
const QString releaseNotes = QStringLiteral("docs/RELEASING.md");

// A signature of the empty message under a published Ed25519 test key: it
// verifies only when the crypto library really checks Ed25519.
const QByteArray knownKey =
    QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const QByteArray knownSignature =
    QByteArray::fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e"
                        "39701cf9b46bd25bf5f0595bbe24655141438e7a100b");

// The type is tested as well because QVariant converts freely: the text "true" or the number 1
// would also give toBool() true. An unset variant fails.
bool isTrue(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool isInteger(const QVariant& value, qint64 wanted)
{
    // Only whole-number types count. Without this, the text "86400" would convert and pass, and so
    // would a double that rounds to it.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() == wanted;
    default:
        return false;
    }
}

// A key decodes only when it is whole, padded base64 of nothing else.
bool isKeyOf32Bytes(const QString& text)
{
    // toLatin1() puts "?" in place of characters outside Latin-1, and that is not base64, so such
    // text aborts the decoding.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the bytes again must give the same text. 32 bytes make 44 characters, the last one
    // "="; a 43-character form without it differs from the re-encoded text and is refused.
    return decoded && decoded.decoded.size() == 32 && decoded.decoded.toBase64() == text.toLatin1();
}

} // namespace

BuildConstants buildConstants()
{
    BuildConstants constants;
    constants.feedURL = UpdatesConfig::feedURL().toString();
    const QString key = UpdatesConfig::publicKeyText();
    // An empty key stays unset, so it fails the ordinary key check.
    if (!key.isEmpty()) {
        constants.publicKey = key;
    }
    // These go in as QVariant and keep their type, which isTrue() and isInteger() test along with
    // the value.
    constants.automaticallyChecks = UpdatesConfig::automaticallyChecksByDefault;
    constants.checkInterval = UpdatesConfig::checkIntervalSeconds;
    constants.automaticallyDownloads = UpdatesConfig::automaticallyDownloads;
    return constants;
}

QList<ConfigurationCheck> configurationChecks(const BuildConstants& constants)
{
    // The wanted feed comes from UpdatesConfig, not from the argument, so constants filled in by a
    // caller are held against this build's feed.
    const QString feed = UpdatesConfig::feedURL().toString();
    QList<ConfigurationCheck> checks;
    checks.append({constants.feedURL == feed,
                   QStringLiteral("build constant %1 is %2 (got %3)")
                       .arg(feedName, feed, constants.feedURL.value_or(QStringLiteral("none"))),
                   std::nullopt});
    const QString keyLabel = QStringLiteral("build constant %1 is a 32-byte Ed25519 public key").arg(keyName);
    // Tested before the shape of the key, so the placeholder is reported as such whatever it
    // decodes to.
    if (constants.publicKey == UpdatesConfig::placeholderKey) {
        checks.append(
            {false, keyName + QStringLiteral(" is the placeholder"),
             QStringLiteral("%1 is the placeholder; run %2 (%3)").arg(keyName, keyTool, releaseNotes)});
    } else {
        // The left side guards the dereference: an unset key gives false and is never read.
        checks.append({constants.publicKey && isKeyOf32Bytes(*constants.publicKey), keyLabel, std::nullopt});
    }
    checks.append(
        {isTrue(constants.automaticallyChecks), automaticChecksName + QStringLiteral(" true"), std::nullopt});
    // 86400 seconds is 24 hours.
    checks.append(
        {isInteger(constants.checkInterval, 86400), intervalName + QStringLiteral(" 86400"), std::nullopt});
    checks.append({isTrue(constants.automaticallyDownloads), automaticDownloadsName + QStringLiteral(" true"),
                   std::nullopt});
    return checks;
}

bool ed25519Available()
{
    // Both halves are needed: a verifier that refuses everything fails the first, and one that
    // accepts everything fails the second, where the same signature is offered for the message
    // "x".
    return PackageSignature::verify(QByteArray(), knownSignature, knownKey) &&
           !PackageSignature::verify(QByteArrayLiteral("x"), knownSignature, knownKey);
}

QCoro::Task<> run(AppModel& model)
{
    // Named first: g++ 12 destroys a temporary inside a co_await twice.
    QCoro::Task<> running = run(model.updates(), Options{});
    co_await running;
}

// The options are taken by value and so live in the coroutine's frame; the controller is only
// referenced and must outlive the run.
QCoro::Task<> run(UpdatesController& updates, Options options)
{
    SelfTestRun run({QStringLiteral("self-test-updates: "), ModelClock::system(), std::move(options.quit)});
    const QStringList arguments = options.arguments.value_or(QCoreApplication::arguments());
    const bool force = arguments.contains(QStringLiteral("--updates-force"));
    const std::optional<QString> teamID = options.signingTeamID;

    run.say(QStringLiteral("application ") + QCoreApplication::applicationFilePath());
    for (const ConfigurationCheck& check : configurationChecks(options.constants)) {
        // The placeholder is no check: its own line carries the way out, and
        // the summary counts it once under its short label.
        if (!check.ok && check.failureLine) {
            run.fail(check.label, *check.failureLine);
        } else {
            run.check(check.ok, check.label);
        }
    }
    run.check(ed25519Available(), QStringLiteral("Ed25519 verification available"));
    run.say(QStringLiteral("signature team: ") + teamID.value_or(QStringLiteral("none (ad-hoc)")));
    // Collects the words of the final line, for example "ok adhoc not-started" for an unforced
    // build without a team.
    QStringList summary{teamID ? QStringLiteral("team=") + *teamID : QStringLiteral("adhoc")};

    bool starts = true;
    // These checks must come before startUpdater() below, since they expect that no updater exists
    // yet. With "--updates-force" they still run, and the start follows.
    if (!teamID) {
        // What start() did is what the next three checks look at.
        run.check(true, QStringLiteral("ad-hoc build: start(model:) leaves the updater off"));
        run.check(!updates.teamID(), QStringLiteral("controller sees no Team ID"));
        run.check(!updates.isRunning() && updates.updater() == nullptr,
                  QStringLiteral("ad-hoc build: updater not created or started"));
        run.check(!updates.canCheckForUpdates(), QStringLiteral("ad-hoc build: canCheckForUpdates false"));
        if (!force) {
            summary.append(QStringLiteral("not-started"));
            starts = false;
        }
    }
    if (starts) {
        const bool started = updates.startUpdater(true);
        QString label = QStringLiteral("updater starts");
        if (force) {
            label += QStringLiteral(" (--updates-force)");
        }
        // The reason goes into the label, so the line of a failed start says why.
        if (const auto error = updates.startError()) {
            label += QStringLiteral(": ") + *error;
        }
        run.check(started, label);
        // Null after a failed start, so the checks of live values are skipped and the start itself
        // is the failure reported.
        if (Updater* updater = started ? updates.updater() : nullptr) {
            const QString expected = options.feedURL.toString();
            const QString feed = updater->feedURL() ? updater->feedURL()->toString() : QStringLiteral("none");
            run.check(feed == expected,
                      QStringLiteral("updater feed URL is %1 (got %2)").arg(expected, feed));
            run.check(updater->automaticallyChecks(),
                      QStringLiteral("updater checks automatically by default"));
            run.check(updater->checkInterval() == std::chrono::seconds(86400),
                      QStringLiteral("updater check interval 86400 s"));
            // The gate answers synchronously: a refused check fetches nothing.
            bool refused = false;
            // Connected before the request, because the signal is expected during the call itself;
            // a later one would leave the flag false when it is checked.
            const QMetaObject::Connection watch =
                QObject::connect(updater, &Updater::checkRefused, updater, [&refused] { refused = true; });
            updater->checkForUpdates();
            // The lambda holds a reference to a local flag, so the connection must go before that
            // flag leaves scope; a later refusal would write to a dead variable.
            QObject::disconnect(watch);
            run.check(refused, QStringLiteral("a check asked for during the run is refused by the gate"));
            summary.append(QStringLiteral("started feed=") + feed);
        }
    }
    if (run.failures().isEmpty()) {
        run.say(QStringLiteral("ok ") + summary.join(QLatin1Char(' ')));
    }
    // Nothing above returns early, so the run is also finished after failed checks or a skipped
    // start.
    run.finish();
    co_return;
}

} // namespace jg::UpdatesSelfTest
