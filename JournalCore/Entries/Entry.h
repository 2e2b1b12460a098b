#pragma once

#include "JournalCore/Entries/EntryText.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/VersionVector.h"
#include "JournalCore/Support/JournalError.h"

#include <optional>
#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace jg {

// Layout version given to every new entry. Reading does not compare with it.
inline constexpr qint64 entrySchemaVersion = 1;

// How an entry began. Stored as its raw text.
enum class EntrySource { voice, text };

namespace EntrySources {
QString rawValue(EntrySource source);
std::optional<EntrySource> fromRawValue(const QString& raw);
inline constexpr EntrySource allCases[] = {EntrySource::voice, EntrySource::text};
} // namespace EntrySources

// Where the transcription and refinement pipeline stands. Stored as its raw text.
enum class PipelineStage { recorded, transcribing, refining, done, failed };

namespace PipelineStages {
QString rawValue(PipelineStage stage);
std::optional<PipelineStage> fromRawValue(const QString& raw);
// done and failed.
bool isTerminal(PipelineStage stage);
inline constexpr PipelineStage allCases[] = {PipelineStage::recorded, PipelineStage::transcribing,
                                             PipelineStage::refining, PipelineStage::done,
                                             PipelineStage::failed};
} // namespace PipelineStages

// The entry's audio file inside its folder.
struct AudioInfo {
    QString fileName;
    qint64 byteSize = 0;
    std::optional<QString> sha256;

    bool operator==(const AudioInfo&) const = default;
    QJsonObject toJson() const;
};

// The text versions of an entry: as it came in, and as the refiner tidied it.
struct Transcript {
    EntryText raw;
    std::optional<EntryText> tidy;
    std::optional<QString> provider;

    bool operator==(const Transcript&) const = default;
    QJsonObject toJson() const;
};

// One photo in the entry's "attachments" folder; identified by its file name.
struct AttachmentInfo {
    QString fileName;
    QString kind;
    qint64 byteSize = 0;
    std::optional<QString> sha256;
    std::optional<qint64> width;
    std::optional<qint64> height;
    QDateTime addedAt;
    std::optional<QString> contentType;

    bool operator==(const AttachmentInfo&) const = default;
    QJsonObject toJson() const;
};

// The processing state the pipeline moves forward.
struct PipelineState {
    PipelineStage stage = PipelineStage::recorded;
    std::optional<PipelineStage> failedStage;
    qint64 attempts = 0;
    std::optional<QString> lastError;
    QDateTime updatedAt;

    bool operator==(const PipelineState&) const = default;
    QJsonObject toJson() const;

    // A non-terminal stage carrying a non-empty last error.
    bool isWaiting() const;
    // The account hold named by the waiting text of a non-terminal stage.
    std::optional<PlanBlock> planBlock() const;

    // The hold named in a text that begins "Waiting for the account (<code>)".
    static std::optional<PlanBlock> planBlockFromWaitingMessage(const QString& message);
};

// The journal's unit of content, stored as "entry.json" in its own folder.
struct Entry {
    qint64 schemaVersion = entrySchemaVersion;
    QString id;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 revision = 0;
    bool deleted = false;
    QString title;
    EntrySource source = EntrySource::voice;
    std::optional<QString> client;
    double duration = 0;
    std::optional<QString> language;
    std::optional<AudioInfo> audio;
    QList<AttachmentInfo> attachments;
    Transcript transcript;
    std::optional<EntryText> summary;
    QStringList tags;
    std::optional<QString> mood;
    PipelineState pipeline;
    // The version's recent published ancestors (EntryAncestry), written only
    // when there are any. Left out of the all-fields constructor: only sync
    // sets it.
    QStringList ancestry;
    // The published versions this version was made after (VersionVector),
    // written only when there are any; only sync sets it. A record on the
    // target always has it; a library's copy only keeps counts that its
    // sync record cannot.
    VersionVector versionVector;

    Entry() = default;
    // All fields in declaration order; an absent updatedAt takes createdAt.
    Entry(qint64 schemaVersion, QString id, QDateTime createdAt, std::optional<QDateTime> updatedAt,
          qint64 revision, bool deleted, QString title, EntrySource source, std::optional<QString> client,
          double duration, std::optional<QString> language, std::optional<AudioInfo> audio,
          QList<AttachmentInfo> attachments, Transcript transcript, std::optional<EntryText> summary,
          QStringList tags, std::optional<QString> mood, PipelineState pipeline);

    bool operator==(const Entry&) const = default;
    // Entries are read with `JSONCoding::decode<Entry>` (see EntryJSONReader).
    QJsonObject toJson() const;

    // The tidy text when it is not blank (trimmed), else the raw text as stored.
    QString displayText() const;
    // The first `characters` user-perceived characters of the display text
    // (TextUnits::firstCharacters), read from the start of the stored texts
    // only: a long dictation is not converted whole for its first lines.
    QString displayTextStart(qsizetype characters) const;
    // The trimmed title, whole, when it is not blank, else the fallback
    // title. A view that draws it bounds it to its own width.
    QString displayTitle() const;
    bool isTyped() const { return source == EntrySource::text; }
    // A stored change: revision + 1 (saturating at the largest value), updatedAt = now.
    void touch(const QDateTime& now);
    // Packs the long texts of an entry made with their packing left for
    // later (EntryText::Packing::later) as a read that packs them holds
    // them: the raw transcript behind a tidied text that is shown is read
    // seldom, every other text often. False when no text changed form.
    bool packTexts();
};

// Reads an entry straight from its bytes, in one pass (EntryJSONReader).
template <> Entry JSONCoding::decode<Entry>(const QByteArray& data);

size_t qHash(const AudioInfo& value, size_t seed = 0);
size_t qHash(const Transcript& value, size_t seed = 0);
size_t qHash(const AttachmentInfo& value, size_t seed = 0);
size_t qHash(const PipelineState& value, size_t seed = 0);
size_t qHash(const Entry& value, size_t seed = 0);

} // namespace jg
