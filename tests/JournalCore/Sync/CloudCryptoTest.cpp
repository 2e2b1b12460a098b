/*
 * Tests sealing and opening of encrypted objects in the GLE1 format, in memory and from file to
 * file. Stored vectors and a Python script supply expected bytes to compare with, while the
 * failure tests alter a file, key, level or place and compare the exact error. Small helpers turn
 * a throw into a value: format and size errors arrive as CloudCryptoError, file access errors as
 * JournalError. The tests share one object key and a filler journal key, and those that need files
 * use a temporary folder of their own.
 */
#include "JournalCore/Sync/CloudCrypto.h"

#include "JournalCore/Support/JournalError.h"
#include "support/BuildPaths.h"
#include "support/EntryStoreFixtures.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace jg {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// CloudCryptoError; inside the unnamed namespace below it would not be found, and failures would
// not show the message.
void PrintTo(const CloudCryptoError& error, std::ostream* out)
{
    *out << error.what();
}

using EntryStoreFixtures::readFile;
using EntryStoreFixtures::writeFile;

namespace {

const QString vectorScript = test::BuildPaths::fixture(u"gle1/make_vectors.py");
const QString entryKey = QStringLiteral("entries/2025/2025-03-14_103000_abc/entry.json");

// A key of the right length made of one repeated byte. Another fill gives a wrong key that still
// passes the length check, as journalKey(8) does in the authentication test.
QByteArray journalKey(char fill = 7)
{
    return QByteArray(CloudCrypto::journalKeySize, fill);
}

// Returns a copy of the thrown error, or nullopt if the action completes. An exception of another
// type is not caught here and leaves the helper, so a test cannot mistake it for the expected one.
template <typename Error> std::optional<Error> thrownBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// An empty optional never equals an error, so comparing the result with an expected error also
// fails when nothing was thrown.
std::optional<CloudCryptoError> formatErrorOf(const std::function<void()>& action)
{
    return thrownBy<CloudCryptoError>(action);
}

QString storageTextOf(const std::function<void()>& action)
{
    const auto error = thrownBy<JournalError>(action);
    // The fallback matches none of the expected messages, so a missing exception fails the
    // comparison with a readable text.
    return error ? error->text() : QStringLiteral("no error");
}

// A file of `size` bytes that takes no space on disk.
QString sparseFile(const QString& path, qint64 size)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    return path;
}

// One row of the vector file: the inputs of a seal, with the nonce fixed, and the exact bytes that
// must come out.
struct Vector {
    QString name;
    QByteArray key;
    quint32 keyVersion;
    quint8 level;
    QString objectKey;
    QByteArray nonce;
    QByteArray plaintext;
    QByteArray sealed;
};

QList<Vector> knownAnswers()
{
    QFile file(test::BuildPaths::fixture(u"gle1/vectors.json"));
    // An ASSERT cannot be used in a function that returns a value. If the file does not open, the
    // list stays empty and the caller's check of its size stops the test before it uses first() or
    // last().
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<Vector> vectors;
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject row = value.toObject();
        // JSON has no byte type, so the binary fields are stored as hexadecimal text.
        const auto hex = [&](const char* field) {
            return QByteArray::fromHex(row.value(QLatin1String(field)).toString().toLatin1());
        };
        // The key version is read as a 64-bit integer because the upper half of the quint32 range
        // does not fit in an int.
        vectors.append({row.value("name").toString(), hex("key"),
                        quint32(row.value("keyVersion").toInteger()), quint8(row.value("level").toInt()),
                        row.value("objectKey").toString(), hex("nonce"), hex("plaintext"), hex("sealed")});
    }
    return vectors;
}

