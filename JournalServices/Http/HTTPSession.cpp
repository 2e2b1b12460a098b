/*
 * Runs requests over a transport that lives in a separately loaded module. Both data and download
 * only choose where the body goes, memory or a file, and pass that sink to perform, which opens
 * the transport's session on first use and then does the exchange.
 */
#include "JournalServices/Http/HTTPSession.h"

#include "JournalCore/Modules/LoadableModule.h"
#include "JournalCore/Support/JournalError.h"

#include <QFile>

#ifndef JG_HTTP_MODULE_NAME
#error "the build defines JG_HTTP_MODULE_NAME"
#endif

namespace jg {

namespace {

// Loaded once, at the first request of any session.
const HTTPTransport& transport()
{
    static LoadableModule::Once once(QStringLiteral("HTTP"), QStringLiteral(JG_HTTP_MODULE_NAME),
                                     "jg_http_transport", &LoadableModule::callEntryPoint<HTTPTransport>);
    return *static_cast<HTTPTransport*>(once.get());
}

} // namespace

HTTPSession::HTTPSession(SessionConfiguration configuration) : m_configuration(std::move(configuration))
{
    // At least one connection per host must be allowed, so zero and negative settings become 1.
    if (m_configuration.maximumConnectionsPerHost < 1) {
        m_configuration.maximumConnectionsPerHost = 1;
    }
}

HTTPSession::~HTTPSession() = default;

const SessionConfiguration& HTTPSession::configuration() const
{
    return m_configuration;
}

HTTPResponse HTTPSession::perform(const HTTPRequest& request, const HTTPTransport::BodySink& sink,
                                  std::stop_token stop)
{
    // Threads arriving together wait until one has opened the session. If opening throws, the flag
    // stays unset and the next request tries again.
    std::call_once(m_opened, [this] { m_session = transport().openSession(m_configuration); });
    try {
        // The transport's own exception type is translated here, so callers of data and download
        // never meet it.
        return m_session->perform(request, sink, std::move(stop));
    } catch (const HTTPTransport::RefusedHeader&) {
        throw JournalError::network(QStringLiteral("A request header held a line break and was not sent"));
    }
}

HTTPResult HTTPSession::data(const HTTPRequest& request, std::stop_token stop)
{
    HTTPResult result;
    HTTPTransport::BodySink sink;
    sink.memory = &result.body;
    result.response = perform(request, sink, std::move(stop));
    return result;
}

HTTPResponse HTTPSession::download(const HTTPRequest& request, const QString& destination,
                                   std::stop_token stop)
{
    QFile file(destination);
    // The file is opened before anything is sent, so an unwritable destination costs no request.
    // Its old content is gone from here on, even if the transfer then fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw URLError(URLError::cannotWriteToFile);
    }
    HTTPTransport::BodySink sink;
    sink.file = &file;
    HTTPResponse response = perform(request, sink, std::move(stop));
    // Buffered bytes may first meet a write error, such as a full disk, at this point; without the
    // check a short file would count as a success.
    if (!file.flush()) {
        throw URLError(URLError::cannotWriteToFile);
    }
    return response;
}

} // namespace jg
