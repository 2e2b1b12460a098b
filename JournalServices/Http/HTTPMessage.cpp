/*
 * Implements the small value types that requests, answers and transport failures travel in, mainly
 * their header lookup. Names are compared without case throughout.
 */
#include "JournalServices/Http/HTTPMessage.h"

#include "JournalServices/Http/HostAddress.h"

namespace jg {

URLError::URLError(int code) : m_code(code), m_what("URL error " + std::to_string(code)) {}

HTTPRequest::HTTPRequest(QUrl requestURL, QByteArray requestMethod, double timeout)
    : url(std::move(requestURL)), method(std::move(requestMethod)), timeoutSeconds(timeout)
{
}

void HTTPRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    // Replacing in place keeps the header's position in the sending order and the spelling of the
    // name first given.
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

std::optional<QByteArray> HTTPRequest::header(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return header.second;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> HTTPResponse::header(const QByteArray& name) const
{
    // Searching from the end makes the last duplicate win, whereas the request's lookup returns
    // the first.
    for (auto it = headers.crbegin(); it != headers.crend(); ++it) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0) {
            return it->second;
        }
    }
    return std::nullopt;
}

bool isLoopbackURL(const QUrl& url)
{
    return HostAddress::isLoopback(url.host());
}

} // namespace jg
