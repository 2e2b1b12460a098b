#include "JournalGlimm/Import/JournalThisRoute.h"

#include "JournalCore/Files/UserPaths.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <QDir>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

namespace jg {

namespace {

const QString notALink = QStringLiteral("not a journalglimm: link");
const QString importWithoutFile = QStringLiteral("import without a file");
const QString entryWithoutID = QStringLiteral("entry without an id");

// One query item as written: its name and, when it has an "=", its value,
// both still percent-encoded.
struct QueryItem {
    QStringView name;
    std::optional<QStringView> value;
};

// Percent-decoded as UTF-8. A "+" stays a "+". None for bytes that are not
// UTF-8 (an escaped lone surrogate among them) and for a NUL, which no text
// of the journal holds.
std::optional<QString> decoded(QStringView encoded)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.contains(QChar(u'\0'))) {
        return std::nullopt;
    }
    return text;
}

// The query split at "&" and each item at its first "=".
QList<QueryItem> queryItems(QStringView query)
{
    QList<QueryItem> items;
    for (const QStringView piece : query.tokenize(u'&')) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0) {
            items.append({piece, std::nullopt});
        } else {
            items.append({piece.first(equals), piece.sliced(equals + 1)});
        }
    }
    return items;
}

class Query {
public:
    explicit Query(const QString& encoded) : m_encoded(encoded), m_items(queryItems(m_encoded)) {}

    // The value of the first item named `name` (without regard to case);
    // later items of that name are never looked at. Its decoding fails when
    // the value is no UTF-8 text.
    struct Value {
        std::optional<QString> text;
        bool undecodable = false;
    };
    Value value(QStringView name) const
    {
        for (const QueryItem& item : m_items) {
            const std::optional<QString> itemName = decoded(item.name);
            if (!itemName || itemName->compare(name, Qt::CaseInsensitive) != 0) {
                continue;
            }
            if (!item.value) {
                return {};
            }
            std::optional<QString> text = decoded(*item.value);
            return {text, !text.has_value()};
        }
        return {};
    }

private:
    QString m_encoded;
    QList<QueryItem> m_items;
};

JournalThisRoute newEntryRoute(const Query& query)
{
    const Query::Value textValue = query.value(u"text");
    if (textValue.undecodable) {
        return JournalThisRoute::unknown(notALink);
    }
    const QString text = textValue.text.value_or(QString());
    if (JournalThisRoute::isTextTooLong(text)) {
        return JournalThisRoute::unknown(
            QStringLiteral("text longer than %1 characters").arg(JournalThisRoute::maximumTextCharacters));
    }
    const QString flag = query.value(u"draft").text.value_or(QString()).toLower();
    const bool draft = flag == u"1" || flag == u"true" || flag == u"yes" || TextUnits::isBlank(text);
    return JournalThisRoute::newEntry(text, draft);
}

JournalThisRoute importRoute(const Query& query)
{
    const std::optional<QString> file = query.value(u"file").text;
    if (!file) {
        return JournalThisRoute::unknown(importWithoutFile);
    }
    const std::optional<QString> location = JournalThisRoute::fileLocation(*file);
    return location ? JournalThisRoute::importFile(*location) : JournalThisRoute::unknown(importWithoutFile);
}

JournalThisRoute entryRoute(const QStringList& segments, const Query& query)
{
    const QString id = segments.isEmpty() ? query.value(u"id").text.value_or(QString()) : segments.first();
    if (id.isEmpty() || id.contains(QStringLiteral("..")) || id.contains(u'/')) {
        return JournalThisRoute::unknown(entryWithoutID);
    }
    return JournalThisRoute::entry(id);
}

// A path standardised lexically: "." and ".." resolved without looking at
// the disk, so a link cannot make us read a symbolic link to decide. A ".."
// above the root stays at the root, as the system reads it; cleanPath keeps
// it, and a path that still climbs is not a standard one.
QString standardised(const QString& absolutePath)
{
    QString path = QDir::cleanPath(absolutePath);
    while (path == u"/.." || path.startsWith(QStringLiteral("/../"))) {
        path.remove(0, 3);
        if (path.isEmpty()) {
            path = QStringLiteral("/");
        }
    }
    return path;
}

std::optional<QString> fileURLLocation(const QString& value)
{
    QUrl url(value, QUrl::StrictMode);
    if (!url.isValid()) {
        static const QByteArray pathCharacters = QByteArrayLiteral("/:@!$&'()*+,;=");
        url = QUrl(QString::fromLatin1(QUrl::toPercentEncoding(value, pathCharacters)), QUrl::StrictMode);
    }
    const QString host = url.host();
    // A file on another machine is not ours to read.
    if (!url.isValid() || !url.isLocalFile() || !(host.isEmpty() || host == u"localhost")) {
        return std::nullopt;
    }
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(u'/') || path.contains(QChar(u'\0'))) {
        return std::nullopt;
    }
    return standardised(path);
}

} // namespace

bool JournalThisRoute::isTextTooLong(QStringView text)
{
    // Two units at most per code point, one code point at least per
    // character: the cheap answers first.
    if (text.size() > 2 * maximumTextCodePoints) {
        return true;
    }
    if (text.size() > maximumTextCodePoints) {
        const auto pairs =
            std::count_if(text.begin(), text.end(), [](QChar unit) { return unit.isLowSurrogate(); });
        if (text.size() - pairs > maximumTextCodePoints) {
            return true;
        }
    }
    return text.size() > maximumTextCharacters && TextUnits::characterCount(text) > maximumTextCharacters;
}

std::optional<QString> JournalThisRoute::fileLocation(const QString& value)
{
    if (value.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        return fileURLLocation(value);
    }
    if (value.startsWith(u'/')) {
        return standardised(value);
    }
    if (value.startsWith(u'~')) {
        const QString expanded = UserPaths::expandTilde(value);
        // An unknown user's "~name" stays as typed: it names no folder, and
        // must never be read against the working folder.
        if (!expanded.startsWith(u'/')) {
            return std::nullopt;
        }
        return standardised(expanded);
    }
    return std::nullopt;
}

JournalThisRoute JournalThisRoute::parse(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(u"journalglimm", Qt::CaseInsensitive) != 0) {
        return unknown(notALink);
    }
    const std::optional<QString> path = decoded(url.path(QUrl::FullyEncoded));
    if (!path) {
        return unknown(notALink);
    }
    QStringList segments = path->split(u'/', Qt::SkipEmptyParts);
    QString name = url.host(QUrl::FullyDecoded).toLower();
    if (name.isEmpty() && !segments.isEmpty()) {
        name = segments.takeFirst().toLower();
    }
    const Query query(url.query(QUrl::FullyEncoded));
    if (name == u"new" || name == u"write") {
        return newEntryRoute(query);
    }
    if (name == u"record") {
        return record();
    }
    if (name == u"import") {
        return importRoute(query);
    }
    if (name == u"entry") {
        return entryRoute(segments, query);
    }
    return unknown(QStringLiteral("route '") + name + u'\'');
}

} // namespace jg
