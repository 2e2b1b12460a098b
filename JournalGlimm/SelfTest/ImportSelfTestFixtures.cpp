/*
 * Builds two fixed journal exports on disk, one packed as a zip and one left as a folder, from
 * text literals, computed gradient pictures and a generated tone. make() drives the helpers in
 * order: folders, then media and text, then the zip, because zipContents packs whatever it finds
 * on disk at that moment. File names and the hashes or ids inside the text literals refer to each
 * other, so a name changed in one place has to change in the other. Folder, file and image errors
 * go through fail() and end the build with a JournalError.
 */
#include "JournalGlimm/SelfTest/ImportSelfTestFixtures.h"

#include "JournalCore/Files/ZipWriter.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Recording/SineTone.h"

#include <algorithm>
#include <cmath>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStringList>

namespace jg {

namespace {

// The exports are written byte for byte rather than through a JSON or HTML
// writer: a writer would sort the keys, print 1.0 as 1 and decide the
// escapes, and the import readers must meet exactly what the other
// applications write.
const char journalJSON[] =
    R"~({"metadata":{"version":"1.0"},"entries":[)~"
    "\n"
    R"~(  {"uuid":"5E1F0000000000000000000000000001","creationDate":"2023-03-05T23:30:00Z","timeZone":"Asia/Jakarta","starred":true,)~"
    "\n"
    R"~(   "text":"Morning pages by the window\\. Coffee was strong\\!\n\n![](dayone-moment://PHOTO-ONE)\n\n- finish the essay\n- call Ibu",)~"
    "\n"
    R"~(   "tags":["Coffee","Morning Pages"],)~"
    "\n"
    R"~(   "photos":[{"identifier":"PHOTO-ONE","md5":"5d41402abc4b2a76b9719d911017c592","type":"jpeg","width":64,"height":48}],)~"
    "\n"
    R"~(   "location":{"placeName":"Kopi Kenangan","localityName":"Jakarta","country":"Indonesia"},"weather":{"temperatureCelsius":27.6}},)~"
    "\n"
    R"~(  {"uuid":"5E1F0000000000000000000000000002","creationDate":"2023-07-14T18:05:09Z","timeZone":"America/New_York",)~"
    "\n"
    R"~(   "text":"# A Day at the Lake\n\nWe swam until the sun went down\\.\n\n![](dayone-moment://PHOTO-TWO)\n\n![](dayone-moment://PHOTO-GONE)",)~"
    "\n"
    R"~(   "tags":["Summer"],)~"
    "\n"
    R"~(   "photos":[{"identifier":"PHOTO-TWO","md5":"7d793037a0760186574b0282f2f435e7","type":"png"},{"identifier":"PHOTO-GONE","md5":"ffff","type":"jpeg"}],)~"
    "\n"
    R"~(   "videos":[{"identifier":"VIDEO-ONE","md5":"eeee","type":"mov"}]},)~"
    "\n"
    R"~(  {"uuid":"5E1F0000000000000000000000000003","creationDate":"2024-01-02T08:00:00Z","timeZone":"Europe/London",)~"
    "\n"
    R"~(   "text":"![](dayone-moment:/audio/AUDIO-ONE)\n\nRecorded on the train\\.",)~"
    "\n"
    R"~(   "audios":[{"identifier":"AUDIO-ONE","md5":"c0ffee254729296a45a3885639ac7a1d","format":"m4a","duration":1.0,)~"
    "\n"
    R"~(              "transcription":"Today I am on the train to Leeds and the fields are white with frost."}]})~"
    "\n"
    R"~(]})~";

// Holds a heading and neither entries nor links, so the journal's content is in the pages under
// Entries alone.
const char indexPage[] = "<html><body><h1>Journal</h1></body></html>";

// The asset ids repeat the base names of applePhoto and appleMood, and the relative Resources
// paths resolve because make() puts this page in Entries, beside Resources. One image tag is left
// open and the other closes itself, and the body mixes an escaped ampersand, a line break and two
// paragraphs, so a reader meets each form.
const char eveningWalkPage[] =
    R"~(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Evening walk</title></head><body>)~"
    "\n"
    R"~(<div class="pageHeader">Wednesday, 28 August 2024</div>)~"
    "\n"
    R"~(<div class="title">Evening walk</div>)~"
    "\n"
    R"~(<div class="reflectionPrompt">What made you smile today?</div>)~"
    "\n"
    R"~(<div class="assetGrid">)~"
    "\n"
    R"~(  <div class="gridItem assetType_photo" id="9F1C2D3E-0000-4000-8000-000000000001"><img src="../Resources/9F1C2D3E-0000-4000-8000-000000000001.png" class="asset_image"></div>)~"
    "\n"
    R"~(  <div class="gridItem assetType_stateOfMind" id="9F1C2D3E-0000-4000-8000-000000000002"><div class="gridItemOverlayText gridItemOverlayHeader">Calm</div><img src="../Resources/9F1C2D3E-0000-4000-8000-000000000002.png" class="asset_image"/></div>)~"
    "\n"
    R"~(</div>)~"
    "\n"
    R"~(<div class="bodyText"><p class="p2">We walked along the canal &amp; watched the herons.</p><p class="p2">Home by nine.<br>Tea, then bed.</p></div>)~"
    "\n"
    R"~(</body></html>)~";

// Has no title, prompt or assets, just the date header and one paragraph, so a reader has to cope
// with the absent parts.
const char quietDayPage[] =
    R"~(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>)~"
    "\n"
    R"~(<div class="pageHeader">Friday, 30 August 2024</div>)~"
    "\n"
    R"~(<div class="bodyText"><p class="p3">Quiet day at home. Read two chapters of the novel and made soup.</p></div>)~"
    "\n"
    R"~(</body></html>)~";

// A gradient from the top-left corner: each component is its base less t,
// t = ((x + y) / divisor) × 0.3.
struct Gradient {
    const char* fileName;
    const char* format;
    int width;
    int height;
    // Equals width + height in all four pictures, so t starts at 0 and stays below 0.3: in the 64
    // × 48 picture the far corner gives (63 + 47) / 112 × 0.3, about 0.295.
    double divisor;
    double red;
    double green;
    double blue;
};

// The Day One file names are the md5 and the type of the photo in the JSON, joined by a dot; the
// size here also matches the width and height the JSON gives for PHOTO-ONE.
constexpr Gradient dayOneJPEG{"5d41402abc4b2a76b9719d911017c592.jpeg", "jpeg", 64, 48, 112, 0.9, 0.55, 0.3};
constexpr Gradient dayOnePNG{"7d793037a0760186574b0282f2f435e7.png", "png", 48, 64, 112, 0.3, 0.55, 0.9};
constexpr Gradient applePhoto{
    "9F1C2D3E-0000-4000-8000-000000000001.png", "png", 60, 60, 120, 0.35, 0.75, 0.45};
// The picture of the page's state-of-mind item, which is why the two pages count one photo between
// them and not two.
constexpr Gradient appleMood{"9F1C2D3E-0000-4000-8000-000000000002.png", "png", 20, 20, 40, 0.8, 0.8, 0.35};

// Named like the photos, from the md5 and the format of AUDIO-ONE in the JSON.
const char voiceNoteName[] = "c0ffee254729296a45a3885639ac7a1d.m4a";

// Marked noreturn so that callers need no return or else branch after a failed check.
[[noreturn]] void fail(const QString& message)
{
    throw JournalError::storage(message);
}

void makeFolder(const QString& path)
{
    // mkpath also creates missing parents and succeeds when the folder exists, so make() can name
    // just the innermost folders and can run again on the same scratch folder.
    if (!QDir().mkpath(path)) {
        fail(QStringLiteral("cannot create the folder ") + path);
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure just like a failed open, since write() returns the number
    // of bytes taken, or -1. Truncate keeps the tail of a longer earlier file from surviving.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        fail(QStringLiteral("cannot write ") + path + QStringLiteral(" (") + file.errorString() +
             QLatin1Char(')'));
    }
}

// One colour component in 0…1 as an 8-bit sample, rounded to nearest.
uchar sample(double component)
{
    // The clamp comes before the cast because a value outside 0…255 would wrap in a uchar. Halves
    // round up: 0.5 gives 127.5 and so 128.
    return uchar(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

void writeGradient(const QString& folder, const Gradient& gradient)
{
    // RGBA8888 fixes the byte order in memory as red, green, blue, alpha on every platform, which
    // the pixel[0] to pixel[3] writes below rely on.
    QImage image(gradient.width, gradient.height, QImage::Format_RGBA8888);
    if (image.isNull()) {
        fail(QStringLiteral("no bitmap"));
    }
    for (int x = 0; x < gradient.width; ++x) {
        for (int y = 0; y < gradient.height; ++y) {
            const double t = (double(x + y) / gradient.divisor) * 0.3;
            // Four bytes per pixel; scanLine finds the row start, so any padding between rows is
            // accounted for.
            uchar* pixel = image.scanLine(y) + x * 4;
            // For the far corner of dayOneJPEG, red is 0.9 - 0.295 = 0.605, stored as 154, and
            // green is 0.55 - 0.295 = 0.255, stored as 65.
            pixel[0] = sample(gradient.red - t);
            pixel[1] = sample(gradient.green - t);
            pixel[2] = sample(gradient.blue);
            pixel[3] = 255;
        }
    }
    // Encoding into memory first keeps encoder failures apart from disk failures, which writeFile
    // reports with the path.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, gradient.format);
    if (!writer.write(image) || encoded.isEmpty()) {
        fail(QStringLiteral("no image data"));
    }
    writeFile(QDir(folder).filePath(QString::fromLatin1(gradient.fileName)), encoded);
}

// One second of a quiet 440 Hz tone, mono at 16 kHz.
void writeVoiceNote(const QString& path)
{
    // The length matches the duration of 1.0 that the JSON states for AUDIO-ONE.
    SineTone::writeM4A(path, SineTone::Tone{
                                 .seconds = 1.0,
                                 .sampleRate = 16000,
                                 .channels = 1,
                                 .frequency = 440.0,
                                 .bitRate = 32000,
                                 .amplitude = 0.05,
                             });
}

// The folder's contents at the archive's root, folders before their files,
// names in a fixed order so that two builds list the same members.
void zipContents(const QString& folder, const QString& zipPath)
{
    // Turns the writer's own Failure into a JournalError, so make()'s callers handle one kind of
    // error for the archive.
    try {
        ZipWriter zip(zipPath);
        QStringList members;
        QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            members.append(QDir(folder).relativeFilePath(walk.next()));
        }
        // The iterator's order depends on the file system. Sorting fixes it and also puts a folder
        // before its contents, since a prefix sorts first: Journal.json, audios, audios/c0ff…,
        // photos, photos/5d41….
        members.sort();
        for (const QString& name : std::as_const(members)) {
            const QFileInfo info(QDir(folder).filePath(name));
            const qint64 modified = info.lastModified().toSecsSinceEpoch();
            if (info.isDir()) {
                // Folders get their own member and have no bytes to read, so they skip the file
                // branch.
                zip.addFolder(name, modified);
                continue;
            }
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                fail(QStringLiteral("cannot read ") + info.filePath());
            }
            zip.addFile(name, file.readAll(), modified);
        }
        // Closed inside the try, so that a Failure raised while finishing the archive is converted
        // too.
        zip.close();
    } catch (const ZipWriter::Failure& failure) {
        fail(QStringLiteral("zip failed (") + failure.message() + QLatin1Char(')'));
    }
}

} // namespace

QByteArray ImportSelfTestFixtures::dayOneJournal()
{
    // sizeof minus one drops the terminating zero. It works because the literal is an array;
    // declared as a pointer, sizeof would give the pointer's size instead.
    return QByteArray(journalJSON, sizeof journalJSON - 1);
}

QByteArray ImportSelfTestFixtures::appleIndexPage()
{
    return QByteArray(indexPage, sizeof indexPage - 1);
}

QByteArray ImportSelfTestFixtures::appleEveningWalkPage()
{
    return QByteArray(eveningWalkPage, sizeof eveningWalkPage - 1);
}

QByteArray ImportSelfTestFixtures::appleQuietDayPage()
{
    return QByteArray(quietDayPage, sizeof quietDayPage - 1);
}

ImportSelfTestFixtures ImportSelfTestFixtures::make(const QString& folder)
{
    const QDir root(folder);
    const QString dayOne = root.filePath(QString::fromLatin1(dayOneFolderName));
    const QString photos = dayOne + QStringLiteral("/photos");
    const QString audios = dayOne + QStringLiteral("/audios");
    makeFolder(photos);
    makeFolder(audios);
    writeGradient(photos, dayOneJPEG);
    writeGradient(photos, dayOnePNG);
    writeVoiceNote(QDir(audios).filePath(QString::fromLatin1(voiceNoteName)));
    writeFile(dayOne + QStringLiteral("/Journal.json"), dayOneJournal());

    const QString zipPath = root.filePath(QString::fromLatin1(zipName));
    // Must follow every write into the Day One folder. The zip lies beside that folder, not in it,
    // so the walk cannot pick up the archive being written; other files left in the folder would
    // be packed as well.
    zipContents(dayOne, zipPath);

    const QString apple = root.filePath(QString::fromLatin1(appleFolderName));
    const QString entries = apple + QStringLiteral("/Entries");
    const QString resources = apple + QStringLiteral("/Resources");
    makeFolder(entries);
    makeFolder(resources);
    writeGradient(resources, applePhoto);
    writeGradient(resources, appleMood);
    writeFile(apple + QStringLiteral("/index.html"), appleIndexPage());
    writeFile(entries + QStringLiteral("/2024-08-28_Evening_walk.html"), appleEveningWalkPage());
    writeFile(entries + QStringLiteral("/2024-08-30.html"), appleQuietDayPage());
    // Both members are QStrings set by position, so swapping them would still compile.
    return ImportSelfTestFixtures{zipPath, apple};
}

} // namespace jg
