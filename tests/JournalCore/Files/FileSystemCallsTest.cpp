#include "JournalCore/Files/FileSystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>
#include <variant>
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

namespace {

// A kernel copy that refuses with `refusal` after copying `allowed` bytes.
class RefusingCopies : public FileSystemCalls {
public:
    RefusingCopies(int refusal, ssize_t allowed) : m_refusal(refusal), m_allowed(allowed) {}

    ssize_t copyFileRange(int input, int output, size_t size) const override
    {
        if (m_allowed > 0) {
            const ssize_t copied =
                FileSystemCalls::copyFileRange(input, output, std::min(size, size_t(m_allowed)));
            m_allowed -= copied;
            return copied;
        }
        errno = m_refusal;
        return -1;
    }

private:
    int m_refusal;
    mutable ssize_t m_allowed;
};

// The file's bytes after copying `source` into a new file with `calls`, or
// the errno of the copy.
std::variant<QByteArray, int> copied(const QByteArray& source, const FileSystemCalls& calls)
{
    QTemporaryDir folder;
    QFile from(folder.filePath("from"));
    from.open(QIODevice::WriteOnly);
    from.write(source);
    from.close();
    const int input = ::open(QFile::encodeName(folder.filePath("from")).constData(), O_RDONLY);
    const int output = ::open(QFile::encodeName(folder.filePath("to")).constData(), O_WRONLY | O_CREAT, 0600);
    const int error = calls.copyAll(input, output);
    ::close(input);
    ::close(output);
    if (error != 0) {
        return error;
    }
    QFile to(folder.filePath("to"));
    to.open(QIODevice::ReadOnly);
    return to.readAll();
}

} // namespace

TEST(FileSystemCallsTest, CopyAllFallsBackToReadAndWriteOnlyWhereTheKernelCannotCopy)
{
    QByteArray source(300 * 1024 + 7, '\0');
    for (qsizetype i = 0; i < source.size(); ++i) {
        source[i] = char(i * 31);
    }
    EXPECT_EQ(copied(source, FileSystemCalls::posix()), (std::variant<QByteArray, int>(source)));
    for (const int refusal : {EXDEV, ENOSYS, EOPNOTSUPP, EINVAL}) {
        EXPECT_EQ(copied(source, RefusingCopies(refusal, 0)), (std::variant<QByteArray, int>(source)))
            << refusal;
    }
    // A failure after some bytes went over is the copy's error, not a reason
    // to start again; and a full disk is never "unsupported".
    EXPECT_EQ(copied(source, RefusingCopies(EINVAL, 4096)), (std::variant<QByteArray, int>(EINVAL)));
    EXPECT_EQ(copied(source, RefusingCopies(ENOSPC, 0)), (std::variant<QByteArray, int>(ENOSPC)));
}
