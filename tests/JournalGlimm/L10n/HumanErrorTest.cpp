/*
 * Checks the sentence a person reads for a failure, which reaches HumanError either as the text
 * stored for an entry or as a live exception. Both tests are tables: each row goes to an overload
 * of describe and the answer is compared with the full English sentence. The text rows show which
 * clue in a message wins when it holds several, and they also check needsSettings. The exception
 * rows show which error type and code lead to which sentence, and how a stop token changes the
 * answer.
 */
#include "JournalGlimm/L10n/HumanError.h"

#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalCore/Support/PlatformError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Recording/RecorderError.h"
#include "JournalServices/Http/HTTPSession.h"
#include "support/EnglishInterface.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <system_error>

namespace jg {

namespace {

// Provider names go into the sentences as they stand, so the same string is both an input and a
// part of the expected text.
const QString elevenLabs = QStringLiteral("ElevenLabs");
const QString deepSeek = QStringLiteral("DeepSeek");
// Sentences that several rows expect. A change of wording in the English table has to be made here
// too.
const char* const somethingWentWrong = "Something went wrong. Please try again.";
const char* const timedOut = "The connection timed out. Try again.";
const char* const unreachable = "No internet connection, or the server could not be reached.";
const char* const notAllowed = "Journal Glimm is not allowed to use this folder. Choose another one.";

// Takes the text from the pipeline's own conversion instead of a copied literal, so the rows for
// account blocks fail if PipelineRunner and HumanError stop agreeing on the wording. The error is
// wrapped without being thrown.
QString waitingMessage(PlanBlock block)
{
    return PipelineRunner::waitingMessage(std::make_exception_ptr(JournalError::plan(block)));
}

// The expected sentences are English, so the tests need the interface language the base fixture
// provides.
class HumanErrorTest : public test::EnglishInterfaceTest {};

} // namespace

// Each row isolates one step of the order. The first message carries both 401 and a key's name and
// must ask for the key, not say that it was rejected. A message with 418 has no sentence of its
// own and falls back to the one that shows the number. Text that matches nothing, the empty string
// included, ends in the general sentence about writing the entry.
TEST_F(HumanErrorTest, AStoredMessageIsReadByAccountBlockThenKeyThenStatusThenItsFirstWords)
{
    // A missing key is named by what it belongs to, not by the provider passed in:
    // GL_S3_SECRET_KEY with DeepSeek still gives the sentence about R2.
    const struct {
        QString message;
        QString provider;
        const char* expected;
        // True for a missing key and for a rejected one (401, 403). A 404 stays false although its
        // sentence mentions the settings, so the flag can't be derived from the displayed text.
        bool needsSettings;
    } cases[] = {
        // The key's name is tested before the status.
        {"Provider rejected the request (401): invalid ELEVENLABS_API_KEY", elevenLabs,
         "Add your ElevenLabs API key in Settings.", true},
        {"Missing API key: DEEPSEEK_API_KEY", deepSeek, "Add your DeepSeek API key in Settings.", true},
        {"Missing API key: GL_S3_SECRET_KEY", deepSeek,
         "Add the R2 access key and secret key in Settings → Sync.", true},
        {"Missing API key: GL_SESSION_TOKEN", deepSeek, "Sign in again in Settings → Account.", true},
        {"Provider rejected the request (429): slow down", elevenLabs,
         "ElevenLabs is busy. Try again in a minute.", false},
        {"Provider rejected the request (401): no", deepSeek, "DeepSeek rejected the key.", true},
        {"Provider rejected the request (403): no", deepSeek, "DeepSeek rejected the key.", true},
        {"Provider rejected the request (404): gone", deepSeek,
         "DeepSeek could not find what was asked for. Check the settings.", false},
        {"Provider rejected the request (502): Bad gateway", deepSeek,
         "DeepSeek is having trouble right now. Try again later.", false},
        {"Provider rejected the request (418): teapot", deepSeek, "DeepSeek refused the request (error 418).",
         false},
        // Two digits are no status: the leading words decide.
        {"Network problem: The request Timed Out (41)", deepSeek, timedOut, false},
        {"Network problem: Cannot find the server", deepSeek, unreachable, false},
        // Digits of another script are no status either.
        {QString::fromUtf8("Provider rejected the request (\u0664\u0660\u0661): x"), deepSeek,
         "Something went wrong while writing this entry.", false},
        {"Audio file is missing for entry 2024-x", elevenLabs, "The audio file for this entry is missing.",
         false},
        {"Unexpected response: not JSON", deepSeek, "DeepSeek sent an unexpected answer. Try again.", false},
        {"Storage problem: disk", deepSeek, "The file could not be saved.", false},
        // The account blocks are fixed by signing in, not in Settings.
        {waitingMessage(PlanBlock::signedOut), elevenLabs, "Sign in to turn your recordings into text.",
         false},
        {waitingMessage(PlanBlock::sessionExpired), deepSeek,
         "You were signed out. Sign in again to turn your recordings into text.", false},
        {"Sync problem: x", deepSeek, "Something went wrong while writing this entry.", false},
        {"", deepSeek, "Something went wrong while writing this entry.", false},
    };
    for (const auto& testCase : cases) {
        // The expected texts hold UTF-8 such as the arrow in "Settings → Sync", hence fromUtf8.
        EXPECT_EQ(HumanError::describe(testCase.message, testCase.provider),
                  QString::fromUtf8(testCase.expected))
            << testCase.message.toStdString();
        // Takes the message alone: whether the settings help does not depend on the provider.
        EXPECT_EQ(HumanError::needsSettings(testCase.message), testCase.needsSettings)
            << testCase.message.toStdString();
    }
}

// Here the type and code of the exception decide, not its text, except for network errors, where
// "timed out" is looked for in any letter case. Types outside JournalError are covered too, down
// to a thrown int and a null pointer, which must give the general sentence and not crash.
TEST_F(HumanErrorTest, AnErrorIsReadByItsTypeAndCase)
{
    // The stop is requested before a row takes its token, so those rows describe an error from
    // work that is already cancelled.
    const std::stop_source stopped = [] {
        std::stop_source source;
        source.request_stop();
        return source;
    }();
    // The POSIX rows guard two mix-ups. ENOSPC + 2^32 (on Linux 28 + 4294967296) would turn into
    // ENOSPC again if the code were cut to 32 bits, and ENOSPC in the domain "archive" is a
    // different error with the same number. Both must give the general sentence, not "The disk is
    // full."
    const struct {
        const char* name;
        std::exception_ptr error;
        // Without a name the sentence speaks of "The service". For account blocks the name also
        // picks the feature: exactly "DeepSeek" means Ask and weekly reflections, while another
        // spelling or no name means turning recordings into text.
        std::optional<QString> provider;
        const char* expected;
        // A default token has no stop state and never reports a stop, so rows that leave it out
        // describe work still running. With a stopped token a runtime_error reads "Cancelled.",
        // but a JournalError keeps its own sentence.
        std::stop_token work = {};
    } cases[] = {
        {"404 without a provider", std::make_exception_ptr(JournalError::providerRejected(404, "x")),
         std::nullopt, "The service could not find what was asked for. Check the settings."},
        {"500 with a provider", std::make_exception_ptr(JournalError::providerRejected(500, "x")),
         QStringLiteral("Cloudflare R2"), "Cloudflare R2 is having trouble right now. Try again later."},
        {"session expired for Ask", std::make_exception_ptr(JournalError::plan(PlanBlock::sessionExpired)),
         deepSeek, "You were signed out. Sign in again to use Ask and weekly reflections."},
        {"signed out for Ask", std::make_exception_ptr(JournalError::plan(PlanBlock::signedOut)), deepSeek,
         "Sign in to use Ask and weekly reflections."},
        {"\"deepseek\" is not DeepSeek",
         std::make_exception_ptr(JournalError::plan(PlanBlock::sessionExpired)), QStringLiteral("deepseek"),
         "You were signed out. Sign in again to turn your recordings into text."},
        {"no provider is not DeepSeek", std::make_exception_ptr(JournalError::plan(PlanBlock::signedOut)),
         std::nullopt, "Sign in to turn your recordings into text."},
        {"a time-out in any case", std::make_exception_ptr(JournalError::network("The request TIMED OUT")),
         std::nullopt, timedOut},
        {"another network failure", std::make_exception_ptr(JournalError::network("Cannot find the server")),
         std::nullopt, unreachable},
        {"missing key", std::make_exception_ptr(JournalError::missingAPIKey(SecretKey::s3AccessKey)),
         std::nullopt, "Add the R2 access key and secret key in Settings → Sync."},
        {"invalid id", std::make_exception_ptr(JournalError::invalidEntryID("../x")), std::nullopt,
         "This entry could not be found."},
        {"invalid response", std::make_exception_ptr(JournalError::invalidResponse("x")), std::nullopt,
         "The service sent an unexpected answer. Try again."},
        {"storage", std::make_exception_ptr(JournalError::storage("x")), std::nullopt,
         "The file could not be saved."},
        {"sync", std::make_exception_ptr(JournalError::sync("x")), std::nullopt,
         "Sync could not finish. Try again in a moment."},
        {"cancelled", std::make_exception_ptr(JournalError::cancelled()), std::nullopt, "Cancelled."},
        {"a JournalError wins over a stopped token", std::make_exception_ptr(JournalError::storage("x")),
         std::nullopt, "The file could not be saved.", stopped.get_token()},
        {"stopped work", std::make_exception_ptr(std::runtime_error("interrupted")), std::nullopt,
         "Cancelled.", stopped.get_token()},
        {"recorder", std::make_exception_ptr(RecorderError::couldNotStart()), std::nullopt,
         "The microphone could not start. Check your input device."},
        {"URL time-out", std::make_exception_ptr(URLError(URLError::timedOut)), std::nullopt, timedOut},
        {"URL host", std::make_exception_ptr(URLError(URLError::cannotFindHost)), std::nullopt, unreachable},
        {"ENOSPC", std::make_exception_ptr(PlatformError::posix(ENOSPC, "write")), std::nullopt,
         "The disk is full."},
        {"ENOENT", std::make_exception_ptr(PlatformError::posix(ENOENT)), std::nullopt,
         "The folder or file could not be found."},
        {"EACCES", std::make_exception_ptr(PlatformError::posix(EACCES)), std::nullopt, notAllowed},
        {"EPERM", std::make_exception_ptr(PlatformError::posix(EPERM)), std::nullopt, notAllowed},
        {"EROFS", std::make_exception_ptr(PlatformError::posix(EROFS)), std::nullopt, somethingWentWrong},
        {"beyond 32 bits",
         std::make_exception_ptr(PlatformError(QString(PlatformError::posixDomain), ENOSPC + (1LL << 32))),
         std::nullopt, somethingWentWrong},
        {"another domain", std::make_exception_ptr(PlatformError(QStringLiteral("archive"), ENOSPC)),
         std::nullopt, somethingWentWrong},
        {"system_error", std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category())),
         std::nullopt, "The disk is full."},
        {"filesystem_error",
         std::make_exception_ptr(
             std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::permission_denied))),
         std::nullopt, notAllowed},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")), std::nullopt,
         somethingWentWrong},
        {"a non-standard throw", std::make_exception_ptr(42), std::nullopt, somethingWentWrong},
        {"no error", std::exception_ptr(), std::nullopt, somethingWentWrong},
    };
    for (const auto& testCase : cases) {
        // The row's name is printed on failure because an exception_ptr has no readable form.
        EXPECT_EQ(HumanError::describe(testCase.error, testCase.provider, testCase.work),
                  QString::fromUtf8(testCase.expected))
            << testCase.name;
    }
}

} // namespace jg
