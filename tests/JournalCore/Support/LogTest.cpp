/*
 * Checks the two places a log line goes to. Standard error gets it with a prefix, masked and with
 * a line feed at the end, while an installed sink gets the message as it was passed in.
 * writeStandardError goes around all of this and writes the bytes as given.
 */
#include "JournalCore/Support/Log.h"

#include "JournalCore/Support/Redaction.h"
#include "support/StandardErrorCapture.h"

#include <gtest/gtest.h>
#include <QDir>

namespace jg {

namespace {

// Known secrets are process-wide: each test that sets them clears them again.
class LogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Redaction::setKnownSecrets({});
        // The sinks in these tests refer to local lists. One left installed would write to a list
        // that is gone as soon as another test logs.
        setLogSink({});
    }
};

} // namespace

TEST_F(LogTest, InstalledSinkReceivesEachLineUntilRemoved)
{
    QStringList received;
    setLogSink([&](const QString& line) { received << line; });
    log("store: opened");
    setLogSink({});
    log("store: closed");
    EXPECT_EQ(received, QStringList{"store: opened"});
}

TEST_F(LogTest, StandardErrorGetsOnePrefixedRedactedLineWithItsLineBreaksKept)
{
    // The second value has seven characters, one fewer than the eight a known secret needs to be
    // masked.
    Redaction::setKnownSecrets({QStringLiteral("correct-horse-battery"), QStringLiteral("seven77")});
    // log takes no home folder as an argument, so the row is built with the real one of whoever
    // runs the test.
    const QString home = QDir::homePath();
    struct Case {
        QString message;
        QByteArray expected;
    };
    const Case cases[] = {
        {QStringLiteral("sync: uploaded 3"), "[JournalGlimm] sync: uploaded 3\n"},
        {QString(), "[JournalGlimm] \n"},
        {QStringLiteral("a\r\nb\nc"), "[JournalGlimm] a\r\nb\nc\n"},
        {QStringLiteral("keys: value correct-horse-battery"), "[JournalGlimm] keys: value [redacted]\n"},
        // Shorter known values would mask ordinary words.
        {QStringLiteral("keys: value seven77"), "[JournalGlimm] keys: value seven77\n"},
        {QStringLiteral("export: to ") + home + QStringLiteral("/Desktop"),
         "[JournalGlimm] export: to ~/Desktop\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each row, so the text holds the line of this row alone.
        StandardErrorCapture capture;
        log(c.message);
        EXPECT_EQ(capture.text(), c.expected) << c.message.toStdString();
    }
}

TEST_F(LogTest, SinkGetsTheUnredactedLineSoItCanStampAndMaskItItself)
{
    Redaction::setKnownSecrets({QStringLiteral("correct-horse-battery")});
    QStringList received;
    setLogSink([&](const QString& line) { received << line; });
    StandardErrorCapture capture;
    log("keys: value correct-horse-battery");
    // The secret is still readable here, so a sink that stores or shows lines has to mask them
    // itself.
    EXPECT_EQ(received, QStringList{"keys: value correct-horse-battery"});
}

TEST_F(LogTest, RawStandardErrorWriteAddsNothing)
{
    StandardErrorCapture capture;
    writeStandardError("--library: could not isolate preferences, quitting\n");
    EXPECT_EQ(capture.text(), "--library: could not isolate preferences, quitting\n");
}

} // namespace jg