// The sealed bytes the independent script computes for one case.
QByteArray sealedByScript(const QByteArray& key, quint32 keyVersion, quint8 level, const QString& objectKey,
                          const QByteArray& nonce, const QByteArray& plaintext)
{
    // Bytes travel as hexadecimal text, and the key version as qint64, which holds every quint32
    // value without a change of sign.
    const QJsonObject input{{"key", QString::fromLatin1(key.toHex())},
                            {"keyVersion", qint64(keyVersion)},
                            {"level", level},
                            {"objectKey", objectKey},
                            {"nonce", QString::fromLatin1(nonce.toHex())},
                            {"plaintext", QString::fromLatin1(plaintext.toHex())}};
    QProcess script;
    script.start(QStringLiteral("python3"), {vectorScript, QStringLiteral("--seal")});
    script.write(QJsonDocument(input).toJson());
    // Signals the end of input; a reader that waits for the end of its standard input would
    // otherwise hang until the timeout.
    script.closeWriteChannel();
    EXPECT_TRUE(script.waitForFinished(60'000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    return QByteArray::fromHex(script.readAllStandardOutput().trimmed());
}

// Tells whether Python starts and can import the needed package, so that a machine without them
// skips the comparison instead of failing it.
bool scriptCanRun()
{
    QProcess probe;
    probe.start(QStringLiteral("python3"),
                {QStringLiteral("-c"), QStringLiteral("import cryptography.hazmat.primitives.ciphers.aead")});
    // A program that could not be started makes waitForFinished return false. The exit code has a
    // meaning only after a normal exit, so the status is tested before it.
    return probe.waitForFinished(60'000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

QByteArray randomBytes(qsizetype size)
{
    // The buffer starts with undefined contents, which is fine because the loop writes each byte,
    // with values from 0 to 255. A size of 0 gives an empty array.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = char(QRandomGenerator::global()->bounded(256));
    }
    return bytes;
}

// Passes no nonce, so two calls with equal arguments still give different bytes. Tests that change
// single bytes must therefore keep one result and copy it.
QByteArray sealedEntry(const QByteArray& plaintext = "{\"title\":\"Walk\"}", quint32 keyVersion = 1,
                       quint8 level = CloudCrypto::levelStandard)
{
    return CloudCrypto::seal(plaintext, journalKey(), keyVersion, entryKey, level);
}

} // namespace

TEST(CloudCryptoTest, KnownAnswerVectorsSealExactlyAndOpenBack)
{
    const QList<Vector> vectors = knownAnswers();
    // Must be an ASSERT: the lines after the loop take the first and last vectors, which an empty
    // list does not have.
    ASSERT_EQ(vectors.size(), 6);
    for (const Vector& vector : vectors) {
        SCOPED_TRACE(vector.name.toStdString());
        // Passing the stored nonce makes the result repeatable; without it the bytes could not be
        // compared with a fixed answer.
        const QByteArray sealed = CloudCrypto::seal(vector.plaintext, vector.key, vector.keyVersion,
                                                    vector.objectKey, vector.level, vector.nonce);
        EXPECT_EQ(sealed.toHex(), vector.sealed.toHex());
        EXPECT_EQ(sealed.size(), vector.plaintext.size() + CloudCrypto::overhead);
        EXPECT_EQ(CloudCrypto::open(vector.sealed, vector.key, vector.objectKey), vector.plaintext);
        // The leading 1 is the format version. The header is checked in both directions: parsed
        // from the sealed bytes, and written back to the same leading bytes.
        const CloudCrypto::Header header{1, vector.level, vector.keyVersion, vector.nonce};
        EXPECT_EQ(CloudCrypto::header(vector.sealed), header);
        EXPECT_EQ(header.bytes(), vector.sealed.first(CloudCrypto::headerSize));
    }
    // 38 bytes is the overhead alone, so the first vector seals an empty plaintext.
    EXPECT_EQ(vectors.first().sealed.size(), 38);
    // Pins the fields behind the four magic bytes: 01 is the version, 01 the level and 00000003
    // the key version, highest byte first.
    EXPECT_EQ(vectors.last().sealed.mid(4, 6), QByteArray::fromHex("010100000003"));
}

TEST(CloudCryptoTest, AFreshRandomCaseMatchesTheIndependentImplementation)
{
    if (!scriptCanRun()) {
        GTEST_SKIP() << "python3 with python3-cryptography is not installed";
    }
    auto* random = QRandomGenerator::global();
    const QByteArray key = randomBytes(32);
    const quint32 keyVersion = random->generate();
    // The upper end is exclusive, so this gives 1 or 2, the two levels that the header check
    // accepts.
    const quint8 level = quint8(random->bounded(1, 3));
    // The letters outside ASCII make the test depend on both implementations turning the object
    // key into the same bytes.
    const QString objectKey = QStringLiteral("entries/2026/2026-01-02_030405_x%1/attachments/Ünïcode ✓.heic")
                                  .arg(random->bounded(1000));
    const QByteArray plaintext = randomBytes(random->bounded(0, 5000));

    // Sealed the way every real caller seals: with a fresh nonce.
    const QByteArray sealed = CloudCrypto::seal(plaintext, key, keyVersion, objectKey, level);
    // The script needs the nonce that seal drew, and the header carries it in the clear.
    const QByteArray nonce = CloudCrypto::header(sealed).nonce;
    EXPECT_EQ(sealed.toHex(), sealedByScript(key, keyVersion, level, objectKey, nonce, plaintext).toHex());
}

TEST(CloudCryptoTest, SealingTwiceDrawsTwoNoncesAndBothFilesOpen)
{
    const QByteArray plaintext("same words");
    const QByteArray first = sealedEntry(plaintext);
    const QByteArray second = sealedEntry(plaintext);
    EXPECT_NE(CloudCrypto::header(first).nonce, CloudCrypto::header(second).nonce);
    EXPECT_EQ(CloudCrypto::open(first, journalKey(), entryKey), plaintext);
    EXPECT_EQ(CloudCrypto::open(second, journalKey(), entryKey), plaintext);
}

TEST(CloudCryptoTest, HeaderChecksRejectShortForeignAndNewerFiles)
{
    const QByteArray sealed = sealedEntry();
    const QByteArray empty = sealedEntry(QByteArray());
    const auto withByte = [&](qsizetype index, char value) {
        QByteArray changed = sealed;
        changed[index] = value;
        return changed;
    };
    // The expected errors also fix the order of the checks. Four bytes that spell the magic count
    // as a truncated file, but three bytes count as not encrypted, so the magic is judged before
    // the length.
    struct Case {
        const char* label;
        QByteArray file;
        CloudCryptoError error;
    } cases[] = {
        {"37 bytes with the magic", empty.first(37), CloudCryptoError::truncated()},
        {"the magic alone", QByteArray("GLE1"), CloudCryptoError::truncated()},
        {"3 bytes", QByteArray("GLE"), CloudCryptoError::notEncrypted()},
        {"another magic", withByte(3, '2'), CloudCryptoError::notEncrypted()},
        {"version 2", withByte(4, 2), CloudCryptoError::unsupportedVersion(2)},
        {"level 0", withByte(5, 0), CloudCryptoError::unsupportedLevel(0)},
        {"level 3", withByte(5, 3), CloudCryptoError::unsupportedLevel(3)},
    };
    // Both calls must give the same error: header() alone, and open(), which has to refuse the
    // file for its header before it reports anything about authentication.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(formatErrorOf([&] { CloudCrypto::header(c.file); }), c.error);
        EXPECT_EQ(formatErrorOf([&] { CloudCrypto::open(c.file, journalKey(), entryKey); }), c.error);
    }
    // Exactly 38 bytes is a whole file: an empty plaintext.
    EXPECT_EQ(CloudCrypto::open(empty, journalKey(), entryKey), QByteArray());
}

TEST(CloudCryptoTest, AnyChangedBoundByteKeyOrPlaceFailsAuthentication)
{
    const QByteArray sealed = sealedEntry("a few words of an entry", 5);
    const CloudCryptoError failed = CloudCryptoError::authenticationFailed();
    // Every byte after magic, version and level: key version, nonce,
    // ciphertext and tag.
    for (qsizetype index = 6; index < sealed.size(); ++index) {
        QByteArray changed = sealed;
        changed[index] = char(changed[index] ^ 0x01);
        EXPECT_EQ(formatErrorOf([&] { CloudCrypto::open(changed, journalKey(), entryKey); }), failed)
            << "byte " << index;
    }
    QByteArray advanced = sealed;
    // Level 1 becomes level 2, which is also supported. The header check lets it pass, so the
    // failure shows that the level is covered by the authentication.
    advanced[5] = char(CloudCrypto::levelAdvanced);
    EXPECT_EQ(formatErrorOf([&] { CloudCrypto::open(advanced, journalKey(), entryKey); }), failed);
    // Differs from entryKey in one letter, abd for abc: a file copied to another place in the
    // storage must not open there.
    const QString copiedElsewhere = QStringLiteral("entries/2025/2025-03-14_103000_abd/entry.json");
    EXPECT_EQ(formatErrorOf([&] { CloudCrypto::open(sealed, journalKey(), copiedElsewhere); }), failed);
    EXPECT_EQ(formatErrorOf([&] { CloudCrypto::open(sealed, journalKey(8), entryKey); }), failed);
}

TEST(CloudCryptoTest, AJournalKeyOfAnotherLengthFailsBeforeAnythingElse)
{
    const QByteArray shortKey(16, 7);
    const auto invalid = CloudCryptoError::invalidJournalKey();
    // Each call with a short key has a second fault, here a file that is not encrypted and below a
    // level of 9. The key error must win, which shows that the length is tested first.
    EXPECT_EQ(formatErrorOf([&] { CloudCrypto::open("no", shortKey, entryKey); }), invalid);
    EXPECT_EQ(formatErrorOf([&] { CloudCrypto::open(sealedEntry(), QByteArray(33, 7), entryKey); }), invalid);
    EXPECT_EQ(formatErrorOf([&] { CloudCrypto::seal("x", shortKey, 1, entryKey, 9); }), invalid);
    EXPECT_EQ(formatErrorOf([&] { CloudCrypto::seal("x", journalKey(), 1, entryKey, 0); }),
              CloudCryptoError::unsupportedLevel(0));
}

TEST(CloudCryptoTest, ErrorsCarryTheirCodesAndTexts)
{
    struct Case {
        CloudCryptoError error;
        const char* code;
        const char* text;
    } cases[] = {
        {CloudCryptoError::unsupportedVersion(2), "unsupported",
         "Unsupported encrypted file version 2; update Journal Glimm"},
        {CloudCryptoError::unsupportedLevel(3), "unsupported",
         "Unsupported protection level 3; update Journal Glimm"},
        {CloudCryptoError::tooLarge(268'435'457), "too_large",
         "The file is too large for cloud storage (268435457 bytes; the limit is 256 MB)"},
        {CloudCryptoError::notEncrypted(), "not_encrypted", "The file is not encrypted (no GLE1 header)"},
        {CloudCryptoError::truncated(), "unsupported", "The encrypted file is truncated"},
        {CloudCryptoError::authenticationFailed(), "auth_failed",
         "The file could not be decrypted: wrong journal key, or the file was changed or moved"},
        {CloudCryptoError::invalidJournalKey(), "bad_key", "The journal key must be 32 bytes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.code(), QLatin1String(c.code));
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.text));
        // what() has to give the same UTF-8 text as errorDescription(), so code that catches a
        // plain std::exception shows the same message.
        EXPECT_STREQ(c.error.what(), c.text);
    }
}

