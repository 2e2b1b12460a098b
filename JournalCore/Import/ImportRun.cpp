#include "JournalCore/Import/ImportRun.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/LanguageCode.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Import/ImportFiles.h"
#include "JournalCore/Import/ImportIndex.h"
#include "JournalCore/Import/ImportText.h"
#include "JournalCore/Import/PreparedImport.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryFiles.h"
#include "JournalCore/Support/ExceptionType.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <QFile>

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

    Outcome make(const ImportItem& item) const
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

        Entry stored = item.isVoice() ? makeVoice(item, entry) : makeText(item, entry);
        return attachPhotos(item, std::move(stored), now);
    }

private:
    Entry makeText(const ImportItem& item, Entry& entry) const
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
        return m_store.create(entry);
    }

    Entry makeVoice(const ImportItem& item, Entry& entry) const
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

        const FileSystemCalls& calls = m_options.fileSystemCalls();
        const QString folder = m_store.entryFolderURL(entry.id);
        const QString yearFolder = folder.left(folder.lastIndexOf(u'/'));
        PrivateFolder::create(yearFolder, calls);
        // The folder must be new: one that appeared since the id was
        // allocated belongs to someone else and is never filled or removed.
        if (calls.mkdir(QFile::encodeName(folder), PrivateFolder::mode) != 0) {
            const int error = errno;
            throw JournalError::storage(QStringLiteral("Could not create folder ") + folder +
                                        QStringLiteral(" (errno ") + QString::number(error) + u')');
        }
        try {
            DurableFile::flushFolder(yearFolder, calls);
            const QString recording = item.audio->url.value_or(QString());
            const QString fileName = PreparedImport::audioFileName(recording);
            const QString destination = StoragePath::containedURL(folder, fileName);
            // Copied and flushed before the record names it: a power cut
            // cannot leave an entry whose recording is empty.
            LibraryFiles::place(recording, destination, false, calls);
            const qint64 size = EntryStore::fileSize(destination);
            if (size <= 0) {
                throw JournalError::storage(QStringLiteral("The recording is empty: ") +
                                            recording.mid(recording.lastIndexOf(u'/') + 1));
            }
            std::optional<QString> hash;
            if (m_options.fileHash) {
                hash = m_options.fileHash(destination);
            }
            entry.audio = AudioInfo{fileName, size, hash};
            entry.duration = durationOf(item, destination);
            entry.title = titleFor(item, entry, !finished);
            if (finished) {
                entry.language = LanguageGuess::guess(raw);
            }
            return m_store.create(entry);
        } catch (...) {
            try {
                LibraryFiles::removeFolderIfPresent(folder);
            } catch (const JournalError& error) {
                log(QStringLiteral("import: the folder of an entry that failed was not removed: ") +
                    error.errorDescription());
            }
            throw;
        }
    }

    double durationOf(const ImportItem& item, const QString& copied) const
    {
        double seconds = item.audioDuration;
        if (!(seconds > 0) && m_options.audioDuration) {
            seconds = m_options.audioDuration(copied).value_or(0);
        }
        return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    }

    Outcome attachPhotos(const ImportItem& item, Entry entry, const QDateTime& now) const
    {
        Outcome outcome{std::move(entry), 0, {}};
        for (const ImportMedia& photo : item.availablePhotos()) {
            try {
                outcome.entry = m_store.addAttachment(*photo.url, outcome.entry.id, std::nullopt,
                                                      QStringLiteral("image"), now);
                ++outcome.photos;
            } catch (...) {
                outcome.problems.append(
                    runProblem(ImportProblem::Kind::photoFailed, item.label,
                               photo.reference + QStringLiteral(": ") + describe(std::current_exception())));
            }
        }
        return outcome;
    }

    EntryStore& m_store;
    ImportFormat m_format;
    const ImportOptions& m_options;
};

// The run's copy of the index and when it was last saved.
class RunIndex {
public:
    RunIndex(EntryStore& store, const FileSystemCalls& calls, ImportReport& report, ImportIndex index)
        : m_store(store), m_calls(calls), m_report(report), m_index(std::move(index))
    {
    }

    bool contains(const ImportItem& item) const { return alreadyImported(m_index, item, m_store); }

    void record(const QString& key, const QString& entryID)
    {
        m_index.items.insert(key, entryID);
        ++m_unsaved;
    }

    qint64 unsaved() const { return m_unsaved; }

    // Writes the index when it holds entries not yet on disk. A failure
    // leaves them counted, so the next item and the end try again; the
    // report says so once.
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
        }
    }

private:
    EntryStore& m_store;
    const FileSystemCalls& m_calls;
    ImportReport& m_report;
    ImportIndex m_index;
    qint64 m_unsaved = 0;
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
            if (item.transcription && !ImportText::isBlankText(*item.transcription)) {
                ++plan.transcribedVoiceEntries;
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
    RunIndex index(store, calls, report, std::move(loaded.index));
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
                const Outcome outcome = maker.make(item);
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
    index.save();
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
