/*
 * Drives a RollingLog against a temporary folder and checks the files it leaves: stamped lines,
 * rotation by size, masked secrets, permissions and copies. A line travels from append to flush,
 * and the tests read the disk only after flush or copyFiles has returned. Lines appended while no
 * folder is set stay in memory until setFolder gives them a place. The log sink and the known
 * secrets are shared by the whole process, so the fixture resets both after each test.
 */
#include "JournalGlimm/Foundation/RollingLog.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/Redaction.h"
#include "support/StandardErrorCapture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace jg {

namespace {

// Gives each test a fresh temporary directory and a log with no folder set. A test picks its
// folder with setFolder, and the path helpers build the same names the log uses, so a check looks
// where the log writes.
class RollingLogTest : public ::testing::Test {
protected:
    // Must run before m_log is destroyed: a sink set by a test captures the fixture and appends to
    // m_log, so leaving it installed would make later log calls use a dead object. The known
    // secrets are cleared so that they cannot mask text in the next test.
    void TearDown() override
    {
        setLogSink({});
        Redaction::setKnownSecrets({});
    }

    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    QString logFolder() const { return path(QStringLiteral(".cache/log")); }
    QString currentFile() const { return QDir(logFolder()).filePath(RollingLog::currentFileName); }
    QString previousFile() const { return QDir(logFolder()).filePath(RollingLog::previousFileName); }

