#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <sys/types.h>

namespace jg {

// The few POSIX calls that durable writes and reads are made of, behind one
// small interface so that a test can make any of them fail (a disk that fills
// after N bytes, an fsync that reports EIO, a read that hits EMFILE) without
// depending on permissions, which do not stop root. Each call behaves like its
// POSIX namesake: -1 with errno set on failure. Paths are local 8-bit bytes.
class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;

    virtual int open(const QByteArray& path, int flags, mode_t mode) const;
    virtual ssize_t read(int fd, void* buffer, size_t size) const;
    virtual ssize_t write(int fd, const void* buffer, size_t size) const;
    virtual int fsync(int fd) const;
    virtual int close(int fd) const;
    virtual int rename(const QByteArray& from, const QByteArray& to) const;
    // rename() that fails with EEXIST instead of replacing an existing target
    // (renameat2 with RENAME_NOREPLACE; on a file system without it, checked
    // first and then renamed).
    virtual int renameNoReplace(const QByteArray& from, const QByteArray& to) const;
    virtual int link(const QByteArray& from, const QByteArray& to) const;
    virtual int mkdir(const QByteArray& path, mode_t mode) const;
    // openat() and unlinkat(): `name` inside the folder open as `folder`.
    virtual int openAt(int folder, const QByteArray& name, int flags, mode_t mode) const;
    virtual int unlinkAt(int folder, const QByteArray& name, int flags) const;
    // copy_file_range() from the current offsets of both files.
    virtual ssize_t copyFileRange(int input, int output, size_t size) const;
    // syncfs(): flushes the whole file system that `fd` lies on.
    virtual int syncfs(int fd) const;

    // open(), tried again for as long as a signal interrupts it.
    int openRetrying(const QByteArray& path, int flags, mode_t mode) const;

    // Writes all of `bytes` with write(), resuming after interruptions and
    // short writes. Returns 0, or the errno of the failure (EIO for a write
    // that makes no progress).
    int writeAll(int fd, QByteArrayView bytes) const;

    // Copies everything from `input`'s offset on to `output` with the
    // kernel's copy (which may share or clone blocks and never passes the
    // bytes through this process), falling back to read() and write() where
    // the file systems cannot copy between them. Returns 0 or the errno.
    int copyAll(int input, int output) const;

    // The real calls; shared, stateless and safe from any thread, and never
    // destroyed, so that lines logged while the process exits still go out.
    static const FileSystemCalls& posix();
};

// Another set of calls with every fsync() skipped, for files that need no
// flush of their own: private scratch files that are gone after use, and
// writes that are made durable together later (syncfs()).
class UnflushedFileSystemCalls : public FileSystemCalls {
public:
    // `calls` must outlive this object.
    explicit UnflushedFileSystemCalls(const FileSystemCalls& calls) : m_calls(calls) {}

    int open(const QByteArray& path, int flags, mode_t mode) const override;
    ssize_t read(int fd, void* buffer, size_t size) const override;
    ssize_t write(int fd, const void* buffer, size_t size) const override;
    int fsync(int fd) const override;
    int close(int fd) const override;
    int rename(const QByteArray& from, const QByteArray& to) const override;
    int renameNoReplace(const QByteArray& from, const QByteArray& to) const override;
    int link(const QByteArray& from, const QByteArray& to) const override;
    int mkdir(const QByteArray& path, mode_t mode) const override;
    int openAt(int folder, const QByteArray& name, int flags, mode_t mode) const override;
    int unlinkAt(int folder, const QByteArray& name, int flags) const override;
    ssize_t copyFileRange(int input, int output, size_t size) const override;
    int syncfs(int fd) const override;

    // The real calls without flushes; shared and never destroyed.
    static const UnflushedFileSystemCalls& posix();

protected:
    const FileSystemCalls& m_calls;
};

} // namespace jg
