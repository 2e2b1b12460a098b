/*
 * Turns failures into localised sentences for the user. There are two ways in: an exception, whose
 * type is found by rethrowing it, and a message text, which is searched for known words and
 * numbers because no type is left to look at. Both draw on the same helpers, such as rejected(),
 * missingKey() and accountBlock(). A failure that fits no case gets a general sentence, and
 * needsSettings() answers separately whether a message concerns a key.
 */
#include "JournalGlimm/L10n/HumanError.h"

#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalCore/Support/PlatformError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Recording/RecorderError.h"
#include "JournalServices/Http/HTTPSession.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace jg {

namespace {

QString somethingWentWrong()
{
    return L10n::string(QStringLiteral("Something went wrong. Please try again."));
}

QString providerName(const std::optional<QString>& provider)
{
    return provider ? *provider : L10n::string(QStringLiteral("The service"));
}

// A status without a sentence of its own, such as 400, keeps its number in the text.
QString rejected(qint64 statusCode, const QString& provider)
{
    if (statusCode == 401 || statusCode == 403) {
        return L10n::format(QStringLiteral("%@ rejected the key."), provider);
    }
    if (statusCode == 404) {
        return L10n::format(QStringLiteral("%@ could not find what was asked for. Check the settings."),
                            provider);
    }
    if (statusCode == 429) {
        return L10n::format(QStringLiteral("%@ is busy. Try again in a minute."), provider);
    }
    if (statusCode >= 500 && statusCode <= 599) {
        return L10n::format(QStringLiteral("%@ is having trouble right now. Try again later."), provider);
    }
    return L10n::format(QStringLiteral("%@ refused the request (error %d)."), provider, statusCode);
}

QString missingKey(SecretKey key)
{
    switch (key) {
    case SecretKey::elevenLabsAPIKey:
        return L10n::string(QStringLiteral("Add your ElevenLabs API key in Settings."));
    case SecretKey::deepSeekAPIKey:
        return L10n::string(QStringLiteral("Add your DeepSeek API key in Settings."));
    case SecretKey::s3AccessKey:
    case SecretKey::s3SecretKey:
        return L10n::string(QStringLiteral("Add the R2 access key and secret key in Settings → Sync."));
    case SecretKey::sessionToken:
    case SecretKey::journalKey:
        return L10n::string(QStringLiteral("Sign in again in Settings → Account."));
    }
    // Reached only by a value outside the listed keys. The switch has no default, so a compiler
    // can warn when a new key is left out.
    return somethingWentWrong();
}

// Ask and the weekly reflections name their service "DeepSeek"; every other
// caller waits on the account for transcription and tidying.
QString accountBlock(PlanBlock block, bool askAndReflections)
{
    // Every block other than signedOut is worded as a session that ended, and a value added to
    // PlanBlock would be too.
    if (block == PlanBlock::signedOut) {
        return L10n::string(askAndReflections ? QStringLiteral("Sign in to use Ask and weekly reflections.")
                                              : QStringLiteral("Sign in to turn your recordings into text."));
    }
    return L10n::string(
        askAndReflections
            ? QStringLiteral("You were signed out. Sign in again to use Ask and weekly reflections.")
            : QStringLiteral("You were signed out. Sign in again to turn your recordings into text."));
}

QString timedOutOrUnreachable(bool timedOut)
{
    return L10n::string(timedOut
                            ? QStringLiteral("The connection timed out. Try again.")
                            : QStringLiteral("No internet connection, or the server could not be reached."));
}

// With only a text to go by, the words "timed out", in upper or lower case, tell a timeout from an
// unreachable server.
QString networkProblem(const QString& message)
{
    return timedOutOrUnreachable(message.contains(QLatin1String("timed out"), Qt::CaseInsensitive));
}

QString unexpectedAnswer(const std::optional<QString>& provider)
{
    return L10n::format(QStringLiteral("%@ sent an unexpected answer. Try again."), providerName(provider));
}

// Expects an errno value. Callers check the error's category first, since the same number can mean
// something else in another one.
QString posixFailure(qint64 code)
{
    switch (code) {
    case EPERM:
    case EACCES:
        return L10n::string(
            QStringLiteral("Journal Glimm is not allowed to use this folder. Choose another one."));
    case ENOENT:
        return L10n::string(QStringLiteral("The folder or file could not be found."));
    case ENOSPC:
        return L10n::string(QStringLiteral("The disk is full."));
    default:
        return somethingWentWrong();
    }
}

// Every error other than a JournalError, once cancellation is ruled out.
QString describeOther(const std::exception_ptr& error)
{
    // Rethrowing is how the type inside an exception_ptr is found. The first matching handler
    // wins, so a type derived from another one listed here has to stand above it.
    try {
        std::rethrow_exception(error);
    } catch (const RecorderError& recorderError) {
        const QString description = recorderError.errorDescription();
        // The description itself is the key for the translation; an empty one leaves nothing to
        // look up.
        return description.isEmpty() ? somethingWentWrong() : L10n::string(description);
    } catch (const URLError& urlError) {
        return timedOutOrUnreachable(urlError.code() == URLError::timedOut);
    } catch (const PlatformError& platformError) {
        return platformError.isPosix() ? posixFailure(platformError.code()) : somethingWentWrong();
    } catch (const std::system_error& systemError) {
        const std::error_category& category = systemError.code().category();
        // The generic category holds errno values, and on POSIX systems the system category does
        // too.
        const bool posix = category == std::generic_category() || category == std::system_category();
        return posix ? posixFailure(systemError.code().value()) : somethingWentWrong();
    } catch (...) {
        return somethingWentWrong();
    }
}

// The number of the first "(ddd)" in the text, three ASCII digits.
std::optional<int> parenthesisedStatus(const QString& message)
{
    // Five characters are needed from the bracket on: in "failed (503)" it stands at 7 and the
    // closing one at 11, the last of 12. A bracket that does not fit is passed over, so "(HTTP)
    // (429)" gives 429.
    for (qsizetype open = message.indexOf(QLatin1Char('(')); open >= 0 && open + 4 < message.size();
         open = message.indexOf(QLatin1Char('('), open + 1)) {
        const QStringView digits = QStringView(message).mid(open + 1, 3);
        const bool ascii = std::all_of(digits.begin(), digits.end(), [](QChar character) {
            return character >= QLatin1Char('0') && character <= QLatin1Char('9');
        });
        if (ascii && message.at(open + 4) == QLatin1Char(')')) {
            return digits.toInt();
        }
    }
    return std::nullopt;
}

// When a text names several keys, the first in the order of allCases is returned, not the first in
// the text.
std::optional<SecretKey> namedKey(const QString& message)
{
    for (const SecretKey key : SecretKeys::allCases) {
        if (message.contains(SecretKeys::rawValue(key))) {
            return key;
        }
    }
    return std::nullopt;
}

} // namespace

