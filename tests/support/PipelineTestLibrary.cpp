/*
 * Fills a temporary library with entries and makes pipeline runners over it. Both add functions
 * prepare an entry and pass it to addEntry(), which gives it an id, lets the test adjust it and
 * stores it; the test gets back what the store returned. Runners from one harness share its store,
 * transcriber, clock and sleeper, so a test steers them through those fields. The free functions
 * turn errors and queued events into values that can be compared.
 */
#include "support/PipelineTestLibrary.h"

#include "JournalCore/Entries/EntryID.h"

#include <chrono>
#include <QFile>
#include <QTimeZone>
#include <stdexcept>
#include <thread>

namespace jg {

PipelineTestLibrary::PipelineTestLibrary()
{
    // QTemporaryDir reports a failed creation only through isValid(), so it is checked before a
    // store is built on its path.
    if (!m_folder.isValid()) {
        throw std::runtime_error("no temporary folder for the test library");
    }
    m_store = std::make_shared<EntryStore>(m_folder.filePath(QStringLiteral("Journal")));
}

Entry PipelineTestLibrary::addVoiceEntry(const QDateTime& createdAt, const Adjust& adjust,
                                         const QString& suffix)
{
    Entry entry;
    entry.createdAt = createdAt;
    entry.updatedAt = createdAt;
    entry.revision = 1;
    entry.source = EntrySource::voice;
    entry.duration = 12.5;
    // The size of 4 has to agree with the four bytes of "m4a!" written below.
    entry.audio = AudioInfo{QString(EntryStore::defaultAudioFileName), 4, std::nullopt};
    entry.pipeline.stage = PipelineStage::recorded;
    entry.pipeline.updatedAt = createdAt;
    const Entry stored = addEntry(entry, adjust, suffix);
    // The file comes after the entry because QFile creates no folders. Its path is taken from the
    // stored entry, so changes made by `adjust` count, and an entry whose audio was removed gets
    // no file.
    if (stored.audio) {
        QFile audio(m_store->audioURL(stored));
        if (!audio.open(QIODevice::WriteOnly) || audio.write("m4a!") != 4) {
            throw std::runtime_error("cannot write the test audio file");
        }
    }
    return stored;
}

Entry PipelineTestLibrary::addTypedEntry(const QString& text, const QDateTime& createdAt,
                                         const Adjust& adjust, const QString& suffix)
{
    Entry entry;
    entry.createdAt = createdAt;
    entry.updatedAt = createdAt;
    entry.revision = 1;
    entry.source = EntrySource::text;
    entry.transcript.raw = text;
    entry.pipeline.stage = PipelineStage::refining;
    entry.pipeline.updatedAt = createdAt;
    return addEntry(entry, adjust, suffix);
}

Entry PipelineTestLibrary::addEntry(Entry entry, const Adjust& adjust, const QString& suffix)
{
    // Made suffixes run "t001", "t002" and so on, which keeps entries of the same instant apart.
    // The counter moves only when no suffix is given, so fixed ones leave no gaps.
    const QString idSuffix =
        suffix.isEmpty() ? QStringLiteral("t%1").arg(++m_madeSuffixes, 3, 10, QLatin1Char('0')) : suffix;
    // The id is made before the adjustment: an `adjust` that changes createdAt leaves the id at
    // the original time, and one that sets the id has the last word.
    entry.id = EntryID::make(entry.createdAt, QTimeZone::utc(), idSuffix);
    if (adjust) {
        adjust(entry);
    }
    return m_store->create(entry);
}

std::shared_ptr<PipelineRunner> PipelineHarness::makeRunner()
{
    return makeRunner(refiner);
}

std::shared_ptr<PipelineRunner> PipelineHarness::makeRunner(std::shared_ptr<TextRefiner> refinerToUse,
                                                            std::optional<QString> languageHint,
                                                            QList<double> backoff)
{
    // Each call makes a new runner over the same store and fakes, so a second one can take up the
    // library where the first left it.
    return std::make_shared<PipelineRunner>(library.store(), transcriber, std::move(refinerToUse),
                                            std::move(languageHint), clock.function(), sleeper.function(),
                                            std::move(backoff));
}

std::optional<JournalError> journalErrorThrownBy(const std::function<void()>& action)
{
    // Only a JournalError becomes a value; an exception of another type passes through to the
    // test.
    try {
        action();
    } catch (const JournalError& error) {
        return error;
    }
    return std::nullopt;
}

void letThreadBlock()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

QDateTime may2(int hour, int minute)
{
    return QDateTime(QDate(2025, 5, 2), QTime(hour, minute), QTimeZone::utc());
}

QList<PipelineEvent> drainEvents(PipelineEventStream& stream)
{
    QList<PipelineEvent> events;
    // Stops at the first empty answer, so events queued later are left for the next call.
    while (std::optional<PipelineEvent> event = stream.tryNext()) {
        events.append(*event);
    }
    return events;
}

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// PipelineEvent.
void PrintTo(const PipelineEvent& event, std::ostream* out)
{
    if (event.kind == PipelineEvent::Kind::stageChanged) {
        *out << "stageChanged(" << event.entryID.toStdString() << ", "
             << PipelineStages::rawValue(event.stage).toStdString() << ")";
    } else {
        *out << "failed(" << event.entryID.toStdString() << ", " << event.message.toStdString() << ")";
    }
}

} // namespace jg
