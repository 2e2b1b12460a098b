/*
 * Masks secrets, e-mail addresses and the home folder in text, and applies the same masking to
 * strings nested in property lists and JSON. A text passes through a fixed chain of steps, each
 * working on the result of the one before: exact known secrets, then recognisable credential forms
 * and addresses, then the home path, and last the long runs that merely look random. The nested
 * walk drops entries with sensitive keys and sends the remaining strings through that chain. The
 * known secrets are shared process-wide behind a read-write lock, but the masking uses only the
 * list its caller passes in.
 */
#include "JournalCore/Support/Redaction.h"

#include "JournalCore/Entries/ISO8601.h"

#include <algorithm>
#include <memory>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QReadWriteLock>
#include <QSet>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace jg::Redaction {

namespace {

// ICU is used because several rules need look-behind, which the ECMAScript
// engine of the standard library lacks; positions are UTF-16 units, the same
// units QString indexes by.
struct Patterns {
    // patterns() fills these members by position, so their order must match the order of its
    // compile calls. A swap would still build and would apply the wrong rule at each step.
    std::unique_ptr<icu::RegexPattern> bearer;
    std::unique_ptr<icu::RegexPattern> assignment;
    std::unique_ptr<icu::RegexPattern> accountToken;
    std::unique_ptr<icu::RegexPattern> providerKey;
    std::unique_ptr<icu::RegexPattern> email;
    std::unique_ptr<icu::RegexPattern> hex;
    // This rule and the next only propose candidates; looksRandom decides whether a match is
    // masked.
    std::unique_ptr<icu::RegexPattern> base64Slash;
    std::unique_ptr<icu::RegexPattern> base64;
};

// qFatal ends the process on failure, so callers can use the returned pattern without a null
// check.
std::unique_ptr<icu::RegexPattern> compile(const char16_t* text)
{
    UParseError parseError = {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString(text), 0, parseError, status));
    if (U_FAILURE(status) || !pattern) {
        // The texts are constants: a pattern that does not compile is a programming error.
        qFatal("redaction: pattern does not compile at offset %d: %s", parseError.offset,
               u_errorName(status));
    }
    return pattern;
}

// Compiled once, on first use; a function-local static is initialised
// thread-safely, and RegexPattern is immutable and shareable across threads
// (each call makes its own matcher). Never destroyed: a keyring call given up
// at its deadline may still log from its own thread while the process exits.
const Patterns& patterns()
{
    // The look-aheads for "[redacted]" keep a masked value from being matched again. The
    // assignment rule also skips "bearer", so "Authorization: Bearer [redacted]" from the first
    // step keeps its scheme word. The look-behind of the e-mail rule forces a match to start at
    // the beginning of the local part, so the one character that is kept is really its first.
    static const Patterns* const compiled = new Patterns{
        compile(uR"((?i)\bbearer\s+(?!\[redacted\])[A-Za-z0-9._~+/=\-]{6,})"),
        compile(
            uR"((?i)\b((?:x-)?(?:api[_-]?key|access[_-]?key(?:[_-]?id)?|secret(?:[_-]?(?:access[_-]?)?key)?|session[_-]?token|token|password|passwd|authorization))(["']?\s*[:=]\s*["']?)(?!\[redacted\]|bearer\b)[^\s"',;&)\]}]+)"),
        compile(uR"(\bgl[a-z]_[A-Za-z0-9_\-]{12,})"),
        // The language-model vendor's API keys begin with "sk-".
        compile(uR"(\bsk[-_](?!\[redacted\])[A-Za-z0-9_\-]{12,})"),
        compile(
            uR"((?<![A-Za-z0-9._%+\-])([A-Za-z0-9])[A-Za-z0-9._%+\-]*@([A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,}))"),
        compile(uR"((?<![A-Za-z0-9])[0-9A-Fa-f]{32,}(?![A-Za-z0-9]))"),
        compile(uR"((?<![A-Za-z0-9+/_\-~.])[A-Za-z0-9+/]{40,}={0,2})"),
        compile(uR"((?<![A-Za-z0-9+_\-])[A-Za-z0-9+_\-]{32,}={0,2})"),
    };
    return *compiled;
}

