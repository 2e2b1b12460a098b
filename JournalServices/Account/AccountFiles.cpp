#include "JournalServices/Account/AccountFiles.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Files/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace jg::AccountFiles {

namespace {

// Closes the descriptor however the read ends.
class OpenFile {
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

QString url(const QString& library, const QString& fileName)
{
    return QDir(library).filePath(folderName + u'/' + fileName);
}

std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes)
{
    // Non-blocking, so that a pipe put in the file's place cannot hang the
    // caller in open(); only a regular file is read.
    const OpenFile file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > maxBytes) {
        return std::nullopt;
    }
    QByteArray contents;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.fd(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return contents;
        }
        contents.append(buffer, count);
        // The file may have grown since fstat.
        if (contents.size() > maxBytes) {
            return std::nullopt;
        }
    }
}

void writePrivately(const QByteArray& data, const QString& path, const FileSystemCalls& calls)
{
    // A folder made earlier with looser permissions (by hand, or by an older
    // build) is tightened before the account's data goes into it; a missing
    // one is created user-only by the write.
    PrivateFolder::tighten(FilePath::parentFolderOrRoot(path));
    DurableFile::write(data, path, false, calls);
}

} // namespace jg::AccountFiles
