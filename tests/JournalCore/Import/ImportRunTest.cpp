/*
 * Runs prepared imports into real libraries in temporary folders and checks the report, the stored
 * entries and the import index against each other. Most tests build items by hand, wrap them with
 * prepared() and pass options with a fixed clock; the first goes the whole way from a zipped
 * export. Failures come from file calls handed to both the store and the run, or from export files
 * that are broken or gone. A plan must be made before the run it is compared with, since the run
 * changes what counts as already imported.
 */
#include "JournalCore/Import/ImportRun.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Entries/LanguageCode.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Import/ImportIndex.h"
#include "JournalCore/Import/JournalImport.h"
#include "JournalCore/Import/PreparedImport.h"
#include "JournalCore/Library/EntryStore.h"
#include "support/DayOneSamples.h"
#include "support/EntryStoreFixtures.h"
#include "support/ExportTree.h"
#include "support/FillingDisk.h"
#include "support/ImageFixtures.h"
#include "support/ImportPrinters.h"
#include "support/ZipFixtures.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <thread>

namespace jg {

namespace {

using Kind = ImportProblem::Kind;
using EntryStoreFixtures::readFile;
using test::ExportTree;

// The clock of every run here, so updatedAt can be compared exactly. It is later than the items'
// own times, which keeps the two apart.
const QDateTime stamp = QDateTime(QDate(2026, 1, 2), QTime(10, 0), QTimeZone::utc());

// By default entries are taken as they are and the index is saved every 20 created ones. Tests
// that need a hash, a length probe or other file calls set them on the result.
ImportOptions options(bool tidy = false, qint64 interval = 20)
{
    return ImportOptions(
        tidy, QStringLiteral("import-test"), nullptr, nullptr, [] { return stamp; }, interval);
}

// Minutes run from 0 to 59; QTime is invalid beyond that.
QDateTime at(int minute)
{
    return QDateTime(QDate(2024, 5, 1), QTime(9, minute), QTimeZone::utc());
}

// Without a time of their own items share one instant, so ids must differ by more than the time.
// The label is what a problem names as its item.
ImportItem written(const QString& key, const QString& body, const QDateTime& createdAt = at(0))
{
    ImportItem item;
    item.key = key;
    item.label = QStringLiteral("2024-05-01 ") + key;
    item.createdAt = createdAt;
    item.timeZone = QTimeZone::utc();
    item.body = body;
    return item;
}

// recording is the path of the file and is not checked here, so a test can name a file that is
// deleted later. No transcription and a blank one are different inputs.
ImportItem spoken(const QString& key, const QString& recording, const std::optional<QString>& transcription,
                  const QString& body)
{
    ImportItem item = written(key, body);
    item.audio = ImportMedia{QStringLiteral("R-") + key, recording};
    item.transcription = transcription;
    return item;
}

// Every item the run reported, in order.
struct ProgressLog {
    QList<ImportProgress> steps;
    std::function<void(const ImportProgress&)> callback()
    {
        // The callback holds a pointer to this log, so the log must outlive the run it is given
        // to.
        return [this](const ImportProgress& progress) {
            steps.append(progress);
        };
    }
};

// The entry folders under the library's entries folder (hidden scratch
// folders included), as ids.
QStringList entryFolders(const EntryStore& store)
{
    // Entries lie two levels down, in a folder for the year. Hidden folders are listed too, so an
    // unfinished folder of a failed item makes a comparison with the created ids fail.
    QStringList ids;
    for (const QString& year :
         QDir(store.entriesURL()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        for (const QString& name : QDir(store.entriesURL() + u'/' + year)
                                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            ids.append(name);
        }
    }
    ids.sort();
    return ids;
}

// Works on a copy, so the report's list keeps the order of creation.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A library in a temporary folder, opened with chosen file calls.
class Library {
public:
    explicit Library(const FileSystemCalls* calls = nullptr)
    {
        // An expectation and not an assertion, because GoogleTest's fatal assertions return from
        // the function and cannot be used in a constructor.
        EXPECT_TRUE(m_folder.isValid());
        open(calls);
    }

    EntryStore& store() { return *m_store; }
    void open(const FileSystemCalls* calls)
    {
        // The old store is closed first. Assigning the new one alone would build it while the old
        // one still had the same library open.
        m_store.reset();
        m_store = std::make_unique<EntryStore>(m_folder.path(), EntryStoreOptions{.fileSystem = calls});
    }
    QString indexPath() const { return ImportIndex::url(*m_store); }
    // Loaded from disk at each call, so it shows what was saved and not what a run holds in
    // memory. A problem with loading is dropped.
    ImportIndex index() const { return ImportIndex::load(*m_store).index; }

private:
    QTemporaryDir m_folder;
    // Declared after the folder and so destroyed before it: the store is closed before its files
    // are removed.
    std::unique_ptr<EntryStore> m_store;
};

// The items are handed over directly, so nothing is read from the path. The format gives the
// entries their provider "dayone".
PreparedImport prepared(const QList<ImportItem>& items, const QList<ImportProblem>& problems = {})
{
    return PreparedImport(ImportFormat::dayOne, QStringLiteral("/exports/Journal.json"), items, problems);
}

// Renames onto the import index, counted; the first `failures` of them fail.
class IndexSaves : public FileSystemCalls {
public:
    explicit IndexSaves(int failures = 0) : m_failures(failures) {}

    int rename(const QByteArray& from, const QByteArray& to) const override
    {
        // Counts the moment a new index takes its place, whatever was written before. A refused
        // rename does not count as a save.
        if (to.endsWith("/imports/index.json")) {
            if (m_failures > 0) {
                --m_failures;
                // Fails as the system call would, with errno set and -1 returned, so the caller
                // takes its normal error path.
                errno = EIO;
                return -1;
            }
            ++m_saves;
        }
        return FileSystemCalls::rename(from, to);
    }
    int saves() const { return m_saves; }

private:
    // Both are mutable because the file calls are const, and atomic so that the numbers hold if
    // calls come from more than one thread.
    mutable std::atomic<int> m_failures;
    mutable std::atomic<int> m_saves = 0;
};

// MARK: - A whole export, end to end

// The regular files below `folder`, zipped by their paths inside it.
QString zipped(const QString& folder, const QString& archive)
{
    test::ZipBuilder zip(archive);
    QDirIterator files(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Paths are relative to the folder, so the archive has the layout of the export and not
        // that of this machine.
        zip.file(QDir(folder).relativeFilePath(path).toUtf8(), readFile(path));
    }
    zip.close();
    return archive;
}

TEST(ImportRunTest, ImportsAZippedDayOneExportOnceAndAgainCreatesNothing)
{
    test::RealisticDayOneExport exported;
    const QString archive = zipped(exported.root(), exported.tree().path(QStringLiteral("export.zip")));
    // A zip is unpacked into a work folder that the items' media paths depend on, so cleanup()
    // comes after the last run.
    const std::shared_ptr<PreparedImport> import = JournalImport::prepare(ImportFormat::dayOne, archive);
    ASSERT_TRUE(import->workFolder().has_value());
    Library library;

    // Made while the library is empty, so the counts below compare a forecast with what happened.
    const ImportPlan plan = import->plan(&library.store());
    ImportOptions settings = options();
    settings.fileHash = [](const QString& path) {
        return std::optional<QString>(FileDigest::sha256(path));
    };
    ProgressLog log;
    const ImportReport report = import->run(library.store(), settings, log.callback(), {});

    EXPECT_EQ(plan.entries, 7);
    EXPECT_EQ(report.created(), plan.entries);
    EXPECT_EQ(report.textEntries, plan.textEntries);
    EXPECT_EQ(report.voiceEntries, plan.voiceEntries);
    EXPECT_EQ(report.photos, plan.photos);
    EXPECT_EQ(report.problems, plan.problems);
    EXPECT_EQ(report.failed, 0);
    // The two texts agree only because nothing was imported before and nothing failed; either
    // would add a part to one of them.
    EXPECT_EQ(QStringLiteral("Imported ") + plan.summary(), report.summary());
    EXPECT_TRUE(report.tidyQueued.isEmpty());
    EXPECT_TRUE(report.awaitingTranscription.isEmpty());
    EXPECT_EQ(log.steps.size(), 7);
    // In order: items completed, items in all, entries created, items already imported.
    EXPECT_EQ(log.steps.last(), (ImportProgress{7, 7, 7, 0}));

    struct Expected {
        QString idStart; // the creation time in the item's own zone
        EntrySource source;
        QString title;
        QString raw;
        QString provider;
        QStringList tags;
        // Without a recording the entry must have neither audio nor a tidy text.
        std::optional<QByteArray> recording;
        double duration;
        int photos;
    };
    const QByteArray r1 = test::RealisticDayOneExport::recordingR1;
    const QByteArray r3 = test::RealisticDayOneExport::recordingR3;
    const QList<Expected> expected{
        {"2023-03-06_063000_",
         EntrySource::text,
         "Morning pages",
         "Coffee at the *corner* cafe.\n\nSee the view and  later!\n\n📍 Home Cafe, Bandung · 28 °C",
         "dayone",
         {"coffee", "starred"},
         std::nullopt,
         0,
         2},
        {"2023-03-05_200000_",
         EntrySource::voice,
         "A bold first line",
         "Spoken words\n\n**A bold first line**\nand the rest of it\n\n🌤 0 °C",
         "dayone/transcription",
         {},
         r1,
         61.5,
         0},
        {"",
         EntrySource::voice,
         "Two takes",
         "Second take\n\nTwo takes\nof one song",
         "dayone/transcription",
         {},
         r3,
         12.5,
         0},
        {"2023-03-06_150000_", EntrySource::text, "", "Clips from the day", "dayone", {}, std::nullopt, 0, 0},
        {"2023-03-07_190000_", EntrySource::text, "", "transcript\n\nNote", "dayone", {}, std::nullopt, 0, 0},
        {"2023-04-01_161500_",
         EntrySource::text,
         "",
         "📍 Bandung Station, Indonesia",
         "dayone",
         {},
         std::nullopt,
         0,
         0},
        {"2023-04-03_160000_", EntrySource::text, "", "Platform video", "dayone", {}, std::nullopt, 0, 0},
    };
    // Must stop here on a mismatch, as the loop indexes both lists by the same position.
    ASSERT_EQ(report.createdIDs.size(), expected.size());
    library.store().reload();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Expected& want = expected[i];
        const Entry entry = library.store().load(report.createdIDs[i]);
        SCOPED_TRACE(entry.id.toStdString());
        EXPECT_TRUE(entry.id.startsWith(want.idStart));
        // The entry keeps the time of the export, while updatedAt is the time of the import.
        EXPECT_EQ(entry.createdAt, import->items()[i].createdAt);
        EXPECT_EQ(entry.updatedAt, stamp);
        EXPECT_EQ(entry.source, want.source);
        EXPECT_EQ(entry.pipeline.stage, PipelineStage::done);
        // Without a title of its own an entry is titled by its first six words.
        EXPECT_EQ(entry.title, want.title.isEmpty() ? EntryID::fallbackTitle(entry) : want.title);
        EXPECT_EQ(entry.transcript.raw, want.raw);
        EXPECT_EQ(entry.transcript.provider, want.provider);
        EXPECT_EQ(entry.client, "import-test");
        EXPECT_EQ(entry.tags, want.tags);
        EXPECT_EQ(entry.duration, want.duration);
        EXPECT_EQ(entry.attachments.size(), want.photos);
        if (want.recording) {
            ASSERT_TRUE(entry.audio.has_value());
            EXPECT_EQ(entry.audio->fileName, "audio.m4a");
            EXPECT_EQ(entry.audio->byteSize, want.recording->size());
            EXPECT_EQ(readFile(library.store().audioURL(entry)), *want.recording);
            EXPECT_EQ(entry.audio->sha256, FileDigest::sha256(library.store().audioURL(entry)));
            // A spoken entry that is taken as it is gets its raw text as the tidy one too; a
            // written one has none.
            EXPECT_EQ(entry.transcript.tidy, want.raw);
        } else {
            EXPECT_FALSE(entry.audio.has_value());
            EXPECT_FALSE(entry.transcript.tidy.has_value());
        }
    }
    // The last item is also the latest, so its id is the newest one.
    EXPECT_EQ(report.newestID, report.createdIDs[6]);
    EXPECT_EQ(library.index().items.size(), 7);

    // The same export again: every item is skipped and the index stays as it was.
    const QByteArray indexBytes = readFile(library.indexPath());
    // An index written again with the same content would have the same bytes; the time of change
    // shows that it was not written at all.
    const QDateTime indexTime = QFileInfo(library.indexPath()).lastModified();
    ProgressLog again;
    const ImportReport second = import->run(library.store(), settings, again.callback(), {});
    EXPECT_TRUE(second.createdIDs.isEmpty());
    EXPECT_EQ(second.alreadyImported, 7);
    // The same import object gives another plan now, because the plan asks the library which items
    // it has.
    EXPECT_EQ(import->plan(&library.store()).alreadyImported, 7);
    ASSERT_EQ(again.steps.size(), 7);
    for (qint64 i = 0; i < 7; ++i) {
        // A skipped item is reported like a created one, so progress still reaches the end. The
        // fifth step is 5 of 7, 0 created, 5 skipped.
        EXPECT_EQ(again.steps[i], (ImportProgress{i + 1, 7, 0, i + 1}));
    }
    EXPECT_EQ(readFile(library.indexPath()), indexBytes);
    EXPECT_EQ(QFileInfo(library.indexPath()).lastModified(), indexTime);
    EXPECT_EQ(library.store().listAll().size(), 7);

    // The path is taken before the clean-up, to have something to look for afterwards.
    const QString work = *import->workFolder();
    import->cleanup();
    EXPECT_FALSE(QFileInfo::exists(work));
}

// MARK: - Outcomes

TEST(ImportRunTest, EachKindOfItemGetsTheStageTextTitleAndLanguageOfItsRow)
{
    ExportTree files;
    files.file(QStringLiteral("talk.m4a"), "spoken bytes");
    const QString recording = files.path(QStringLiteral("talk.m4a"));
    // Long enough for the language guess to answer, which is asserted below; a shorter text might
    // give none and make the language rows empty.
    const QString english = QStringLiteral("I think that we will go to the park and then we walk home");
    const QString none = QStringLiteral("none");

    ImportItem titled = written(QStringLiteral("titled"), english);
    // A title is kept with its spaces, while one made of spaces alone counts as no title.
    titled.title = QStringLiteral(" T ");
    ImportItem blankTitle = written(QStringLiteral("blank-title"), english);
    blankTitle.title = QStringLiteral("   ");
    // The positions matter: the end of the test takes items 0, 1 and 3 by number.
    const QList<ImportItem> items{
        spoken(QStringLiteral("voice"), recording, QStringLiteral("  Said this. "),
               QStringLiteral(" Wrote that ")),
        spoken(QStringLiteral("mute"), recording, QStringLiteral(" \n "), QString()),
        written(QStringLiteral("text"), english),
        written(QStringLiteral("empty"), QStringLiteral(" \n ")),
        titled,
        blankTitle,
    };
    const PreparedImport import = prepared(items);

    struct Row {
        const char* key;
        bool tidy;
        PipelineStage stage;
        std::optional<QString> tidyText;
        QString title; // "none": the fallback title of the stored entry
        std::optional<QString> language;
        const char* list; // "tidy", "transcribe" or ""
    };
    // Both parts are trimmed and joined with an empty line between them, the spoken one first.
    const QString spokenRaw = QStringLiteral("Said this.\n\nWrote that");
    // Asked of the same guess that the import is expected to use, so the rows do not fix a certain
    // answer.
    const std::optional<QString> guessed = LanguageGuess::guess(english);
    ASSERT_TRUE(guessed.has_value());
    // Tidying leaves title and language open and puts the entry on the tidy list; without it both
    // are settled at once. Two kinds ignore the setting: a recording without text waits for its
    // transcription, and an empty text is done because there is nothing to tidy. A title from the
    // export is kept even when the entry is to be tidied.
    const QList<Row> rows{
        {"voice", true, PipelineStage::refining, std::nullopt, "", std::nullopt, "tidy"},
        {"voice", false, PipelineStage::done, spokenRaw, none, std::nullopt, ""},
        {"mute", true, PipelineStage::recorded, std::nullopt, "", std::nullopt, "transcribe"},
        {"mute", false, PipelineStage::recorded, std::nullopt, "", std::nullopt, "transcribe"},
        {"text", true, PipelineStage::refining, std::nullopt, "", std::nullopt, "tidy"},
        {"text", false, PipelineStage::done, std::nullopt, none, guessed, ""},
        {"empty", true, PipelineStage::done, std::nullopt, none, std::nullopt, ""},
        {"empty", false, PipelineStage::done, std::nullopt, none, std::nullopt, ""},
        {"titled", true, PipelineStage::refining, std::nullopt, " T ", std::nullopt, "tidy"},
        {"blank-title", false, PipelineStage::done, std::nullopt, none, guessed, ""},
    };
    for (const bool tidy : {true, false}) {
        Library library;
        const ImportReport report = import.run(library.store(), options(tidy), nullptr, {});
        ASSERT_EQ(report.created(), items.size());
        EXPECT_EQ(report.voiceEntries, 2);
        for (const Row& row : rows) {
            if (row.tidy != tidy) {
                continue;
            }
            // All items were created, so an item's place in the list is also the place of its id
            // in the report.
            const qsizetype position =
                std::ranges::find(items, QString::fromLatin1(row.key), &ImportItem::key) - items.begin();
            const QString id = report.createdIDs[position];
            const Entry entry = library.store().load(id);
            SCOPED_TRACE(std::string(row.key) + (tidy ? " tidy" : " as is"));
            EXPECT_EQ(entry.pipeline.stage, row.stage);
            EXPECT_EQ(entry.transcript.tidy, row.tidyText);
            EXPECT_EQ(entry.title, row.title == none ? EntryID::fallbackTitle(entry) : row.title);
            // Without this an empty fallback title would equal an empty stored one and the line
            // above would pass for nothing.
            EXPECT_FALSE(entry.title.isEmpty() && row.title == none);
            EXPECT_EQ(entry.language, row.language);
            // Checked in both directions: an entry must be on the list its row names and off the
            // other.
            EXPECT_EQ(report.tidyQueued.contains(id), QString::fromLatin1(row.list) == u"tidy");
            EXPECT_EQ(report.awaitingTranscription.contains(id),
                      QString::fromLatin1(row.list) == u"transcribe");
        }
    }

    // The joined transcript names where its text came from.
    Library library;
    const ImportReport report = import.run(library.store(), options(), nullptr, {});
    const Entry voice = library.store().load(report.createdIDs[0]);
    EXPECT_EQ(voice.transcript.raw, spokenRaw);
    EXPECT_EQ(voice.transcript.provider, "dayone/transcription");
    EXPECT_EQ(voice.title, "Said this. Wrote that") << "the title's words run on past the spoken paragraph";
    const Entry mute = library.store().load(report.createdIDs[1]);
    // The transcription was blank and there was no body, so nothing is joined and the provider
    // names no transcription.
    EXPECT_EQ(mute.transcript.raw, "");
    EXPECT_EQ(mute.transcript.provider, "dayone");
    EXPECT_EQ(library.store().load(report.createdIDs[3]).duration, 0);
}

TEST(ImportRunTest, ThePlanCountsTheRecordingsTheRunLeavesToBeTranscribed)
{
    ExportTree files;
    files.file(QStringLiteral("talk.m4a"), "spoken bytes");
    const QString recording = files.path(QStringLiteral("talk.m4a"));
    // A transcript; only the page's text, as an Apple Journal page with a
    // recording brings it; nothing at all.
    const PreparedImport import = prepared({
        spoken(QStringLiteral("transcribed"), recording, QStringLiteral("Said this."), QString()),
        spoken(QStringLiteral("page"), recording, std::nullopt, QStringLiteral("Written on the page.")),
        spoken(QStringLiteral("mute"), recording, std::nullopt, QStringLiteral(" \n ")),
    });
    // A plan can be made without a library; the entry counts come from the items alone.
    const ImportPlan plan = import.plan(nullptr);
    EXPECT_EQ(plan.voiceEntries, 3);
    EXPECT_EQ(plan.transcribedVoiceEntries, 1);
    // The three recordings fall into three groups: one transcribed, one with written text only,
    // one to be transcribed. The second is in neither count.
    EXPECT_EQ(plan.voiceEntriesToTranscribe, 1) << "only the recording with no text at all";

    Library library;
    const ImportReport report = import.run(library.store(), options(), nullptr, {});
    ASSERT_EQ(report.created(), 3);
    // The run must leave exactly as many recordings waiting as the plan announced.
    EXPECT_EQ(report.awaitingTranscription.size(), plan.voiceEntriesToTranscribe);
    const Entry page = library.store().load(report.createdIDs[1]);
    EXPECT_EQ(page.pipeline.stage, PipelineStage::done) << "kept with the page's text";
    EXPECT_EQ(page.transcript.raw, "Written on the page.");
}

TEST(ImportRunTest, RecordingsKeepTheirKindInTheNameAndTheirLengthFromTheExportOrTheProbe)
{
    // The ending is put in lower case and stripped of what is not a letter or digit, so "o-g_g"
    // gives "ogg". "mp4" becomes "m4a", and so does an ending that is missing or has nothing left,
    // as "!!".
    const QList<std::pair<const char*, const char*>> names{
        {"/e/x.MP3", "audio.mp3"},   {"/e/x.AAC", "audio.aac"}, {"/e/x.mp4", "audio.m4a"},
        {"/e/x.M4A", "audio.m4a"},   {"/e/x", "audio.m4a"},     {"/e/x.!!", "audio.m4a"},
        {"/e/x.o-g_g", "audio.ogg"},
    };
    for (const auto& [path, name] : names) {
        EXPECT_EQ(PreparedImport::audioFileName(QString::fromUtf8(path)), name) << path;
    }

    ExportTree files;
    files.file(QStringLiteral("stream.aac"), "adts bytes");
    const QString recording = files.path(QStringLiteral("stream.aac"));
    ImportItem given = spoken(QStringLiteral("given"), recording, QStringLiteral("Hello"), QString());
    given.audioDuration = 7;
    // Has no length set, in contrast to the one below, whose length is there but below zero.
    ImportItem unknown = spoken(QStringLiteral("unknown"), recording, QStringLiteral("Hello"), QString());
    ImportItem negative = spoken(QStringLiteral("negative"), recording, QStringLiteral("Hello"), QString());
    negative.audioDuration = -3;
    const PreparedImport import = prepared({given, unknown, negative});

    struct Case {
        const char* name;
        ImportOptions::DurationProbe probe;
        QList<double> durations;
    };
    // Filled by the probe of the second case through a reference, so it has to be emptied before
    // each case.
    QStringList probed;
    const QList<Case> cases{
        {"without a probe", nullptr, {7, 0, 0}},
        {"with a probe",
         [&](const QString& path) {
             probed.append(path);
             return std::optional<double>(42.5);
         },
         {7, 42.5, 42.5}},
        {"with a probe that cannot tell", [](const QString&) { return std::optional<double>(); }, {7, 0, 0}},
        {"with a probe that answers less than nothing",
         [](const QString&) { return std::optional<double>(-1); },
         {7, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library library;
        ImportOptions settings = options();
        settings.audioDuration = c.probe;
        probed.clear();
        const ImportReport report = import.run(library.store(), settings, nullptr, {});
        ASSERT_EQ(report.created(), 3);
        for (qsizetype i = 0; i < 3; ++i) {
            const Entry entry = library.store().load(report.createdIDs[i]);
            // A length from the export wins over the probe. A missing or negative one asks the
            // probe, and if that has no answer or says -1, the length is 0.
            EXPECT_EQ(entry.duration, c.durations[i]);
            EXPECT_EQ(entry.audio->fileName, "audio.aac");
            EXPECT_EQ(readFile(library.store().audioURL(entry)), "adts bytes");
        }
        // True for the case that records its calls. Two calls are expected for three items, as the
        // one with a length of 7 needs no probe.
        if (c.probe && c.durations[1] == 42.5) {
            // Only the copy in the library is measured, never the export's
            // file: the copy in the entry's folder before it went into place.
            ASSERT_EQ(probed.size(), 2);
            EXPECT_TRUE(probed[0].startsWith(library.store().entriesURL() + u'/')) << probed[0].toStdString();
            EXPECT_TRUE(probed[0].endsWith(QStringLiteral("/audio.aac"))) << probed[0].toStdString();
        }
    }
}

// MARK: - The index

TEST(ImportRunTest, RepeatedKeysAndPurgedEntriesFollowTheIndex)
{
    const PreparedImport twice = prepared({written(QStringLiteral("k"), QStringLiteral("First")),
                                           written(QStringLiteral("k"), QStringLiteral("Second"))});
    Library library;
    // The plan counts both items because neither key is in the library yet. The run records the
    // first key as it goes, so the second item finds it taken.
    EXPECT_EQ(twice.plan(&library.store()).entries, 2);
    const ImportReport report = twice.run(library.store(), options(), nullptr, {});
    ASSERT_EQ(report.created(), 1);
    EXPECT_EQ(report.alreadyImported, 1);
    EXPECT_EQ(library.store().load(report.createdIDs[0]).transcript.raw, "First");

    // Only marked deleted: still imported. Purged: made again, and the new id recorded.
    library.store().markDeleted(report.createdIDs[0], stamp);
    // Both items carry the key of the one entry, so one entry that is marked deleted accounts for
    // 2.
    EXPECT_EQ(twice.plan(&library.store()).alreadyImported, 2);
    library.store().purge(report.createdIDs[0]);
    const ImportReport again = twice.run(library.store(), options(), nullptr, {});
    ASSERT_EQ(again.created(), 1);
    // The index still held the old id, but its entry was gone, so the first item was made anew and
    // the second skipped again.
    EXPECT_NE(again.createdIDs[0], report.createdIDs[0]);
    EXPECT_EQ(library.index().items.value(QStringLiteral("k")), again.createdIDs[0]);
}

TEST(ImportRunTest, TheIndexIsSavedEveryIntervalAndAtTheEnd)
{
    QList<ImportItem> items;
    for (int i = 0; i < 45; ++i) {
        items.append(written(QStringLiteral("item-%1").arg(i), QStringLiteral("Entry %1").arg(i)));
    }
    struct Case {
        qint64 interval;
        qsizetype items;
        int saves;
    };
    // 45 items at 20 save after 20, after 40 and at the end. Intervals of 0 and -5 act as 1, so 4
    // items give 4 saves and 3 give 3, with no further save at the end. 20 items at 20 save once,
    // since nothing new is left for the end.
    for (const Case& c : {Case{20, 45, 3}, Case{0, 4, 4}, Case{-5, 3, 3}, Case{20, 20, 1}}) {
        SCOPED_TRACE(c.interval);
        IndexSaves calls;
        Library library(&calls);
        ImportOptions settings = options(false, c.interval);
        // The store and the run get the same file calls, so a save is counted whichever of them
        // makes it.
        settings.fileSystem = &calls;
        // Stays -1 if progress never reaches 20, which then fails the check instead of passing as
        // "no saves".
        int savesAfter20 = -1;
        const ImportReport report = prepared(items.mid(0, c.items))
                                        .run(library.store(), settings,
                                             [&](const ImportProgress& progress) {
                                                 // The expected value is 1, so the save that is due
                                                 // after the twentieth entry must be made before that
                                                 // entry is reported.
                                                 if (progress.completed == 20) {
                                                     savesAfter20 = calls.saves();
                                                 }
                                             },
                                             {});
        EXPECT_EQ(report.created(), c.items);
        EXPECT_EQ(calls.saves(), c.saves);
        if (c.items == 45) {
            EXPECT_EQ(savesAfter20, 1);
        }
        EXPECT_EQ(library.index().items.size(), c.items);
    }
}

TEST(ImportRunTest, ANewestEntryIsTheFirstOfEqualTimes)
{
    QList<ImportItem> items;
    for (int i = 0; i < 10; ++i) {
        items.append(written(QStringLiteral("same-%1").arg(i), QStringLiteral("Same time")));
    }
    // Comes last but is a minute older, so taking the last created entry as the newest would fail
    // too.
    items.append(written(QStringLiteral("older"), QStringLiteral("Older"), at(0).addSecs(-60)));
    Library library;
    const ImportReport report = prepared(items).run(library.store(), options(), nullptr, {});
    ASSERT_EQ(report.created(), 11);
    // An equal time does not replace the newest entry found so far; it takes a later one.
    EXPECT_EQ(report.newestID, report.createdIDs[0]);
}

// MARK: - Stopping

TEST(ImportRunTest, AStoppedRunKeepsAndRecordsWhatItCreated)
{
    QList<ImportItem> items;
    for (int i = 0; i < 12; ++i) {
        items.append(written(QStringLiteral("item-%1").arg(i), QStringLiteral("Entry %1").arg(i)));
    }
    const PreparedImport import = prepared(items);

    Library untouched;
    std::stop_source before;
    // Asked to stop before the start, the run makes no entry, reports no step and does not even
    // create an index file.
    before.request_stop();
    ProgressLog none;
    const ImportReport stoppedAtOnce =
        import.run(untouched.store(), options(), none.callback(), before.get_token());
    EXPECT_TRUE(stoppedAtOnce.cancelled);
    EXPECT_TRUE(stoppedAtOnce.createdIDs.isEmpty());
    EXPECT_TRUE(none.steps.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(untouched.indexPath()));

    Library library;
    // The stop is asked for from inside the progress callback, after the seventh item is complete,
    // and must be seen before the eighth begins.
    std::stop_source after7;
    const ImportReport report = import.run(
        library.store(), options(),
        [&](const ImportProgress& progress) {
            if (progress.completed == 7) {
                after7.request_stop();
            }
        },
        after7.get_token());
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.created(), 7);
    EXPECT_EQ(library.store().listAll().size(), 7);
    // Seven is below the interval of 20, so these records can only come from the save at the end,
    // which a stopped run must still make. Without it the next import would create the seven
    // again.
    EXPECT_EQ(library.index().items.size(), 7);
    EXPECT_TRUE(report.summary().startsWith(QStringLiteral("Stopped after 7 entries: ")))
        << report.summary().toStdString();
}

// MARK: - Failures

// A disk that refuses to create the temporary copy of a recording.
class FailingRecordingCopy : public FileSystemCalls {
public:
    int open(const QByteArray& path, int flags, mode_t mode) const override
    {
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        // Requires the flag for creating a file, so opening an existing file with such a name
        // still works. Names that start with ".audio." are those of the unfinished copy, not the
        // finished "audio.m4a".
        if ((flags & O_CREAT) && name.startsWith(".audio.")) {
            errno = EIO;
            return -1;
        }
        return FileSystemCalls::open(path, flags, mode);
    }
};

TEST(ImportRunTest, AFailedItemLeavesNoFolderAndTheRunGoesOn)
{
    ExportTree files;
    files.file(QStringLiteral("talk.m4a"), "spoken bytes");
    files.file(QStringLiteral("empty.m4a"), "");
    files.file(QStringLiteral("gone.m4a"), "soon gone");
    files.file(QStringLiteral("note.jpg"), "not a picture at all");
    // A BMP header that claims 60,000 × 60,000 pixels and carries none.
    QByteArray huge("BM");
    // Appends the lowest byte first, as BMP stores its numbers: 60000 is 0xEA60 and becomes 60 EA
    // 00 00.
    const auto le = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            huge.append(char((value >> (8 * i)) & 0xFF));
        }
    };
    le(54, 4), le(0, 4), le(54, 4), le(40, 4), le(60000, 4), le(60000, 4), le(1, 2), le(24, 2);
    // Completes the 40-byte info header, of which the fields above fill 16 bytes. No pixel data
    // follows.
    huge.append(24, '\0');
    files.file(QStringLiteral("huge.bmp"), huge);
    files.file(QStringLiteral("fine.jpg"),
               ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(8, 8), "jpeg"));

