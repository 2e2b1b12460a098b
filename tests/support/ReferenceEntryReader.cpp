/*
 * Builds an Entry from a JSON document, field by field. Both public functions end in
 * entryFromJson(), which hands nested objects to one helper per type together with their coding
 * path, so an error deep inside still says where it happened. Required fields and unknown enum
 * texts throw and reject the whole entry, whereas ancestry and the version vector are read
 * leniently and fall back to fewer or no values. The order of the reads matters, because the first
 * failing one decides which error the caller sees.
 */
#include "ReferenceEntryReader.h"

#include "JournalCore/Entries/JSONCoding.h"

#include <QJsonArray>

namespace jg::test {

namespace {

// Two things can fail here: the text itself, in requiredString(), or its meaning, when it matches
// no known stage. throwCorrupted() does not return, which is why no value follows it.
PipelineStage readStage(const JSONObjectReader& reader, const QString& key)
{
    const QString raw = reader.requiredString(key);
    if (auto stage = PipelineStages::fromRawValue(raw)) {
        return *stage;
    }
    reader.throwCorrupted(key, QStringLiteral("Unknown pipeline stage \"%1\"").arg(raw));
}

std::optional<PipelineStage> readOptionalStage(const JSONObjectReader& reader, const QString& key)
{
    // Only the absence of the key is forgiven. Once has() finds it, the value gets the same strict
    // check as a required stage, and an unknown text rejects the entry.
    if (!reader.has(key)) {
        return std::nullopt;
    }
    return readStage(reader, key);
}

AudioInfo audioFromJson(const QJsonObject& object, const QString& codingPath)
{
    // The reader gets the path of this object, not just the key, so that a bad member is reported
    // below its parent. The other nested helpers do the same.
    const JSONObjectReader reader(object, codingPath);
    AudioInfo info;
    info.fileName = reader.requiredString(QStringLiteral("fileName"));
    info.byteSize = reader.requiredInt(QStringLiteral("byteSize"));
    info.sha256 = reader.optionalString(QStringLiteral("sha256"));
    return info;
}

Transcript transcriptFromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    Transcript transcript;
    transcript.raw = reader.requiredString(QStringLiteral("raw"));
    transcript.tidy = reader.optionalString(QStringLiteral("tidy"));
    transcript.provider = reader.optionalString(QStringLiteral("provider"));
    return transcript;
}

AttachmentInfo attachmentFromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    AttachmentInfo info;
    info.fileName = reader.requiredString(QStringLiteral("fileName"));
    info.kind = reader.requiredString(QStringLiteral("kind"));
    info.byteSize = reader.requiredInt(QStringLiteral("byteSize"));
    info.sha256 = reader.optionalString(QStringLiteral("sha256"));
    info.width = reader.optionalInt(QStringLiteral("width"));
    info.height = reader.optionalInt(QStringLiteral("height"));
    info.addedAt = reader.requiredDate(QStringLiteral("addedAt"));
    info.contentType = reader.optionalString(QStringLiteral("contentType"));
    return info;
}

PipelineState pipelineFromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    PipelineState state;
    // Read first, so an unknown current stage is reported ahead of a bad failed stage or a missing
    // count of attempts.
    state.stage = readStage(reader, QStringLiteral("stage"));
    state.failedStage = readOptionalStage(reader, QStringLiteral("failedStage"));
    state.attempts = reader.requiredInt(QStringLiteral("attempts"));
    state.lastError = reader.optionalString(QStringLiteral("lastError"));
    state.updatedAt = reader.requiredDate(QStringLiteral("updatedAt"));
    return state;
}

