#include "JournalCore/Files/FileSystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <QByteArray>
#include <vector>

using namespace jg;

namespace {

// Takes a few bytes a call, interrupted before every other one, and fails as
// scripted once the budget is spent: a slow pipe or a filling disk.
class TricklingWrites : public FileSystemCalls {
public:
    explicit TricklingWrites(qsizetype budget, int failure) : m_budget(budget), m_failure(failure) {}

    ssize_t write(int, const void* buffer, size_t size) const override
    {
        if (++m_calls % 2 == 1) {
            errno = EINTR;
            return -1;
        }
        if (m_budget == 0) {
            if (m_failure == 0) {
                return 0;
            }
            errno = m_failure;
            return -1;
        }
        const auto count = std::min<qsizetype>({qsizetype(size), 3, m_budget});
        m_written.append(static_cast<const char*>(buffer), count);
        m_budget -= count;
        return count;
    }

    const QByteArray& written() const { return m_written; }

private:
    mutable qsizetype m_budget;
    int m_failure;
    mutable int m_calls = 0;
    mutable QByteArray m_written;
};

TEST(FileSystemCallsTest, WriteAllResumesAfterInterruptionsAndShortWrites)
{
    const TricklingWrites calls(100, ENOSPC);

    EXPECT_EQ(calls.writeAll(-1, "every byte of this line"), 0);
    EXPECT_EQ(calls.written(), "every byte of this line");
}

TEST(FileSystemCallsTest, WriteAllReportsTheErrnoOfAFailureAndEIOForNoProgress)
{
    const TricklingWrites full(7, ENOSPC);
    EXPECT_EQ(full.writeAll(-1, "more than seven bytes"), ENOSPC);
    EXPECT_EQ(full.written(), "more th");

    const TricklingWrites stuck(4, 0);
    EXPECT_EQ(stuck.writeAll(-1, "stuck after four"), EIO);
    EXPECT_EQ(stuck.written(), "stuc");
}

} // namespace