    ImportItem withPhotos = written(QStringLiteral("photos"), QStringLiteral("Pictures"));
    // Two photos that cannot be used come before a good one, so the good one shows that a failed
    // photo does not end the work on its entry.
    withPhotos.photos = {{QStringLiteral("P-note"), files.path(QStringLiteral("note.jpg"))},
                         {QStringLiteral("P-huge"), files.path(QStringLiteral("huge.bmp"))},
                         {QStringLiteral("P-fine"), files.path(QStringLiteral("fine.jpg"))}};
    withPhotos.problems = {{Kind::missingPhoto, withPhotos.label, QStringLiteral("P-lost")}};
    ImportItem gone = spoken(QStringLiteral("gone"), files.path(QStringLiteral("gone.m4a")),
                             QStringLiteral("Hi"), QString());
    // Must not show up in the report: the problems of an item that fails give way to the single
    // one about its failure.
    gone.problems = {{Kind::extraAudio, gone.label, QStringLiteral("1")}};
    // The order fixes the places in the report. The two failing items come first, so the later
    // ones also show that the run went on.
    const PreparedImport import = prepared(
        {spoken(QStringLiteral("empty"), files.path(QStringLiteral("empty.m4a")), QString(), QString()), gone,
         withPhotos, written(QStringLiteral("after"), QStringLiteral("Still made"))});
    // The export changes under the run: a recording is deleted after preparation.
    ASSERT_TRUE(QFile::remove(files.path(QStringLiteral("gone.m4a"))));