TEST(CloudCryptoTest, TheSizeLimitHoldsAtItsEdgeAndIsCheckedBeforeReading)
{
    // The limit applies to the sealed object, 256 × 1024 × 1024 bytes. The plaintext limit is
    // lower by the overhead of 38.
    EXPECT_EQ(CloudCrypto::maxPlaintextSize, 268'435'418);
    EXPECT_EQ(CloudCrypto::maxPlaintextSize + CloudCrypto::overhead, 268'435'456);
    EXPECT_EQ(CloudCrypto::maxObjectSize, 268'435'456);

    // Unreadable sources: reading them would fail with another error (for
    // any user but root), so the size alone must decide.
    QTemporaryDir dir;
    // One byte over either limit leads to the same number: 268,435,419 bytes of plaintext plus 38
    // make 268,435,457, which is also the size of the stored file.
    const QString plaintext = sparseFile(dir.filePath("big.m4a"), CloudCrypto::maxPlaintextSize + 1);
    const QString stored = sparseFile(dir.filePath("big.gle1"), CloudCrypto::maxObjectSize + 1);
    QFile::setPermissions(plaintext, {});
    QFile::setPermissions(stored, {});
    const QString destination = dir.filePath("out");
    EXPECT_EQ(
        formatErrorOf([&] { CloudCrypto::sealFile(plaintext, destination, journalKey(), 1, entryKey); }),
        CloudCryptoError::tooLarge(268'435'457));
    // Plain files are allowed in this call, yet the size must still be refused before the content
    // is looked at.
    EXPECT_EQ(
        formatErrorOf([&] { CloudCrypto::openFile(stored, destination, journalKey(), entryKey, true); }),
        CloudCryptoError::tooLarge(268'435'457));
    EXPECT_FALSE(QFile::exists(destination));
}

