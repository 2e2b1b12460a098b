/*
 * Checks how a multipart/form-data body is put together on disk: text fields first, then one file
 * part copied from a source file, then the closing delimiter. The fixture keeps sources and
 * finished bodies in separate temporary folders, so listing the second folder shows whether a
 * failed call left anything behind. A fixed boundary lets the tests compare whole bodies byte for
 * byte. Some tests pass their own block writer, either to record the size of each write or to fail
 * after a chosen number of bytes; others let real system errors occur.
 */
#include "JournalServices/Http/MultipartBody.h"

#include "JournalCore/Support/JournalError.h"
#include "support/QtPrinters.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace jg;

namespace {

class MultipartBodyTest : public ::testing::Test {
protected:
    // The file is closed when the QFile goes out of scope, which flushes its buffer, so the bytes
    // are on disk before make reads them. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    QString writeSource(const QString& name, const QByteArray& bytes)
    {
        const QString path = sources.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QByteArray readBody(const MultipartBody& body) const
    {
        QFile file(body.fileURL);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << body.fileURL.toStdString();
        return file.readAll();
    }

    QStringList bodyFiles() const { return QDir(bodies.path()).entryList(QDir::Files | QDir::Hidden); }

    // Fixes everything but the fields, the source and the writer. The boundary XyZ turns up
    // literally in the expected bodies, and the body always goes to the bodies folder.
    MultipartBody make(const QList<MultipartBody::Field>& fields, const QString& source,
                       const MultipartBody::BlockWriter& writer = {})
    {
        return MultipartBody::make(fields, QStringLiteral("file"), QStringLiteral("talk.m4a"),
                                   QStringLiteral("audio/mp4"), source, bodies.path(), QStringLiteral("XyZ"),
                                   writer);
    }

    // Returns the JournalError that make throws, so that a test can go on to inspect the folder.
    // If make succeeds, the test is marked as failed and the cancelled error is returned only
    // because some value is needed. Exceptions of other types pass through to the test framework.
    JournalError failedMake(const QString& source, const MultipartBody::BlockWriter& writer = {})
    {
        try {
            make({{QStringLiteral("model_id"), QStringLiteral("scribe_v2")}}, source, writer);
        } catch (const JournalError& error) {
            return error;
        }
        ADD_FAILURE() << "make succeeded";
        return JournalError::cancelled();
    }

    // GoogleTest builds a new fixture for each test and QTemporaryDir deletes its folder on
    // destruction, so both folders start empty every time.
    QTemporaryDir sources;
    QTemporaryDir bodies;
};

// Writes through until `budget` bytes have gone out, then fails like a full disk.
MultipartBody::BlockWriter fullDiskAfter(qint64 budget)
{
    // The count is held through a shared pointer so that copies of the lambda draw on one budget
    // instead of each starting with the full amount.
    auto remaining = std::make_shared<qint64>(budget);
    return [remaining](int fd, const char* data, qint64 size) {
        // Part of a block may still fit. With 40 bytes left and a block of 100, 40 bytes really
        // reach the file and then the call fails, which leaves a torn body for make to clean up.
        const qint64 allowed = std::min(size, *remaining);
        if (allowed > 0 && ::write(fd, data, size_t(allowed)) != allowed) {
            return false;
        }
        *remaining -= allowed;
        if (allowed < size) {
            // The write of the allowed part succeeded and so set no error. The code is set by hand
            // because the test expects the message to end with the system's text for ENOSPC.
            errno = ENOSPC;
            return false;
        }
        return true;
    };
}

} // namespace

TEST_F(MultipartBodyTest, WritesFieldsThenTheFilePartThenTheClosingDelimiter)
{
    // The line break inside the content shows that file bytes are copied as they are. The explicit
    // length is 5 + 2 + 5 = 12.
    const QString source = writeSource(QStringLiteral("a.m4a"), QByteArray("AUDIO\r\nBYTES", 12));
    const MultipartBody body = make({{QStringLiteral("model_id"), QStringLiteral("scribe_v2")},
                                     {QStringLiteral("language_code"), QStringLiteral("ind")}},
                                    source);

    EXPECT_EQ(readBody(body),
              QByteArray("--XyZ\r\n"
                         "Content-Disposition: form-data; name=\"model_id\"\r\n"
                         "\r\n"
                         "scribe_v2\r\n"
                         "--XyZ\r\n"
                         "Content-Disposition: form-data; name=\"language_code\"\r\n"
                         "\r\n"
                         "ind\r\n"
                         "--XyZ\r\n"
                         "Content-Disposition: form-data; name=\"file\"; filename=\"talk.m4a\"\r\n"
                         "Content-Type: audio/mp4\r\n"
                         "\r\n"
                         "AUDIO\r\nBYTES"
                         "\r\n--XyZ--\r\n"));
    EXPECT_EQ(body.boundary, QStringLiteral("XyZ"));
    EXPECT_EQ(body.contentType(), QStringLiteral("multipart/form-data; boundary=XyZ"));
    EXPECT_EQ(QFileInfo(body.fileURL).path(), bodies.path());
    // The middle of the name is a UUID in upper-case hex without braces, in groups of 8, 4, 4, 4
    // and 12 digits.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^gl-upload-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.multipart$"))
                    .match(QFileInfo(body.fileURL).fileName())
                    .hasMatch())
        << body.fileURL.toStdString();
}