    Library library;
    const ImportReport report = import.run(library.store(), options(), nullptr, {});
    ASSERT_EQ(report.created(), 2);
    EXPECT_EQ(report.failed, 2);
    EXPECT_EQ(report.photos, 1);
    // Two for the failed items, one that the photo item brought along, and two for its unusable
    // photos.
    ASSERT_EQ(report.problems.size(), 5);
    EXPECT_EQ(report.problems[0].kind, Kind::entryFailed);
    EXPECT_EQ(report.problems[0].item, "2024-05-01 empty");
    EXPECT_EQ(report.problems[0].detail, "Storage problem: The recording is empty: empty.m4a");
    EXPECT_EQ(report.problems[1].kind, Kind::entryFailed);
    EXPECT_TRUE(report.problems[1].detail.contains(QStringLiteral("gone.m4a")))
        << report.problems[1].detail.toStdString();
    // A created item's own problems come first, then those of its photos.
    EXPECT_EQ(report.problems[2], withPhotos.problems[0]);
    for (int i : {3, 4}) {
        EXPECT_EQ(report.problems[i].kind, Kind::photoFailed);
        EXPECT_EQ(report.problems[i].item, withPhotos.label);
    }
    EXPECT_TRUE(report.problems[3].detail.startsWith(QStringLiteral("P-note: ")))
        << report.problems[3].detail.toStdString();
    EXPECT_TRUE(report.problems[4].detail.startsWith(QStringLiteral("P-huge: ")))
        << report.problems[4].detail.toStdString();
    const Entry kept = library.store().load(report.createdIDs[0]);
    ASSERT_EQ(kept.attachments.size(), 1);
    // Hidden folders are part of this list, so it also shows that the failed items left no
    // unfinished folder behind.
    EXPECT_EQ(entryFolders(library.store()), sorted(report.createdIDs));
    // Failed items are not recorded, so the next import tries them again.
    EXPECT_EQ(library.index().items.keys(), (QList<QString>{"after", "photos"}));
}

