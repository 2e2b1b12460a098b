// The import self-test's exports: the literal bytes of the Day One JSON and
// the Apple Journal pages, the zip's layout, the generated images and the
// voice note, and a zip that cannot be written.
#include "JournalGlimm/SelfTest/ImportSelfTestFixtures.h"

#include "JournalCore/Support/JournalError.h"
#include "support/DecodedAudio.h"
#include "support/ThrownError.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
}

namespace jg {

namespace {

// Holds the import exports to fixed values from two sides: the page and journal functions are
// compared as bytes and as parsed JSON, and make() is run into a folder that is then read back
// from disk. The helpers below report an unreadable file as an empty result instead of failing, so
// the mismatch appears in the expectation that called them. Tests that look at files call make()
// themselves, because googletest builds a new fixture object, and with it a new temporary folder,
// for each test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every member name of the zip, in the archive's order.
QStringList zipMembers(const QString& path)
{
    // Stays empty when the archive cannot be opened, so callers that expect members fail on the
    // comparison.
    QStringList names;
    archive* zip = archive_read_new();
    archive_read_support_format_zip(zip);
    if (archive_read_open_filename(zip, QFile::encodeName(path).constData(), 16384) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        // Any result other than ARCHIVE_OK, a warning included, ends the walk. A damaged archive
        // therefore gives a short list, which the callers' exact comparisons notice.
        while (archive_read_next_header(zip, &entry) == ARCHIVE_OK) {
            // The entry belongs to the reader and is reused for the next header, so its name is
            // copied into a QString here. Folder members keep their trailing slash, as in
            // "photos/".
            names.append(QString::fromUtf8(archive_entry_pathname_utf8(entry)));
            archive_read_data_skip(zip);
        }
    }
    // Runs whether or not the open succeeded, since the reader was allocated before it.
    archive_read_free(zip);
    return names;
}

// The defaults describe a file that could not be read: no stream, no codec, zero length. A failed
// probe thus fails the first expectation on the stream count.
struct AudioProbe {
    int streams = 0;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
};

// Takes what the container and its first stream declare; the sound itself is judged separately
// through DecodedAudio.
AudioProbe probe(const QString& path)
{
    AudioProbe found;
    AVFormatContext* input = nullptr;
    // On failure FFmpeg leaves no open context behind, so the early return has nothing to close.
    if (avformat_open_input(&input, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        return found;
    }
    // The stream count is tested before streams[0] is touched; a container without streams keeps
    // the defaults.
    if (avformat_find_stream_info(input, nullptr) >= 0 && input->nb_streams > 0) {
        const AVCodecParameters* audio = input->streams[0]->codecpar;
        // The values follow the field order of AudioProbe. FFmpeg counts the duration in units of
        // 1/AV_TIME_BASE second, so 1024000 becomes 1.024; the cast to double comes first because
        // an integer division would give 1.
        found = {int(input->nb_streams), audio->codec_id, audio->sample_rate, audio->ch_layout.nb_channels,
                 double(input->duration) / AV_TIME_BASE};
    }
    // Closing frees the codec parameters that `audio` points to. `found` holds plain numbers by
    // now, so it can still be returned.
    avformat_close_input(&input);
    return found;
}

class ImportSelfTestFixturesTest : public ::testing::Test {
protected:
    // A folder that does not exist yet, inside a temporary one.
    QString folder() const { return m_temporary.filePath(QStringLiteral("scratch/exports")); }
    // This and apple() spell out the layout instead of deriving it from make()'s result, so a
    // moved file shows up as a missing one.
    QString dayOne(const QString& name) const { return folder() + QStringLiteral("/DayOne/") + name; }
    QString apple(const QString& name) const
    {
        return folder() + QStringLiteral("/AppleJournalEntries/") + name;
    }

private:
    // Removes the whole tree when the test's fixture object is destroyed, whatever make() wrote
    // below it.
    QTemporaryDir m_temporary;
};

} // namespace

TEST_F(ImportSelfTestFixturesTest, TheDayOneJournalIsTheExactDocument)
{
    const QByteArray journal = ImportSelfTestFixtures::dayOneJournal();
    // The size and the hash already pin every byte. The narrower checks after them help to tell
    // which property changed when the hash no longer matches.
    EXPECT_EQ(journal.size(), 1491);
    EXPECT_EQ(QCryptographicHash::hash(journal, QCryptographicHash::Sha256).toHex(),
              QByteArray("2ff6ffee5fd49115655ec1ac31b2b2f81a86ef1c1f4249885154a19b3a494f54"));
    // Fifteen line breaks and none at the end make sixteen lines.
    EXPECT_EQ(journal.count('\n'), 15);
    EXPECT_FALSE(journal.endsWith('\n'));
    // Written as the other application writes it: its order, "1.0" kept.
    EXPECT_TRUE(journal.startsWith(R"({"metadata":{"version":"1.0"},"entries":[)"));
    // Only the raw bytes can show this: once parsed, 1.0 and 1 are the same number.
    EXPECT_TRUE(journal.contains(R"("format":"m4a","duration":1.0,)"));
    EXPECT_TRUE(journal.contains(R"("weather":{"temperatureCelsius":27.6}})"));
}

// Checks the meaning of the same bytes. A missing key reads as an undefined value and then as an
// empty string, zero or false, so an absent field fails its comparison rather than crashing.
TEST_F(ImportSelfTestFixturesTest, TheDayOneJournalReadsAsItsEntries)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(ImportSelfTestFixtures::dayOneJournal(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(document["metadata"]["version"].toString(), QStringLiteral("1.0"));
    const QJsonArray entries = document["entries"].toArray();
    // Must stop the test on a mismatch, because the entries are taken by position below.
    ASSERT_EQ(entries.size(), 3);

    const QJsonObject first = entries[0].toObject();
    EXPECT_EQ(first["uuid"].toString(), QStringLiteral("5E1F0000000000000000000000000001"));
    // Jakarta is seven hours ahead of UTC, so this instant is 06:30 on 6 March there: the entry's
    // local day differs from the day in the string.
    EXPECT_EQ(first["creationDate"].toString(), QStringLiteral("2023-03-05T23:30:00Z"));
    EXPECT_EQ(first["timeZone"].toString(), QStringLiteral("Asia/Jakarta"));
    EXPECT_TRUE(first["starred"].toBool());
    // The backslashes before "." and "!" are part of the text, as the other
    // application escapes Markdown.
    EXPECT_EQ(first["text"].toString(),
              QStringLiteral("Morning pages by the window\\. Coffee was strong\\!\n\n"
                             "![](dayone-moment://PHOTO-ONE)\n\n- finish the essay\n- call Ibu"));
    EXPECT_EQ(first["tags"].toArray(),
              (QJsonArray{QStringLiteral("Coffee"), QStringLiteral("Morning Pages")}));
    const QJsonObject photo = first["photos"][0].toObject();
    EXPECT_EQ(photo["identifier"].toString(), QStringLiteral("PHOTO-ONE"));
    // The hash together with the type is the file's name on disk,
    // 5d41402abc4b2a76b9719d911017c592.jpeg; the identifier is what the text's link refers to.
    EXPECT_EQ(photo["md5"].toString(), QStringLiteral("5d41402abc4b2a76b9719d911017c592"));
    EXPECT_EQ(photo["type"].toString(), QStringLiteral("jpeg"));
    EXPECT_EQ(photo["width"].toInt(), 64);
    EXPECT_EQ(photo["height"].toInt(), 48);
    EXPECT_EQ(first["location"]["placeName"].toString(), QStringLiteral("Kopi Kenangan"));
    EXPECT_EQ(first["location"]["localityName"].toString(), QStringLiteral("Jakarta"));
    EXPECT_EQ(first["location"]["country"].toString(), QStringLiteral("Indonesia"));
    EXPECT_DOUBLE_EQ(first["weather"]["temperatureCelsius"].toDouble(), 27.6);

    const QJsonObject second = entries[1].toObject();
    EXPECT_EQ(second["uuid"].toString(), QStringLiteral("5E1F0000000000000000000000000002"));
    EXPECT_EQ(second["creationDate"].toString(), QStringLiteral("2023-07-14T18:05:09Z"));
    EXPECT_EQ(second["timeZone"].toString(), QStringLiteral("America/New_York"));
    // Asks for the key itself, since toBool() would give false for a missing key and for a stored
    // false alike.
    EXPECT_FALSE(second.contains(QStringLiteral("starred")));
    EXPECT_EQ(second["text"].toString(),
              QStringLiteral("# A Day at the Lake\n\nWe swam until the sun went down\\.\n\n"
                             "![](dayone-moment://PHOTO-TWO)\n\n![](dayone-moment://PHOTO-GONE)"));
    EXPECT_EQ(second["tags"].toArray(), QJsonArray{QStringLiteral("Summer")});
    const QJsonArray photos = second["photos"].toArray();
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0]["identifier"].toString(), QStringLiteral("PHOTO-TWO"));
    EXPECT_EQ(photos[0]["md5"].toString(), QStringLiteral("7d793037a0760186574b0282f2f435e7"));
    EXPECT_EQ(photos[0]["type"].toString(), QStringLiteral("png"));
    EXPECT_EQ(photos[1]["identifier"].toString(), QStringLiteral("PHOTO-GONE"));
    // No file of this name is written: the test of the photos folder expects just the two real
    // hashes there.
    EXPECT_EQ(photos[1]["md5"].toString(), QStringLiteral("ffff"));
    EXPECT_EQ(second["videos"][0]["identifier"].toString(), QStringLiteral("VIDEO-ONE"));
    EXPECT_EQ(second["videos"][0]["type"].toString(), QStringLiteral("mov"));

