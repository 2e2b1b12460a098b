#pragma once

#include "JournalServices/Cloud/CloudProblem.h"

#include <exception>
#include <iosfwd>
#include <optional>
#include <QString>

namespace jg {

// A managed-cloud problem as the user is told about it: one of the service's
// named problems, downloaded files that would not open with the journal key,
// or a journal key that could not be fetched.
class CloudIssue {
public:
    enum class Kind { problem, decryptFailed, keyUnavailable };

    static CloudIssue problem(CloudProblem problem) { return CloudIssue(Kind::problem, problem); }
    static CloudIssue decryptFailed() { return CloudIssue(Kind::decryptFailed, std::nullopt); }
    static CloudIssue keyUnavailable() { return CloudIssue(Kind::keyUnavailable, std::nullopt); }

    // The issue a failed transfer stands for: a recognised cloud problem, or
    // the encrypting layer's "Could not decrypt" (case-sensitive); else none.
    // Never keyUnavailable: only a failed key fetch is that.
    static std::optional<CloudIssue> classify(const std::exception_ptr& error);
    static std::optional<CloudIssue> classify(const JournalError& error);

    Kind kind() const { return m_kind; }
    // Present exactly for Kind::problem.
    std::optional<CloudProblem> cloudProblem() const { return m_problem; }

    // Stable code for log lines: the problem's raw value, "decrypt_failed"
    // or "key_unavailable".
    QString code() const;
    // The sentence shown to the user, in the interface language.
    QString text() const;

    bool operator==(const CloudIssue&) const = default;

private:
    CloudIssue(Kind kind, std::optional<CloudProblem> problem) : m_kind(kind), m_problem(problem) {}

    Kind m_kind;
    std::optional<CloudProblem> m_problem;
};

void PrintTo(const CloudIssue& issue, std::ostream* out);

} // namespace jg