Entry entryFromJson(const QJsonObject& object, const QString& codingPath)
{
    // Keys are read in declaration order so the first problem is the one reported.
    const JSONObjectReader reader(object, codingPath);
    Entry entry;
    entry.schemaVersion = reader.requiredInt(QStringLiteral("schemaVersion"));
    entry.id = reader.requiredString(QStringLiteral("id"));
    entry.createdAt = reader.requiredDate(QStringLiteral("createdAt"));
    entry.updatedAt = reader.requiredDate(QStringLiteral("updatedAt"));
    entry.revision = reader.requiredInt(QStringLiteral("revision"));
    entry.deleted = reader.requiredBool(QStringLiteral("deleted"));
    entry.title = reader.requiredString(QStringLiteral("title"));
    // Older files have no source; they were all recordings. A present text
    // must still be one we know.
    if (auto raw = reader.optionalString(QStringLiteral("source"))) {
        const auto source = EntrySources::fromRawValue(*raw);
        if (!source) {
            reader.throwCorrupted(QStringLiteral("source"),
                                  QStringLiteral("Unknown entry source \"%1\"").arg(*raw));
        }
        // Reached only when the key gave a text. Otherwise the entry keeps the source that a new
        // Entry starts with.
        entry.source = *source;
    }
    entry.client = reader.optionalString(QStringLiteral("client"));
    entry.duration = reader.requiredDouble(QStringLiteral("duration"));
    entry.language = reader.optionalString(QStringLiteral("language"));
    if (auto audio = reader.optionalObject(QStringLiteral("audio"))) {
        // pathOf() extends the current path by the key. Without it, an error inside the audio
        // object would look like one at the top level.
        entry.audio = audioFromJson(*audio, reader.pathOf(QStringLiteral("audio")));
    }
    // A missing list leaves the attachments empty, but a single bad item in a present one rejects
    // the whole entry. Items are appended in file order.
    if (auto array = reader.optionalArray(QStringLiteral("attachments"))) {
        const QString path = reader.pathOf(QStringLiteral("attachments"));
        for (qsizetype i = 0; i < array->size(); ++i) {
            const QString itemPath = JSONCoding::childPath(path, QString::number(i));
            const QJsonValue item = array->at(i);
            // Handled ahead of requiredObject(), so a null item is always reported as this type
            // mismatch, with the item's own path.
            if (item.isNull()) {
                throw JSONCodingError(JSONCodingError::Code::typeMismatch, itemPath,
                                      QStringLiteral("Expected an object but found null"));
            }
            // Read as the only key of an object, so the item gets the reader's own type check.
            const JSONObjectReader items(QJsonObject{{QString::number(i), item}}, path);
            // The wrapping object's key is the item's index and its path is the list's, so a type
            // error from requiredObject() points to the same place as itemPath. For the second
            // item the key is "1".
            entry.attachments.append(attachmentFromJson(items.requiredObject(QString::number(i)), itemPath));
        }
    }
    // Unlike audio, the transcript must be present, and so must its raw text; only the tidied text
    // and the provider may be missing.
    entry.transcript = transcriptFromJson(reader.requiredObject(QStringLiteral("transcript")),
                                          reader.pathOf(QStringLiteral("transcript")));
    entry.summary = reader.optionalString(QStringLiteral("summary"));
    entry.tags = reader.requiredStringList(QStringLiteral("tags"));
    entry.mood = reader.optionalString(QStringLiteral("mood"));
    entry.pipeline = pipelineFromJson(reader.requiredObject(QStringLiteral("pipeline")),
                                      reader.pathOf(QStringLiteral("pipeline")));
    // Anything but a list of texts reads as none; other items are skipped.
    for (const QJsonValue& ancestor : object.value(QStringLiteral("ancestry")).toArray()) {
        // A list of "a", 3 and "b" gives "a" and "b", in that order.
        if (ancestor.isString()) {
            entry.ancestry.append(ancestor.toString());
        }
    }
    // Whole or not at all: any member that is not a count of at least 1
    // leaves the entry without a vector.
    try {
        // The lookup and the conversion share one try, so a JSONCodingError from either ends here
        // and the entry is still returned. Other exceptions pass through.
        if (const auto counts = reader.optionalObject(QStringLiteral("versionVector"))) {
            entry.versionVector = VersionVector::fromJson(*counts);
        }
    } catch (const JSONCodingError&) {
        entry.versionVector = {};
    }
    return entry;
}

} // namespace

Entry ReferenceEntryReader::read(const QByteArray& json)
{
    // Bytes that do not decode to an object fail here, before any field rule applies. The empty
    // path marks the root, below which the field paths are built.
    return entryFromJson(JSONCoding::sharedDecoder().decodeObject(json), QString());
}

Entry ReferenceEntryReader::fromJson(const QJsonObject& object)
{
    // Skips the decoding step, so just the field rules are applied to an object that is already
    // parsed.
    return entryFromJson(object, QString());
}

} // namespace jg::test
