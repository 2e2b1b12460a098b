#include "GeneratedLibrary.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Library/EntryStore.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace jg::bench {

Entry generatedEntry(int index)
{
    // In UTC as such, as a record read from disk gives it: a date-time in a
    // time zone asks the zone whenever it is compared, and would make every
    // view over the journal look slower than it is.
    const QDateTime created =
        QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC).addSecs(index * 9'137LL);
    QString raw;
    while (raw.size() < 800) {
        raw += QStringLiteral("So today I walked along the river, thought about the week ahead and the call "
                              "with Sam, and um, I think I should start earlier. ");
    }
    QString tidy = raw.left(700);
    const QString id =
        EntryID::make(created, QTimeZone::utc(), QStringLiteral("b%1").arg(index, 5, 10, QChar(u'0')));
    PipelineState pipeline{PipelineStage::done, std::nullopt, 0, std::nullopt, created.addSecs(40)};
    AttachmentInfo photo{QStringLiteral("image-1.jpg"),
                         QStringLiteral("image"),
                         1'204'332,
                         QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"),
                         4032,
                         3024,
                         created.addSecs(60),
                         QStringLiteral("image/jpeg")};
    return Entry(
        entrySchemaVersion, id, created, created.addSecs(45), 3, index % 50 == 0,
        QStringLiteral("A walk by the river"), EntrySource::voice, QStringLiteral("mac"), 74.2,
        QStringLiteral("en"),
        AudioInfo{QStringLiteral("audio.m4a"), 1'187'000,
                  QStringLiteral("2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae")},
        {photo}, Transcript{raw, tidy, QStringLiteral("elevenlabs")},
        QStringLiteral("A morning walk and a plan to start the day earlier."),
        {QStringLiteral("walk"), QStringLiteral("river"), QStringLiteral("plans")}, QStringLiteral("calm"),
        pipeline);
}

QString generatedLibrary(const QString& folder, int count)
{
    return writtenLibrary(folder, QStringLiteral(".bench-complete-with-renderings"), count, generatedEntry);
}

QString writtenLibrary(const QString& folder, const QString& markerName, int count,
                       const std::function<Entry(int)>& makeEntry)
{
    const QString marker = folder + u'/' + markerName;
    if (QFile::exists(marker)) {
        return folder;
    }
    QDir(folder).removeRecursively();
    // Written directly rather than through the store's durable save: ten
    // thousand flushes to disk would make the set-up slower than the runs.
    EntryStore store(folder);
    for (int index = 0; index < count; ++index) {
        const Entry entry = makeEntry(index);
        const QString entryFolder = store.entryFolderURL(entry.id);
        QDir().mkpath(entryFolder);
        // The rendering after the record, as a save writes them: an older one
        // would be written again by the clean-up after the store's first
        // listing.
        QFile file(entryFolder + QStringLiteral("/entry.json"));
        QFile rendering(entryFolder + QStringLiteral("/entry.md"));
        if (!file.open(QIODevice::WriteOnly) || !rendering.open(QIODevice::WriteOnly)) {
            qFatal("cannot write the benchmark library in %s", qPrintable(folder));
        }
        file.write(JSONCoding::encode(entry));
        file.close();
        rendering.write(MarkdownRenderer::render(entry, QStringLiteral("attachments")).toUtf8());
    }
    QFile(marker).open(QIODevice::WriteOnly);
    return folder;
}

QString benchLibraryFolder(const QString& name)
{
    const QString configured = qEnvironmentVariable("JG_BENCH_LIBRARY");
    return configured.isEmpty() ? QDir::tempPath() + u'/' + name : configured;
}

qint64 entryFilesSize(const QString& library)
{
    qint64 total = 0;
    QDirIterator files(library + QStringLiteral("/entries"), {QStringLiteral("entry.json")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        total += QFileInfo(files.next()).size();
    }
    return total;
}

} // namespace jg::bench
