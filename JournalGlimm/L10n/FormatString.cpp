/*
 * Parses printf-style formats and fills them without calling printf. parse() walks a text, calls
 * readPlaceholder() at each "%", and returns the placeholders to replace together with a
 * signature, the kind of each argument. mismatch() compares the signatures of two formats and
 * argumentsFit() compares one with the actual arguments. fillParsed() then substitutes without
 * checking again, so fill() has to run those checks first.
 */
#include "JournalGlimm/L10n/FormatString.h"

namespace jg {

namespace {

// Bounds on what a format may ask for, so that a hostile table cannot make
// a text of gigabytes out of "%999999999d".
constexpr int largestWidth = 64;
// Also limits how many sequential placeholders a format may have, and so the length of a
// signature.
constexpr int largestPosition = 64;

// In a signature, percentSign doubles as "no placeholder has claimed this argument yet".
enum class PlaceholderKind { percentSign, text, number };

// `start` and `length` span the whole placeholder, "%" included, so fillParsed() can cut it out of
// the format.
struct Placeholder {
    qsizetype start = 0;
    qsizetype length = 0;
    PlaceholderKind kind = PlaceholderKind::percentSign;
    int argument = 0; // 0-based; unused for the percent sign
    bool zeroPadded = false;
    int width = 0;
};

// `placeholders` follows the text and `signature` the arguments: "%2$d %1$@" lists number, text in
// the first and text, number in the second.
struct ParsedFormat {
    QList<Placeholder> placeholders;
    // The kind of each argument, by its index.
    QList<PlaceholderKind> signature;
};

// ASCII only: QChar::isDigit() accepts digits of other scripts, for which subtracting '0' in
// readNumber() gives no usable value.
bool isDigit(QChar character)
{
    return character >= QLatin1Char('0') && character <= QLatin1Char('9');
}

// The decimal number at `position`, if any, moving `position` past it.
// Stops counting at `limit + 1` so a long run of digits cannot overflow.
std::optional<int> readNumber(const QString& format, qsizetype& position, int limit)
{
    const qsizetype begin = position;
    int value = 0;
    while (position < format.size() && isDigit(format.at(position))) {
        // With limit 64, "999" runs 9, 65, 65: once past the limit the value stays there, and the
        // caller sees it is out of range.
        value = std::min(value * 10 + (format.at(position).unicode() - '0'), limit + 1);
        ++position;
    }
    return position > begin ? std::optional<int>(value) : std::nullopt;
}

// One placeholder starting at the "%" at `start`; `error` says why it is
// not one we fill.
std::optional<Placeholder> readPlaceholder(const QString& format, qsizetype start, QString& error)
{
    Placeholder placeholder;
    placeholder.start = start;
    qsizetype position = start + 1;
    // Returns nullopt, so `return fail(...)` records the reason and leaves in one step.
    const auto fail = [&](const char* why) {
        error = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (position >= format.size()) {
        return fail("a \"%\" ends the text");
    }
    if (format.at(position) == QLatin1Char('%')) {
        placeholder.length = 2;
        return placeholder;
    }

    // "%2$@": a position is digits followed by "$"; otherwise the digits are
    // the zero flag and width of a number.
    qsizetype afterDigits = position;
    // Reads ahead on a copy of the position. In "%02d" no "$" follows the digits, so `position`
    // stays at the 0 and the flag and width are read from there.
    const std::optional<int> digits = readNumber(format, afterDigits, largestPosition);
    // -1 tells parse() that the placeholder is sequential and still needs an index.
    placeholder.argument = -1;
    if (digits && afterDigits < format.size() && format.at(afterDigits) == QLatin1Char('$')) {
        if (*digits < 1 || *digits > largestPosition) {
            return fail("an argument position out of range");
        }
        placeholder.argument = *digits - 1;
        position = afterDigits + 1;
    }

    // Zeros are taken before the width, so "%02d" gives the flag and width 2.
    while (position < format.size() && format.at(position) == QLatin1Char('0')) {
        placeholder.zeroPadded = true;
        ++position;
    }
    if (const std::optional<int> width = readNumber(format, position, largestWidth)) {
        if (*width > largestWidth) {
            return fail("a width beyond 64");
        }
        placeholder.width = *width;
    }
    int longModifiers = 0;
    // Takes at most two, so in "%llld" the third "l" is read as the conversion and refused. The
    // size changes nothing else: whole numbers are held as qint64.
    while (position < format.size() && format.at(position) == QLatin1Char('l') && longModifiers < 2) {
        ++longModifiers;
        ++position;
    }
    if (position >= format.size()) {
        return fail("a placeholder without a conversion");
    }

    const QChar conversion = format.at(position);
    if (conversion == QLatin1Char('d')) {
        placeholder.kind = PlaceholderKind::number;
    } else if (conversion == QLatin1Char('@')) {
        if (placeholder.zeroPadded || placeholder.width > 0 || longModifiers > 0) {
            return fail("a flag, width or size on \"%@\"");
        }
        placeholder.kind = PlaceholderKind::text;
    } else {
        error = QStringLiteral("an unsupported placeholder \"%") + conversion + QLatin1Char('"');
        return std::nullopt;
    }
    placeholder.length = position + 1 - start;
    return placeholder;
}

// Gives each placeholder its argument index and stops at the first error. `positional` stays empty
// until a placeholder that takes an argument sets the style for the rest; "%%" does not count.
std::optional<ParsedFormat> parse(const QString& format, QString& error)
{
    ParsedFormat parsed;
    std::optional<bool> positional;
    int nextArgument = 0;
    for (qsizetype index = 0; index < format.size(); ++index) {
        if (format.at(index) != QLatin1Char('%')) {
            continue;
        }
        std::optional<Placeholder> placeholder = readPlaceholder(format, index, error);
        if (!placeholder) {
            return std::nullopt;
        }
        // Stops on the placeholder's last character because the loop adds one more. Without this,
        // the second "%" of "%%" would start a new placeholder.
        index += placeholder->length - 1;
        if (placeholder->kind != PlaceholderKind::percentSign) {
            const bool isPositional = placeholder->argument >= 0;
            if (positional && *positional != isPositional) {
                error = QStringLiteral("positional and sequential placeholders mixed");
                return std::nullopt;
            }
            positional = isPositional;
            if (!isPositional) {
                if (nextArgument >= largestPosition) {
                    error = QStringLiteral("too many placeholders");
                    return std::nullopt;
                }
                placeholder->argument = nextArgument++;
            }
            // Positions may come in any order: "%2$@" first grows the signature to two, with index
            // 0 unclaimed until "%1$" turns up.
            if (parsed.signature.size() <= placeholder->argument) {
                parsed.signature.resize(placeholder->argument + 1, PlaceholderKind::percentSign);
            }
            // An argument may be used repeatedly, as in "%1$@ %1$@", provided its kind stays the
            // same.
            PlaceholderKind& kind = parsed.signature[placeholder->argument];
            if (kind != PlaceholderKind::percentSign && kind != placeholder->kind) {
                error = QStringLiteral("argument %1 used as a text and as a number")
                            .arg(placeholder->argument + 1);
                return std::nullopt;
            }
            kind = placeholder->kind;
        }
        parsed.placeholders.append(*placeholder);
    }
    // The percent-sign kind left in the signature marks an argument that no
    // placeholder uses, as in "%2$@" alone.
    if (parsed.signature.contains(PlaceholderKind::percentSign)) {
        error = QStringLiteral("an argument that no placeholder uses");
        return std::nullopt;
    }
    return parsed;
}

// Surplus arguments are refused as well as missing ones. parse() leaves no unclaimed entry in a
// signature, so one that is not a text is a number.
bool argumentsFit(const ParsedFormat& format, const QList<FormatString::Argument>& arguments)
{
    if (format.signature.size() != arguments.size()) {
        return false;
    }
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const bool wantsText = format.signature.at(index) == PlaceholderKind::text;
        if (arguments.at(index).isText() != wantsText) {
            return false;
        }
    }
    return true;
}

QString number(qint64 value, const Placeholder& placeholder, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = plain.toString(value);
    const qsizetype missing = placeholder.width - text.size();
    if (missing <= 0) {
        return text;
    }
    if (!placeholder.zeroPadded) {
        return QString(missing, QLatin1Char(' ')) + text;
    }
    // Zeros go after the minus sign and spaces before it: -5 at width 3 reads "-05" with the zero
    // flag and " -5" without. The zeros are the locale's own digit.
    const QString zeros = plain.zeroDigit().repeated(missing);
    const QString minus = plain.negativeSign();
    const qsizetype signLength = value < 0 && text.startsWith(minus) ? minus.size() : 0;
    return text.insert(signLength, zeros);
}

// Needs arguments that fit the parsed signature, because the pointers from text() and number() are
// used without a null check. `copied` marks how far the format has been taken over; the tail after
// the last placeholder is added at the end.
QString fillParsed(const QString& format, const ParsedFormat& parsed,
                   const QList<FormatString::Argument>& arguments, const QLocale& locale)
{
    QString result;
    result.reserve(format.size());
    qsizetype copied = 0;
    for (const Placeholder& placeholder : parsed.placeholders) {
        result += QStringView(format).mid(copied, placeholder.start - copied);
        copied = placeholder.start + placeholder.length;
        if (placeholder.kind == PlaceholderKind::percentSign) {
            result += QLatin1Char('%');
        } else if (placeholder.kind == PlaceholderKind::text) {
            result += *arguments.at(placeholder.argument).text();
        } else {
            result += number(*arguments.at(placeholder.argument).number(), placeholder, locale);
        }
    }
    result += QStringView(format).mid(copied);
    return result;
}

} // namespace

std::optional<QString> FormatString::mismatch(const QString& key, const QString& translation)
{
    QString error;
    const std::optional<ParsedFormat> keyFormat = parse(key, error);
    if (!keyFormat) {
        return QStringLiteral("the key is not a valid format: ") + error;
    }
    const std::optional<ParsedFormat> translationFormat = parse(translation, error);
    if (!translationFormat) {
        return QStringLiteral("the translation is not a valid format: ") + error;
    }
    // Only argument kinds are compared, so a translation may change a width, repeat an argument or
    // add "%%": "%02d" can stand in for "%d".
    if (translationFormat->signature != keyFormat->signature) {
        return QStringLiteral("the translation's placeholders differ from the key's");
    }
    return std::nullopt;
}

QString FormatString::fill(const QString& key, const QString& translation, const QList<Argument>& arguments,
                           const QLocale& locale, QString* problem)
{
    const auto report = [problem](const QString& why) {
        if (problem) {
            *problem = why;
        }
    };
    // Cleared first, so a reason left from an earlier call is not taken for this one.
    report(QString());
    QString error;
    const std::optional<ParsedFormat> keyFormat = parse(key, error);
    if (!keyFormat) {
        report(QStringLiteral("the key is not a valid format: ") + error);
        return key;
    }
    if (!argumentsFit(*keyFormat, arguments)) {
        report(QStringLiteral("the arguments do not fit the key"));
        return key;
    }
    if (translation != key) {
        if (const std::optional<QString> why = mismatch(key, translation)) {
            report(*why);
        } else {
            // The second parse cannot fail, as mismatch() has just parsed the same text. Equal
            // signatures also mean the arguments checked against the key fit the translation.
            return fillParsed(translation, *parse(translation, error), arguments, locale);
        }
    }
    // Reached when the translation is the key itself or was refused; only the latter leaves a
    // reason in `problem`.
    return fillParsed(key, *keyFormat, arguments, locale);
}

} // namespace jg
