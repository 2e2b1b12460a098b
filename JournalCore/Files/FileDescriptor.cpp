/*
 * Closes a held descriptor once: a moved-from object keeps -1, which the destructor skips.
 */
#include "JournalCore/Files/FileDescriptor.h"

#include <unistd.h>
#include <utility>

namespace jg {

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // The old descriptor passes to other, whose destructor closes it.
    std::swap(m_fd, other.m_fd);
    return *this;
}

} // namespace jg
