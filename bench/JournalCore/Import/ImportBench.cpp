// Reading an export runs while the import sheet waits, before the user sees
// what an import would write. A large Day One export (years of entries, a
// thousand photos) must read in well under a second, and the reader's own
// work must stay small beside the JSON parse and the folder listings that no
// reader can avoid.
//
// The whole import (prepare, plan, run) of a generated export with real media
// is measured beside its raw cost: creating the same number of entries in the
// store and copying the export's media with cp. A second run over the same
// export, where every item is skipped, must stay well under a second.
#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Import/DayOneImporter.h"
#include "JournalCore/Import/JournalImport.h"
#include "JournalCore/Library/EntryStore.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

// The read benchmark compares the number of items read with this count, so the generator must
// write exactly this many entries.
constexpr int entryCount = 5000;
// Entries 0, 5, 10 and so on get a photo: 5000 / 5 = 1000.
constexpr int photoEveryNth = 5;      // 1,000 photos
// 25 is a multiple of 5, so an entry with a recording also has a photo; entry 25 has both, entry
// 30 only a photo.
constexpr int recordingEveryNth = 25; // 200 recordings

// Opening for writing creates the file, or empties one that exists, and the destructor closes it.
// The result is an empty file, so this export has media names to find but no media bytes.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

QString md5Of(const char* kind, int index)
{
    return QStringLiteral("%1%2").arg(QString::fromLatin1(kind)).arg(index, 28, 16, QLatin1Char('0'));
}