    const QJsonObject third = entries[2].toObject();
    EXPECT_EQ(third["uuid"].toString(), QStringLiteral("5E1F0000000000000000000000000003"));
    EXPECT_EQ(third["creationDate"].toString(), QStringLiteral("2024-01-02T08:00:00Z"));
    EXPECT_EQ(third["timeZone"].toString(), QStringLiteral("Europe/London"));
    // Audio links have a form of their own, one slash and an "audio" part, where the photo links
    // have two slashes and the identifier.
    EXPECT_EQ(third["text"].toString(),
              QStringLiteral("![](dayone-moment:/audio/AUDIO-ONE)\n\nRecorded on the train\\."));
    const QJsonObject audio = third["audios"][0].toObject();
    EXPECT_EQ(audio["identifier"].toString(), QStringLiteral("AUDIO-ONE"));
    EXPECT_EQ(audio["md5"].toString(), QStringLiteral("c0ffee254729296a45a3885639ac7a1d"));
    EXPECT_EQ(audio["format"].toString(), QStringLiteral("m4a"));
    EXPECT_DOUBLE_EQ(audio["duration"].toDouble(), 1.0);
    EXPECT_EQ(audio["transcription"].toString(),
              QStringLiteral("Today I am on the train to Leeds and the fields are white with frost."));
}

TEST_F(ImportSelfTestFixturesTest, TheApplePagesHaveTheirExactSizes)
{
    // The same sizes, 859 and 241, are expected of the files that make() writes.
    EXPECT_EQ(ImportSelfTestFixtures::appleEveningWalkPage().size(), 859);
    EXPECT_EQ(ImportSelfTestFixtures::appleEveningWalkPage().count('\n'), 9);
    EXPECT_EQ(ImportSelfTestFixtures::appleQuietDayPage().size(), 241);
    EXPECT_EQ(ImportSelfTestFixtures::appleQuietDayPage().count('\n'), 3);
    EXPECT_EQ(ImportSelfTestFixtures::appleIndexPage(),
              QByteArray("<html><body><h1>Journal</h1></body></html>"));
    // Looks at the raw HTML: the ampersand is still an entity, and the second paragraph still
    // holds its line break as a tag.
    EXPECT_TRUE(ImportSelfTestFixtures::appleEveningWalkPage().contains(
        "canal &amp; watched the herons.</p><p class=\"p2\">Home by nine.<br>Tea, then bed.</p>"));
}

TEST_F(ImportSelfTestFixturesTest, MakeWritesEveryFileIntoAFolderItCreates)
{
    // Neither "scratch" nor "exports" exists yet, so make() has to create the parents too.
    const ImportSelfTestFixtures made = ImportSelfTestFixtures::make(folder());
    EXPECT_EQ(made.dayOneZip, folder() + QStringLiteral("/Day One Export.zip"));
    EXPECT_EQ(made.appleFolder, folder() + QStringLiteral("/AppleJournalEntries"));

    EXPECT_EQ(readFile(dayOne(QStringLiteral("Journal.json"))), ImportSelfTestFixtures::dayOneJournal());
    EXPECT_EQ(readFile(apple(QStringLiteral("index.html"))), ImportSelfTestFixtures::appleIndexPage());
    EXPECT_EQ(readFile(apple(QStringLiteral("Entries/2024-08-28_Evening_walk.html"))).size(), 859);
    EXPECT_EQ(readFile(apple(QStringLiteral("Entries/2024-08-30.html"))).size(), 241);
    // The photo and the video the journal names without a file stay absent.
    EXPECT_EQ(QDir(dayOne(QStringLiteral("photos"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("5d41402abc4b2a76b9719d911017c592.jpeg"),
                           QStringLiteral("7d793037a0760186574b0282f2f435e7.png")}));
    EXPECT_FALSE(QFileInfo::exists(dayOne(QStringLiteral("videos"))));
    // The zip holds the folder's contents at its root, not the folder.
    QStringList members = zipMembers(made.dayOneZip);
    // The order inside the archive is not part of the check. Sorted by code unit, the capital J
    // comes before the small letters, and a folder comes before the files whose names begin with
    // it.
    members.sort();
    EXPECT_EQ(members, (QStringList{QStringLiteral("Journal.json"), QStringLiteral("audios/"),
                                    QStringLiteral("audios/c0ffee254729296a45a3885639ac7a1d.m4a"),
                                    QStringLiteral("photos/"),
                                    QStringLiteral("photos/5d41402abc4b2a76b9719d911017c592.jpeg"),
                                    QStringLiteral("photos/7d793037a0760186574b0282f2f435e7.png")}));
    // The unpacked folder stays beside the zip; the other tests read its files directly.
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/DayOne")).isDir());
}

TEST_F(ImportSelfTestFixturesTest, TheImagesAreTheGradientsInTheirFormatsAndSizes)
{
    ImportSelfTestFixtures::make(folder());
    struct Case {
        QString path;
        QByteArray format;
        QSize size;
        // The top-left pixel, where t is 0: the bases in 8 bits, give or take
        // the rounding of a half, and the JPEG's loss.
        QColor corner;
    };
    const QList<Case> cases{
        {dayOne(QStringLiteral("photos/5d41402abc4b2a76b9719d911017c592.jpeg")),
         "jpeg",
         {64, 48},
         QColor(230, 140, 77)},
        {dayOne(QStringLiteral("photos/7d793037a0760186574b0282f2f435e7.png")),
         "png",
         {48, 64},
         QColor(77, 140, 230)},
        {apple(QStringLiteral("Resources/9F1C2D3E-0000-4000-8000-000000000001.png")),
         "png",
         {60, 60},
         QColor(89, 191, 115)},
        {apple(QStringLiteral("Resources/9F1C2D3E-0000-4000-8000-000000000002.png")),
         "png",
         {20, 20},
         QColor(204, 204, 89)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path.toStdString());
        QImageReader reader(item.path);
        EXPECT_EQ(reader.format(), item.format);
        const QImage image = reader.read();
        // Ends the whole test, not just this pass of the loop, because the pixels of a null image
        // cannot be read.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), item.size);
        const QColor corner = image.pixelColor(0, 0);
        // A lossless red of 230 may read as 229 to 231, while the JPEG's may read as 218 to 242.
        const int tolerance = item.format == "jpeg" ? 12 : 1;
        EXPECT_NEAR(corner.red(), item.corner.red(), tolerance);
        EXPECT_NEAR(corner.green(), item.corner.green(), tolerance);
        EXPECT_NEAR(corner.blue(), item.corner.blue(), tolerance);
        EXPECT_EQ(corner.alpha(), 255);
        // Darker towards the bottom-right corner; blue stays where it is.
        const QColor far = image.pixelColor(image.width() - 1, image.height() - 1);
        // A strict comparison without tolerance: the gradient has to show in red and green even
        // after the JPEG's loss.
        EXPECT_LT(far.red(), corner.red());
        EXPECT_LT(far.green(), corner.green());
        EXPECT_NEAR(far.blue(), corner.blue(), tolerance);
    }
}

TEST_F(ImportSelfTestFixturesTest, TheVoiceNoteIsOneSecondOfAQuiet440HzToneInMono16kHz)
{
    ImportSelfTestFixtures::make(folder());
    const QString path = dayOne(QStringLiteral("audios/c0ffee254729296a45a3885639ac7a1d.m4a"));
    const AudioProbe found = probe(path);
    EXPECT_EQ(found.streams, 1);
    EXPECT_EQ(found.codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(found.sampleRate, 16000);
    EXPECT_EQ(found.channels, 1);
    // AAC stores whole frames, commonly of 1024 samples. At 16 kHz one second is 15.6 frames, so
    // it takes at least 16 of them, or 1.024 s; the bounds leave room for such padding.
    EXPECT_GE(found.seconds, 0.95);
    EXPECT_LE(found.seconds, 1.1);
    const DecodedAudio::Samples samples = DecodedAudio::decode(path);
    EXPECT_GT(DecodedAudio::toneShare(samples.mono, samples.sampleRate, 440), 0.9);
    // 0.05 of full scale: about −29 dB.
    EXPECT_NEAR(DecodedAudio::rmsDecibels(samples.mono), -29, 2);
}

TEST_F(ImportSelfTestFixturesTest, ASecondMakeRewritesTheFilesAndGivesTheSamePaths)
{
    const ImportSelfTestFixtures first = ImportSelfTestFixtures::make(folder());
    // One file goes missing and another gets wrong contents, so the second make() must both
    // recreate and overwrite.
    QFile::remove(apple(QStringLiteral("Entries/2024-08-30.html")));
    QFile journal(dayOne(QStringLiteral("Journal.json")));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journal.write("{}");
    // Closing flushes the short text to disk before make() writes the same path again.
    journal.close();

    const ImportSelfTestFixtures second = ImportSelfTestFixtures::make(folder());
    EXPECT_EQ(second, first);
    EXPECT_EQ(readFile(dayOne(QStringLiteral("Journal.json"))), ImportSelfTestFixtures::dayOneJournal());
    EXPECT_EQ(readFile(apple(QStringLiteral("Entries/2024-08-30.html"))),
              ImportSelfTestFixtures::appleQuietDayPage());
    // Three files in folders, the two folders and the journal. A second run that appended to the
    // old archive would give more than six.
    EXPECT_EQ(zipMembers(second.dayOneZip).size(), 6);
}

TEST_F(ImportSelfTestFixturesTest, AZipThatCannotBeWrittenStopsBeforeTheAppleExport)
{
    // A folder where the archive should go: the archive cannot be opened.
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/Day One Export.zip")));
    const JournalError error = test::thrownError([&] { ImportSelfTestFixtures::make(folder()); });
    // The message's inner part, between the parentheses, is left open; only its frame and the kind
    // of error are fixed.
    EXPECT_EQ(error.kind(), JournalError::Kind::storage);
    EXPECT_TRUE(error.text().startsWith(QStringLiteral("zip failed ("))) << error.text().toStdString();
    EXPECT_TRUE(error.text().endsWith(QLatin1Char(')')));
    EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("Storage problem: zip failed (")));
    // Together with the next line this shows the order of the work: the Day One files come before
    // the zip, the Apple folder after it.
    EXPECT_TRUE(QFileInfo::exists(dayOne(QStringLiteral("Journal.json"))));
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/AppleJournalEntries")));
}

} // namespace jg
