// Reading an export runs while the import sheet waits, before the user sees
// what an import would write. A large Day One export (years of entries, a
// thousand photos) must read in well under a second, and the reader's own
// work must stay small beside the JSON parse and the folder listings that no
// reader can avoid.
#include "JournalCore/Import/DayOneImporter.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

constexpr int entryCount = 5000;
constexpr int photoEveryNth = 5;      // 1,000 photos
constexpr int recordingEveryNth = 25; // 200 recordings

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
            entry.insert("text", text);
            entries.append(entry);
        }
        QFile json(root + QStringLiteral("/Journal.json"));
        return json.open(QIODevice::WriteOnly) &&
               json.write(QJsonDocument(QJsonObject{{"entries", entries}}).toJson()) > 0;
    }();
    static const QString path = made ? folder.path() : QString();
    return path;
}

void BM_DayOneReadOfFiveThousandEntries(benchmark::State& state)
{
    const QString& root = generatedExport();
    if (root.isEmpty()) {
        state.SkipWithError("could not lay out the export");
        return;
    }
    for (auto _ : state) {
        const jg::ImportContents contents = jg::DayOneImporter::read(root);
        if (contents.items.size() != entryCount || !contents.problems.isEmpty()) {
            state.SkipWithError("the export was not read whole");
            return;
        }
        benchmark::DoNotOptimize(contents);
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(BM_DayOneReadOfFiveThousandEntries)->Unit(benchmark::kMillisecond);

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

} // namespace
