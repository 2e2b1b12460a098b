#pragma once

#include <QString>
#include <QUrl>

namespace jg {

// An S3-compatible sync target as the settings describe it. The settings
// build it from their four texts, trimmed and checked, with path-style
// addressing on.
struct S3Config {
    QUrl endpoint;
    QString bucket;
    QString region;
    QString prefix;
    bool pathStyle = true;

    bool operator==(const S3Config&) const = default;
};

} // namespace jg