TEST_F(MultipartBodyTest, BodyFileIsPrivateToTheUserAndFreshForEveryCall)
{
    const QString source = writeSource(QStringLiteral("a.m4a"), "x");
    // The first body is not removed before the second call, so both exist at once and must have
    // different names although their source is the same.
    const MultipartBody first = make({}, source);
    const MultipartBody second = make({}, source);
    EXPECT_NE(first.fileURL, second.fileURL);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(first.fileURL).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also holds. What remains must be read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(MultipartBodyTest, EdgeLayouts)
{
    const QString empty = writeSource(QStringLiteral("empty.m4a"), QByteArray());

    // No fields and an empty source: the header's empty line is followed directly by the closing delimiter.
    EXPECT_EQ(readBody(make({}, empty)),
              QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"talk.m4a\"\r\n"
                         "Content-Type: audio/mp4\r\n\r\n\r\n--XyZ--\r\n"));

    // Quotes in names become %22, line breaks in names vanish, values are written unchanged.
    const MultipartBody escaped =
        MultipartBody::make({{QStringLiteral("na\"me"), QStringLiteral("line one\r\nline \"two\"")}},
                            QStringLiteral("fi\r\nle"), QStringLiteral("my\r\n \"talk\".m4a"),
                            QStringLiteral("audio/mp4"), empty, bodies.path(), QStringLiteral("B"));
    // In the file name the CR and LF are dropped but the blank after them stays, giving "my
    // %22talk%22.m4a", and the part name "fi\r\nle" becomes "file". The field value keeps both its
    // line break and its plain quotes.
    EXPECT_EQ(readBody(escaped), QByteArray("--B\r\nContent-Disposition: form-data; name=\"na%22me\"\r\n\r\n"
                                            "line one\r\nline \"two\"\r\n"
                                            "--B\r\nContent-Disposition: form-data; name=\"file\"; "
                                            "filename=\"my %22talk%22.m4a\"\r\n"
                                            "Content-Type: audio/mp4\r\n\r\n\r\n--B--\r\n"));

    // Non-ASCII text is UTF-8, not percent-encoded.
    const MultipartBody unicode =
        MultipartBody::make({{QStringLiteral("catatan"), QStringLiteral("café")}}, QStringLiteral("file"),
                            QStringLiteral("rékaman.m4a"), QStringLiteral("audio/mp4"), empty, bodies.path(),
                            QStringLiteral("B"));
    const QByteArray unicodeBody = readBody(unicode);
    EXPECT_TRUE(unicodeBody.contains(QStringLiteral("\r\n\r\ncafé\r\n").toUtf8()));
    EXPECT_TRUE(unicodeBody.contains(QStringLiteral("filename=\"rékaman.m4a\"").toUtf8()));
}

TEST_F(MultipartBodyTest, SourceIsCopiedInBlocksOfAtMost256KiB)
{
    struct Case {
        qint64 size;
        QList<qint64> contentWrites;
    };
    // The sizes are exactly one block, one byte more, and two blocks with a remainder: 600000 - 2
    // * 262144 = 75712. The first case also shows that no empty write follows a full last block.
    const Case cases[] = {
        {262144, {262144}},
        {262145, {262144, 1}},
        {600000, {262144, 262144, 75712}},
    };
    for (const Case& c : cases) {
        QByteArray bytes(c.size, Qt::Uninitialized);
        for (qint64 i = 0; i < c.size; ++i) {
            // The i * 7 term alone repeats every 256 bytes, which would make all full blocks
            // identical and hide a repeated or swapped one. The i / 251 term shifts the pattern:
            // byte 0 is 0, while byte 262144, the first of the second block, is 20.
            bytes[i] = char(i * 7 + i / 251);
        }
        const QString source = writeSource(QStringLiteral("s%1.m4a").arg(c.size), bytes);
        auto writes = std::make_shared<QList<qint64>>();
        const MultipartBody body = make({}, source, [writes](int fd, const char* data, qint64 size) {
            writes->append(size);
            return ::write(fd, data, size_t(size)) == size;
        });
        // The file part header comes first and the closing delimiter last.
        ASSERT_GE(writes->size(), 2);
        // Drops the first and last write, which are not content. For 262145 bytes the four writes
        // are header, 262144, 1 and closing delimiter, leaving {262144, 1}.
        EXPECT_EQ(writes->mid(1, writes->size() - 2), c.contentWrites) << c.size;
        const QByteArray written = readBody(body);
        EXPECT_TRUE(written.contains(bytes)) << c.size;
        body.remove();
    }
}

