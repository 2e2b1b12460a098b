/*
 * Turns a journal entry and its companion records into JSON, chooses the text and title to show
 * for it, and hashes it. Entry::toJson() calls the toJson() of each record it holds, and qHash()
 * for an entry likewise chains the records' own hashes through one running seed. displayText(),
 * displayTextStart() and packTexts() share one rule, that a tidy transcript with visible text
 * takes precedence over the raw one, so a change to that rule has to reach all three. Waiting and
 * plan blocks are not stored as fields but read back from the pipeline's stage and last error.
 */
#include "JournalCore/Entries/Entry.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Support/RawValues.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <limits>

namespace jg {

// MARK: - Enumerations

namespace {
// One table serves both directions, rawValue() and fromRawValue(). These strings are what toJson()
// writes, so after renaming one, values written under the old string no longer match a row.
constexpr RawValueRow<EntrySource> sourceRows[] = {{EntrySource::voice, "voice"},
                                                   {EntrySource::text, "text"}};

constexpr RawValueRow<PipelineStage> stageRows[] = {
    {PipelineStage::recorded, "recorded"}, {PipelineStage::transcribing, "transcribing"},
    {PipelineStage::refining, "refining"}, {PipelineStage::done, "done"},
    {PipelineStage::failed, "failed"},
};

// Keeps absence and emptiness apart: a missing text stays missing, while an empty one becomes a
// present, empty string.
std::optional<QString> textOf(const std::optional<EntryText>& text)
{
    return text ? std::optional<QString>(text->toString()) : std::nullopt;
}

} // namespace

QString EntrySources::rawValue(EntrySource source)
{
    return rawValueIn(sourceRows, source);
}

std::optional<EntrySource> EntrySources::fromRawValue(const QString& raw)
{
    return fromRawValueIn(sourceRows, raw);
}

QString PipelineStages::rawValue(PipelineStage stage)
{
    return rawValueIn(stageRows, stage);
}

std::optional<PipelineStage> PipelineStages::fromRawValue(const QString& raw)
{
    return fromRawValueIn(stageRows, raw);
}

bool PipelineStages::isTerminal(PipelineStage stage)
{
    return stage == PipelineStage::done || stage == PipelineStage::failed;
}

// MARK: - Companion records

QJsonObject AudioInfo::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("fileName"), fileName);
    writer.set(QStringLiteral("byteSize"), byteSize);
    writer.setIfPresent(QStringLiteral("sha256"), sha256);
    return writer.object();
}

QJsonObject Transcript::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("raw"), raw.toString());
    writer.setIfPresent(QStringLiteral("tidy"), textOf(tidy));
    writer.setIfPresent(QStringLiteral("provider"), provider);
    return writer.object();
}

QJsonObject AttachmentInfo::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("fileName"), fileName);
    writer.set(QStringLiteral("kind"), kind);
    writer.set(QStringLiteral("byteSize"), byteSize);
    writer.setIfPresent(QStringLiteral("sha256"), sha256);
    writer.setIfPresent(QStringLiteral("width"), width);
    writer.setIfPresent(QStringLiteral("height"), height);
    writer.setDate(QStringLiteral("addedAt"), addedAt);
    writer.setIfPresent(QStringLiteral("contentType"), contentType);
    return writer.object();
}

QJsonObject PipelineState::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("stage"), PipelineStages::rawValue(stage));
    // Tested by hand because the stage has to become its raw string first; without a failed stage
    // the key is left out.
    if (failedStage) {
        writer.set(QStringLiteral("failedStage"), PipelineStages::rawValue(*failedStage));
    }
    writer.set(QStringLiteral("attempts"), attempts);
    writer.setIfPresent(QStringLiteral("lastError"), lastError);
    writer.setDate(QStringLiteral("updatedAt"), updatedAt);
    return writer.object();
}

// An unfinished stage that carries a message is waiting. The same message on a failed entry is the
// reason it ended, so a terminal stage never counts.
bool PipelineState::isWaiting() const
{
    return !PipelineStages::isTerminal(stage) && lastError.has_value() && !lastError->isEmpty();
}

