#pragma once

#include "JournalServices/Http/HTTPTransport.h"

#include <memory>
#include <mutex>
#include <QString>
#include <stop_token>

namespace jg {

// A client session: connections, name lookups and TLS sessions are kept and
// reused across requests, at most a fixed number of connections per host.
// Calls block and are meant for worker threads; any number of threads may use
// one session at once. A stop request on the token aborts a transfer within a
// few milliseconds. Nothing is cached and no cookies are kept or sent; TLS
// peers are always verified; redirects are not followed, so a key or token is
// never carried to a host the caller did not name. The exchanges themselves
// are libcurl's, in a module of their own (HTTPTransport), loaded at the
// first request; one that cannot be loaded fails that request with
// JournalError::storage naming the module.
class HTTPSession {
public:
    explicit HTTPSession(SessionConfiguration configuration);
    ~HTTPSession();
    HTTPSession(const HTTPSession&) = delete;
    HTTPSession& operator=(const HTTPSession&) = delete;

    const SessionConfiguration& configuration() const;

    // Sends the request and returns the answer with its body in memory. Any
    // status is an answer; transport failures and cancellation throw URLError.
    // A header name or value holding CR, LF or NUL is never sent: the call
    // throws JournalError::network before connecting.
    HTTPResult data(const HTTPRequest& request, std::stop_token stop = {});

    // Like data(), but the answer's body is written to `destination` (created
    // or truncated) and not kept in memory.
    HTTPResponse download(const HTTPRequest& request, const QString& destination, std::stop_token stop = {});

private:
    HTTPResponse perform(const HTTPRequest& request, const HTTPTransport::BodySink& sink,
                         std::stop_token stop);

    SessionConfiguration m_configuration;
    // The transport's own session, made at the first request: a session made
    // and never used (most are, at start) loads no transport.
    std::once_flag m_opened;
    std::unique_ptr<HTTPTransport::Session> m_session;
};

} // namespace jg