TEST_F(MultipartBodyTest, MissingSourceIsReportedByItsNameAndCreatesNothing)
{
    // The folder "gone" is never created. The message must carry only the last part of the path,
    // not the folders above it.
    const JournalError error = failedMake(sources.filePath(QStringLiteral("gone/recording.m4a")));
    EXPECT_EQ(error, JournalError::storage(QStringLiteral("Upload source file is missing: recording.m4a")));
    EXPECT_TRUE(bodyFiles().isEmpty());
}

TEST_F(MultipartBodyTest, UncreatableBodyFileIsAStorageError)
{
    const QString source = writeSource(QStringLiteral("a.m4a"), "x");
    try {
        // Calls the class directly because the fixture's make always uses the existing bodies
        // folder. The source is real, so only the target folder can cause the failure.
        MultipartBody::make({}, QStringLiteral("file"), QStringLiteral("a.m4a"), QStringLiteral("audio/mp4"),
                            source, bodies.filePath(QStringLiteral("no-such-folder")), QStringLiteral("B"));
        FAIL() << "make succeeded";
    } catch (const JournalError& error) {
        EXPECT_EQ(error, JournalError::storage(QStringLiteral("Could not create a temporary upload file")));
    }
}

// A full disk is a local storage problem, not a network one that would be
// retried, and it leaves no partial body behind, wherever the write fails.
TEST_F(MultipartBodyTest, FullDiskIsAStorageErrorAndLeavesNoBodyFile)
{
    const QString source = writeSource(QStringLiteral("a.m4a"), QByteArray(300000, 'a'));
    // A full body is made once just to learn its length. It is removed again so that the folder
    // checks below see only what the failing calls leave.
    const MultipartBody complete = make({{QStringLiteral("model_id"), QStringLiteral("scribe_v2")}}, source);
    const qint64 bodySize = QFileInfo(complete.fileURL).size();
    complete.remove();
    // Failing in the field part, the file header, the copied content and the closing delimiter.
    for (const qint64 budget : {qint64(0), qint64(40), qint64(100), qint64(100000), bodySize - 5}) {
        const JournalError error = failedMake(source, fullDiskAfter(budget));
        EXPECT_EQ(error, JournalError::storage(
                             QStringLiteral("Could not write the upload body: No space left on device")))
            << budget;
        EXPECT_FALSE(error.isRetryable());
        EXPECT_TRUE(bodyFiles().isEmpty()) << budget;
    }
}

TEST_F(MultipartBodyTest, FileSizeLimitOfTheSystemFailsTheWriteCleanly)
{
    const QString source = writeSource(QStringLiteral("a.m4a"), QByteArray(8192, 'a'));
    struct rlimit original = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with EFBIG instead and make can report it.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = original;
    // Only the soft limit is lowered, so the process may raise it again afterwards. It applies to
    // the whole process, which is why the 8192-byte source is written before this point and the
    // limit is restored before the checks.
    tight.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const JournalError error = failedMake(source);
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error,
              JournalError::storage(QStringLiteral("Could not write the upload body: File too large")));
    EXPECT_TRUE(bodyFiles().isEmpty());
}

TEST_F(MultipartBodyTest, SourceThatCannotBeReadRemovesTheBody)
{
    // A folder does exist at the path, so this is not the missing-source case. Reading from it
    // fails with EISDIR, whose system text ends the expected message.
    ASSERT_TRUE(QDir(sources.path()).mkdir(QStringLiteral("folder.m4a")));
    const JournalError error = failedMake(sources.filePath(QStringLiteral("folder.m4a")));
    EXPECT_EQ(error,
              JournalError::storage(QStringLiteral("Could not write the upload body: Is a directory")));
    EXPECT_TRUE(bodyFiles().isEmpty());
}

TEST_F(MultipartBodyTest, RemoveDeletesTheBodyAndIsHarmlessTwice)
{
    const MultipartBody body = make({}, writeSource(QStringLiteral("a.m4a"), "x"));
    ASSERT_TRUE(QFileInfo::exists(body.fileURL));
    body.remove();
    EXPECT_FALSE(QFileInfo::exists(body.fileURL));
    // The object still holds the path after the first removal, so the second call meets a file
    // that is already gone and must not throw.
    EXPECT_NO_THROW(body.remove());
}
