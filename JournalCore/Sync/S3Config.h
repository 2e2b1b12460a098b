#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

namespace jg {

// An S3-compatible sync target as the settings describe it. The settings
// build it from their four texts, trimmed and checked, with path-style
// addressing on. Nothing is validated here: the provider checks the endpoint
// and the bucket on every request.
struct S3Config {
    // Only its scheme, host, port and path are used.
    QUrl endpoint;
    QString bucket;
    // The signing region.
    QString region = QStringLiteral("auto");
    // The key prefix inside the bucket as the settings hold it; see
    // normalizedPrefix().
    QString prefix;
    // True: the bucket is the first path segment; false: it is a sub-domain
    // of the endpoint host.
    bool pathStyle = true;

    bool operator==(const S3Config&) const = default;

    // The prefix without "/", blanks and tabs at either end, followed by one
    // "/" when anything remains: " /journal/ " gives "journal/", "a/b" gives
    // "a/b/", "/" gives "".
    QString normalizedPrefix() const;

    // Keys "endpoint", "bucket", "region", "prefix", "pathStyle".
    QJsonObject toJson() const;
    // "endpoint" (a URL text) and "bucket" are required; a missing or null
    // "region" reads as "auto", "prefix" as "" and "pathStyle" as true.
    static S3Config fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

} // namespace jg
