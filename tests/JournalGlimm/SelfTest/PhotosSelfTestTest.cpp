// The photo self-test: its test images read back pixel by pixel, and the
// built application running it on a scratch library, with and without a
// sync target of the user's own.
#include "JournalGlimm/SelfTest/PhotosSelfTest.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/SyncProvider.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/DefaultsIsolation.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/AppRun.h"
#include "support/EntryStoreFixtures.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace jg {

namespace {

using PhotosSelfTest::Colour;
using test::AppRun;

const QString photosPrefix = QStringLiteral("self-test-photos: ");

// The colour as 8-bit components, for comparing with what a PNG holds.
QColor eightBit(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue)).toRgb();
}

// Linear blend of an opaque `under` with `over` at the given opacity: alpha 1 gives `over`, alpha
// 0 gives `under`. The sun's green 0.93 at 0.9 over 0.5 gives 0.837 + 0.05 = 0.887.
Colour mix(Colour over, double alpha, Colour under)
{
    return {over.red * alpha + under.red * (1 - alpha), over.green * alpha + under.green * (1 - alpha),
            over.blue * alpha + under.blue * (1 - alpha)};
}

// The gradient's colour at height t, from 0 at the top to 1 at the bottom; t serves as the bottom
// colour's weight in mix().
Colour along(Colour top, Colour bottom, double t)
{
    return mix(bottom, t, top);
}

// Within two steps of 255 on each component: gradients and antialiasing
// round differently between painters.
::testing::AssertionResult near(const QColor& actual, Colour expected)
{
    // The expected colour goes through the same 8-bit conversion before the comparison, so the
    // tolerance is in steps of 255. Alpha gets no tolerance: a pixel that is not fully opaque
    // fails.
    const QColor wanted = eightBit(expected.red, expected.green, expected.blue);
    if (std::abs(actual.red() - wanted.red()) <= 2 && std::abs(actual.green() - wanted.green()) <= 2 &&
        std::abs(actual.blue() - wanted.blue()) <= 2 && actual.alpha() == 255) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << actual.name(QColor::HexArgb).toStdString()
                                         << ", wanted " << wanted.name(QColor::HexArgb).toStdString();
}

// The band's colour is the gradient's end colour times 0.6, whatever the row. A band that let the
// gradient show through would drift out of the tolerance towards its upper edge and be counted too
// short.
bool darkened(const QColor& actual, Colour bottom)
{
    return near(actual, {bottom.red * 0.6, bottom.green * 0.6, bottom.blue * 0.6});
}

TEST(PhotosSelfTestImageTest, GradientSunAndBandAreWhereTheyBelong)
{
    const Colour sun{1.0, 0.93, 0.70};
    const struct {
        int width;
        int height;
        Colour top;
        Colour bottom;
        // The expected height of the band in rows, a fifth of the image's height in whole numbers:
        // 420 / 5 = 84 and 560 / 5 = 112.
        int band;
    } cases[] = {
        {640, 420, {0.98, 0.72, 0.42}, {0.55, 0.36, 0.72}, 84},
        {420, 560, {0.42, 0.68, 0.86}, {0.20, 0.36, 0.52}, 112},
        // 301 ÷ 5 rounds down.
        {300, 301, {0.55, 0.78, 0.45}, {0.25, 0.45, 0.25}, 60},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.width).arg(c.height).toStdString());
        const QString path = folder.filePath(QStringLiteral("test-%1x%2.png").arg(c.width).arg(c.height));
        ASSERT_TRUE(PhotosSelfTest::writeTestPNG(path, c.width, c.height, c.top, c.bottom));

        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(c.width, c.height));

        // The top row is the top colour, the bottom row the darkened bottom
        // colour; the band is exactly a fifth of the height.
        EXPECT_TRUE(near(image.pixelColor(2, 0), c.top));
        EXPECT_TRUE(near(image.pixelColor(c.width / 2, c.height - 1),
                         {c.bottom.red * 0.6, c.bottom.green * 0.6, c.bottom.blue * 0.6}));
        int band = 0;
        // Counts rows upwards from the bottom edge in column 2, well left of the sun, and stops at
        // the first row that is not the band's colour. The bound on `band` keeps the row index
        // from going below 0 if every row matched.
        while (band < c.height && darkened(image.pixelColor(2, c.height - 1 - band), c.bottom)) {
            ++band;
        }
        EXPECT_EQ(band, c.band);

        // The sun's centre: its colour at 90 % over the gradient there. Its
        // lower edge sits at 58 % of the height, counted from the bottom.
        const double diameter = 0.32 * std::min(c.width, c.height);
        // The sun's left edge is at 62 % of the width and its diameter is 32 % of the shorter
        // side. For 640 x 420 the diameter is 134.4, which puts the centre near x = 464 and, with
        // rows counted from the top, at y = 420 - 243.6 - 67.2, so row 109.
        const int x = int(0.62 * c.width + diameter / 2);
        const int y = int(c.height - 0.58 * c.height - diameter / 2);
        // The half pixel samples the gradient at the row's middle: row 109 of 420 gives t = 109.5
        // / 420, about 0.26. The gradient is taken over the full height, band included.
        const Colour under = along(c.top, c.bottom, (y + 0.5) / c.height);
        EXPECT_TRUE(near(image.pixelColor(x, y), mix(sun, 0.9, under)));
        // Just outside the sun, on its left, the gradient alone.
        const int outside = int(0.62 * c.width) - 3;
        // The three pixels of distance keep the sun's antialiased rim out of the sample. It is the
        // same row as the centre, so `under` still holds.
        EXPECT_TRUE(near(image.pixelColor(outside, y), under));
    }
}

