#include "JournalCore/Import/ImportRun.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/LanguageCode.h"
#include "JournalCore/Import/ImportFiles.h"
#include "JournalCore/Import/ImportIndex.h"
#include "JournalCore/Import/ImportIndexJournal.h"
#include "JournalCore/Import/ImportText.h"
#include "JournalCore/Import/PreparedImport.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/ExceptionType.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <cmath>

namespace jg {

ImportOptions::ImportOptions(bool tidy, std::optional<QString> client, DurationProbe audioDuration,
                             FileHash fileHash, Clock now, qint64 indexSaveInterval)
    : tidy(tidy), client(std::move(client)), audioDuration(std::move(audioDuration)),
      fileHash(std::move(fileHash)),
      now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      indexSaveInterval(std::max<qint64>(indexSaveInterval, 1))
{
}

double ImportProgress::fraction() const
{
    return total == 0 ? 1.0 : double(completed) / double(total);
}

namespace {

// The text a report shows for a failure; any exception counts, since a run
// never throws.
QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journalError) {
        return journalError.errorDescription();
    } catch (const ImportError& importError) {
        return importError.errorDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return ExceptionType::name(error);
    }
}

ImportProblem runProblem(ImportProblem::Kind kind, const QString& item, const QString& detail)
{
    return ImportProblem{kind, item, detail, 0, QString()};
}

// An item whose key the index maps to an entry that is still on disk.
bool alreadyImported(const ImportIndex& index, const ImportItem& item, const EntryStore& store)
{
    return index.importedEntryID(item.key, store).has_value();
}

// The item's title when it has one that is not blank, kept as written;
// otherwise nothing for an entry the tidying step will title, else the
// fallback title of the entry as built so far.
QString titleFor(const ImportItem& item, const Entry& entry, bool tidied)
{
    if (item.title && !ImportText::isBlankText(*item.title)) {
        return *item.title;
    }
    return tidied ? QString() : EntryID::fallbackTitle(entry);
}

// The run's copy of the index, its journal, and when it was last saved.
class RunIndex {
public:
    RunIndex(EntryStore& store, const FileSystemCalls& calls, ImportReport& report, ImportIndexLoad loaded)
        : m_store(store), m_calls(calls), m_report(report), m_index(std::move(loaded.index)),
          m_journal(store, calls), m_unsaved(loaded.journalRecords), m_journalHolds(loaded.journalRecords > 0)
    {
    }

    bool contains(const ImportItem& item) const { return alreadyImported(m_index, item, m_store); }

    // Notes durably, before the entry is made, which entry the item is about
    // to become: if the run is cut off before the next save, the next plan
    // or run still finds it. Without a journal the run goes on; only the
    // saves of the index record its entries then.
    void remember(const QString& key, const QString& entryID)
    {
        m_journalHolds = true;
        try {
            m_journal.append(key, entryID);
        } catch (const JournalError& error) {
            if (!m_journalFailed) {
                log(QStringLiteral("import: the index journal could not be written: ") +
                    error.errorDescription());
            }
            m_journalFailed = true;
        }
        CrashPoint::reached("import.entry-noted");
    }

    void record(const QString& key, const QString& entryID)
    {
        m_index.items.insert(key, entryID);
        ++m_unsaved;
    }

    qint64 unsaved() const { return m_unsaved; }

    // Writes the index when it holds entries not yet in the file, and then
    // lets the journal go. A failure leaves them counted, so the next item
    // and the end try again; the report says so once.
    void save()
    {
        if (m_unsaved == 0) {
            return;
        }
        try {
            m_index.save(m_store, m_calls);
            m_unsaved = 0;
        } catch (...) {
            const bool reported = std::ranges::any_of(m_report.problems, [](const ImportProblem& problem) {
                return problem.kind == ImportProblem::Kind::indexNotSaved;
            });
            if (!reported) {
                m_report.problems.append(runProblem(ImportProblem::Kind::indexNotSaved, QString(),
                                                    describe(std::current_exception())));
            }
            return;
        }
        CrashPoint::reached("import.index-saved");
        removeJournal();
    }

    // The last save; a journal left with records only of entries that were
    // never made goes too.
    void finish()
    {
        save();
        if (m_unsaved == 0) {
            removeJournal();
        }
    }

private:
    void removeJournal()
    {
        if (!m_journalHolds) {
            return;
        }
        m_journalHolds = false;
        try {
            m_journal.remove();
        } catch (const JournalError& error) {
            // Read again with the index next time, and removed at the next save.
            log(QStringLiteral("import: the index journal could not be removed: ") +
                error.errorDescription());
        }
        CrashPoint::reached("import.journal-removed");
    }

