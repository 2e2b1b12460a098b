#pragma once

#include <exception>
#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

namespace jg {

// A failure the operating system reported, as a domain and a code, for the
// file and folder work whose cause the user can act on (a missing folder, no
// permission, a full disk). Code that calls the system directly throws it with
// the errno it got; the interface turns it into a sentence by its code.
class PlatformError : public std::exception {
public:
    // errno values of POSIX calls.
    static constexpr QLatin1StringView posixDomain{"posix"};

    PlatformError(QString domain, qint64 code, const QString& context = {});
    // A POSIX call's errno; `context` names what failed, for the log
    // ("open /path/entry.json").
    static PlatformError posix(int errnoValue, const QString& context = {});

    const QString& domain() const { return m_domain; }
    qint64 code() const { return m_code; }
    bool isPosix() const { return m_domain == posixDomain; }

    // "<context>: <system's message> (posix 28)".
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_domain;
    qint64 m_code;
    QByteArray m_what;
};

} // namespace jg
