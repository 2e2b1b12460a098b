#pragma once

#include <concepts>
#include <optional>
#include <QList>
#include <QLocale>
#include <QString>
#include <variant>

namespace jg {

// The printf-style placeholders of the string tables, filled in without
// printf. A translated format is outside input: it is parsed and checked
// against its English key before a single argument goes in, so a translation
// with other placeholders can never read an argument as the wrong type.
//
// The placeholders: "%@" (a text), "%d", "%ld" and "%lld" (a whole number),
// a zero flag and a width for numbers ("%02d"), the positional forms
// "%1$@" and "%2$d" (all placeholders of a format positional, or none), and
// "%%" for a percent sign. Anything else after "%" makes the format invalid.
namespace FormatString {

// One value to fill in: a text for "%@", a whole number for "%d".
class Argument {
public:
    Argument(const QString& text) : m_value(text) {}
    Argument(const char* text) : m_value(QString::fromUtf8(text)) {}
    template <std::integral Number>
    requires(!std::same_as<Number, bool> && !std::same_as<Number, char>) Argument(Number number)
        : m_value(qint64(number))
    {
    }

    bool isText() const { return std::holds_alternative<QString>(m_value); }
    const QString* text() const { return std::get_if<QString>(&m_value); }
    const qint64* number() const { return std::get_if<qint64>(&m_value); }

private:
    std::variant<QString, qint64> m_value;
};

// Why `translation` cannot stand in for `key`: either is not a valid format,
// or their placeholders differ in number, order or type. Nothing when the
// translation takes the key's arguments; its placeholders may be reordered
// only with the positional forms.
std::optional<QString> mismatch(const QString& key, const QString& translation);

// `translation` filled with the arguments, numbers written with the locale's
// digits and no group separators. When the translation does not fit the key,
// the English key is filled instead; when the arguments do not fit the key,
// the key comes back unfilled. `problem` (when given) receives why the
// translation was not used, and stays empty when it was.
QString fill(const QString& key, const QString& translation, const QList<Argument>& arguments,
             const QLocale& locale, QString* problem = nullptr);

} // namespace FormatString

} // namespace jg
