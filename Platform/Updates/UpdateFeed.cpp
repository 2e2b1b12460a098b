/*
 * Turns the feed's XML into a list of checked items and picks the newest one above a given
 * version. parse walks the document and hands each item element to readItem, which throws on a
 * field it cannot accept, so one bad item rejects the whole feed. Since an item gets through only
 * with a version that parseVersion can read, newerThan compares item versions without checking
 * them again.
 */
#include "Platform/Updates/UpdateFeed.h"

#include "JournalServices/Http/HTTPSession.h"
#include "Platform/Updates/UpdateError.h"

#include <QXmlStreamReader>

namespace jg::UpdateFeed {

namespace {

constexpr int ed25519SignatureBytes = 64;

UpdateItem readItem(QXmlStreamReader& reader)
{
    UpdateItem item;
    bool hasLength = false;
    while (reader.readNextStartElement()) {
        const auto name = reader.name();
        // Reads up to the field's end tag, so the loop goes on with the next sibling. An element
        // nested inside a field sets the reader's error, which is raised after the loop.
        const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
        if (name == QLatin1String("version")) {
            item.version = text;
        } else if (name == QLatin1String("url")) {
            item.packageURL = QUrl(text, QUrl::StrictMode);
        } else if (name == QLatin1String("length")) {
            bool ok = false;
            item.length = text.toLongLong(&ok);
            hasLength = ok;
        } else if (name == QLatin1String("signature")) {
            // Text that is not base64 leaves an empty array, which the size check below refuses.
            const auto decoded =
                QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            item.signature = decoded ? *decoded : QByteArray();
        }
    }
    // Tested before the fields, because a document that breaks off inside an item leaves later
    // fields empty and would otherwise be reported as a missing version or length.
    if (reader.hasError()) {
        throw UpdateError(QStringLiteral("the feed is not valid XML"));
    }
    if (!parseVersion(item.version)) {
        throw UpdateError(QStringLiteral("the feed lists an unreadable version"));
    }
    if (!hasLength || item.length <= 0 || item.length > maximumPackageBytes) {
        throw UpdateError(QStringLiteral("the feed lists an impossible package length"));
    }
    const QUrl& url = item.packageURL;
    const bool https = url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    const bool local = url.scheme() == QLatin1String("http") && isLoopbackURL(url);
    if (!url.isValid() || !(https || local)) {
        throw UpdateError(QStringLiteral("the feed lists a package address that is not https"));
    }
    if (item.signature.size() != ed25519SignatureBytes) {
        throw UpdateError(QStringLiteral("the feed lists a package without a readable signature"));
    }
    return item;
}

} // namespace

QList<UpdateItem> parse(const QByteArray& document)
{
    if (document.size() > maximumFeedBytes) {
        throw UpdateError(QStringLiteral("the feed is larger than 1 MiB"));
    }
    QXmlStreamReader reader(document);
    QList<UpdateItem> items;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            // Entity declarations are the one way a small XML file grows huge.
            throw UpdateError(QStringLiteral("the feed declares a document type"));
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        if (!sawRoot) {
            if (reader.name() != QLatin1String("updates")) {
                throw UpdateError(QStringLiteral("the feed is not an update feed"));
            }
            sawRoot = true;
        } else if (reader.name() == QLatin1String("item")) {
            items.append(readItem(reader));
        } else {
            // Skips the unknown element with all its children, so an item nested inside it is not
            // taken for one of the feed's own.
            reader.skipCurrentElement();
        }
    }
    // The loop also ends on malformed XML, so items read before the error are thrown away here. An
    // empty document fails too.
    if (reader.hasError() || !sawRoot) {
        throw UpdateError(QStringLiteral("the feed is not valid XML"));
    }
    return items;
}

std::optional<QList<int>> parseVersion(const QString& version)
{
    // split keeps empty parts, so "1..2" and "1.2." each yield one and are refused below.
    const QStringList parts = version.split(QLatin1Char('.'));
    if (version.isEmpty() || parts.size() > 4) {
        return std::nullopt;
    }
    QList<int> numbers;
    for (const QString& part : parts) {
        // Six digits reach 999999 at most, so toInt below cannot overflow.
        if (part.isEmpty() || part.size() > 6) {
            return std::nullopt;
        }
        for (const QChar character : part) {
            if (character < QLatin1Char('0') || character > QLatin1Char('9')) {
                return std::nullopt;
            }
        }
        numbers.append(part.toInt());
    }
    return numbers;
}

int compareVersions(const QString& a, const QString& b)
{
    const QList<int> left = parseVersion(a).value_or(QList<int>());
    const QList<int> right = parseVersion(b).value_or(QList<int>());
    for (qsizetype index = 0; index < std::max(left.size(), right.size()); ++index) {
        // "1.2" equals "1.2.0" because the absent third part counts as 0, and "1.10" is newer than
        // "1.9" because 10 and 9 are compared as numbers, not as text.
        const int x = index < left.size() ? left.at(index) : 0;
        const int y = index < right.size() ? right.at(index) : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

std::optional<UpdateItem> newerThan(const QList<UpdateItem>& items, const QString& currentVersion)
{
    std::optional<UpdateItem> newest;
    for (const UpdateItem& item : items) {
        // The strict comparison keeps the earlier item when two versions are equal, such as "1.3"
        // followed by "1.3.0".
        if (compareVersions(item.version, currentVersion) > 0 &&
            (!newest || compareVersions(item.version, newest->version) > 0)) {
            newest = item;
        }
    }
    return newest;
}

} // namespace jg::UpdateFeed