TEST(ImportRunTest, ACopyThatFailsOrAFullDiskFailsOnlyItsItemsAndChangesNothingStored)
{
    ExportTree files;
    files.file(QStringLiteral("talk.m4a"), "spoken bytes");
    const QString recording = files.path(QStringLiteral("talk.m4a"));
    // The recording comes first, so the written item is tried after the failure.
    const PreparedImport import =
        prepared({spoken(QStringLiteral("voice"), recording, QStringLiteral("Hi"), {}),
                  written(QStringLiteral("text"), QStringLiteral("Typed"))});

    const FailingRecordingCopy failingCopy;
    Library library(&failingCopy);
    ImportOptions settings = options();
    settings.fileSystem = &failingCopy;
    const ImportReport report = import.run(library.store(), settings, nullptr, {});
    ASSERT_EQ(report.created(), 1);
    ASSERT_EQ(report.problems.size(), 1);
    EXPECT_EQ(report.problems[0].kind, Kind::entryFailed);
    // A single id, so the two lists can be compared without sorting.
    EXPECT_EQ(entryFolders(library.store()), report.createdIDs);

    // A full disk: the library's earlier entries stay byte for byte.
    Library full;
    // Stored while the file calls still work. Its bytes are read before the library is opened
    // again with the full disk.
    const Entry earlier =
        full.store().createText(QStringLiteral("Written before"), at(1), false, std::nullopt);
    const QString earlierFile = full.store().entryFileURL(earlier.id);
    const QByteArray earlierBytes = readFile(earlierFile);
    const FillingDisk disk(0);
    full.open(&disk);
    ImportOptions onFullDisk = options();
    onFullDisk.fileSystem = &disk;
    const ImportReport refused = import.run(full.store(), onFullDisk, nullptr, {});
    EXPECT_TRUE(refused.createdIDs.isEmpty());
    // The second item is tried even though the first found no room, and each failure is counted.
    EXPECT_EQ(refused.failed, 2);
    for (const ImportProblem& problem : refused.problems) {
        EXPECT_EQ(problem.kind, Kind::entryFailed);
    }
    EXPECT_EQ(entryFolders(full.store()), QStringList{earlier.id});
    EXPECT_EQ(readFile(earlierFile), earlierBytes);
    // With no entry created there is nothing to record, so no index file may appear.
    EXPECT_FALSE(QFileInfo::exists(full.indexPath()));
}

