#pragma once

#include "JournalCore/Support/JournalError.h"

#include <exception>
#include <optional>
#include <QString>
#include <stop_token>

namespace jg {

// One short sentence for the user, in the interface language, for any error
// or for the error message stored with a failed or waiting entry. The raw
// error text is never shown. `provider` is the display name of the service
// involved ("ElevenLabs", "DeepSeek", "Cloudflare R2"); without one the
// sentences say "The service". Stateless; callable from any thread.
namespace HumanError {

// Any error: a JournalError by its case; then, when `work` (the stop token
// the failed work ran under) was stopped, "Cancelled."; a RecorderError by
// its own description; a URLError as a time-out or a lost connection; a
// PlatformError or std::system_error of the POSIX domain by its errno (a
// missing file, no permission, a full disk); anything else "Something went
// wrong. Please try again."
QString describe(const std::exception_ptr& error, const std::optional<QString>& provider = std::nullopt,
                 std::stop_token work = {});
// The ask-and-reflections wording of the account blocks only when
// `provider` is exactly "DeepSeek".
QString describe(const JournalError& error, const std::optional<QString>& provider = std::nullopt);

// A message the pipeline stored with an entry: an account block, then a key
// named in it, then an HTTP status in parentheses ("(429)"), then its leading
// words; "Something went wrong while writing this entry." when none of these
// tells.
QString describe(const QString& message, const QString& provider);

// Whether a stored message names a missing or rejected key, so that the fix
// lies in Settings (never for an account block: that fix is signing in).
bool needsSettings(const QString& message);

} // namespace HumanError

} // namespace jg
