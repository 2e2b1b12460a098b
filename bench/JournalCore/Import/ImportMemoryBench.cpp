// Preparing an import reads an export the user chose, often a zip archive,
// which is outside input: memory must follow what the import will hold, not
// what the export's bytes can be made to cost. A few hundred kilobytes of zip
// can hold a Journal.json of a hundred megabytes of tiny entries, or one page
// of "<p>x</p>" sixty megabytes long; both must be refused in little memory,
// while realistic exports read in a fraction of a second.
//
// Each case prepares its archive in a child process of its own, so that no
// case's peak resident size hides another's; the benchmark reports the
// child's peak (getrusage ru_maxrss) and the time `prepare` took. A child
// starts from a copy of its parent, whose resident size counts towards the
// child's peak, so the archives are made by children too and the parent stays
// small. The tiny export shows the fixed base every child pays.
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Import/ImportModel.h"
#include "JournalCore/Import/JournalImport.h"
#include "support/BenchMain.h"
#include "support/ZipFixtures.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace {

const char* const makeFlag = "--make-archive";
const char* const prepareFlag = "--prepare";

// MARK: - The archives

QByteArray dayOneEntry(int index, const QByteArray& text)
{
    const QDateTime created =
        QDateTime(QDate(2015, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(index) * 47000);
    return R"({"uuid":")" + QByteArray::number(index, 16).rightJustified(32, '0') + R"(","creationDate":")" +
           created.toString(Qt::ISODate).toLatin1() + R"(","text":")" + text + "\"}";
}

void makeTinyExport(const QString& zip)
{
    jg::test::ZipBuilder(zip).file("Journal.json", R"({"entries":[)" + dayOneEntry(0, "x") + "]}").close();
}

// 100 MB of one entry of one letter: 1.6 million of them, in a zip of a few
// hundred kilobytes.
void makeDayOneBomb(const QString& zip)
{
    const QByteArray entry = R"({"uuid":"","creationDate":"2023-03-05T23:30:00Z","text":"x"})";
    const QByteArray json =
        R"({"entries":[)" + entry + QByteArray("," + entry).repeated(100'000'000 / (entry.size() + 1)) + "]}";
    jg::test::ZipBuilder(zip).file("Journal.json", json).folder("photos/").close();
}

// One page of 60 MB of "<p>x</p>".
void makeAppleJournalBomb(const QString& zip)
{
    const QByteArray page = "<html><body><div class=\"pageHeader\">Monday, 1 January 2024</div>"
                            "<div class=\"bodyText\">" +
                            QByteArray("<p>x</p>").repeated(60'000'000 / 8) + "</div></body></html>";
    jg::test::ZipBuilder(zip)
        .file("index.html", "<html></html>")
        .file("Entries/2024-01-01.html", page)
        .close();
}

// 5,000 entries of a few paragraphs over three zones, with Day One's rich
// text beside each, every fifth with a photo linked from its text and every
// twenty-fifth with a recording.
void makeRealisticDayOne(const QString& zip)
{
    jg::test::ZipBuilder builder(zip);
    const char* zones[] = {"Asia/Jakarta", "Europe/Berlin", "America/St_Johns"};
    QByteArray json = R"({"metadata":{"version":"1.0"},"entries":[)";
    for (int i = 0; i < 5000; ++i) {
        QByteArray entry = dayOneEntry(i, "# Day " + QByteArray::number(i) +
                                              "\\n\\nWalked to the market and bought coffee\\\\. The rain "
                                              "stopped in the afternoon, so we sat outside for a while and "
                                              "talked about the trip\\\\.\\n\\nTomorrow: call the bank.");
        entry.chop(1);
        entry += R"(,"timeZone":")" + QByteArray(zones[i % 3]) + R"(","tags":["daily","walk"])";
        entry += R"(,"richText":"{\"contents\":[{\"text\":\"Walked to the market and bought coffee.\"}]}")";
        if (i % 5 == 0) {
            const QByteArray md5 = "ph" + QByteArray::number(i).rightJustified(30, '0');
            entry += R"(,"photos":[{"identifier":"P)" + QByteArray::number(i) + R"(","md5":")" + md5 +
                     R"(","type":"jpeg","orderInEntry":0}])";
            builder.file("photos/" + md5 + ".jpeg", "jpeg");
        }
        if (i % 25 == 0) {
            const QByteArray md5 = "au" + QByteArray::number(i).rightJustified(30, '0');
            entry += R"(,"audios":[{"identifier":"R)" + QByteArray::number(i) + R"(","md5":")" + md5 +
                     R"(","format":"m4a","duration":93.5,"transcription":"Spoken on the way home."}])";
            builder.file("audios/" + md5 + ".m4a", "m4a");
        }
        json += (i ? "," : "") + entry + "}";
    }
    builder.file("Journal.json", json + "]}");
}