TEST(ImportRunTest, AnIndexThatCannotBeSavedIsReportedOnceAndSavedWhenItCan)
{
    const PreparedImport import = prepared({written(QStringLiteral("a"), QStringLiteral("One")),
                                            written(QStringLiteral("b"), QStringLiteral("Two"))});
    // With an interval of 1 the saves after the first and the second entry fail, and the one at
    // the end is the first to succeed.
    IndexSaves calls(2);
    Library library(&calls);
    ImportOptions settings = options(false, 1);
    settings.fileSystem = &calls;
    const ImportReport report = import.run(library.store(), settings, nullptr, {});
    EXPECT_EQ(report.created(), 2);
    // Two failed saves give one problem. It belongs to the index as a whole, so it names no item.
    ASSERT_EQ(report.problems.size(), 1);
    EXPECT_EQ(report.problems[0].kind, Kind::indexNotSaved);
    EXPECT_EQ(report.problems[0].item, "");
    EXPECT_EQ(calls.saves(), 1);
    // The first entry was not lost with its failed save: what could not be saved stays in the
    // run's index and goes out with the next save that works.
    EXPECT_EQ(library.index().items.size(), 2);
}

TEST(ImportRunTest, NoFreeIdFailsTheItemWithTheStoresWords)
{
    QTemporaryDir folder;
    const QString taken = QStringLiteral("2024-05-01_090000_taken");
    // Answers with the same id however often it is asked, so the store cannot get round the taken
    // one by trying again.
    EntryStore store(folder.path(), EntryStoreOptions{.makeEntryID = [&](const QDateTime&) {
                         return taken;
                     }});
    // Takes the id before the run, so the import has none left.
    store.create(EntryStoreFixtures::sampleEntry(taken, at(0)));
    const ImportReport report =
        prepared({written(QStringLiteral("a"), QStringLiteral("One"))}).run(store, options(), nullptr, {});
    ASSERT_EQ(report.problems.size(), 1);
    EXPECT_EQ(report.problems[0].kind, Kind::entryFailed);
    // The text comes from the store's error and is passed on unchanged as the detail.
    EXPECT_EQ(report.problems[0].detail, "Storage problem: Could not allocate an entry id");
}

