/*
 * Turns the settings of an S3-compatible target into JSON and back, and derives the usable key
 * prefix from the raw text. The raw prefix is what gets stored; normalizedPrefix() works out its
 * form afresh on each call.
 */
#include "JournalCore/Sync/S3Config.h"

#include "JournalCore/Entries/JSONCoding.h"

namespace jg {

namespace {

bool isPrefixTrim(QChar c)
{
    return c == u'/' || c == u' ' || c == u'\t';
}

} // namespace

QString S3Config::normalizedPrefix() const
{
    qsizetype start = 0;
    qsizetype end = prefix.size();
    while (start < end && isPrefixTrim(prefix.at(start))) {
        ++start;
    }
    // Stopping at `start` keeps the two ends from crossing when every character is trimmed. For "
    // a/b//" the loops leave start 1 and end 4, so the three characters "a/b" remain, inner "/"
    // included.
    while (end > start && isPrefixTrim(prefix.at(end - 1))) {
        --end;
    }
    if (start == end) {
        return QString();
    }
    return prefix.sliced(start, end - start) + u'/';
}

QJsonObject S3Config::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("endpoint"), endpoint.toString(QUrl::FullyEncoded));
    writer.set(QStringLiteral("bucket"), bucket);
    writer.set(QStringLiteral("region"), region);
    writer.set(QStringLiteral("prefix"), prefix);
    writer.set(QStringLiteral("pathStyle"), pathStyle);
    return writer.object();
}

S3Config S3Config::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    S3Config config;
    const QString endpoint = reader.requiredString(QStringLiteral("endpoint"));
    // Strict parsing refuses malformed text instead of repairing it. A relative text such as
    // "example" still counts as valid here.
    config.endpoint = QUrl(endpoint, QUrl::StrictMode);
    if (endpoint.isEmpty() || !config.endpoint.isValid()) {
        reader.throwCorrupted(QStringLiteral("endpoint"), QStringLiteral("Invalid URL: ") + endpoint);
    }
    config.bucket = reader.requiredString(QStringLiteral("bucket"));
    config.region = reader.optionalString(QStringLiteral("region")).value_or(QStringLiteral("auto"));
    config.prefix = reader.optionalString(QStringLiteral("prefix")).value_or(QString());
    config.pathStyle = reader.optionalBool(QStringLiteral("pathStyle")).value_or(true);
    return config;
}

} // namespace jg
