#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace jg {

// A date pattern in ICU's syntax ("EEEE", "h:mm a") bound to one locale,
// whose data supplies the weekday and month names and the day-period marks.
// A DatePattern is a plain value that any thread may share: the ICU
// formatters behind `format` are kept per thread.
class DatePattern {
public:
    DatePattern(QString pattern, QString localeId);

    // The locale's own arrangement of a skeleton's fields ("LLLLyyyy" gives
    // "LLLL y" in English, "EEEEdMMMMy" puts the day first in British
    // English). The skeleton itself when ICU has no data for the locale.
    static DatePattern bestFor(const QString& skeleton, const QString& localeId);
    // The locale's clock: "h:mm a" where its preferred hour cycle is 12-hour
    // with a day period, "HH:mm" otherwise (and when ICU has no answer).
    static DatePattern clock(const QString& localeId);

    const QString& pattern() const { return m_pattern; }
    const QString& localeId() const { return m_localeId; }

    // The wall-clock reading of `date` in `timeZone` (the system's when
    // invalid), counted in the Gregorian calendar as Qt counts its days.
    // Offset fields ("ZZZZZ") show the zone's offset at that instant. Empty
    // for an invalid date.
    QString format(const QDateTime& date, const QTimeZone& timeZone = QTimeZone::systemTimeZone()) const;

private:
    QString m_pattern;
    QString m_localeId;
};

} // namespace jg
