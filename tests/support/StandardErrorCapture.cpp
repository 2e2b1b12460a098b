/*
 * Points descriptor 2 at a temporary file and later back again, flushing stderr at each switch so
 * that buffered text ends up on the side it was written for.
 */
#include "support/StandardErrorCapture.h"

#include <cstdio>
#include <unistd.h>

namespace jg {

StandardErrorCapture::StandardErrorCapture()
{
    std::fflush(stderr);
    if (!m_file.open()) {
        // The saved descriptor stays -1, which tells the destructor to leave standard error alone.
        return;
    }
    m_savedDescriptor = ::dup(STDERR_FILENO);
    ::dup2(m_file.handle(), STDERR_FILENO);
}

StandardErrorCapture::~StandardErrorCapture()
{
    if (m_savedDescriptor >= 0) {
        std::fflush(stderr);
        ::dup2(m_savedDescriptor, STDERR_FILENO);
        ::close(m_savedDescriptor);
    }
}

QByteArray StandardErrorCapture::text()
{
    std::fflush(stderr);
    // A second handle reads from the start without moving the position at which stderr writes.
    QFile reader(m_file.fileName());
    if (!reader.open(QIODevice::ReadOnly)) {
        return {};
    }
    return reader.readAll();
}

} // namespace jg