TEST(PhotosSelfTestImageTest, AnUnwritableDestinationOrAnEmptySizeReturnsFalse)
{
    QTemporaryDir folder;
    const Colour top{0.98, 0.72, 0.42};
    const Colour bottom{0.55, 0.36, 0.72};
    // A folder that does not exist, and a folder in the file's place.
    EXPECT_FALSE(PhotosSelfTest::writeTestPNG(folder.filePath(QStringLiteral("missing/sunrise.png")), 640,
                                              420, top, bottom));
    EXPECT_FALSE(PhotosSelfTest::writeTestPNG(folder.path(), 640, 420, top, bottom));
    EXPECT_FALSE(
        PhotosSelfTest::writeTestPNG(folder.filePath(QStringLiteral("empty.png")), 0, 420, top, bottom));
    // Returning false is not enough for an empty size: no file may be left behind either.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("empty.png"))));
}

// MARK: - The application's run

QJsonObject readPhotosObject(const QString& path)
{
    // A file that cannot be opened or parsed gives an empty object, not a failure. In such an
    // object a flag reads false and an array reads empty, so a caller needs at least one check
    // that an empty object cannot pass.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Every file below `folder`, as paths relative to it, with its size.
QStringList listing(const QString& folder)
{
    // Sorted because the iterator promises no order, which makes two listings comparable with ==.
    // Sizes are compared but not contents, and a folder without files does not show up.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') +
                     QString::number(QFileInfo(path).size());
    }
    files.sort();
    return files;
}

// Hidden entries are left out, and a folder that does not exist gives an empty list just like an
// empty one.
QStringList visibleNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

struct PhotosFinished {
    // Stays -1 when the application did not end in time, so a caller's check for exit code 0 fails
    // as well.
    int exitCode = -1;
    QString output;
    QStringList lines;
};

// A scratch library beside its own home folder, holding one written entry.
class PhotosRunBed {
public:
    // The store lives only as long as the constructor. The application opens the library later as
    // a separate process and finds the entry on disk.
    PhotosRunBed()
    {
        library = root.filePath(QStringLiteral("library"));
        home = root.filePath(QStringLiteral("home"));
        EntryStore store(library);
        entryID = EntryStoreFixtures::createOnMarch14(store, 9).id;
    }

    // Gives the entry a photo of its own before the run.
    void addEarlierPhoto()
    {
        const QString image = root.filePath(QStringLiteral("earlier.png"));
        // A failed ASSERT leaves only this method; the calling test goes on, with the failure
        // recorded. The picture is written outside the library, and only addAttachment() makes it
        // part of the entry.
        ASSERT_TRUE(PhotosSelfTest::writeTestPNG(image, 200, 100, {0.2, 0.2, 0.2}, {0.8, 0.8, 0.8}));
        EntryStore store(library);
        store.addAttachment(image, entryID, std::nullopt, QStringLiteral("image"),
                            EntryStoreFixtures::march14(10));
    }

    // Makes a folder the sync target in the preferences a run on this
    // library reads (those kept beside it).
    void configureFolderTarget(const QString& target)
    {
        // The preferences file is derived from the same `--library` argument that run() passes,
        // which is how the child process comes to read this very file. A different path here would
        // leave its sync target unset.
        const auto preferences = PreferencesStore::open(DefaultsIsolation::suiteFilePath(
            *DefaultsIsolation::suitePath({QStringLiteral("--library"), library})));
        preferences->setString(QString(SettingsKeys::syncKind),
                               SyncProviderKinds::rawValue(SyncProviderKind::folder));
        preferences->setString(QString(SettingsKeys::syncFolderPath), target);
        // The reader is another process, so the values have to be on disk before run() starts it.
        preferences->flush();
    }

