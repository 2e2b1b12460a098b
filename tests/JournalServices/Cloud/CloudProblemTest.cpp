/*
 * Checks how cloud problems are named, turned into errors and found again in an error. The first
 * test goes from problem to raw text and back; the second hands a table of errors to recognise,
 * once as a JournalError and once wrapped in an exception_ptr, and expects the same problem from
 * both.
 */
#include "JournalServices/Cloud/CloudProblem.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace jg {

namespace {

TEST(CloudProblemTest, RawValuesRoundTripAndServerErrorIsStorageError)
{
    for (const CloudProblem problem : CloudProblems::allCases) {
        EXPECT_EQ(CloudProblems::fromRawValue(CloudProblems::rawValue(problem)), problem);
    }
    // The raw text does not follow the case name: serverError is written storage_error, and
    // server_error is no raw value, so the text must stay as it is if the case is renamed.
    EXPECT_EQ(CloudProblems::fromRawValue("storage_error"), CloudProblem::serverError);
    EXPECT_EQ(CloudProblems::fromRawValue("server_error"), std::nullopt);
    // A rate limit has no shared error of its own; the table below finds it by status 429 instead.
    EXPECT_EQ(CloudProblems::error(CloudProblem::rateLimited), std::nullopt);
    EXPECT_EQ(CloudProblems::error(CloudProblem::storageFull), JournalError::sync("Cloud storage is full"));
}

TEST(CloudProblemTest, ProblemsAreRecognisedInErrors)
{
    // Sync errors are told apart by how their text begins, so words after the message do no harm,
    // while the same words in a storage error count for nothing.
    const QString tooLarge = *CloudProblems::message(CloudProblem::tooLarge);
    const struct {
        JournalError error;
        std::optional<CloudProblem> problem;
    } cases[] = {
        {JournalError::sync(tooLarge), CloudProblem::tooLarge},
        {JournalError::sync(tooLarge + " and more words"), CloudProblem::tooLarge},
        {JournalError::sync("Invalid cloud object key: entries/x"), CloudProblem::invalidKey},
        {JournalError::sync("The journal key of Journal Glimm Cloud has changed"), CloudProblem::keyChanged},
        {JournalError::sync("Not found in Journal Glimm Cloud"), std::nullopt},
        {JournalError::storage("Cloud storage is full"), std::nullopt},
        {JournalError::providerRejected(429, "slow down"), CloudProblem::rateLimited},
        {JournalError::providerRejected(500, "storage_error"), CloudProblem::serverError},
        {JournalError::providerRejected(503, ""), CloudProblem::serverError},
        {JournalError::providerRejected(400, ""), std::nullopt},
        {JournalError::providerRejected(403, ""), std::nullopt},
        {JournalError::plan(PlanBlock::signedOut), CloudProblem::signedOut},
        {JournalError::plan(PlanBlock::sessionExpired), CloudProblem::sessionExpired},
        {JournalError::network("The request timed out"), std::nullopt},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(CloudProblems::recognise(item.error), item.problem) << item.error.errorDescription().toStdString();
        EXPECT_EQ(CloudProblems::recognise(std::make_exception_ptr(item.error)), item.problem);
    }
    // Matching words are not enough: only a JournalError inside the pointer is looked at, and a
    // null pointer gives no problem instead of being rethrown.
    EXPECT_EQ(CloudProblems::recognise(std::make_exception_ptr(std::runtime_error("Cloud storage is full"))),
              std::nullopt);
    EXPECT_EQ(CloudProblems::recognise(std::exception_ptr()), std::nullopt);
}

} // namespace

} // namespace jg