// An empty message needs no test here: it lacks the prefix, so the parser returns nothing for it.
std::optional<PlanBlock> PipelineState::planBlock() const
{
    if (PipelineStages::isTerminal(stage) || !lastError) {
        return std::nullopt;
    }
    return planBlockFromWaitingMessage(*lastError);
}

std::optional<PlanBlock> PipelineState::planBlockFromWaitingMessage(const QString& message)
{
    // The wording is effectively a data format: whatever composes the waiting message must begin
    // with exactly this text, case included, or the block is no longer recognised.
    static const QString prefix = QStringLiteral("Waiting for the account (");
    if (!message.startsWith(prefix)) {
        return std::nullopt;
    }
    // The name runs from the end of the 25-character prefix to the first closing parenthesis. If
    // that stands at index 30, mid(25, 5) takes the five characters between; text after it is
    // ignored, and without one there is no block.
    const qsizetype close = message.indexOf(QLatin1Char(')'), prefix.size());
    if (close < 0) {
        return std::nullopt;
    }
    return PlanBlocks::fromRawValue(message.mid(prefix.size(), close - prefix.size()));
}

// MARK: - Entry

Entry::Entry(qint64 schemaVersion, QString id, QDateTime createdAt, std::optional<QDateTime> updatedAt,
             qint64 revision, bool deleted, QString title, EntrySource source, std::optional<QString> client,
             double duration, std::optional<QString> language, std::optional<AudioInfo> audio,
             QList<AttachmentInfo> attachments, Transcript transcript, std::optional<EntryText> summary,
             QStringList tags, std::optional<QString> mood, PipelineState pipeline)
    : schemaVersion(schemaVersion), id(std::move(id)), createdAt(createdAt),
      updatedAt(updatedAt.value_or(createdAt)), revision(revision), deleted(deleted), title(std::move(title)),
      source(source), client(std::move(client)), duration(duration), language(std::move(language)),
      audio(std::move(audio)), attachments(std::move(attachments)), transcript(std::move(transcript)),
      summary(std::move(summary)), tags(std::move(tags)), mood(std::move(mood)), pipeline(std::move(pipeline))
{
}

QJsonObject Entry::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("schemaVersion"), schemaVersion);
    writer.set(QStringLiteral("id"), id);
    writer.setDate(QStringLiteral("createdAt"), createdAt);
    writer.setDate(QStringLiteral("updatedAt"), updatedAt);
    writer.set(QStringLiteral("revision"), revision);
    writer.set(QStringLiteral("deleted"), deleted);
    writer.set(QStringLiteral("title"), title);
    writer.set(QStringLiteral("source"), EntrySources::rawValue(source));
    writer.setIfPresent(QStringLiteral("client"), client);
    writer.setDouble(QStringLiteral("duration"), duration);
    writer.setIfPresent(QStringLiteral("language"), language);
    if (audio) {
        writer.set(QStringLiteral("audio"), audio->toJson());
    }
    QJsonArray attachmentArray;
    for (const auto& attachment : attachments) {
        attachmentArray.append(attachment.toJson());
    }
    // Written even when there are no attachments, as an empty array, unlike the audio key, which
    // is left out when the entry has no recording.
    writer.set(QStringLiteral("attachments"), attachmentArray);
    writer.set(QStringLiteral("transcript"), transcript.toJson());
    writer.setIfPresent(QStringLiteral("summary"), textOf(summary));
    writer.set(QStringLiteral("tags"), tags);
    writer.setIfPresent(QStringLiteral("mood"), mood);
    writer.set(QStringLiteral("pipeline"), pipeline.toJson());
    // Ancestry and the version vector appear only when they hold something, so an entry without
    // them produces JSON without either key.
    if (!ancestry.isEmpty()) {
        writer.set(QStringLiteral("ancestry"), ancestry);
    }
    if (!versionVector.isEmpty()) {
        writer.set(QStringLiteral("versionVector"), versionVector.toJson());
    }
    return writer.object();
}