    EntryStore& m_store;
    const FileSystemCalls& m_calls;
    ImportReport& m_report;
    ImportIndex m_index;
    ImportIndexJournal m_journal;
    qint64 m_unsaved = 0;
    // Whether the journal may hold records, this run's or an earlier one's.
    bool m_journalHolds = false;
    bool m_journalFailed = false;
};

// The result of creating one entry.
struct Outcome {
    Entry entry;
    qint64 photos = 0;
    QList<ImportProblem> problems;
};

class EntryMaker {
public:
    EntryMaker(EntryStore& store, ImportFormat format, const ImportOptions& options)
        : m_store(store), m_format(format), m_options(options)
    {
    }

    // The entry of `item`, created whole through the store with its recording
    // and photos, after `index` noted it.
    Outcome make(const ImportItem& item, RunIndex& index) const
    {
        const QDateTime now = m_options.now();
        Entry entry;
        entry.schemaVersion = entrySchemaVersion;
        entry.id = PreparedImport::allocateID(m_store, item.createdAt, item.timeZone);
        entry.createdAt = item.createdAt;
        entry.updatedAt = now;
        entry.revision = 1;
        entry.deleted = false;
        entry.source = item.isVoice() ? EntrySource::voice : EntrySource::text;
        entry.client = m_options.client;
        entry.duration = 0;
        entry.tags = item.tags;
        entry.pipeline = PipelineState{PipelineStage::done, std::nullopt, 0, std::nullopt, now};

        EntryStore::NewEntryFiles files;
        if (item.isVoice()) {
            describeVoice(item, entry, files);
        } else {
            describeText(item, entry);
        }
        const QList<ImportMedia> photos = item.availablePhotos();
        for (const ImportMedia& photo : photos) {
            files.photoPaths.append(*photo.url);
        }

        index.remember(item.key, entry.id);
        EntryStore::NewEntryResult created = m_store.createWithFiles(entry, files);
        Outcome outcome{std::move(created.entry), photos.size() - created.failedPhotos.size(), {}};
        for (const auto& [position, error] : std::as_const(created.failedPhotos)) {
            outcome.problems.append(
                runProblem(ImportProblem::Kind::photoFailed, item.label,
                           photos[position].reference + QStringLiteral(": ") + describe(error)));
        }
        return outcome;
    }

private:
    void describeText(const ImportItem& item, Entry& entry) const
    {
        const QString raw = ImportText::trimmedWhitespace(item.body);
        entry.transcript = Transcript{raw, std::nullopt, ImportFormats::provider(m_format)};
        const bool tidied = m_options.tidy && !raw.isEmpty();
        if (tidied) {
            entry.pipeline.stage = PipelineStage::refining;
        } else {
            entry.language = LanguageGuess::guess(raw);
        }
        entry.title = titleFor(item, entry, tidied);
    }

    void describeVoice(const ImportItem& item, Entry& entry, EntryStore::NewEntryFiles& files) const
    {
        const QString transcription = ImportText::trimmedWhitespace(item.transcription.value_or(QString()));
        const QString body = ImportText::trimmedWhitespace(item.body);
        QStringList parts;
        for (const QString& part : {transcription, body}) {
            if (!part.isEmpty()) {
                parts.append(part);
            }
        }
        const QString raw = parts.join(QStringLiteral("\n\n"));
        QString provider = ImportFormats::provider(m_format);
        if (!transcription.isEmpty()) {
            provider += QStringLiteral("/transcription");
        }
        entry.transcript = Transcript{raw, std::nullopt, provider};
        const bool finished = !raw.isEmpty() && !m_options.tidy;
        if (raw.isEmpty()) {
            entry.pipeline.stage = PipelineStage::recorded;
        } else if (m_options.tidy) {
            entry.pipeline.stage = PipelineStage::refining;
        } else {
            entry.transcript.tidy = raw;
        }
        entry.title = titleFor(item, entry, !finished);
        if (finished) {
            entry.language = LanguageGuess::guess(raw);
        }

        const QString recording = item.audio->url.value_or(QString());
        files.recordingPath = recording;
        files.audioFileName = PreparedImport::audioFileName(recording);
        // The copy in the library is what is measured, never the export's
        // file; the store has flushed it to disk before the record names it.
        files.describeRecording = [this, &item, recording](Entry& described, const QString& copy) {
            if (described.audio->byteSize <= 0) {
                throw JournalError::storage(QStringLiteral("The recording is empty: ") +
                                            recording.mid(recording.lastIndexOf(u'/') + 1));
            }
            if (m_options.fileHash) {
                described.audio->sha256 = m_options.fileHash(copy);
            }
            described.duration = durationOf(item, copy);
        };
    }

