#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace jg {

// File calls of a disk that takes `capacity` bytes of writes and then refuses
// more with ENOSPC, cutting short the write that crosses the limit, as a full
// disk does. Everything else goes to the real calls.
class FillingDisk : public FileSystemCalls {
public:
    explicit FillingDisk(qint64 capacity) : m_left(capacity) {}

    ssize_t write(int fd, const void* buffer, size_t size) const override
    {
        if (m_left <= 0) {
            errno = ENOSPC;
            return -1;
        }
        const size_t allowed = std::min<size_t>(size, size_t(m_left.load()));
        const ssize_t written = FileSystemCalls::write(fd, buffer, allowed);
        if (written > 0) {
            m_left -= written;
        }
        return written;
    }

private:
    mutable std::atomic<qint64> m_left;
};

} // namespace jg