TEST(CloudCryptoTest, ARealSealAndOpenFitExactlyUnderASmallCap)
{
    constexpr qint64 cap = 1000;
    // 962 random bytes plus the overhead of 38 fill the cap of 1000 exactly. One byte more would
    // make 1001, and the error reports that sealed size, not the size of the plaintext.
    const QByteArray fits = randomBytes(cap - CloudCrypto::overhead);
    const QByteArray sealed = CloudCrypto::seal(fits, journalKey(), 1, entryKey, 1, std::nullopt, cap);
    EXPECT_EQ(sealed.size(), cap);
    EXPECT_EQ(formatErrorOf(
                  [&] { CloudCrypto::seal(fits + 'x', journalKey(), 1, entryKey, 1, std::nullopt, cap); }),
              CloudCryptoError::tooLarge(cap + 1));

    QTemporaryDir dir;
    const QString source = writeFile(dir.filePath("photo.jpg"), fits);
    const QString sealedPath = dir.filePath("photo.gle1");
    EXPECT_EQ(CloudCrypto::sealFile(source, sealedPath, journalKey(), 1, entryKey, 1, cap), cap);
    EXPECT_TRUE(
        CloudCrypto::openFile(sealedPath, dir.filePath("back.jpg"), journalKey(), entryKey, false, cap));
    EXPECT_EQ(readFile(dir.filePath("back.jpg")), fits);

    const QString larger = writeFile(dir.filePath("larger.jpg"), fits + 'x');
    EXPECT_EQ(formatErrorOf([&] {
                  CloudCrypto::sealFile(larger, dir.filePath("no.gle1"), journalKey(), 1, entryKey, 1, cap);
              }),
              CloudCryptoError::tooLarge(cap + 1));
    // Sealed without the small cap, so a valid object of 1001 bytes exists for openFile to refuse
    // under the cap.
    CloudCrypto::sealFile(larger, dir.filePath("larger.gle1"), journalKey(), 1, entryKey);
    EXPECT_EQ(formatErrorOf([&] {
                  CloudCrypto::openFile(dir.filePath("larger.gle1"), dir.filePath("no.jpg"), journalKey(),
                                        entryKey, false, cap);
              }),
              CloudCryptoError::tooLarge(cap + 1));
    // A refused operation must not leave an empty or partial destination behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("no.gle1")));
    EXPECT_FALSE(QFile::exists(dir.filePath("no.jpg")));
}