// An export of 5,000 entries over three time zones, every fifth with a photo
// linked from its text and every twenty-fifth with a recording, made once.
const QString& generatedExport()
{
    // The three statics are initialised in this order on the first call and kept until the program
    // ends: the folder must exist before the lambda fills it, and the path depends on whether that
    // worked. The folder is deleted at exit.
    static QTemporaryDir folder;
    static const bool made = [] {
        const QString root = folder.path();
        if (!QDir().mkpath(root + QStringLiteral("/photos")) ||
            !QDir().mkpath(root + QStringLiteral("/audios"))) {
            return false;
        }
        const char* zones[] = {"Asia/Jakarta", "Europe/Berlin", "America/St_Johns"};
        QJsonArray entries;
        for (int i = 0; i < entryCount; ++i) {
            // Entries lie 47,000 seconds (about 13 hours) apart, so the last one, 4999 * 47,000 s
            // after the first, falls in June 2022. The index is widened to 64 bits before it is
            // multiplied.
            const QDateTime created =
                QDateTime(QDate(2015, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(i) * 47000);
            QString text =
                QStringLiteral("# Day %1\n\nWalked to the market and bought coffee\\. The rain "
                               "stopped in the afternoon, so we sat outside for a while and talked "
                               "about the trip\\.\n\nTomorrow: call the bank, write to Ana.")
                    .arg(i);
            QJsonObject entry{
                {"uuid", QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'))},
                {"creationDate", created.toString(Qt::ISODate)},
                {"timeZone", QString::fromLatin1(zones[i % 3])},
                {"tags", QJsonArray{"daily", i % 2 ? "walk" : "work"}},
                {"starred", i % 7 == 0},
            };
            // The entry's text links the photo by its identifier, while the file on disk is named
            // after the md5; the JSON object ties the two together.
            if (i % photoEveryNth == 0) {
                const QString identifier = md5Of("id", i);
                const QString md5 = md5Of("ph", i);
                text += QStringLiteral("\n\n![](dayone-moment://%1)").arg(identifier);
                entry.insert(
                    "photos",
                    QJsonArray{QJsonObject{
                        {"identifier", identifier}, {"md5", md5}, {"type", "jpeg"}, {"orderInEntry", 0}}});
                if (!touch(root + QStringLiteral("/photos/") + md5 + QStringLiteral(".jpeg"))) {
                    return false;
                }
            }
            if (i % recordingEveryNth == 0) {
                const QString md5 = md5Of("au", i);
                entry.insert("audios", QJsonArray{QJsonObject{{"identifier", md5Of("ia", i)},
                                                              {"md5", md5},
                                                              {"format", "m4a"},
                                                              {"duration", 93.5},
                                                              {"transcription", "Spoken on the way home."}}});
                if (!touch(root + QStringLiteral("/audios/") + md5 + QStringLiteral(".m4a"))) {
                    return false;
                }
            }
            // Inserted last because the object takes a copy of the text: put in before the photo
            // branch, it would lack the link added there.
            entry.insert("text", text);
            entries.append(entry);
        }
        QFile json(root + QStringLiteral("/Journal.json"));
        return json.open(QIODevice::WriteOnly) &&
               json.write(QJsonDocument(QJsonObject{{"entries", entries}}).toJson()) > 0;
    }();
    // An empty path tells the callers that the export could not be made. The failure is kept too,
    // so a later call does not try again.
    static const QString path = made ? folder.path() : QString();
    return path;
}

// The export is made before the loop, which is the only part timed. The library may call this
// function several times to settle on an iteration count, and the later calls find the export
// ready.
void BM_DayOneReadOfFiveThousandEntries(benchmark::State& state)
{
    const QString& root = generatedExport();
    if (root.isEmpty()) {
        state.SkipWithError("could not lay out the export");
        return;
    }
    for (auto _ : state) {
        const jg::ImportContents contents = jg::DayOneImporter::read(root);
        // An incomplete read would look fast, so it counts as an error. SkipWithError does not
        // leave the loop by itself, hence the return.
        if (contents.items.size() != entryCount || !contents.problems.isEmpty()) {
            state.SkipWithError("the export was not read whole");
            return;
        }
        benchmark::DoNotOptimize(contents);
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(BM_DayOneReadOfFiveThousandEntries)->Unit(benchmark::kMillisecond);

// Counts what readdir yields, "." and ".." included, so a folder of 1000 photos gives 1002. The
// number only has to make the listing happen; a folder that cannot be opened gives 0.
int listedNames(const QString& folder)
{
    int count = 0;
    if (DIR* listing = ::opendir(QFile::encodeName(folder).constData())) {
        while (::readdir(listing) != nullptr) {
            ++count;
        }
        ::closedir(listing);
    }
    return count;
}

// What any reader pays: the file read and parsed, each media folder listed.
void BM_DayOneRawCostOfTheSameExport(benchmark::State& state)
{
    const QString& root = generatedExport();
    if (root.isEmpty()) {
        state.SkipWithError("could not lay out the export");
        return;
    }
    // The file is opened, read and parsed anew in each pass, as a reader would have to do.
    for (auto _ : state) {
        QFile json(root + QStringLiteral("/Journal.json"));
        if (!json.open(QIODevice::ReadOnly)) {
            state.SkipWithError("could not read the export");
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(json.readAll());
        benchmark::DoNotOptimize(document);
        benchmark::DoNotOptimize(listedNames(root + QStringLiteral("/photos")) +
                                 listedNames(root + QStringLiteral("/audios")));
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(BM_DayOneRawCostOfTheSameExport)->Unit(benchmark::kMillisecond);

// MARK: - A whole import

constexpr int importedEntryCount = 5000;
// Entries 0 to 799 have a photo, 800 to 999 a recording, and the other 4000 are text alone; none
// has both. That makes 800 * 200 KB + 200 * 1 MB, about 360 MB.
constexpr int photoEntries = 800;     // each with a 200 KB JPEG
constexpr int recordingEntries = 200; // each with a 1 MB recording

// True only when the whole array was accepted; a short write counts as a failure.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A JPEG of noise, about 200 KB, as a phone photo of that size would be.
QByteArray noisePhoto()
{
    QImage image(560, 420, QImage::Format_RGB32);
    // A fixed seed gives the same pixels in each run, so timings of different runs compare the
    // same work. Noise compresses badly, which is how so small an image reaches the wanted size.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, random.generate());
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 90);
    return bytes;
}

QByteArray noiseRecording()
{
    // The bytes may start uninitialised because fillRange overwrites them all: 1,048,576 / 4 =
    // 262,144 words with none left over.
    QByteArray bytes(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(11);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// The export, made once, in the same folder as the libraries imported into.
const QString& mediaExport()
{
    static QTemporaryDir folder;
    static const bool made = [] {
        // The export gets a subfolder of its own, so that the libraries and copies the benchmarks
        // create beside it never become part of it.
        const QString root = folder.path() + QStringLiteral("/export");
        if (!QDir().mkpath(root + QStringLiteral("/photos")) ||
            !QDir().mkpath(root + QStringLiteral("/audios"))) {
            return false;
        }
        const QByteArray photo = noisePhoto();
        const QByteArray recording = noiseRecording();
        QJsonArray entries;
        for (int i = 0; i < importedEntryCount; ++i) {
            // Steps of 61,000 seconds (about 17 hours) spread the entries from January 2012 to
            // August 2021.
            const QDateTime created =
                QDateTime(QDate(2012, 1, 1), QTime(7, 0), Qt::UTC).addSecs(qint64(i) * 61000);
            QJsonObject entry{
                {"uuid", QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'))},
                {"creationDate", created.toString(Qt::ISODate)},
                {"timeZone", "Europe/Berlin"},
                {"tags", QJsonArray{"daily"}},
                {"text", QStringLiteral("Day %1. Walked to the market and bought coffee. The rain stopped "
                                        "in the afternoon, so we sat outside for a while.")
                             .arg(i)},
            };
            if (i < photoEntries) {
                const QString md5 = md5Of("ph", i);
                entry.insert("photos", QJsonArray{QJsonObject{
                                           {"identifier", md5Of("id", i)}, {"md5", md5}, {"type", "jpeg"}}});
                if (!writeBytes(root + QStringLiteral("/photos/") + md5 + QStringLiteral(".jpeg"), photo)) {
                    return false;
                }
            } else if (i < photoEntries + recordingEntries) {
                const QString md5 = md5Of("au", i);
                entry.insert("audios", QJsonArray{QJsonObject{{"identifier", md5Of("ia", i)},
                                                              {"md5", md5},
                                                              {"format", "m4a"},
                                                              {"duration", 64.0},
                                                              {"transcription", "Spoken on the way home."}}});
                if (!writeBytes(root + QStringLiteral("/audios/") + md5 + QStringLiteral(".m4a"),
                                recording)) {
                    return false;
                }
            }
            entries.append(entry);
        }
        // The result is kept in a variable because the sync has to come after this write and
        // before the return.
        const bool written = writeBytes(root + QStringLiteral("/Journal.json"),
                                        QJsonDocument(QJsonObject{{"entries", entries}}).toJson());
        // The export's 360 MB go to disk now: otherwise the first fsync of
        // whichever benchmark runs first would pay for writing them back.
        ::sync();
        return written;
    }();
    // This is the parent folder, not the export: callers add "/export" to it, or the name of their
    // own library.
    static const QString path = made ? folder.path() : QString();
    return path;
}

// Both import benchmarks use these options, and the repeated import passes the same ones as its
// first, so only what the store already holds differs between those runs.
jg::ImportOptions importOptions()
{
    return jg::ImportOptions(
        false, QStringLiteral("bench"), nullptr,
        [](const QString& path) { return std::optional<QString>(jg::FileDigest::sha256(path)); }, nullptr,
        20);
}

bool removeFolder(const QString& folder)
{
    return QDir(folder).removeRecursively();
}

// Each pass imports into a library that does not exist yet. Prepare, plan and run are all timed;
// deleting the library afterwards is not.
void BM_ImportOfFiveThousandEntriesWithMedia(benchmark::State& state)
{
    const QString& base = mediaExport();
    if (base.isEmpty()) {
        state.SkipWithError("could not lay out the export");
        return;
    }
    const QString libraryFolder = base + QStringLiteral("/library");
    for (auto _ : state) {
        const auto prepared =
            jg::JournalImport::prepare(jg::ImportFormat::dayOne, base + QStringLiteral("/export"));
        jg::ImportReport report{jg::ImportFormat::dayOne};
        {
            // The inner block ends the store's life before its folder is deleted below. The report
            // is declared outside the block.
            jg::EntryStore store(libraryFolder);
            // The plan is made before the run, while the library is still empty, so it must count
            // all 5000 entries as new.
            const jg::ImportPlan plan = prepared->plan(&store);
            report = prepared->run(store, importOptions(), nullptr, {});
            if (plan.entries != importedEntryCount || report.created() != importedEntryCount ||
                report.photos != photoEntries || report.voiceEntries != recordingEntries) {
                state.SkipWithError("the export was not imported whole");
                return;
            }
        }
        // Without the removal the next pass would meet entries already imported. The sync keeps
        // the disk work of deleting out of the next pass's time.
        state.PauseTiming();
        removeFolder(libraryFolder);
        ::sync();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * importedEntryCount);
}
// A fixed count keeps the library from repeating so heavy a pass until it has enough samples. Wall
// time is used because much of the work is waiting for the disk, which CPU time leaves out.
BENCHMARK(BM_ImportOfFiveThousandEntriesWithMedia)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// What no import can avoid: as many entries created through the store, and
// the export's media copied by the system's cp.
void BM_ImportRawCostOfTheSameExport(benchmark::State& state)
{
    const QString& base = mediaExport();
    if (base.isEmpty()) {
        state.SkipWithError("could not lay out the export");
        return;
    }
    const QString libraryFolder = base + QStringLiteral("/raw-library");
    const QString mediaCopy = base + QStringLiteral("/media-copy");
    const QDateTime created(QDate(2020, 1, 1), QTime(7, 0), Qt::UTC);
    for (auto _ : state) {
        {
            // As in the import benchmark, the store is gone before its folder is removed.
            jg::EntryStore store(libraryFolder);
            for (int i = 0; i < importedEntryCount; ++i) {
                store.createText(
                    QStringLiteral("Walked to the market and bought coffee. The rain stopped in the "
                                   "afternoon, so we sat outside for a while."),
                    created, false, QStringLiteral("bench"));
            }
        }
        // With two source folders cp needs an existing target folder; they end up in
        // media-copy/photos and media-copy/audios.
        QDir().mkpath(mediaCopy);
        const int copied = QProcess::execute(QStringLiteral("cp"),
                                             {QStringLiteral("-r"), base + QStringLiteral("/export/photos"),
                                              base + QStringLiteral("/export/audios"), mediaCopy});
        // Not only cp's own exit code: QProcess::execute gives a negative value when the program
        // cannot be started or crashes.
        if (copied != 0) {
            state.SkipWithError("cp failed");
            return;
        }
        state.PauseTiming();
        removeFolder(libraryFolder);
        removeFolder(mediaCopy);
        ::sync();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * importedEntryCount);
}
// cp runs in another process, whose CPU time this one is not charged for; only wall time includes
// the copying.
BENCHMARK(BM_ImportRawCostOfTheSameExport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A second import of the same export: every item is already imported.
void BM_ImportAgainWhenEverythingIsImported(benchmark::State& state)
{
    const QString& base = mediaExport();
    if (base.isEmpty()) {
        state.SkipWithError("could not lay out the export");
        return;
    }
    const QString libraryFolder = base + QStringLiteral("/imported-library");
    // Prepared once, outside the loop, so the timed part is the run alone and not the reading of
    // the export.
    const auto prepared =
        jg::JournalImport::prepare(jg::ImportFormat::dayOne, base + QStringLiteral("/export"));
    jg::EntryStore store(libraryFolder);
    // The benchmark library calls this function more than once; the library
    // stays imported from the first call on.
    const jg::ImportReport first = prepared->run(store, importOptions(), nullptr, {});
    // The first call gives 5000 created + 0 already imported, a later call 0 + 5000. The sum is
    // 5000 either way, and anything less means items were lost.
    if (first.created() + first.alreadyImported != importedEntryCount) {
        state.SkipWithError("the first import was not whole");
        return;
    }
    for (auto _ : state) {
        const jg::ImportReport report = prepared->run(store, importOptions(), nullptr, {});
        // Each item must be recognised as already imported; otherwise the loop would be timing new
        // imports rather than skips.
        if (report.alreadyImported != importedEntryCount) {
            state.SkipWithError("an item was imported twice");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * importedEntryCount);
}
BENCHMARK(BM_ImportAgainWhenEverythingIsImported)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