// Replaces each text by its packed form where packed() offers one, and returns true if at least
// one was replaced. The reading hint says how often the text is expected to be needed.
bool Entry::packTexts()
{
    bool changed = false;
    const auto pack = [&changed](EntryText& text, EntryText::Reading reading) {
        if (std::optional<EntryText> packed = text.packed(reading)) {
            text = std::move(*packed);
            changed = true;
        }
    };
    // With a visible tidy text, displayText() does not reach the raw transcript, so raw is then
    // marked as seldom read. A missing or blank tidy text makes raw the one on show.
    const bool tidyIsShown = transcript.tidy && !transcript.tidy->isBlank();
    if (transcript.tidy) {
        pack(*transcript.tidy, EntryText::Reading::often);
    }
    pack(transcript.raw, tidyIsShown ? EntryText::Reading::seldom : EntryText::Reading::often);
    if (summary) {
        pack(*summary, EntryText::Reading::often);
    }
    return changed;
}

// A tidy text of nothing but white space counts as missing. The tidy text is returned trimmed, the
// raw one exactly as stored.
QString Entry::displayText() const
{
    if (transcript.tidy) {
        QString tidied = transcript.tidy->toString().trimmed();
        if (!tidied.isEmpty()) {
            return tidied;
        }
    }
    return transcript.raw;
}

namespace {

// The start of a stored text is read in a stretch of this size (see
// EntryText::start), four times longer each time it does not hold the
// characters asked for.
constexpr qsizetype firstStretchSize = 1024;
// A cut is taken from a stretch only this far before the stretch's end, so no
// character boundary up to it depends on the text after the stretch.
constexpr qsizetype unitsBeyondCut = 64;

enum class Trim { none, whiteSpace };

// The result is a view into the caller's text and must not outlive it. Text that is all white
// space gives an empty view.
QStringView withoutLeadingWhiteSpace(QStringView text)
{
    const auto first = std::find_if(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
    return text.sliced(first - text.begin());
}

// The first characters of a stored text (of the text trimmed as
// QString::trimmed() trims, when asked), read from its start only.
QString textStart(const EntryText& text, qsizetype characters, Trim trim)
{
    // Stretches of 1024, 4096, 16384 and so on, each read again from the start of the text. The
    // loop ends at the latest when a stretch covers the whole text.
    for (qsizetype size = firstStretchSize;; size *= 4) {
        bool isWhole = false;
        const QString stretch = text.start(size, isWhole);
        if (isWhole) {
            const QStringView whole =
                trim == Trim::whiteSpace ? TextUnits::trimmedWhiteSpace(stretch) : stretch;
            return TextUnits::firstCharacters(whole, characters).toString();
        }
        // Only the front is trimmed here: the end of a stretch is not the end of the text, so
        // white space there may be followed by more words.
        const QStringView start = trim == Trim::whiteSpace ? withoutLeadingWhiteSpace(stretch) : stretch;
        const qsizetype cut = TextUnits::characterOffset(start, 0, characters);
        // With 200 one-unit characters asked for, a 1024-unit stretch leaves 824 units after the
        // cut, enough to accept it. With 1000 asked for only 24 remain, not more than 64, so the
        // next, larger stretch is read.
        const QStringView after = start.sliced(cut);
        // Trimming the end cannot reach the cut while something other than
        // white space follows it.
        if (after.size() > unitsBeyondCut &&
            (trim == Trim::none || !withoutLeadingWhiteSpace(after).isEmpty())) {
            // Copied into a QString because the view points into this round's stretch.
            return start.first(cut).toString();
        }
    }
}

} // namespace

// Gives the opening of what displayText() would return without reading the whole text. It has to
// trim and fall back in the same way, hence white space is trimmed for the tidy text and not for
// the raw one.
QString Entry::displayTextStart(qsizetype characters) const
{
    if (transcript.tidy) {
        QString tidied = textStart(*transcript.tidy, characters, Trim::whiteSpace);
        if (!tidied.isEmpty()) {
            return tidied;
        }
    }
    return textStart(transcript.raw, characters, Trim::none);
}

QString Entry::displayTitle() const
{
    QString trimmed = title.trimmed();
    if (!trimmed.isEmpty()) {
        return trimmed;
    }
    return EntryID::fallbackTitle(*this);
}

// Marks a change: the revision goes up by one and the update time becomes the given instant. At
// the largest revision only the time still moves.
void Entry::touch(const QDateTime& now)
{
    // Saturate rather than wrap: a negative revision would sort before every
    // older copy of the entry.
    if (revision < std::numeric_limits<qint64>::max()) {
        ++revision;
    }
    updatedAt = now;
}

// MARK: - Hashing

namespace {
// Folds values into a running seed, each step starting from the result of the one before, so the
// order of the calls is part of the hash.
class Hasher {
public:
    explicit Hasher(size_t seed) : m_seed(seed) {}

