#pragma once

#include "JournalServices/Http/HTTPMessage.h"

#include <memory>
#include <QByteArray>
#include <stdexcept>
#include <stop_token>

class QFile;

namespace jg {

// The HTTP exchanges themselves. libcurl and the thirty-odd libraries it
// brings (TLS, Kerberos, LDAP, IDN) cost a good part of a start's dynamic
// linking, yet a start sends nothing, so they live in a module of their own
// that HTTPSession loads at its first request. Only types of Qt, the standard
// library and HTTPMessage cross this interface.
class HTTPTransport {
public:
    // Raised for the version of this interface the module was built with;
    // the loader refuses a module of another version.
    static constexpr int interfaceVersion = 1;

    // A request header held CR, LF or NUL: nothing was sent.
    class RefusedHeader : public std::runtime_error {
    public:
        RefusedHeader() : std::runtime_error("a request header held a line break") {}
    };

    // Where an answer's body goes: memory, or a file open for writing.
    struct BodySink {
        QByteArray* memory = nullptr;
        QFile* file = nullptr;
    };

    // One client session, with the rules HTTPSession gives.
    class Session {
    public:
        virtual ~Session() = default;
        // Transport failures and cancellation throw URLError; a header that
        // would break the request throws RefusedHeader.
        virtual HTTPResponse perform(const HTTPRequest& request, const BodySink& sink,
                                     std::stop_token stop) = 0;
    };

    virtual ~HTTPTransport() = default;
    virtual std::unique_ptr<Session> openSession(const SessionConfiguration& configuration) const = 0;
};

} // namespace jg