    // Returns an empty string for a file that cannot be opened, so a check that some text is
    // absent also passes when the file is missing.
    static QString read(const QString& file)
    {
        QFile reader(file);
        return reader.open(QIODevice::ReadOnly) ? QString::fromUtf8(reader.readAll()) : QString();
    }
    // Physical lines of a file, without the empty text after the last "\n".
    static QStringList lines(const QString& file) { return read(file).split(u'\n', Qt::SkipEmptyParts); }
    // Gives -1 for a missing file, which keeps it apart from an empty one of size 0.
    static qint64 size(const QString& file) { return QFileInfo::exists(file) ? QFileInfo(file).size() : -1; }
    // Returns the permission bits without the file type, or -1 when stat fails, so a missing file
    // can never match an expected mode.
    static int mode(const QString& file)
    {
        struct stat info = {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }

    // Declared before m_log so that it is destroyed after it: the log is gone before its directory
    // is removed.
    QTemporaryDir m_dir;
    RollingLog m_log{RollingLog::defaultLimit, QStringLiteral("rolling-log-test")};
};

} // namespace

// With 520 lines and room for 500, the oldest 20 are dropped, so the first line written is number
// 21. The buffer is empty once the lines have reached the file.
TEST_F(RollingLogTest, LinesBeforeAFolderAreHeldNewest500AndWrittenWhenItIsSet)
{
    for (int i = 1; i <= 520; ++i) {
        m_log.append(QStringLiteral("early line %1").arg(i));
    }
    EXPECT_EQ(m_log.bufferedCount(), 500);
    m_log.setFolder(logFolder());
    m_log.flush();
    const QStringList written = lines(currentFile());
    ASSERT_EQ(written.size(), 500);
    EXPECT_TRUE(written.first().endsWith(QStringLiteral(" early line 21")));
    EXPECT_TRUE(written.last().endsWith(QStringLiteral(" early line 520")));
    EXPECT_EQ(m_log.bufferedCount(), 0);
    EXPECT_EQ(m_log.folder(), logFolder());
}

// A line break of either kind starts a continuation line indented by four blanks, so "ends\n"
// leaves an indented empty second line. The home directory is shortened to "~".
TEST_F(RollingLogTest, FileLinesAreStampedAndIndentContinuationLines)
{
    struct Case {
        QString message;
        QString afterStamp;
    };
    const Case cases[] = {
        {QStringLiteral("sync: done"), QStringLiteral(" sync: done\n")},
        {QStringLiteral("a\r\nb\nc"), QStringLiteral(" a\n    b\n    c\n")},
        {QString(), QStringLiteral(" \n")},
        {QStringLiteral("ends\n"), QStringLiteral(" ends\n    \n")},
        {QStringLiteral("in ") + QDir::homePath() + QStringLiteral("/Notes"),
         QStringLiteral(" in ~/Notes\n")},
    };
    m_log.setFolder(logFolder());
    for (const Case& c : cases) {
        // Removing the file is not enough on its own: the log keeps an open file when it is given
        // the same folder again, so the folder is also unset before the next case.
        QFile::remove(currentFile());
        m_log.setFolder(std::nullopt); // reopen for a fresh file
        m_log.setFolder(logFolder());
        m_log.append(c.message);
        m_log.flush();
        const QString text = read(currentFile());
        // The stamp takes 24 characters. A shorter text stops the test here, before the stamp and
        // the rest are compared apart.
        ASSERT_GE(text.size(), 24) << c.message.toStdString();
        EXPECT_TRUE(ISO8601::date(text.left(24)).has_value()) << text.toStdString();
        EXPECT_EQ(text.mid(24), c.afterStamp) << c.message.toStdString();
    }
}

// Each filler line ends in 40 characters of two bytes in UTF-8, so a limit counted in characters
// would let the files grow past 4096 bytes. At over 120 bytes a line, 150 lines come to more than
// four times the limit, so several rotations happen and the oldest lines are gone from both files.
TEST_F(RollingLogTest, RotationKeepsBothFilesUnderTheLimitAndTheNewestLinesCurrent)
{
    m_log.setFolder(logFolder());
    m_log.setLimit(4096);
    for (int i = 1; i <= 150; ++i) {
        m_log.append(QStringLiteral("rotation filler %1 ").arg(i) + QString(40, QChar(0x00B7)));
    }
    m_log.flush();
    EXPECT_EQ(QDir(logFolder()).entryList(QDir::Files),
              (QStringList{"journalglimm.1.log", "journalglimm.log"}));
    EXPECT_GE(size(previousFile()), 1);
    EXPECT_LE(size(previousFile()), 4096);
    EXPECT_LE(size(currentFile()), 4096);
    EXPECT_TRUE(read(currentFile()).contains(QStringLiteral("rotation filler 150")));
    EXPECT_FALSE(read(currentFile()).contains(QStringLiteral("rotation filler 1 ")));
    EXPECT_FALSE(read(previousFile()).contains(QStringLiteral("rotation filler 1 ")));
}

TEST_F(RollingLogTest, ALineLongerThanTheLimitIsWrittenWholeAndTheNextLineRotates)
{
    m_log.setFolder(logFolder());
    m_log.setLimit(100); // raised to the minimum of 256
    // Two lines of 100 bytes (24-byte stamp, blank, 74 characters, line feed)
    // fit together under 256 but not under 100. Blanks keep the text from
    // looking like a random token, which redaction would shorten.
    m_log.append(QStringLiteral("a ").repeated(37));
    m_log.append(QStringLiteral("b ").repeated(37));
    m_log.flush();
    EXPECT_EQ(size(currentFile()), 200);
    EXPECT_FALSE(QFileInfo::exists(previousFile()));

    // 400 characters make a line of 24 + 1 + 400 + 1 = 426 bytes. It does not fit behind the 200
    // bytes already there, so those rotate away first and the long line starts a new file uncut.
    m_log.append(QStringLiteral("c ").repeated(200));
    m_log.flush();
    EXPECT_EQ(size(currentFile()), 426);
    EXPECT_EQ(size(previousFile()), 200);

    m_log.append(QStringLiteral("short"));
    m_log.flush();
    EXPECT_EQ(size(previousFile()), 426);
    EXPECT_TRUE(read(currentFile()).endsWith(QStringLiteral(" short\n")));
}

// The first secret has seven characters and stays readable, the second has eight and is masked.
// The short one is also the start of the long one, so the long one must be replaced whole, with no
// "0" left behind.
TEST_F(RollingLogTest, OwnSecretsOfEightCharactersOrMoreAreMasked)
{
    m_log.setFolder(logFolder());
    m_log.setSecrets({QStringLiteral("q7w8e9r"), QStringLiteral("q7w8e9r0")});
    m_log.append(QStringLiteral("probe q7w8e9r0 and q7w8e9r"));
    m_log.flush();
    EXPECT_TRUE(read(currentFile()).endsWith(QStringLiteral(" probe [redacted] and q7w8e9r\n")));
}

// Neither secret is known when the line is appended, and the first flush has no folder to write
// to. Masking therefore has to take place when the line goes to the file, not only when it
// arrives.
TEST_F(RollingLogTest, SecretsLearnedWhileALineIsHeldStillKeepItOutOfTheFile)
{
    m_log.append(QStringLiteral("early own-secret-value and process-secret-value"));
    m_log.setSecrets({QStringLiteral("own-secret-value")});
    m_log.flush();
    Redaction::setKnownSecrets({QStringLiteral("process-secret-value")});
    m_log.setFolder(logFolder());
    m_log.flush();
    EXPECT_TRUE(read(currentFile()).endsWith(QStringLiteral(" early [redacted] and [redacted]\n")));
}

TEST_F(RollingLogTest, AKnownSecretIsMaskedOnStandardErrorAndInTheFile)
{
    auto keys = std::make_shared<InMemorySecretStore>();
    PublishingSecretStore store(keys, QStringLiteral("rolling-log-test"));
    // The test hands the key to the store alone and never to m_log or Redaction, so the masking
    // below depends on the store making it known.
    store.setSecret(QStringLiteral("typed-in-api-key-9"), SecretKey::elevenLabsAPIKey);
    m_log.setFolder(logFolder());
    setLogSink([this](const QString& line) { m_log.append(line); });

    StandardErrorCapture capture;
    log(QStringLiteral("keys: checking typed-in-api-key-9"));
    m_log.flush();
    EXPECT_EQ(capture.text(), "[JournalGlimm] keys: checking [redacted]\n");
    EXPECT_TRUE(read(currentFile()).endsWith(QStringLiteral(" keys: checking [redacted]\n")));
    EXPECT_FALSE(read(currentFile()).contains(QStringLiteral("typed-in-api-key-9")));
}

TEST_F(RollingLogTest, TheSameFolderByAnotherPathKeepsTheOpenFile)
{
    m_log.setFolder(logFolder());
    m_log.append(QStringLiteral("first"));
    m_log.flush();
    // Removing the file while it is open shows whether it is reopened.
    ASSERT_TRUE(QFile::remove(currentFile()));
    // Another spelling of the same folder. The unlinked file stays writable through its open
    // handle, so no file reappears under the old name; a reopened log would create one.
    m_log.setFolder(path(QStringLiteral(".cache/./log/")));
    m_log.append(QStringLiteral("second"));
    m_log.flush();
    EXPECT_FALSE(QFileInfo::exists(currentFile()));

    const QString other = path(QStringLiteral("other"));
    m_log.setFolder(other);
    m_log.append(QStringLiteral("third"));
    m_log.flush();
    EXPECT_EQ(lines(QDir(other).filePath(RollingLog::currentFileName)).size(), 1);
}

TEST_F(RollingLogTest, CopyFilesCopiesWhatExistsAndSkipsNamesAlreadyTaken)
{
    const QString destination = path(QStringLiteral("out"));
    QDir().mkpath(destination);
    EXPECT_EQ(m_log.copyFiles(destination), QStringList());

    m_log.setFolder(logFolder());
    m_log.append(QStringLiteral("only the current file"));
    // There is no flush before this call, yet the copy must hold the line, so copyFiles has to
    // write waiting lines first.
    EXPECT_EQ(m_log.copyFiles(destination), QStringList{"journalglimm.log"});
    EXPECT_TRUE(
        read(QDir(destination).filePath(RollingLog::currentFileName)).endsWith(" only the current file\n"));

    m_log.setLimit(256);
    m_log.append(QStringLiteral("x ").repeated(150));
    // The 326-byte line before this one is over the limit of 256, so this line forces a rotation.
    // Both files now exist, but the destination already has the current name and only the rotated
    // file is copied.
    m_log.append(QStringLiteral("rotated"));
    EXPECT_EQ(m_log.copyFiles(destination), QStringList{"journalglimm.1.log"});
}

TEST_F(RollingLogTest, LogFolderAndFilesAreUserOnly)
{
    // A file left readable by an older run is tightened when opened.
    QDir().mkpath(logFolder());
    ::chmod(QFile::encodeName(logFolder()).constData(), 0755);
    QFile old(currentFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ::chmod(QFile::encodeName(currentFile()).constData(), 0644);

    m_log.setFolder(logFolder());
    m_log.setLimit(256);
    m_log.append(QStringLiteral("x ").repeated(150));
    m_log.append(QStringLiteral("after rotation"));
    m_log.flush();
    EXPECT_EQ(mode(logFolder()), 0700);
    EXPECT_EQ(mode(currentFile()), 0600);
    EXPECT_EQ(mode(previousFile()), 0600);

    const QString fresh = path(QStringLiteral("fresh/.cache/log"));
    // Neither the folder nor its parent ".cache" exists yet, and both must be created with mode
    // 0700.
    m_log.setFolder(fresh);
    m_log.append(QStringLiteral("new folders"));
    m_log.flush();
    EXPECT_EQ(mode(fresh), 0700);
    EXPECT_EQ(mode(path(QStringLiteral("fresh/.cache"))), 0700);
    EXPECT_EQ(mode(QDir(fresh).filePath(RollingLog::currentFileName)), 0600);
}

TEST_F(RollingLogTest, AnUnusableFolderLosesLinesQuietlyAndAFixedOneTakesTheNext)
{
    // A regular file where the folder should be.
    const QString blocked = path(QStringLiteral("blocked"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_log.setFolder(blocked);
    m_log.append(QStringLiteral("lost"));
    m_log.flush();
    ASSERT_TRUE(QFile::remove(blocked));
    // No new setFolder is needed: the log tries the folder again for this line. The single line
    // found below shows that "lost" was dropped and not held for later.
    m_log.append(QStringLiteral("kept"));
    m_log.flush();
    EXPECT_EQ(lines(QDir(blocked).filePath(RollingLog::currentFileName)).size(), 1);
}

} // namespace jg
