/*
 * Turns account failures into translatable sentences and date differences into phrases. For a
 * relative date, the signed distance settles "just now" and the direction, the local calendar then
 * gives the largest whole unit, and ICU words the signed count for the locale.
 */
#include "JournalGlimm/Account/AccountText.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalServices/Account/AccountClient.h"

#include <cstdlib>
#include <unicode/reldatefmt.h>

namespace jg::AccountText {

namespace {

// Closer than this reads as "just now", in the past or the future.
constexpr qint64 justNowMilliseconds = 60'000;

// A count of whole units without direction; the caller adds the sign.
struct Span {
    qint64 count;
    URelativeDateTimeUnit unit;
};

// The largest calendar unit of which at least one whole lies between the two
// local times (earlier <= later), counted as a calendar counts: whole years
// and months by the date, then weeks and days, then hours and minutes.
Span largestUnit(const QDateTime& earlierTime, const QDateTime& laterTime)
{
    const QDateTime earlier = earlierTime.toLocalTime();
    const QDateTime later = laterTime.toLocalTime();
    // The bare month difference ignores the day and time, so it can be one too high. From 20
    // January to 19 March it is 2, but 20 January plus 2 months is past 19 March, which leaves 1.
    // Month ends are clamped by addMonths: in a common year, 31 January to 28 February at the same
    // hour counts as one month.
    qint64 months = qint64(later.date().year() - earlier.date().year()) * 12 + later.date().month() -
                    earlier.date().month();
    if (months > 0 && earlier.addMonths(int(months)) > later) {
        --months;
    }
    if (months >= 12) {
        return {months / 12, UDAT_REL_UNIT_YEAR};
    }
    if (months >= 1) {
        return {months, UDAT_REL_UNIT_MONTH};
    }
    // The same correction for the time of day: Monday 23:00 to Tuesday 01:00 differs by one date,
    // yet adding a day overshoots, so it falls through to 2 hours.
    qint64 days = earlier.date().daysTo(later.date());
    if (days > 0 && earlier.addDays(days) > later) {
        --days;
    }
    if (days >= 7) {
        return {days / 7, UDAT_REL_UNIT_WEEK};
    }
    if (days >= 1) {
        return {days, UDAT_REL_UNIT_DAY};
    }
    const qint64 seconds = earlier.secsTo(later);
    if (seconds >= 3600) {
        return {seconds / 3600, UDAT_REL_UNIT_HOUR};
    }
    // The caller has already taken out distances under 60 seconds, so this gives at least 1.
    return {seconds / 60, UDAT_REL_UNIT_MINUTE};
}

} // namespace

QString messageKey(AccountFailure failure)
{
    const QString host = AccountClient::defaultBaseURL().host();
    switch (failure) {
    case AccountFailure::sessionExpired:
        return QStringLiteral("You were signed out on this Mac. Sign in again.");
    case AccountFailure::tooManyTries:
        return QStringLiteral("Too many tries. Wait a few minutes and try again.");
    case AccountFailure::wrongCode:
        return QStringLiteral("That code didn't work. Check the email or send a new code.");
    case AccountFailure::invalidEmail:
        return QStringLiteral("That email address didn't work. Check it and try again.");
    case AccountFailure::notFound:
        return QStringLiteral("That device was already signed out.");
    case AccountFailure::server:
        return host + QStringLiteral(" is having trouble. Try again later.");
    case AccountFailure::network:
        return QStringLiteral("Can't reach ") + host + QStringLiteral(". Check your connection.");
    case AccountFailure::cancelled:
        return QStringLiteral("Cancelled.");
    case AccountFailure::other:
        // Leaves the switch for the general sentence, which also serves a value that no case
        // names.
        break;
    }
    return QStringLiteral("Something went wrong. Please try again.");
}

QString message(AccountFailure failure)
{
    return L10n::string(messageKey(failure));
}

QString relative(const QDateTime& date, const QDateTime& now)
{
    return relative(date, now, L10n::localeId());
}

QString relative(const QDateTime& date, const QDateTime& now, const QString& localeId)
{
    // Positive when the date lies ahead. At 59,999 ms either way the text is "just now"; at 60,000
    // ms it is one minute.
    const qint64 offset = now.msecsTo(date);
    if (std::llabs(offset) < justNowMilliseconds) {
        return L10n::string(QStringLiteral("just now"));
    }
    const bool future = offset > 0;
    // The earlier time has to come first, so the arguments swap for a future date.
    const Span span = future ? largestUnit(now, date) : largestUnit(date, now);

    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter formatter(ICUText::locale(localeId), nullptr, UDAT_STYLE_LONG,
                                                   UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    // The sign carries the direction: -3 hours reads "3 hours ago", 2 days "in 2 days". The
    // numeric form keeps "1 day ago" where ICU's other form may say "yesterday". A failure while
    // making the formatter stays in the status, so the single check below covers both steps.
    formatter.formatNumeric(double(future ? span.count : -span.count), span.unit, text, status);
    if (U_FAILURE(status)) {
        // ICU without its data: the date itself still tells when.
        return L10n::locale().toString(date.toLocalTime(), QLocale::ShortFormat);
    }
    return ICUText::fromUnicode(text);
}

} // namespace jg::AccountText
