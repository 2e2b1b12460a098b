/*
 * Checks the SHA-256 digest and the byte size taken from files on disk, using files written to a
 * temporary folder. Digests are compared with the known value for empty input or with a hash of
 * the same bytes in memory. Failures are compared by their exact text, which carries the file name
 * but not its folder.
 */
#include "JournalServices/Speech/AudioFileInfo.h"

#include "JournalCore/Support/JournalError.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

using namespace jg;

namespace {

// A xorshift generator with a fixed start value, so each run hashes the same bytes. The varied
// pattern means that a chunk left out, repeated or swapped changes the digest. The start value
// must not be zero, because xorshift would then yield zeros forever.
QByteArray patternedBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state & 0xff);
    }
    return bytes;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure too. The file is closed on return, which flushes it before
    // the path is used.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "could not write " << path.toStdString();
    }
    return path;
}

JournalError caughtError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const JournalError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a JournalError";
    return JournalError::cancelled();
}

} // namespace

TEST(AudioFileInfoTest, EmptyFileHasThePublishedEmptyDigestAndSizeZero)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("empty.m4a"), QByteArray());
    EXPECT_EQ(AudioFileInfo::sha256(path),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(AudioFileInfo::byteSize(path), 0);
}

TEST(AudioFileInfoTest, StreamedDigestMatchesHashingTheWholeFileAtChunkBoundaries)
{
    QTemporaryDir dir;
    // The sizes sit one byte below, at and one byte above 1 MiB, and the last gives three full
    // chunks of that size and a tail of 7 bytes.
    for (const qsizetype size : {qsizetype(1), qsizetype(1048575), qsizetype(1048576), qsizetype(1048577),
                                 qsizetype(3 * 1048576 + 7)}) {
        const QByteArray bytes = patternedBytes(size);
        const QString path = writeFile(dir, QStringLiteral("audio-%1.m4a").arg(size), bytes);
        const QString expected =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(AudioFileInfo::sha256(path), expected) << size;
        EXPECT_EQ(AudioFileInfo::byteSize(path), size);
    }
}

TEST(AudioFileInfoTest, UnreadableFilesThrowStorageErrorsNamingOnlyTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.m4a"));

    const JournalError digestError = caughtError([&] { AudioFileInfo::sha256(missing); });
    EXPECT_EQ(digestError.kind(), JournalError::Kind::storage);
    // The folder is left out of the message, and the reason is the system's text for a missing
    // file.
    EXPECT_EQ(digestError.text(), QStringLiteral("Could not read missing.m4a: No such file or directory"));

    const JournalError sizeError = caughtError([&] { AudioFileInfo::byteSize(missing); });
    EXPECT_EQ(sizeError.kind(), JournalError::Kind::storage);
    EXPECT_EQ(sizeError.text(),
              QStringLiteral("Could not read the size of missing.m4a: No such file or directory"));

    // Opening a folder succeeds; the first read fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.m4a")));
    // Covers the failure after a successful open, which must not end up as the digest of an empty
    // file.
    const JournalError readError = caughtError([&] { AudioFileInfo::sha256(dir.filePath("folder.m4a")); });
    EXPECT_EQ(readError.text(), QStringLiteral("Could not read folder.m4a: Is a directory"));
}
