#pragma once

#include "JournalGlimm/Sync/CloudController.h"

#include <optional>
#include <QDateTime>
#include <QString>

namespace jg {

// The texts of the managed cloud's settings rows: byte counts, storage use,
// how long ago the last sync was and the account's status line. Each call
// makes its own formatters, so these are safe from any thread.
namespace CloudFormat {

// "0.5 KB", "150 KB", "1,024 KB", "2 TB": steps of 1024 from kilobytes up to
// terabytes (no bytes, nothing beyond TB), one fraction digit at most below
// 100 and none from 100 on, rounded half to even, with the grouping and
// decimal separators of L10n::locale() (or of the given ICU locale). A
// negative count reads as 0 KB.
QString bytes(qint64 count);
QString bytes(qint64 count, const QString& localeId);

// "<used> of <included> used".
QString usedLine(const CloudController::Usage& usage);

// What the storage rows show while no usage is known: "Checking…", or,
// after a failed fetch, that the usage is unavailable until the next sync.
QString usageAwaited(bool unavailable);

// "just now" when `date` lies less than a minute before `now` or anywhere
// after it; otherwise the relative time in words ("3 minutes ago").
QString relative(const QDateTime& date, const QDateTime& now);

// "Signed in as <email> · Encrypted · Last sync <relative>", or
// "… · Not synced yet" without a last sync.
QString statusLine(const QString& email, const std::optional<QDateTime>& lastSync, const QDateTime& now);

// The share of the included storage in use, for the usage bar: 0 without a
// usage or with less than one byte included, else used / included up to 1.
// A negative used count stays negative (the bar draws it empty).
double usageFraction(const std::optional<CloudController::Usage>& usage);

} // namespace CloudFormat

} // namespace jg