// One match as the replacement callbacks see it.
class Match {
public:
    // Holds references only, and the group positions are those of the matcher's current match. An
    // instance is therefore valid only inside the callback it is passed to.
    Match(const QString& text, icu::RegexMatcher& matcher) : m_text(text), m_matcher(matcher) {}
    QStringView whole() const { return groupView(0); }
    QString group(int index) const { return groupView(index).toString(); }
    // The view points into the searched text; group() makes a copy that can outlive it. A group
    // that took no part in the match has a start of -1 and gives an empty view.
    QStringView groupView(int index) const
    {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = m_matcher.start(index, status);
        const int32_t end = m_matcher.end(index, status);
        if (U_FAILURE(status) || start < 0) {
            return {};
        }
        return QStringView(m_text).mid(start, end - start);
    }

private:
    const QString& m_text;
    icu::RegexMatcher& m_matcher;
};

// Finds every match in the text as it is at the start of the step and
// replaces each by what the callback gives; std::nullopt keeps the match.
// Matches never overlap, so building the result front to back is the same
// as replacing from the last match to the first.
template <class Replace>
QString replaceMatches(const QString& text, const icu::RegexPattern& pattern, Replace replace)
{
    // This constructor aliases the QString's buffer instead of copying it, so `text` must stay
    // alive and unchanged while matching. The matcher in turn refers to `input`, which must
    // outlive it.
    const icu::UnicodeString input(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status)) {
        return text;
    }
    QString result;
    qsizetype copiedUpTo = 0;
    bool replacedAny = false;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        const std::optional<QString> replacement = replace(Match(text, *matcher));
        // A kept match leaves `copiedUpTo` where it was, so its text is copied along with the
        // stretch before the next replacement, or with the tail.
        if (!replacement) {
            continue;
        }
        result += QStringView(text).mid(copiedUpTo, start - copiedUpTo);
        result += *replacement;
        copiedUpTo = end;
        replacedAny = true;
    }
    if (!replacedAny) {
        return text;
    }
    result += QStringView(text).mid(copiedUpTo);
    return result;
}

