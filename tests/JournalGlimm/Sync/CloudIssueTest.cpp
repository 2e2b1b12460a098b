/*
 * Checks how cloud failures become issues a user can read, in two halves. The first takes issues
 * built directly and compares their code and English text, then looks that text up in the
 * translation tables. The second passes exceptions to the classifier and expects either a matching
 * issue or nothing. Errors outside the recognised cloud and decryption cases must yield nothing.
 */
#include "JournalGlimm/Sync/CloudIssue.h"

#include "JournalGlimm/L10n/StringTable.h"
#include "support/EnglishInterface.h"

#include <stdexcept>

using namespace jg;

namespace {

class CloudIssueTest : public test::EnglishInterfaceTest {};

// The text does double duty: it is what text() must return in English and also the key looked up
// in both string tables. Rewording a message therefore means changing the .ts entries along with
// it.
struct IssueRow {
    CloudIssue issue;
    const char* code;
    const char* text;
};

// Codes are unique but texts are not: sessionExpired and signedOut share one, as do notEncrypted
// and invalidKey. A code need not mirror its enumerator either, since serverError maps to
// "storage_error".
const IssueRow issueRows[] = {
    {CloudIssue::problem(CloudProblem::sessionExpired), "session_expired", "Sign in again"},
    {CloudIssue::problem(CloudProblem::signedOut), "signed_out", "Sign in again"},
    {CloudIssue::problem(CloudProblem::keyChanged), "key_changed",
     "Some files could not be synced because your journal key changed. Try again in a moment."},
    {CloudIssue::problem(CloudProblem::storageFull), "storage_full", "Cloud storage is full"},
    {CloudIssue::problem(CloudProblem::tooLarge), "too_large",
     "A file is too large for cloud storage (the limit is 256 MB per file)."},
    {CloudIssue::problem(CloudProblem::notEncrypted), "not_encrypted",
     "Some files could not be synced. Try again in a moment."},
    {CloudIssue::problem(CloudProblem::invalidKey), "invalid_key",
     "Some files could not be synced. Try again in a moment."},
    {CloudIssue::problem(CloudProblem::rateLimited), "rate_limited",
     "Journal Glimm Cloud is busy. Sync will try again in a moment."},
    {CloudIssue::problem(CloudProblem::serverError), "storage_error",
     "Journal Glimm Cloud is having trouble. Sync will try again later."},
    {CloudIssue::decryptFailed(), "decrypt_failed",
     "Some files could not be decrypted. Journal Glimm is fetching your journal key again."},
    {CloudIssue::keyUnavailable(), "key_unavailable",
     "Your journal key could not be fetched. Check your connection and try again."},
};

} // namespace

TEST_F(CloudIssueTest, EveryIssueHasItsCodeAndATranslatedText)
{
    const QHash<QString, QString> english = StringTable::load(QStringLiteral(":/i18n/en.ts"));
    const QHash<QString, QString> indonesian = StringTable::load(QStringLiteral(":/i18n/id.ts"));
    for (const IssueRow& row : issueRows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(row.issue.code(), QString::fromUtf8(row.code));
        EXPECT_EQ(row.issue.text(), QString::fromUtf8(row.text));
        EXPECT_TRUE(english.contains(QString::fromUtf8(row.text)));
        // value() returns an empty string for an absent key, so this one check fails for a missing
        // entry as well as for a blank translation.
        EXPECT_FALSE(indonesian.value(QString::fromUtf8(row.text)).isEmpty());
    }
}

TEST_F(CloudIssueTest, ClassifiesCloudProblemsAndDecryptFailuresOnly)
{
    // The error is held as an exception_ptr so that one table can mix JournalError, a standard
    // exception and no exception at all.
    struct Row {
        const char* name;
        std::exception_ptr error;
        std::optional<CloudIssue> expected;
    };
    // Kind and wording both count. "Could not decrypt" is recognised in a sync error, but not in
    // lower case and not in a storage error. "Cloud storage is full" is recognised in a sync
    // error, but not in a std::runtime_error. Among rejected requests, 429 becomes rateLimited
    // while 404 yields nothing. The null row matters because rethrowing a null exception_ptr is
    // undefined behaviour.
    const Row rows[] = {
        {"storage full text",
         std::make_exception_ptr(JournalError::sync(QStringLiteral("Cloud storage is full"))),
         CloudIssue::problem(CloudProblem::storageFull)},
        {"status 429",
         std::make_exception_ptr(JournalError::providerRejected(429, QStringLiteral("slow down"))),
         CloudIssue::problem(CloudProblem::rateLimited)},
        {"expired session", std::make_exception_ptr(JournalError::plan(PlanBlock::sessionExpired)),
         CloudIssue::problem(CloudProblem::sessionExpired)},
        {"decrypt failure",
         std::make_exception_ptr(
             JournalError::sync(QStringLiteral("Could not decrypt entries/2024/x/entry.json: bad tag"))),
         CloudIssue::decryptFailed()},
        {"decrypt words in lower case",
         std::make_exception_ptr(JournalError::sync(QStringLiteral("could not decrypt entries/x"))),
         std::nullopt},
        {"decrypt words as a storage error",
         std::make_exception_ptr(JournalError::storage(QStringLiteral("Could not decrypt entries/x"))),
         std::nullopt},
        {"not found",
         std::make_exception_ptr(JournalError::sync(QStringLiteral("Not found in Journal Glimm Cloud"))),
         std::nullopt},
        {"status 404", std::make_exception_ptr(JournalError::providerRejected(404, QString())), std::nullopt},
        {"foreign exception", std::make_exception_ptr(std::runtime_error("Cloud storage is full")),
         std::nullopt},
        {"no error", nullptr, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CloudIssue::classify(row.error), row.expected);
    }
}