// MARK: - Sharing the library

TEST(ImportRunTest, EntriesWrittenElsewhereDuringARunAreKeptAndNotCounted)
{
    QList<ImportItem> items;
    for (int i = 0; i < 30; ++i) {
        items.append(written(QStringLiteral("item-%1").arg(i), QStringLiteral("Imported %1").arg(i)));
    }
    Library library;
    QStringList typed;
    // Writes to the same store object while the import runs, so the two take turns in no fixed
    // order.
    std::thread typing([&] {
        for (int i = 0; i < 30; ++i) {
            typed.append(library.store()
                             .createText(QStringLiteral("Typed %1").arg(i), at(30), false, std::nullopt)
                             .id);
        }
    });
    const ImportReport report = prepared(items).run(library.store(), options(), nullptr, {});
    // Joined before the list is read, as the other thread appends to it without a lock.
    typing.join();

    EXPECT_EQ(report.created(), 30);
    EXPECT_EQ(report.textEntries, 30);
    for (const QString& id : typed) {
        EXPECT_FALSE(report.createdIDs.contains(id));
    }
    library.store().reload();
    // 30 imported and 30 typed: neither side may overwrite or drop an entry of the other.
    EXPECT_EQ(library.store().listAll().size(), 60);
    // Sorted on both sides because the index is ordered by key and the report by creation. The
    // typed entries have no key and must not appear in the index.
    EXPECT_EQ(sorted(library.index().items.values()), sorted(report.createdIDs));
}

} // namespace

} // namespace jg