// Takes the text by value because it is edited in place. Secrets of seven characters or fewer are
// skipped, which agrees with the minimum of eight that KnownSecrets applies before publishing.
QString replaceKnownSecrets(QString text, const QStringList& secrets)
{
    QStringList longEnough;
    for (const QString& secret : secrets) {
        if (secret.size() > 7) {
            longEnough.append(secret);
        }
    }
    // Longest first, so a secret that contains another is masked whole.
    std::stable_sort(longEnough.begin(), longEnough.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // With the secrets "abcdefgh" and "abcdefghij", the longer one is replaced first. In the other
    // order the text "abcdefghij" would keep "ij" visible after the marker.
    for (const QString& secret : std::as_const(longEnough)) {
        text.replace(secret, marker, Qt::CaseSensitive);
    }
    return text;
}

// Random-looking: letters and digits mixed. With slashes allowed the run must
// also mix cases and have few slashes, so that paths and prose stay readable.
bool looksRandom(QStringView run, bool slashesAllowed)
{
    bool hasLetter = false;
    bool hasDigit = false;
    bool hasUpper = false;
    bool hasLower = false;
    qsizetype slashes = 0;
    for (const QChar c : run) {
        hasLetter = hasLetter || c.isLetter();
        hasDigit = hasDigit || c.isNumber();
        hasUpper = hasUpper || c.isUpper();
        hasLower = hasLower || c.isLower();
        slashes += c == u'/' ? 1 : 0;
    }
    if (!hasLetter || !hasDigit) {
        return false;
    }
    if (!slashesAllowed) {
        return true;
    }
    // A leading slash marks an absolute path, and a run in a single case is more likely a relative
    // path or prose than a key.
    if (run.startsWith(u'/') || !hasUpper || !hasLower) {
        return false;
    }
    // At least 16 characters are required per slash: a run of 40 passes with two slashes (32) but
    // not with three (48).
    return run.size() >= 16 * slashes;
}

// This predicate and the three after it mirror the character classes of the long-run patterns and
// serve as cheap gates for them. If a pattern's class is widened, its predicate must follow, or
// hasRun will skip texts the pattern would match.
bool isASCIIAlphanumeric(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isBase64WithSlash(QChar c)
{
    return isASCIIAlphanumeric(c) || c == u'+' || c == u'/';
}

bool isBase64OrURLSafe(QChar c)
{
    return isASCIIAlphanumeric(c) || c == u'+' || c == u'_' || c == u'-';
}

// Whether the text has `length` characters in a row that satisfy the predicate.
bool hasRun(const QString& text, qsizetype length, bool (*belongs)(QChar))
{
    // Counts the current unbroken run and resets at the first foreign character. The lengths
    // passed by redact equal the minimum repeat counts in the patterns, so lowering one there
    // means lowering it here too.
    qsizetype run = 0;
    for (const QChar c : text) {
        run = belongs(c) ? run + 1 : 0;
        if (run >= length) {
            return true;
        }
    }
    return false;
}

// Every name the assignment rule knows contains one of these words.
bool mentionsCredentialName(const QString& text)
{
    // "passw" covers both "password" and "passwd". A new name in the assignment pattern that holds
    // none of these words needs one added here, or the step never runs for it.
    static const char16_t* const words[] = {u"key", u"token", u"secret", u"passw", u"authorization"};
    for (const char16_t* word : words) {
        if (text.contains(QStringView(word), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// Characters that, right after the home path, mean a longer sibling name: with the home /home/me,
// the path /home/me.old is left alone.
bool continuesFolderName(QChar c)
{
    return isASCIIAlphanumeric(c) || c == u'.' || c == u'_' || c == u'-';
}

// Names the callback result that tells replaceMatches to leave a match as it is.
std::optional<QString> keepMatch()
{
    return std::nullopt;
}

// Splits a key into words at separators and at changes of case, keeping the original case.
// "sessionID" gives "session" and "ID", and "api_key" gives "api" and "key". Repeated separators
// produce no empty words.
QStringList words(const QString& key)
{
    QStringList result;
    QString current;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c == u'.' || c == u'_' || c == u'-' || c == u' ') {
            if (!current.isEmpty()) {
                result.append(current);
                current.clear();
            }
            continue;
        }
        if (c.isUpper() && !current.isEmpty()) {
            // A non-empty `current` means that the previous character belongs to the same word, so
            // i - 1 is a valid index and never a separator.
            const bool previousUpper = key.at(i - 1).isUpper();
            const bool nextLower = i + 1 < key.size() && key.at(i + 1).isLower();
            // "URLSession" splits before the "S" of "Session"; "ABC" stays whole.
            if (!previousUpper || nextLower) {
                result.append(current);
                current.clear();
            }
        }
        current.append(c);
    }
    if (!current.isEmpty()) {
        result.append(current);
    }
    return result;
}

// Both outlive static destruction, as the patterns do.
QReadWriteLock& knownSecretsLock()
{
    static auto* const lock = new QReadWriteLock;
    return *lock;
}
QStringList& knownSecretList()
{
    static auto* const secrets = new QStringList;
    return *secrets;
}

} // namespace

// The order of the steps matters, because each one sees the markers and gaps left by those before
// it. The secrets come from the caller; a log line passes knownSecrets(), while other callers may
// pass their own list.
QString redact(const QString& text, const QString& homePath, const QStringList& secrets)
{
    if (text.isEmpty()) {
        return text;
    }
    const Patterns& p = patterns();
    // Known secrets go first, while the text is still as written. A later pattern could mask just
    // part of such a value, and the rest would no longer match it literally.
    QString result = replaceKnownSecrets(text, secrets);
    // Each pattern step runs only when the text holds what every match needs:
    // most log lines hold none of it, and a pattern scan costs far more.
    if (result.contains(QStringView(u"bearer"), Qt::CaseInsensitive)) {
        result = replaceMatches(result, *p.bearer, [](const Match&) -> std::optional<QString> {
            return QStringLiteral("Bearer ") + marker;
        });
    }
    if ((result.contains(u':') || result.contains(u'=')) && mentionsCredentialName(result)) {
        // The name and the separator, quotes included, are put back around the marker, so
        // "api_key": "abc" keeps its shape and loses only abc.
        result = replaceMatches(result, *p.assignment, [](const Match& m) -> std::optional<QString> {
            return m.group(1) + m.group(2) + marker;
        });
    }
    if (result.contains(u'_') && result.contains(QStringView(u"gl"))) {
        // The pattern accepts any lower-case third letter, but the replacement always begins with
        // "gla_", so the original prefix is not preserved.
        result = replaceMatches(result, *p.accountToken, [](const Match&) -> std::optional<QString> {
            return QStringLiteral("gla_") + marker;
        });
    }
    if (result.contains(QStringView(u"sk-")) || result.contains(QStringView(u"sk_"))) {
        result = replaceMatches(result, *p.providerKey, [](const Match&) -> std::optional<QString> {
            return QStringLiteral("sk-") + marker;
        });
    }
    if (result.contains(u'@')) {
        result = replaceMatches(result, *p.email, [](const Match& m) -> std::optional<QString> {
            return m.group(1) + QStringLiteral("***@") + m.group(2);
        });
    }
    // Runs before the long-run rules, because the home path is searched for literally. Were part
    // of a folder name masked first, the path would no longer be found.
    result = redactHome(result, homePath);
    // Hexadecimal runs are masked without asking looksRandom. A run of 32 digits has no letter, so
    // the last step would keep it.
    if (hasRun(result, 32, isHexDigit)) {
        result = replaceMatches(result, *p.hex,
                                [](const Match&) -> std::optional<QString> { return QString(marker); });
    }
    // Runs before the rule without slashes, which would see a key containing "/" as separate
    // pieces and could leave the shorter ones readable.
    if (hasRun(result, 40, isBase64WithSlash)) {
        result = replaceMatches(result, *p.base64Slash, [](const Match& m) -> std::optional<QString> {
            return looksRandom(m.whole(), true) ? std::optional<QString>(marker) : keepMatch();
        });
    }
    if (hasRun(result, 32, isBase64OrURLSafe)) {
        result = replaceMatches(result, *p.base64, [](const Match& m) -> std::optional<QString> {
            return looksRandom(m.whole(), false) ? std::optional<QString>(marker) : keepMatch();
        });
    }
    return result;
}

// Replaces the home path by "~". Trailing slashes are cut first, so "/home/me/" and "/home/me"
// behave alike; an empty home or "/" leaves the text unchanged, since either would match nearly
// everywhere.
QString redactHome(const QString& text, const QString& homePath)
{
    QString home = homePath;
    while (home.size() > 1 && home.endsWith(u'/')) {
        home.chop(1);
    }
    if (home.size() <= 1 || !text.contains(home)) {
        return text;
    }
    // The home path is matched literally and only where the folder name ends,
    // so /home/me/notes becomes ~/notes while /home/mex/notes stays.
    QString result;
    qsizetype copiedUpTo = 0;
    qsizetype from = 0;
    bool replacedAny = false;
    while (true) {
        const qsizetype found = text.indexOf(home, from);
        if (found < 0) {
            break;
        }
        const qsizetype end = found + home.size();
        if (end < text.size() && continuesFolderName(text.at(end))) {
            // Only the search position moves on. `copiedUpTo` stays, so the skipped text is still
            // copied in front of the next replacement or with the tail.
            from = found + 1;
            continue;
        }
        result += QStringView(text).mid(copiedUpTo, found - copiedUpTo);
        result += u'~';
        copiedUpTo = end;
        from = end;
        replacedAny = true;
    }
    if (!replacedAny) {
        return text;
    }
    result += QStringView(text).mid(copiedUpTo);
    return result;
}

// Decides by two tests. The longer fragments count anywhere in the key, ignoring case, while short
// words such as "key" or "auth" must stand as whole words. "publicKey" is therefore sensitive, but
// "monkey" and "author" are not.
bool isSensitiveKey(const QString& key)
{
    static const char16_t* const sensitiveParts[] = {u"apikey",     u"api_key",  u"api-key", u"token",
                                                     u"secret",     u"password", u"passwd",  u"email",
                                                     u"credential", u"cookie",   u"bookmark"};
    static const QSet<QString>& sensitiveWords =
        *new QSet<QString>{QStringLiteral("key"), QStringLiteral("keys"), QStringLiteral("auth"),
                           QStringLiteral("authorization"), QStringLiteral("session")};
    const QString lower = key.toLower();
    for (const char16_t* part : sensitiveParts) {
        if (lower.contains(QStringView(part))) {
            return true;
        }
    }
    // The split needs the key in its original case. The lower-cased "sessionid" would be a single
    // word and would miss "session".
    const QStringList keyWords = words(key);
    return std::any_of(keyWords.begin(), keyWords.end(),
                       [](const QString& word) { return sensitiveWords.contains(word.toLower()); });
}

// Walks the value recursively and returns a sanitised copy. An entry with a sensitive key is left
// out together with everything below it, whatever its value; the other entries keep their key and
// have their value sanitised.
QVariant sanitizedPropertyList(const QVariant& value, const QString& homePath, const QStringList& secrets)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return value;
    case QMetaType::QVariantMap: {
        QVariantMap result;
        // The named copy is needed because both iterators must come from one map that lives
        // through the loop.
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!isSensitiveKey(it.key())) {
                result.insert(it.key(), sanitizedPropertyList(it.value(), homePath, secrets));
            }
        }
        return result;
    }
    case QMetaType::QVariantHash: {
        QVariantHash result;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) {
            if (!isSensitiveKey(it.key())) {
                result.insert(it.key(), sanitizedPropertyList(it.value(), homePath, secrets));
            }
        }
        return result;
    }
    // A string list also comes back as a general variant list, with each element redacted on its
    // own.
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList result;
        for (const QVariant& element : value.toList()) {
            result.append(sanitizedPropertyList(element, homePath, secrets));
        }
        return result;
    }
    case QMetaType::QString:
        return redact(value.toString(), homePath, secrets);
    // Raw bytes cannot be searched for secrets as text, so only their number is reported: 16 bytes
    // give "<data, 16 bytes>".
    case QMetaType::QByteArray:
        return QStringLiteral("<data, %1 bytes>").arg(value.toByteArray().size());
    case QMetaType::QDateTime:
        return ISO8601::string(value.toDateTime());
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value;
    // JSON held in a variant goes through the JSON overload below; objects and arrays are
    // unwrapped again, so the caller gets back the type it passed in.
    case QMetaType::QJsonValue:
        return sanitizedPropertyList(value.toJsonValue(), homePath, secrets);
    case QMetaType::QJsonObject:
        return sanitizedPropertyList(QJsonValue(value.toJsonObject()), homePath, secrets).toObject();
    case QMetaType::QJsonArray:
        return sanitizedPropertyList(QJsonValue(value.toJsonArray()), homePath, secrets).toArray();
    // Any other type is reduced to text. A URL, for example, is redacted in its string form, and a
    // type without a string conversion is represented by its type name.
    default: {
        const QString description =
            value.canConvert<QString>() ? value.toString() : QString::fromLatin1(value.typeName());
        return redact(description, homePath, secrets);
    }
    }
}