TEST(CloudCryptoTest, FilesSealAndOpenIntoNewFoldersAndPlainFilesPassOnlyWhenAllowed)
{
    QTemporaryDir dir;
    const QByteArray photo = randomBytes(70'000);
    const QString source = writeFile(dir.filePath("photo.jpg"), photo);
    // Neither up nor up/load exists yet, so sealFile has to create the folders; openFile must do
    // the same for down/load.
    const QString sealedPath = dir.filePath("up/load/photo.jpg.gle1");
    EXPECT_EQ(
        CloudCrypto::sealFile(source, sealedPath, journalKey(), 4, entryKey, CloudCrypto::levelAdvanced),
        photo.size() + 38);
    EXPECT_EQ(CloudCrypto::header(readFile(sealedPath)).level, CloudCrypto::levelAdvanced);
    const QString openedPath = dir.filePath("down/load/photo.jpg");
    EXPECT_TRUE(CloudCrypto::openFile(sealedPath, openedPath, journalKey(), entryKey, false));
    EXPECT_EQ(readFile(openedPath), photo);

    const QString plain = writeFile(dir.filePath("plain.json"), "{\"title\":\"Plain\"}");
    const QString copied = writeFile(dir.filePath("copied.json"), "before");
    // The last argument decides about files without the magic. With false they are refused and the
    // destination keeps its old content; with true they are copied over it, and the result false
    // tells the caller that nothing was decrypted.
    EXPECT_EQ(formatErrorOf([&] { CloudCrypto::openFile(plain, copied, journalKey(), entryKey, false); }),
              CloudCryptoError::notEncrypted());
    EXPECT_EQ(readFile(copied), "before");
    EXPECT_FALSE(CloudCrypto::openFile(plain, copied, journalKey(), entryKey, true));
    EXPECT_EQ(readFile(copied), "{\"title\":\"Plain\"}");
    const QString empty = writeFile(dir.filePath("empty"), QByteArray());
    // An empty file has no magic, so it counts as plain, not as truncated, and replaces the
    // destination with nothing.
    EXPECT_FALSE(CloudCrypto::openFile(empty, copied, journalKey(), entryKey, true));
    EXPECT_EQ(readFile(copied), QByteArray());
}

TEST(CloudCryptoTest, HostileStoredFilesFailWithoutTouchingTheDestination)
{
    QTemporaryDir dir;
    QByteArray forged = sealedEntry(randomBytes(300), 1, CloudCrypto::levelAdvanced);
    // Overwrites the tag, the last 16 bytes, and leaves the header valid, so the file is refused
    // only at authentication.
    forged.replace(forged.size() - 16, 16, QByteArray(16, '\0'));
    // The second case puts 7 in byte 4, the version. The level behind it is random, so the
    // expected error also relies on the version being checked before the level.
    struct Case {
        const char* label;
        QByteArray stored;
        CloudCryptoError error;
    } cases[] = {
        {"too short", QByteArray("GLE1\x01\x01", 6), CloudCryptoError::truncated()},
        {"garbage after the magic", "GLE1" + randomBytes(200).replace(0, 1, "\x07"),
         CloudCryptoError::unsupportedVersion(7)},
        {"a level-2 header with a forged tag", forged, CloudCryptoError::authenticationFailed()},
    };
    const QString destination = writeFile(dir.filePath("entry.json"), "kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString stored = writeFile(dir.filePath("stored"), c.stored);
        // Plain files are allowed here, but a file that begins with the magic must never fall back
        // to being copied as plain when it cannot be opened.
        EXPECT_EQ(
            formatErrorOf([&] { CloudCrypto::openFile(stored, destination, journalKey(), entryKey, true); }),
            c.error);
        EXPECT_EQ(readFile(destination), "kept");
    }
    // The exact listing also catches temporary files left beside the destination after a failure.
    EXPECT_EQ(EntryStoreFixtures::namesIn(dir.path()), (QStringList{"entry.json", "stored"}));
}

TEST(CloudCryptoTest, FileAccessFailuresNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone.jpg");
    EXPECT_EQ(
        storageTextOf([&] { CloudCrypto::sealFile(missing, dir.filePath("x"), journalKey(), 1, entryKey); }),
        "File not found: gone.jpg");
    EXPECT_EQ(storageTextOf(
                  [&] { CloudCrypto::openFile(missing, dir.filePath("x"), journalKey(), entryKey, true); }),
              "File not found: gone.jpg");
    // A folder exists but cannot be sealed, so it needs a message other than "File not found".
    // Messages give the file name without its path.
    EXPECT_EQ(storageTextOf(
                  [&] { CloudCrypto::sealFile(dir.path(), dir.filePath("x"), journalKey(), 1, entryKey); }),
              "Could not read " + QFileInfo(dir.path()).fileName() + ": not a regular file");

    // A file where the destination's folder should be.
    const QString source = writeFile(dir.filePath("photo.jpg"), "bytes");
    writeFile(dir.filePath("blocked"), "a file");
    const QString text = storageTextOf([&] {
        CloudCrypto::sealFile(source, dir.filePath("blocked/photo.gle1"), journalKey(), 1, entryKey);
    });
    // Only the start is compared, because the reason after the colon is not fixed by this test.
    EXPECT_TRUE(text.startsWith("Could not write photo.gle1: ")) << text.toStdString();
}

} // namespace jg
