#pragma once

#include <QString>
#include <stop_token>

namespace jg {

// The account's journal settings kept on the product's service, so every
// device of the account follows one choice.
struct JournalSettings {
    // Automatic weekly reflections.
    bool weeklyReflections = true;

    bool operator==(const JournalSettings&) const = default;
};

// Reading and changing the journal settings of the signed-in account.
// Blocking calls, meant for a worker thread; a stop request ends them with
// JournalError::cancelled. Both throw JournalError.
class JournalSettingsService {
public:
    virtual ~JournalSettingsService() = default;

    virtual JournalSettings fetch(const QString& token, std::stop_token stop) = 0;
    // Gives what the service holds after the change.
    virtual JournalSettings update(bool weeklyReflections, const QString& token, std::stop_token stop) = 0;
};

} // namespace jg