// The JSON counterpart of the variant walk, with the same rules for sensitive keys and strings.
// Numbers, booleans and null hold no text and are returned unchanged.
QJsonValue sanitizedPropertyList(const QJsonValue& value, const QString& homePath, const QStringList& secrets)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        QJsonObject result;
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!isSensitiveKey(it.key())) {
                result.insert(it.key(), sanitizedPropertyList(it.value(), homePath, secrets));
            }
        }
        return result;
    }
    case QJsonValue::Array: {
        QJsonArray result;
        for (const QJsonValue& element : value.toArray()) {
            result.append(sanitizedPropertyList(element, homePath, secrets));
        }
        return result;
    }
    case QJsonValue::String:
        return redact(value.toString(), homePath, secrets);
    default:
        return value;
    }
}

// Replaces the whole list rather than adding to it, so the caller must pass every value that is to
// stay masked. KnownSecrets::publish does so by passing the union of its sources.
void setKnownSecrets(const QStringList& secrets)
{
    QWriteLocker lock(&knownSecretsLock());
    knownSecretList() = secrets;
}

// Returns a copy made under the read lock, so callers can go on using the list after the lock is
// released, even while another thread replaces it.
QStringList knownSecrets()
{
    QReadLocker lock(&knownSecretsLock());
    return knownSecretList();
}

} // namespace jg::Redaction