    // Starts the built application on the scratch library with a private home, waits for its end
    // and collects its output. LANGUAGE is fixed to English because the tests compare whole lines
    // of text. Target and earlier photo have to be set up before this call.
    PhotosFinished run()
    {
        QTemporaryDir runtime;
        AppRun app(runtime.path(),
                   {QStringLiteral("--library"), library, QStringLiteral("--self-test-photos"),
                    QStringLiteral("--no-env"), QStringLiteral("--no-keychain")},
                   test::privateHomeEnvironment(
                       home, {{QStringLiteral("LANGUAGE"), QStringLiteral("en")},
                              {QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("90")}}));
        PhotosFinished result;
        // ADD_FAILURE instead of an ASSERT, since a fatal assertion cannot be used in a function
        // that returns a value. The result goes back with no output and no lines.
        if (!app.waitForExit()) {
            ADD_FAILURE() << "the run did not end: " << app.output().toStdString();
            return result;
        }
        result.exitCode = app.exitCode();
        result.output = app.output();
        result.lines = test::scenarioLines(result.output, photosPrefix);
        return result;
    }

    // The work folder the run named last.
    QString workFolder(const PhotosFinished& finished) const
    {
        // Without a matching line the result is empty. Callers assert that it is not before
        // building paths from it, because QDir on an empty string means the current directory.
        static const QRegularExpression said(QStringLiteral("^ok photos self-test work folder (.+)$"));
        for (const QString& line : finished.lines) {
            const QRegularExpressionMatch match = said.match(line);
            if (match.hasMatch()) {
                return match.captured(1);
            }
        }
        return {};
    }

    // The libraries and the sync folder share the layout entries/<year folder>/<id>, so this works
    // for `library`, `library-B` and `remote` alike.
    QString entryFolder(const QString& libraryRoot) const
    {
        return QDir(libraryRoot)
            .filePath(QStringLiteral("entries/%1/%2").arg(EntryID::yearFolder(entryID), entryID));
    }

    // Removed with the bed, together with everything below it. The run's work folder is created
    // beside the library and goes too, so checks on it must happen while the bed is alive.
    QTemporaryDir root;
    QString library;
    QString home;
    QString entryID;
};

