/*
 * Checks a read-only secret store that answers from process variables first and a .env file
 * second. The grammar cases hand text straight to parseDotEnv() and compare the whole resulting
 * table, while the store tests write real files with chosen permissions and read slots back
 * through secret(). Refused, missing or undecodable files must behave like empty ones, so those
 * tests also check that the environment still answers or that a log line appears. The last test
 * builds a small folder tree to see which .env the upward search picks.
 */
#include "JournalServices/Secrets/EnvironmentSecretStore.h"

#include "JournalCore/Support/Log.h"
#include "support/QtPrinters.h"

#include <cctype>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace jg;

namespace {

using Table = QHash<QString, QString>;

// The expected table is compared as a whole, so an entry too many fails a case just as a missing
// one does.
struct DotEnvCase {
    const char* name;
    QString text;
    Table expected;
};

void PrintTo(const DotEnvCase& c, std::ostream* out)
{
    *out << c.name;
}

class DotEnvGrammar : public ::testing::TestWithParam<DotEnvCase> {};

// Reuses the path if the file exists, since Truncate drops the old bytes. The default mode 0600
// leaves no write bit for group or others, so the store's permission check stays out of tests that
// are about something else. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value.
QString writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0600)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The mode a new file gets depends on the umask, and an existing file keeps its old one, so
    // the exact bits are set here.
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
}

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The sink keeps a pointer to this object, so the destructor has to clear it before the
        // list goes away.
        setLogSink([this](const QString& line) { lines.append(line); });
    }
    ~LogCapture() { setLogSink({}); }
    QStringList lines;
};

} // namespace

TEST_P(DotEnvGrammar, ParsesNamesAndValues)
{
    EXPECT_EQ(EnvironmentSecretStore::parseDotEnv(GetParam().text), GetParam().expected);
}

// Readable test names: "bearer in any case" becomes bearer_in_any_case.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        // GoogleTest accepts only letters, digits and underscores in these names. The cast is
        // needed because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// A quote without a partner is ordinary text, so the comment rule still applies: A="unclosed #
// still is cut before the hash and keeps its leading quote. In the case about unescaping, the
// value holds a backslash and the letter n, not a line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, DotEnvGrammar,
    ::testing::Values(
        DotEnvCase{"export prefix", "export DEEPSEEK_API_KEY=abc", {{"DEEPSEEK_API_KEY", "abc"}}},
        DotEnvCase{
            "spaces and tabs around name and value", " \tA  =  spaced value \t", {{"A", "spaced value"}}},
        DotEnvCase{"trailing comment after a space", "A=value   # note", {{"A", "value"}}},
        DotEnvCase{"hash inside a word stays", "A=val#ue", {{"A", "val#ue"}}},
        DotEnvCase{"double quotes keep space and hash, comment after ignored",
                   "A=\"quoted # value\" # comment",
                   {{"A", "quoted # value"}}},
        DotEnvCase{
            "single quotes, text after the closing quote ignored", "A='single'more", {{"A", "single"}}},
        DotEnvCase{"quoted text is not trimmed or unescaped", "A=' x \\n '", {{"A", " x \\n "}}},
        DotEnvCase{"unclosed quote is taken whole", "A=\"unclosed # still", {{"A", "\"unclosed"}}},
        DotEnvCase{"a lone quote is itself", "A=\"", {{"A", "\""}}},
        DotEnvCase{"empty value", "A=", {{"A", ""}}},
        DotEnvCase{"first equals sign splits", "A=b=c", {{"A", "b=c"}}},
        DotEnvCase{"skipped lines", "=value\nno equals\n   # A=commented\n\n\t\nB=kept", {{"B", "kept"}}},
        DotEnvCase{"later line replaces earlier", "A=1\nexport A=2", {{"A", "2"}}},
        DotEnvCase{"CR LF and other line breaks",
                   "A=1\r\nB=2\rC=3\u2028D=4\r\n",
                   {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}}},
        DotEnvCase{"export without its space is part of the name", "exportA=1", {{"exportA", "1"}}}),
    caseName<DotEnvCase>);

TEST(EnvironmentSecretStoreTest, ProcessVariableWinsOverDotEnvEvenWhenEmpty)
{
    QTemporaryDir dir;
    const QString dotEnv = writeFile(dir.filePath(QStringLiteral(".env")),
                                     "ELEVENLABS_API_KEY=from-file\nDEEPSEEK_API_KEY=from-file\n"
                                     "GL_S3_ACCESS_KEY=from-file\nGL_S3_SECRET_KEY=\"  padded  \"\n");
    // The first variable is present but empty and the third holds only whitespace, so the test can
    // tell "set to nothing" from "not set".
    const EnvironmentSecretStore store({{QStringLiteral("ELEVENLABS_API_KEY"), QString()},
                                        {QStringLiteral("DEEPSEEK_API_KEY"), QStringLiteral("from-env")},
                                        {QStringLiteral("GL_SESSION_TOKEN"), QStringLiteral("  \n")}},
                                       dotEnv);
    // The file has a value for this key, but a variable that exists hides it even when it is
    // blank, and a blank value reads as no secret.
    EXPECT_EQ(store.secret(SecretKey::elevenLabsAPIKey), std::nullopt);
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), QStringLiteral("from-env"));
    EXPECT_EQ(store.secret(SecretKey::s3AccessKey), QStringLiteral("from-file"));
    // The parser keeps the spaces inside the quotes, so the trimming seen here happens when the
    // store hands the value out.
    EXPECT_EQ(store.secret(SecretKey::s3SecretKey), QStringLiteral("padded"));
    EXPECT_EQ(store.secret(SecretKey::sessionToken), std::nullopt);
    EXPECT_EQ(store.secret(SecretKey::journalKey), std::nullopt);
}