QString HumanError::describe(const std::exception_ptr& error, const std::optional<QString>& provider,
                             std::stop_token work)
{
    // Rethrowing a null exception_ptr is undefined, so it is answered before the try.
    if (!error) {
        return somethingWentWrong();
    }
    try {
        // A JournalError is described by its own kind even after a stop request. Other types fall
        // through the empty handler to the check below.
        std::rethrow_exception(error);
    } catch (const JournalError& journalError) {
        return describe(journalError, provider);
    } catch (...) {
    }
    // Once a stop was requested, other failures count as its result: a connection that broke off
    // reads as cancelled, not as a network problem.
    if (work.stop_requested()) {
        return L10n::string(QStringLiteral("Cancelled."));
    }
    return describeOther(error);
}

QString HumanError::describe(const JournalError& error, const std::optional<QString>& provider)
{
    using Kind = JournalError::Kind;
    switch (error.kind()) {
    case Kind::invalidEntryID:
    case Kind::entryNotFound:
        return L10n::string(QStringLiteral("This entry could not be found."));
    case Kind::audioMissing:
        return L10n::string(QStringLiteral("The audio file for this entry is missing."));
    case Kind::missingAPIKey:
        // An error that does not say which key is missing gets the general sentence.
        return error.secretKey() ? missingKey(*error.secretKey()) : somethingWentWrong();
    case Kind::providerRejected:
        return rejected(error.statusCode(), providerName(provider));
    case Kind::invalidResponse:
        return unexpectedAnswer(provider);
    case Kind::network:
        return networkProblem(error.text());
    case Kind::storage:
        return L10n::string(QStringLiteral("The file could not be saved."));
    case Kind::sync:
        return L10n::string(QStringLiteral("Sync could not finish. Try again in a moment."));
    // Without a recorded block the user is asked to sign in. An absent provider does not equal
    // "DeepSeek", so it gets the wording about recordings.
    case Kind::plan:
        // The caller's own provider decides, not the "The service" stand-in.
        return accountBlock(error.planBlock().value_or(PlanBlock::signedOut),
                            provider == QStringLiteral("DeepSeek"));
    case Kind::cancelled:
        return L10n::string(QStringLiteral("Cancelled."));
    }
    return somethingWentWrong();
}

// The order decides when several marks occur: a text that names a key and also holds "(401)" asks
// for the key and does not report a rejection. The prefixes must match the start of the message
// exactly, capitals included; if that wording changes where the messages are made, they fall
// through to the last sentence.
QString HumanError::describe(const QString& message, const QString& provider)
{
    if (const std::optional<PlanBlock> block = PipelineRunner::planBlock(message)) {
        // `provider` is not consulted here, so a block found in a message gets the wording about
        // recordings.
        return accountBlock(*block, false);
    }
    if (const std::optional<SecretKey> key = namedKey(message)) {
        return missingKey(*key);
    }
    if (const std::optional<int> status = parenthesisedStatus(message)) {
        return rejected(*status, provider);
    }
    if (message.startsWith(QLatin1String("Network problem"))) {
        return networkProblem(message);
    }
    if (message.startsWith(QLatin1String("Audio file is missing"))) {
        return L10n::string(QStringLiteral("The audio file for this entry is missing."));
    }
    if (message.startsWith(QLatin1String("Unexpected response"))) {
        return unexpectedAnswer(provider);
    }
    if (message.startsWith(QLatin1String("Storage problem"))) {
        return L10n::string(QStringLiteral("The file could not be saved."));
    }
    return L10n::string(QStringLiteral("Something went wrong while writing this entry."));
}

// A plan block is ruled out first, as in describe(), even if the text also names a key. The two
// statuses are those that rejected() words as a refused key.
bool HumanError::needsSettings(const QString& message)
{
    if (PipelineRunner::planBlock(message)) {
        return false;
    }
    return namedKey(message) || message.contains(QLatin1String("(401)")) ||
           message.contains(QLatin1String("(403)"));
}

} // namespace jg