// What both runs leave: the entry a tombstone without photos in both
// libraries, and nothing visible left of it in the sync folder.
void expectTombstonesEverywhere(const PhotosRunBed& bed, const QString& work)
{
    // `work` must not be empty here. Library B is the second library, which the run keeps in its
    // work folder.
    for (const QString& libraryRoot : {bed.library, QDir(work).filePath(QStringLiteral("library-B"))}) {
        SCOPED_TRACE(libraryRoot.toStdString());
        const QJsonObject entry =
            readPhotosObject(bed.entryFolder(libraryRoot) + QStringLiteral("/entry.json"));
        // This check also proves that entry.json was read: for a missing file the attachments
        // check below would pass on its own.
        EXPECT_TRUE(entry.value(QStringLiteral("deleted")).toBool());
        EXPECT_TRUE(entry.value(QStringLiteral("attachments")).toArray().isEmpty());
        // In a library the attachments folder itself has to be gone, while in the sync folder
        // below it may remain as long as it shows nothing visible.
        EXPECT_FALSE(QFileInfo::exists(bed.entryFolder(libraryRoot) + QStringLiteral("/attachments")));
    }
    const QString remote = bed.entryFolder(QDir(work).filePath(QStringLiteral("remote")));
    EXPECT_EQ(visibleNames(remote + QStringLiteral("/attachments")), QStringList());
    EXPECT_TRUE(QFileInfo::exists(QDir(work).filePath(QStringLiteral("state-A.json"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(work).filePath(QStringLiteral("state-B.json"))));
}

TEST(PhotosSelfTestRunTest, PassesAndLeavesTheEntryATombstoneInBothLibrariesAndTheFolder)
{
    PhotosRunBed bed;
    const PhotosFinished run = bed.run();
    const std::string all = run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << all;
    // An ASSERT, because the next check takes the last two lines and needs that many to exist.
    ASSERT_GE(run.lines.size(), 2) << all;
    EXPECT_EQ(run.lines.mid(run.lines.size() - 2), QStringList({"all checks passed", "complete"})) << all;
    EXPECT_TRUE(run.lines.contains(QStringLiteral("start library=%1 entry=%2 photos=0 syncConfigured=false")
                                       .arg(bed.library, bed.entryID)))
        << all;
    // With no sync target configured, the line announcing the store-only path must be absent; the
    // other test with a target expects exactly that line.
    EXPECT_TRUE(
        run.lines.filter(QRegularExpression(QStringLiteral("^shot |^a sync target is set up"))).isEmpty())
        << all;

    const QString work = bed.workFolder(run);
    ASSERT_FALSE(work.isEmpty()) << all;
    // The work folder must be a sibling of the library, not inside it. Its name ends in six
    // uppercase hexadecimal digits.
    EXPECT_EQ(QFileInfo(work).dir().path(), QFileInfo(bed.library).dir().path());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^self-test-photos-[0-9A-F]{6}$"))
                    .match(QFileInfo(work).fileName())
                    .hasMatch());
    // The three generated pictures outlast the run; only the entry's attachments are deleted.
    for (const char* kept : {"sunrise.png", "harbour.png", "garden.png"}) {
        EXPECT_TRUE(QFileInfo::exists(QDir(work).filePath(QString::fromLatin1(kept)))) << kept;
    }
    expectTombstonesEverywhere(bed, work);
}

TEST(PhotosSelfTestRunTest, WithASyncTargetOfItsOwnTheLibraryTombstonesWithoutAskingTheTarget)
{
    PhotosRunBed bed;
    const QString target = bed.root.filePath(QStringLiteral("user-target"));
    QDir().mkpath(target);
    bed.configureFolderTarget(target);
    // Taken after the folder is made and before the run, so any file the run adds, removes or
    // resizes in the user's target changes the listing.
    const QStringList before = listing(target);

    const PhotosFinished run = bed.run();
    const std::string all = run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << all;
    EXPECT_TRUE(run.lines.contains(QStringLiteral("all checks passed"))) << all;
    EXPECT_TRUE(run.lines.contains(QStringLiteral("start library=%1 entry=%2 photos=0 syncConfigured=true")
                                       .arg(bed.library, bed.entryID)))
        << all;
    EXPECT_TRUE(run.lines.contains(
        QStringLiteral("a sync target is set up: tombstoning through the store only (no sync request)")))
        << all;
    // Nothing of the run reached the user's own target.
    EXPECT_EQ(listing(target), before);

    const QString work = bed.workFolder(run);
    ASSERT_FALSE(work.isEmpty()) << all;
    expectTombstonesEverywhere(bed, work);
}

TEST(PhotosSelfTestRunTest, AnEntryWithAPhotoOfItsOwnKeepsItThroughTheRunUntilTheDelete)
{
    PhotosRunBed bed;
    bed.addEarlierPhoto();
    const PhotosFinished run = bed.run();
    const std::string all = run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << all;
    EXPECT_TRUE(run.lines.contains(QStringLiteral("all checks passed"))) << all;
    EXPECT_TRUE(run.lines.contains(QStringLiteral("start library=%1 entry=%2 photos=1 syncConfigured=false")
                                       .arg(bed.library, bed.entryID)))
        << all;
    // The earlier photo is listed first and counted in the strip; only the
    // two new ones are examined, and the first new one is removed.
    EXPECT_EQ(
        run.lines
            .filter(QRegularExpression(QStringLiteral(
                "^ok controller added 2 photos \\(entry.json lists \\[(\"[^\"]+\", ){2}\"[^\"]+\"\\]\\)$")))
            .size(),
        1)
        << all;
    // The counts follow from one earlier photo: 1 + 2 = 3 after adding, then 2 once one of the new
    // ones is removed. The sync folder must list the same two.
    EXPECT_TRUE(run.lines.contains(QStringLiteral("ok strip shows 3 thumbnails (3 decoded)"))) << all;
    EXPECT_TRUE(run.lines.contains(QStringLiteral("ok strip shows 2 thumbnail(s)"))) << all;
    EXPECT_EQ(run.lines
                  .filter(QRegularExpression(
                      QStringLiteral("^ok remote attachments \\[\"[^\"]+\", \"[^\"]+\"\\]$")))
                  .size(),
              1)
        << all;
    const QString work = bed.workFolder(run);
    ASSERT_FALSE(work.isEmpty()) << all;
    expectTombstonesEverywhere(bed, work);
}

} // namespace

} // namespace jg
