#pragma once

#include "JournalServices/Account/AccountFailure.h"

#include <QDateTime>
#include <QString>

namespace jg {

// The account's wording: the one sentence for each kind of failure, shown in
// the account pane's error line and the quiet-refresh note, and how long ago
// (or ahead) a date lies, for "Last checked" and a device's "Last seen".
namespace AccountText {

// The English key of a failure's sentence. The server and network sentences
// name the account service's host as plain text inside the key, so each
// translation names the same host.
QString messageKey(AccountFailure failure);
// The sentence in the interface language.
QString message(AccountFailure failure);

// "just now" when the two lie less than 60 s apart, either way; otherwise
// the largest whole calendar unit between them in full words, "3 hours ago"
// or "in 2 days", in L10n::locale() (or the given ICU locale).
QString relative(const QDateTime& date, const QDateTime& now);
QString relative(const QDateTime& date, const QDateTime& now, const QString& localeId);

} // namespace AccountText

} // namespace jg
