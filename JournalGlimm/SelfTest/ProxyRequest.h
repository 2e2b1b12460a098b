#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace jg {

// One request as the self-test's loopback fake of the AI proxy received it.
struct ProxyRequest {
    QString method;
    // The request target as sent: "/api/v1/ai/elevenlabs/speech-to-text".
    QString path;
    // Names in lower case; names and values trimmed.
    QHash<QString, QString> headers;
    QByteArray body;

    // The body as UTF-8, each invalid sequence read as U+FFFD; never fails.
    QString bodyText() const { return QString::fromUtf8(body); }

    bool operator==(const ProxyRequest&) const = default;
};

} // namespace jg
