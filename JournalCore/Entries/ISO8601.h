#pragma once

#include <optional>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace jg {

// Instants as text: "yyyy-MM-ddTHH:mm:ss.SSSZ", always UTC and always with
// milliseconds. Instants from 1900 to 9999 and the system's own layouts take
// a lock-free arithmetic path; anything else goes to ICU's formatters, which
// are shared and therefore used under one process-wide leaf lock.
namespace ISO8601 {
// Never fails for a valid instant; an invalid QDateTime gives an empty text.
QString string(const QDateTime& instant);
// Absent when the text is not an accepted ISO-8601 form.
std::optional<QDateTime> date(const QString& text);
std::optional<QDateTime> date(QByteArrayView utf8);

// The 24-character text, or absent outside 1900-01-01T00:00:00.000Z to
// 9999-12-31T23:59:59.999Z (and for an invalid QDateTime).
std::optional<QString> fastString(const QDateTime& instant);
// The same for an instant given as seconds since 1970 with a fraction, which
// is rounded to the nearest millisecond, halves upwards; non-finite is absent.
std::optional<QString> fastString(double secondsSince1970);
// Only the four layouts "…:ssZ", "…:ss.SSSZ", "…:ss±HH:mm", "…:ss.SSS±HH:mm"
// with a year from 1900.
std::optional<QDateTime> fastDate(const QString& text);
std::optional<QDateTime> fastDate(QByteArrayView utf8);
// RFC 3339 with and without fractional seconds. A fraction of any length is
// read here and rounded to the millisecond, halves upwards; the whole seconds
// go to the fast parser when they fit it and to the locked formatters
// otherwise. Years before 1 are written and read in ISO 8601's astronomical
// numbering: "0000" is 1 BC, "-0001" is 2 BC.
std::optional<QDateTime> formatterDate(const QString& text);

// Milliseconds since 1970 of the fast parse, for callers that need no QDateTime.
std::optional<qint64> fastMilliseconds(QByteArrayView utf8);
} // namespace ISO8601

} // namespace jg