// 2,000 pages of an Apple Journal export, a few paragraphs and a photo each.
void makeRealisticAppleJournal(const QString& zip)
{
    jg::test::ZipBuilder builder(zip);
    builder.file("index.html", "<html></html>").file("Resources/IMG_0001.jpg", "jpeg");
    for (int i = 0; i < 2000; ++i) {
        const QDate day = QDate(2024, 1, 1).addDays(i / 2);
        const QByteArray name = day.toString(Qt::ISODate).toLatin1() + "_Walk_" + QByteArray::number(i);
        builder.file("Entries/" + name + ".html",
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + name +
                         "</title><style>body{font-family:sans-serif}</style></head><body>"
                         "<div class=\"pageHeader\">" +
                         day.toString(QStringLiteral("dddd, d MMMM yyyy")).toLatin1() +
                         "</div><div class=\"title\">Evening walk</div><div class=\"assetGrid\">"
                         "<div class=\"gridItem assetType_photo\" id=\"P" +
                         QByteArray::number(i) +
                         "\"><img src=\"../Resources/IMG_0001.jpg\"></div></div><div class=\"bodyText\">" +
                         QByteArray("<p>Walked to the <b>market</b> &amp; bought coffee. The rain stopped in "
                                    "the afternoon.</p>")
                             .repeated(6) +
                         "<ul><li>eggs</li><li>milk</li></ul></div></body></html>");
    }
}

struct Archive {
    const char* name;
    void (*make)(const QString& zip);
};

constexpr Archive archives[] = {
    {"tiny", makeTinyExport},
    {"dayone-bomb", makeDayOneBomb},
    {"applejournal-bomb", makeAppleJournalBomb},
    {"dayone-realistic", makeRealisticDayOne},
    {"applejournal-realistic", makeRealisticAppleJournal},
};

// MARK: - The children

int makeInChild(const char* name, const char* zip)
{
    for (const Archive& archive : archives) {
        if (std::strcmp(archive.name, name) == 0) {
            archive.make(QString::fromLocal8Bit(zip));
            return 0;
        }
    }
    return 2;
}

// Prepares one archive and prints its peak resident size in kilobytes, the
// milliseconds `prepare` took, the number of items and the refusal, if any.
int prepareInChild(const char* format, const char* zip, const char* scratch)
{
    jg::PrivateScratch::setFolderOverride(QString::fromLocal8Bit(scratch));
    const auto importFormat = jg::ImportFormats::fromRawValue(QString::fromLatin1(format));
    if (!importFormat) {
        return 2;
    }
    QString outcome;
    qsizetype items = 0;
    const auto start = std::chrono::steady_clock::now();
    try {
        const auto prepared = jg::JournalImport::prepare(*importFormat, QString::fromLocal8Bit(zip));
        items = prepared->items().size();
        prepared->cleanup();
    } catch (const jg::ImportError& error) {
        outcome = error.errorDescription();
    }
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld %.3f %lld %s\n", usage.ru_maxrss, milliseconds, static_cast<long long>(items),
                outcome.toUtf8().constData());
    return 0;
}

// MARK: - The cases

QTemporaryDir& folder()
{
    static QTemporaryDir shared;
    return shared;
}

// The output of this program run with `arguments`, or nothing when it failed.
std::optional<QString> runChild(const QStringList& arguments)
{
    QProcess child;
    child.start(QStringLiteral("/proc/self/exe"), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

void prepare(benchmark::State& state, const char* format, const char* archive)
{
    const QString zip = folder().filePath(QString::fromLatin1(archive) + QStringLiteral(".zip"));
    const QString scratch = folder().filePath(QStringLiteral("scratch"));
    if (!QFileInfo::exists(zip) &&
        !runChild({QString::fromLatin1(makeFlag), QString::fromLatin1(archive), zip})) {
        state.SkipWithError("could not make the archive");
        return;
    }
    QDir().mkpath(scratch);
    double peakMegabytes = 0;
    for (auto _ : state) {
        const std::optional<QString> output =
            runChild({QString::fromLatin1(prepareFlag), QString::fromLatin1(format), zip, scratch});
        const QStringList fields = output.value_or(QString()).split(u' ');
        if (fields.size() < 3) {
            state.SkipWithError("the child did not prepare the archive");
            return;
        }
        peakMegabytes = std::max(peakMegabytes, fields[0].toDouble() / 1024.0);
        state.SetIterationTime(fields[1].toDouble() / 1000.0);
        state.counters["items"] = fields[2].toDouble();
        state.SetLabel(fields.size() > 3 ? fields.mid(3).join(u' ').toStdString() : std::string("read"));
    }
    state.counters["peak_MB"] = peakMegabytes;
    state.counters["zip_KB"] = double(QFileInfo(zip).size()) / 1024.0;
}

void PrepareTinyExport(benchmark::State& state)
{
    prepare(state, "dayOne", "tiny");
}
void PrepareDayOneBombOfTinyEntries(benchmark::State& state)
{
    prepare(state, "dayOne", "dayone-bomb");
}
void PrepareAppleJournalBombOfOneLetterParagraphs(benchmark::State& state)
{
    prepare(state, "appleJournal", "applejournal-bomb");
}
void PrepareRealisticDayOneExport(benchmark::State& state)
{
    prepare(state, "dayOne", "dayone-realistic");
}
void PrepareRealisticAppleJournalExport(benchmark::State& state)
{
    prepare(state, "appleJournal", "applejournal-realistic");
}

BENCHMARK(PrepareTinyExport)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareDayOneBombOfTinyEntries)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareAppleJournalBombOfOneLetterParagraphs)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareRealisticDayOneExport)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareRealisticAppleJournalExport)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], makeFlag) == 0) {
        return makeInChild(argv[2], argv[3]);
    }
    if (argc == 5 && std::strcmp(argv[1], prepareFlag) == 0) {
        return prepareInChild(argv[2], argv[3], argv[4]);
    }
    return jg::bench::runRegisteredBenchmarks(argc, argv);
}