TEST(EnvironmentSecretStoreTest, WritesAndRemovalsAreRefused)
{
    EnvironmentSecretStore store({});
    // A removal is the same call with an empty optional, so both forms have to be refused.
    for (const std::optional<QString>& value :
         {std::optional<QString>(QStringLiteral("x")), std::optional<QString>()}) {
        try {
            store.setSecret(value, SecretKey::deepSeekAPIKey);
            FAIL() << "a write was accepted";
        } catch (const JournalError& error) {
            EXPECT_EQ(error, JournalError::storage(QStringLiteral("Environment secrets are read-only")));
        }
    }
}

// Anyone who can edit the file could plant a key that sends the user's
// recordings to their own account.
TEST(EnvironmentSecretStoreTest, DotEnvWritableByOthersIsIgnoredWithOneLogLineWithoutItsContent)
{
    QTemporaryDir dir;
    // These are writable by the group only, by others only, and by both, so a check that misses
    // either bit fails one round.
    for (const mode_t mode : {mode_t(0620), mode_t(0602), mode_t(0666)}) {
        const QString dotEnv =
            writeFile(dir.filePath(QStringLiteral(".env")), "DEEPSEEK_API_KEY=planted-key-123\n", mode);
        // Capturing starts before the store exists, so the single expected line covers both its
        // construction and the read.
        LogCapture log;
        const EnvironmentSecretStore store({}, dotEnv);
        EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), std::nullopt) << mode;
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].contains(dotEnv));
        EXPECT_FALSE(log.lines[0].contains(QStringLiteral("planted")));
    }
    // Readable by others is no risk to the keys' integrity, so it is used.
    const QString readable = writeFile(dir.filePath(QStringLiteral(".env")), "DEEPSEEK_API_KEY=key\n", 0644);
    EXPECT_EQ(EnvironmentSecretStore({}, readable).secret(SecretKey::deepSeekAPIKey), QStringLiteral("key"));
}

TEST(EnvironmentSecretStoreTest, DotEnvOwnedBySomeoneElseIsIgnored)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    QTemporaryDir dir;
    const QString dotEnv = writeFile(dir.filePath(QStringLiteral(".env")), "DEEPSEEK_API_KEY=planted\n");
    // The mode stays 0600, so the write bits cannot be the reason for the refusal. Without the new
    // owner the rest would prove nothing, hence ASSERT.
    ASSERT_EQ(::chown(QFile::encodeName(dotEnv).constData(), 65534, 65534), 0);
    LogCapture log;
    EXPECT_EQ(EnvironmentSecretStore({}, dotEnv).secret(SecretKey::deepSeekAPIKey), std::nullopt);
    EXPECT_EQ(log.lines.size(), 1);
}

TEST(EnvironmentSecretStoreTest, UnreadableOrNonUtf8DotEnvCountsAsEmpty)
{
    QTemporaryDir dir;
    const QHash<QString, QString> environment{{QStringLiteral("GL_JOURNAL_KEY"), QStringLiteral("env")}};
    // The bytes 0xff and 0xfe occur in no valid UTF-8 text, so the file opens but cannot be
    // decoded.
    const QString binary =
        writeFile(dir.filePath(QStringLiteral("binary.env")), "DEEPSEEK_API_KEY=\xff\xfe\n");
    // The last path is a folder, which exists but cannot be read as a file.
    for (const QString& path : {binary, dir.filePath(QStringLiteral("missing.env")), dir.path()}) {
        const EnvironmentSecretStore store(environment, path);
        EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), std::nullopt) << path.toStdString();
        EXPECT_EQ(store.secret(SecretKey::journalKey), QStringLiteral("env"));
    }
}

TEST(EnvironmentSecretStoreTest, DevelopmentDotEnvIsFoundBesideTheNearestManifest)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Does not create parent folders, so folder() must come first for a nested path. The content
    // does not matter to the search.
    auto touch = [&](const QString& relative) {
        writeFile(root + '/' + relative, "x");
    };
    auto folder = [&](const QString& relative) {
        EXPECT_TRUE(QDir().mkpath(root + '/' + relative));
        return root + '/' + relative;
    };

    // Source tree with a build folder: the executable sits two levels below.
    touch(QStringLiteral("CMakeLists.txt"));
    touch(QStringLiteral(".env"));
    EXPECT_EQ(EnvironmentSecretStore::developmentDotEnvURL(folder(QStringLiteral("build/JournalGlimm"))),
              root + QStringLiteral("/.env"));
    // The starting folder itself is searched too, not just its parents.
    EXPECT_EQ(EnvironmentSecretStore::developmentDotEnvURL(root), root + QStringLiteral("/.env"));

    // Seven ancestors are searched, not eight.
    EXPECT_EQ(EnvironmentSecretStore::developmentDotEnvURL(folder(QStringLiteral("1/2/3/4/5/6/7"))),
              root + QStringLiteral("/.env"));
    // Root is the eighth parent of this folder, so the search ends at folder 1 and never sees the
    // files.
    EXPECT_EQ(EnvironmentSecretStore::developmentDotEnvURL(folder(QStringLiteral("1/2/3/4/5/6/7/8"))),
              std::nullopt);

    // The nearest manifest decides, even without a .env beside it.
    folder(QStringLiteral("nested"));
    touch(QStringLiteral("nested/CMakeLists.txt"));
    // The .env in root is still there and within reach, so finding nothing shows that the search
    // stopped at the nested manifest.
    EXPECT_EQ(EnvironmentSecretStore::developmentDotEnvURL(folder(QStringLiteral("nested/build"))),
              std::nullopt);
    EXPECT_EQ(EnvironmentSecretStore::developmentDotEnvURL(QString()), std::nullopt);
}
