#include "JournalServices/S3/ListObjectsV2Parser.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/TextUnits.h"

#include <optional>
#include <QXmlStreamReader>
#include <utility>

namespace jg::ListObjectsV2Parser {

namespace {

// A signed decimal that fits 64 bits: an optional sign and ASCII digits only.
std::optional<qint64> strictInt64(QStringView text)
{
    qsizetype index = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        index = 1;
    }
    if (index == text.size()) {
        return std::nullopt;
    }
    // Accumulated towards the sign, so the most negative value fits too.
    qint64 value = 0;
    for (; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c - u'0';
        if (__builtin_mul_overflow(value, 10, &value) ||
            __builtin_add_overflow(value, negative ? -digit : digit, &value)) {
            return std::nullopt;
        }
    }
    return value;
}

std::optional<QString> entityTag(QStringView value)
{
    while (!value.isEmpty() && value.front() == u'"') {
        value = value.sliced(1);
    }
    while (!value.isEmpty() && value.back() == u'"') {
        value.chop(1);
    }
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

// The state of one parse. `m_text` holds the character data since the last
// element start or end, so at an end it is the value of an element without
// children; the current object's fields are reset at every "Contents" start,
// so nothing leaks from one object into the next.
class ListingReader {
public:
    bool sawRoot() const { return m_sawRoot; }
    ListObjectsV2Page takePage() { return std::move(m_page); }

    void startElement(QStringView name)
    {
        m_text.clear();
        if (name == QLatin1StringView("ListBucketResult")) {
            m_sawRoot = true;
        } else if (name == QLatin1StringView("Contents")) {
            m_inContents = true;
            m_key.reset();
            m_size = 0;
            m_modifiedAt.reset();
            m_etag.reset();
        }
    }

    void characters(QStringView data) { m_text += data; }

    void endElement(QStringView name)
    {
        const QStringView value = TextUnits::trimmedWhiteSpace(m_text);
        if (m_inContents) {
            endInContents(name, value);
        } else if (name == QLatin1StringView("IsTruncated")) {
            m_page.truncated = value.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
        } else if (name == QLatin1StringView("NextContinuationToken")) {
            m_page.nextContinuationToken = value.isEmpty() ? std::nullopt : std::optional(value.toString());
        }
        m_text.clear();
    }

private:
    void endInContents(QStringView name, QStringView value)
    {
        if (name == QLatin1StringView("Key")) {
            // Keys may begin or end with blanks; only the other fields are trimmed.
            m_key = m_text;
        } else if (name == QLatin1StringView("Size")) {
            m_size = strictInt64(value).value_or(0);
        } else if (name == QLatin1StringView("LastModified")) {
            m_modifiedAt = ISO8601::date(value.toString());
        } else if (name == QLatin1StringView("ETag")) {
            m_etag = entityTag(value);
        } else if (name == QLatin1StringView("Contents")) {
            m_inContents = false;
            if (m_key) {
                m_page.objects.append(RemoteObject{*m_key, m_size, m_modifiedAt, m_etag});
            }
        }
    }

    bool m_sawRoot = false;
    ListObjectsV2Page m_page;
    bool m_inContents = false;
    QString m_text;
    std::optional<QString> m_key;
    qint64 m_size = 0;
    std::optional<QDateTime> m_modifiedAt;
    std::optional<QString> m_etag;
};

[[noreturn]] void throwUnreadable()
{
    throw JournalError::invalidResponse(QStringLiteral("Unreadable bucket listing"));
}

} // namespace

ListObjectsV2Page parse(const QByteArray& body)
{
    // The stream reader resolves no external entity and loads nothing from the
    // network or the disk. It does expand internal entities, and even within
    // its per-entity limit a small body can expand to gigabytes by repeating
    // one large entity; no store declares entities, so a document that does
    // is refused before any reference to them is read.
    QXmlStreamReader reader(body);
    reader.setNamespaceProcessing(true);
    ListingReader listing;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            listing.startElement(reader.name());
            break;
        case QXmlStreamReader::EndElement:
            listing.endElement(reader.name());
            break;
        case QXmlStreamReader::Characters:
            // CDATA sections are not part of any value.
            if (!reader.isCDATA()) {
                listing.characters(reader.text());
            }
            break;
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty()) {
                throwUnreadable();
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !listing.sawRoot()) {
        throwUnreadable();
    }
    return listing.takePage();
}

} // namespace jg::ListObjectsV2Parser
