#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace jg {

// Why an update check or an update's installation stopped, in words fit for
// the log ("the feed is not valid XML"). Nothing of the feed or the package
// is quoted, so a hostile server cannot write into the log.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& reason) : std::runtime_error(reason.toStdString()), m_reason(reason)
    {
    }
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

} // namespace jg