    template <class T> Hasher& add(const T& value)
    {
        m_seed = qHashMulti(m_seed, value);
        return *this;
    }
    template <class T> Hasher& add(const std::optional<T>& value)
    {
        // The presence flag goes in first, so a missing string (false) and a present empty one
        // (true, then the string) feed different sequences into the hash.
        add(value.has_value());
        if (value) {
            add(*value);
        }
        return *this;
    }
    // Enumerations are hashed as their int value. An optional stage, such as failedStage, also
    // arrives here, through the overload for optionals.
    Hasher& add(PipelineStage stage) { return add(int(stage)); }
    Hasher& add(EntrySource source) { return add(int(source)); }
    template <class T> Hasher& addRecord(const T& value)
    {
        // The record's own qHash() receives the running seed, so its result already carries
        // everything added before and can replace the seed.
        m_seed = qHash(value, m_seed);
        return *this;
    }
    size_t result() const { return m_seed; }

private:
    size_t m_seed;
};
} // namespace

size_t qHash(const AudioInfo& value, size_t seed)
{
    return Hasher(seed).add(value.fileName).add(value.byteSize).add(value.sha256).result();
}

size_t qHash(const Transcript& value, size_t seed)
{
    return Hasher(seed).add(value.raw).add(value.tidy).add(value.provider).result();
}

size_t qHash(const AttachmentInfo& value, size_t seed)
{
    return Hasher(seed)
        .add(value.fileName)
        .add(value.kind)
        .add(value.byteSize)
        .add(value.sha256)
        .add(value.width)
        .add(value.height)
        .add(value.addedAt)
        .add(value.contentType)
        .result();
}

size_t qHash(const PipelineState& value, size_t seed)
{
    return Hasher(seed)
        .add(value.stage)
        .add(value.failedStage)
        .add(value.attempts)
        .add(value.lastError)
        .add(value.updatedAt)
        .result();
}

// Ancestry and the version vector take no part, so entries that differ only there hash alike,
// which a hash permits. The reverse is not permitted: a field added here must be one that equal
// entries share.
size_t qHash(const Entry& value, size_t seed)
{
    Hasher hasher(seed);
    hasher.add(value.schemaVersion)
        .add(value.id)
        .add(value.createdAt)
        .add(value.updatedAt)
        .add(value.revision)
        .add(value.deleted)
        .add(value.title)
        .add(value.source)
        .add(value.client)
        .add(value.duration)
        .add(value.language)
        .add(value.audio.has_value());
    if (value.audio) {
        hasher.addRecord(*value.audio);
    }
    // The count goes in before the records, marking where the list ends and the transcript begins.
    hasher.add(value.attachments.size());
    for (const auto& attachment : value.attachments) {
        hasher.addRecord(attachment);
    }
    hasher.addRecord(value.transcript)
        .add(value.summary)
        .add(value.tags)
        .add(value.mood)
        .addRecord(value.pipeline);
    return hasher.result();
}

} // namespace jg
