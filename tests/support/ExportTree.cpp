/*
 * Lays out files, folders, links, FIFOs and sockets in a temporary folder, using system calls
 * where Qt has no equivalent. Each helper turns its relative name into a full one through path().
 * A failed ASSERT leaves only the helper, so the calling test runs on with the failure recorded.
 */
#include "support/ExportTree.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace jg::test {

ExportTree::ExportTree()
{
    // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
    EXPECT_TRUE(m_folder.isValid());
}

QString ExportTree::path(const QString& relative) const
{
    // Only the base is resolved; links inside the tree keep their own names.
    const QString base = QFileInfo(m_folder.path()).canonicalFilePath();
    return relative.isEmpty() ? base : base + u'/' + relative;
}

void ExportTree::file(const QString& relative, const QByteArray& contents) const
{
    QDir().mkpath(QFileInfo(path(relative)).path());
    QFile made(path(relative));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly)) << relative.toStdString();
    ASSERT_EQ(made.write(contents), contents.size());
}

void ExportTree::folder(const QString& relative) const
{
    ASSERT_TRUE(QDir().mkpath(path(relative)));
}

void ExportTree::link(const QString& relative, const QString& target) const
{
    QDir().mkpath(QFileInfo(path(relative)).path());
    // The target is stored as given and need not exist.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()),
              0);
}

void ExportTree::fifo(const QString& relative) const
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(relative)).constData(), 0600), 0);
}

void ExportTree::socket(const QString& relative) const
{
    const QByteArray name = QFile::encodeName(path(relative));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so the zeroed array keeps a terminating null: with Linux's 108 bytes, a
    // 107-byte name is the longest accepted.
    ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
    std::copy(name.begin(), name.end(), address.sun_path);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    // EXPECT lets the descriptor be closed even when bind fails. Closing leaves the socket's name
    // in the folder.
    EXPECT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(descriptor);
}

void ExportTree::rawNamedFile(const QString& relative, const QByteArray& name) const
{
    // The name is joined as bytes, since a QString could not carry invalid UTF-8 unchanged.
    const QByteArray full = QFile::encodeName(path(relative)) + '/' + name;
    const int descriptor = ::open(full.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
}

} // namespace jg::test