    double durationOf(const ImportItem& item, const QString& copied) const
    {
        double seconds = item.audioDuration;
        if (!(seconds > 0) && m_options.audioDuration) {
            seconds = m_options.audioDuration(copied).value_or(0);
        }
        return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    }

    EntryStore& m_store;
    ImportFormat m_format;
    const ImportOptions& m_options;
};

} // namespace

ImportPlan PreparedImport::plan(EntryStore* store, const FileSystemCalls& calls) const
{
    ImportPlan plan{format()};
    plan.problems = problems();
    ImportIndex index;
    if (store) {
        ImportIndexLoad loaded = ImportIndex::load(*store, calls);
        index = std::move(loaded.index);
        if (loaded.problem) {
            plan.problems.append(*loaded.problem);
        }
    }
    for (const ImportItem& item : items()) {
        if (store && alreadyImported(index, item, *store)) {
            ++plan.alreadyImported;
            continue;
        }
        ++plan.entries;
        if (item.isVoice()) {
            ++plan.voiceEntries;
            const bool transcribed = item.transcription && !ImportText::isBlankText(*item.transcription);
            if (transcribed) {
                ++plan.transcribedVoiceEntries;
            } else if (ImportText::isBlankText(item.body)) {
                ++plan.voiceEntriesToTranscribe;
            }
        } else {
            ++plan.textEntries;
        }
        plan.photos += item.availablePhotos().size();
        plan.problems.append(item.problems);
    }
    return plan;
}

ImportReport PreparedImport::run(EntryStore& store, const ImportOptions& options,
                                 const std::function<void(const ImportProgress&)>& progress,
                                 std::stop_token stop) const
{
    ImportReport report{format()};
    report.problems = problems();
    const FileSystemCalls& calls = options.fileSystemCalls();
    ImportIndexLoad loaded = ImportIndex::load(store, calls);
    if (loaded.problem) {
        report.problems.append(*loaded.problem);
    }
    RunIndex index(store, calls, report, std::move(loaded));
    const QList<ImportItem>& all = items();
    const EntryMaker maker(store, format(), options);
    std::optional<Entry> newest;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (stop.stop_requested()) {
            report.cancelled = true;
            break;
        }
        const ImportItem& item = all[i];
        if (index.contains(item)) {
            ++report.alreadyImported;
        } else {
            try {
                const Outcome outcome = maker.make(item, index);
                CrashPoint::reached("import.entry-created");
                const Entry& entry = outcome.entry;
                index.record(item.key, entry.id);
                report.createdIDs.append(entry.id);
                ++(entry.source == EntrySource::text ? report.textEntries : report.voiceEntries);
                report.photos += outcome.photos;
                report.problems.append(item.problems);
                report.problems.append(outcome.problems);
                if (entry.pipeline.stage == PipelineStage::recorded) {
                    report.awaitingTranscription.append(entry.id);
                } else if (entry.pipeline.stage == PipelineStage::refining) {
                    report.tidyQueued.append(entry.id);
                }
                if (!newest || entry.createdAt > newest->createdAt) {
                    newest = entry;
                }
            } catch (...) {
                ++report.failed;
                report.problems.append(runProblem(ImportProblem::Kind::entryFailed, item.label,
                                                  describe(std::current_exception())));
            }
            if (index.unsaved() >= options.indexSaveInterval) {
                index.save();
            }
        }
        if (progress) {
            progress(ImportProgress{i + 1, all.size(), report.createdIDs.size(), report.alreadyImported});
        }
    }
    index.finish();
    if (newest) {
        report.newestID = newest->id;
    }
    return report;
}

QString PreparedImport::allocateID(EntryStore& store, const QDateTime& createdAt, const QTimeZone& timeZone)
{
    return store.allocateEntryID(createdAt, timeZone);
}

QString PreparedImport::audioFileName(const QString& recordingPath)
{
    const QString extension = ImportFiles::extension(recordingPath);
    // An "aac" file is a bare ADTS stream, not an MP4 container: naming it
    // m4a would make players and services that trust the name refuse it.
    if (extension.isEmpty() || extension == u"m4a" || extension == u"mp4") {
        return QString(EntryStore::defaultAudioFileName);
    }
    QString kept;
    for (const QChar character : extension) {
        if (character.isLetterOrNumber()) {
            kept.append(character);
        }
    }
    return kept.isEmpty() ? QString(EntryStore::defaultAudioFileName) : QStringLiteral("audio.") + kept;
}

} // namespace jg
