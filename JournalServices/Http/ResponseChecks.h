#pragma once

#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Http/HTTPSession.h"

#include <optional>
#include <QByteArray>
#include <QString>

namespace jg {

// The checks of a service's answer and the texts of its rejections.
namespace HTTP {

// 2xx passes. Otherwise the proxy's rejections go through proxyError and a
// vendor's become providerRejected with the body's message. A peer that did
// not answer in HTTP gives invalidResponse("Not an HTTP response").
const HTTPResponse& validate(const HTTPResponse& response, const QByteArray& body, bool proxy);

// The proxy's rejection: 401 is always an expired session; otherwise the
// envelope's lower-cased code (and ": " message) or the body text.
JournalError proxyError(int status, const QByteArray& body);

// The error envelope of the product service's answers:
// {"error": {"code": "...", "message": "..."}}, both members optional.
struct ErrorEnvelope {
    std::optional<QString> code;
    std::optional<QString> message;
};

// The envelope of a body; nothing when the body is not JSON, has no "error"
// object, or a member is neither a string nor null.
std::optional<ErrorEnvelope> errorEnvelope(const QByteArray& body);

// The most characters of a service's error text that are kept.
inline constexpr qsizetype errorTextCharacterLimit = 500;

// At most 500 characters of the trimmed first 2,000 bytes, or "No response body".
QString errorMessage(const QByteArray& body);

// The start of an error answer's body that a download kept in a file;
// empty when the file cannot be read.
QByteArray leadingBytes(const QString& path, qint64 count);

} // namespace HTTP

} // namespace jg
