#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <string>

namespace jg {

// A failure to exchange a request with a server, before the HTTP layer turns it
// into a JournalError. The codes are the URL-loading codes the rest of the
// system classifies by (a time-out, a lost connection, a cancelled load);
// whatever the transport library said is never carried along, only the code.
class URLError : public std::exception {
public:
    enum Code : int {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        dnsLookupFailed = -1006,
        httpTooManyRedirects = -1007,
        notConnectedToInternet = -1009,
        badServerResponse = -1011,
        cannotDecodeContentData = -1016,
        fileDoesNotExist = -1100,
        noPermissionsToReadFile = -1102,
        secureConnectionFailed = -1200,
        serverCertificateHasBadDate = -1201,
        serverCertificateUntrusted = -1202,
        serverCertificateHasUnknownRoot = -1203,
        serverCertificateNotYetValid = -1204,
        clientCertificateRejected = -1205,
        cannotOpenFile = -3001,
        cannotWriteToFile = -3003,
    };

    explicit URLError(int code);
    int code() const { return m_code; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_code;
    std::string m_what;
};

// One request. The body is either in memory or streamed from a file, so an
// upload of any size is never held whole.
struct HTTPRequest {
    QUrl url;
    QByteArray method = "GET";
    // In the order they are sent; names as given (HTTP compares them without case).
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, the body is read from this file while sending and `body` is ignored.
    QString bodyFile;
    // Idle time-out: the longest wait for the connection or for the next bytes.
    double timeoutSeconds = 60;
    // The most bytes of the answer's body that are taken in; absent: no limit.
    // A body that runs past it ends the transfer at the limit, and the answer
    // comes back with what arrived up to it and `bodyTruncated` set, so a
    // hostile or broken peer cannot fill the memory or the disk.
    std::optional<qint64> maximumBodyBytes;
    // The same for the body of an answer whose status is outside 200-299; the
    // smaller of the two limits applies to those.
    std::optional<qint64> maximumErrorBodyBytes;

    HTTPRequest() = default;
    HTTPRequest(QUrl requestURL, QByteArray requestMethod, double timeout = 60);

    // Replaces a header of the same name (compared without case) or appends it.
    void setHeader(const QByteArray& name, const QByteArray& value);
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// The status and headers of an HTTP answer. Status 0 means the peer did not
// answer in HTTP at all.
struct HTTPResponse {
    int statusCode = 0;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The body ran past the request's limit and was cut there.
    bool bodyTruncated = false;

    bool isHTTP() const { return statusCode > 0; }
    // The last header of that name (compared without case), if any.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

struct HTTPResult {
    QByteArray body;
    HTTPResponse response;
};

struct SessionConfiguration {
    // A request made while the machine is offline waits for the network (up to
    // the resource time-out) instead of failing at once.
    bool waitsForConnectivity = true;
    int maximumConnectionsPerHost = 6;
    // The whole life of one request, waiting for connectivity included.
    double resourceTimeoutSeconds = 1200;
    // Says whether any network besides loopback is up; used only while waiting
    // for connectivity. Empty: the machine's own interfaces are asked.
    std::function<bool()> isOnline;
    // Host name to "address:port" (or "address") to connect to instead, the
    // name still used for TLS and the Host header. Lets tests reach a loopback
    // fake under any name; production leaves it empty.
    QHash<QString, QString> connectTo;
};

// True for localhost, 127.0.0.0/8, ::1 and ::ffff:127.0.0.0/104
// (HostAddress::isLoopback).
bool isLoopbackURL(const QUrl& url);

} // namespace jg
