#include "JournalCore/Entries/EntryJSONReader.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/JSONScanner.h"

#include <functional>
#include <QLocale>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace jg {

namespace {

using Kind = JSONScanner::Kind;
using Value = JSONScanner::Value;

// Looks texts up by their UTF-8 bytes, so that a value read in place is
// found without making a text first.
struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
};

// The short values that most entries repeat (a client, a language, a mood,
// tags, a photo's kind, a stage) as one shared string each: a library of
// thousands holds them once rather than once per entry, and reads them
// without making a new text each time. Kept per reading thread, so no lock
// is taken; a thread stops adding after a few hundred different values.
QString recurring(Value& value)
{
    constexpr qsizetype longestShared = 64; // bytes of UTF-8
    constexpr size_t mostShared = 512;
    // A text whose escapes hold lone surrogates has no UTF-8 of its own to
    // be told apart by, and is not kept in place; such texts are rare and
    // not shared.
    if (!value.textInPlace || value.inPlace.size() > longestShared) {
        return JSONScanner::takeText(value);
    }
    thread_local std::unordered_map<std::string, QString, BytesHash, std::equal_to<>> shared;
    const std::string_view key(value.inPlace.data(), size_t(value.inPlace.size()));
    if (const auto known = shared.find(key); known != shared.end()) {
        return known->second;
    }
    QString text = JSONScanner::takeText(value);
    if (shared.size() < mostShared) {
        shared.emplace(std::string(key), text);
    }
    return text;
}

// MARK: - Values

// The keys each record reads, in its declaration order.
namespace EntryKey {
enum : int {
    schemaVersion,
    id,
    createdAt,
    updatedAt,
    revision,
    deleted,
    title,
    source,
    client,
    duration,
    language,
    audio,
    attachments,
    transcript,
    summary,
    tags,
    mood,
    pipeline,
    ancestry,
    versionVector,
    count
};
constexpr std::string_view names[count] = {
    "schemaVersion", "id",     "createdAt", "updatedAt", "revision", "deleted",       "title",
    "source",        "client", "duration",  "language",  "audio",    "attachments",   "transcript",
    "summary",       "tags",   "mood",      "pipeline",  "ancestry", "versionVector",
};
} // namespace EntryKey

namespace AudioKey {
enum : int { fileName, byteSize, sha256, count };
constexpr std::string_view names[count] = {"fileName", "byteSize", "sha256"};
} // namespace AudioKey

namespace TranscriptKey {
enum : int { raw, tidy, provider, count };
constexpr std::string_view names[count] = {"raw", "tidy", "provider"};
} // namespace TranscriptKey

namespace AttachmentKey {
enum : int { fileName, kind, byteSize, sha256, width, height, addedAt, contentType, count };
constexpr std::string_view names[count] = {"fileName", "kind",   "byteSize", "sha256",
                                           "width",    "height", "addedAt",  "contentType"};
} // namespace AttachmentKey

namespace PipelineKey {
enum : int { stage, failedStage, attempts, lastError, updatedAt, count };
constexpr std::string_view names[count] = {"stage", "failedStage", "attempts", "lastError", "updatedAt"};
} // namespace PipelineKey

struct AttachmentItem {
    Kind kind = Kind::absent;
    Value fields[AttachmentKey::count];
};

// Everything of one document the record reads.
struct Document {
    Value entry[EntryKey::count];
    Value audio[AudioKey::count];
    Value transcript[TranscriptKey::count];
    Value pipeline[PipelineKey::count];
    std::vector<AttachmentItem> attachments;
    std::vector<Value> tags;
    std::vector<Value> ancestry;
    std::vector<std::pair<QString, Value>> versionVector;
};

void reset(Value* values, int count)
{
    for (int i = 0; i < count; ++i) {
        values[i].kind = Kind::absent;
    }
}

// MARK: - Syntax

// The entry's own walk over the scanner: the keys of each record are kept,
// everything else is checked and skipped.
class Parser : public JSONScanner {
public:
    Parser(QByteArrayView json, Document& document, std::string& unescaped)
        : JSONScanner(json), m_document(document)
    {
        keepTextsInPlace(unescaped);
    }

    void readDocument()
    {
        skipByteOrderMark();
        skipSpace();
        if (peek() == '{') {
            readEntry();
        } else if (peek() == '[') {
            readValue(nullptr);
            expectEnd();
            throw JSONCodingError(JSONCodingError::Code::typeMismatch, QString(),
                                  QStringLiteral("Expected a JSON object at the top level"));
        } else {
            fail("expected an object");
        }
        expectEnd();
    }

private:
    template <int count> void readRecord(const std::string_view (&names)[count], Value* fields)
    {
        reset(fields, count);
        readObject(names, count, [this, fields](int index) { readValue(&fields[index]); });
    }

    void readEntry()
    {
        Document& d = m_document;
        reset(d.entry, EntryKey::count);
        readObject(EntryKey::names, EntryKey::count, [this, &d](int index) {
            Value& slot = d.entry[index];
            const char next = peek();
            if (index == EntryKey::audio && next == '{') {
                readRecord(AudioKey::names, d.audio);
                slot.kind = Kind::object;
            } else if (index == EntryKey::transcript && next == '{') {
                readRecord(TranscriptKey::names, d.transcript);
                slot.kind = Kind::object;
            } else if (index == EntryKey::pipeline && next == '{') {
                readRecord(PipelineKey::names, d.pipeline);
                slot.kind = Kind::object;
            } else if (index == EntryKey::attachments && next == '[') {
                readAttachments();
                slot.kind = Kind::array;
            } else if (index == EntryKey::tags && next == '[') {
                readTags();
                slot.kind = Kind::array;
            } else if (index == EntryKey::ancestry && next == '[') {
                std::vector<Value>& ancestry = m_document.ancestry;
                ancestry.clear();
                readArray([this, &ancestry] { readValue(&ancestry.emplace_back()); });
                slot.kind = Kind::array;
            } else if (index == EntryKey::versionVector && next == '{') {
                std::vector<std::pair<QString, Value>>& counts = m_document.versionVector;
                counts.clear();
                readMembers([this, &counts](QString&& library) {
                    readValue(&counts.emplace_back(std::move(library), Value()).second);
                });
                slot.kind = Kind::object;
            } else {
                readValue(&slot);
            }
        });
    }

    void readAttachments()
    {
        std::vector<AttachmentItem>& items = m_document.attachments;
        items.clear();
        readArray([this, &items] {
            AttachmentItem& item = items.emplace_back();
            if (peek() == '{') {
                reset(item.fields, AttachmentKey::count);
                readObject(AttachmentKey::names, AttachmentKey::count,
                           [this, &item](int index) { readValue(&item.fields[index]); });
                item.kind = Kind::object;
            } else {
                Value value;
                readValue(&value);
                item.kind = value.kind;
            }
        });
    }

    void readTags()
    {
        std::vector<Value>& tags = m_document.tags;
        tags.clear();
        readArray([this, &tags] { readValue(&tags.emplace_back()); });
    }

    Document& m_document;
};

// MARK: - Fields

// Where a record sits: the root, a nested record, or an item of a list of
// records. The dotted path is only spelled out for an error.
struct Place {
    QLatin1StringView record;
    qsizetype index = -1;

    QString base() const
    {
        QString path = record;
        if (index >= 0) {
            path = JSONCoding::childPath(path, QString::number(index));
        }
        return path;
    }
    QString pathOf(QLatin1StringView key) const { return JSONCoding::childPath(base(), key); }
};

// Reads the fields of one record by the rules of every record.
class Fields {
public:
    template <int count>
    Fields(Value* values, const std::string_view (&names)[count], Place place)
        : m_values(values), m_names(names), m_place(place)
    {
    }

    QLatin1StringView name(int key) const { return {m_names[key].data(), qsizetype(m_names[key].size())}; }
    QString pathOf(int key) const { return m_place.pathOf(name(key)); }
    Value& at(int key) const { return m_values[key]; }
    bool has(int key) const { return at(key).kind != Kind::absent && at(key).kind != Kind::null; }

    [[noreturn]] void throwCorrupted(int key, const QString& description) const
    {
        throw JSONCodingError(JSONCodingError::Code::dataCorrupted, pathOf(key), description);
    }
    [[noreturn]] void throwTypeMismatch(int key, const char* expected) const
    {
        throwTypeMismatchAt(pathOf(key), expected, at(key).kind);
    }
    [[noreturn]] static void throwTypeMismatchAt(const QString& path, const char* expected, Kind found)
    {
        throw JSONScanner::typeMismatch(path, expected, found);
    }

    Value& required(int key) const
    {
        Value& value = at(key);
        if (value.kind == Kind::absent) {
            throw JSONCodingError(JSONCodingError::Code::keyNotFound, pathOf(key),
                                  QStringLiteral("No value for the key \"%1\"").arg(name(key)));
        }
        if (value.kind == Kind::null) {
            throw JSONCodingError(JSONCodingError::Code::valueNotFound, pathOf(key),
                                  QStringLiteral("The key \"%1\" holds null").arg(name(key)));
        }
        return value;
    }

    // A present string. Every text of the entry is made here.
    Value& string(int key) const
    {
        Value& value = required(key);
        if (value.kind != Kind::string) {
            throwTypeMismatch(key, "a string");
        }
        return value;
    }
    QString text(int key) const { return JSONScanner::takeText(string(key)); }
    // A long text of the entry, kept as the UTF-8 it was read as where it
    // can be, and packed, if at all, once the whole entry is read.
    EntryText entryText(int key) const
    {
        Value& value = string(key);
        if (value.textInPlace) {
            return EntryText::fromCheckedUtf8(value.inPlace, EntryText::Reading::often,
                                              EntryText::Packing::later);
        }
        return EntryText(JSONScanner::takeText(value), EntryText::Reading::often, EntryText::Packing::later);
    }
    std::optional<EntryText> optionalEntryText(int key) const
    {
        if (!has(key)) {
            return std::nullopt;
        }
        return entryText(key);
    }
    std::optional<QString> optionalText(int key) const
    {
        if (!has(key)) {
            return std::nullopt;
        }
        return text(key);
    }
    // For the short values that recur from entry to entry: see recurring().
    QString recurringText(int key) const { return recurring(string(key)); }
    std::optional<QString> optionalRecurringText(int key) const
    {
        if (!has(key)) {
            return std::nullopt;
        }
        return recurringText(key);
    }

    qint64 integer(int key) const
    {
        const Value& value = required(key);
        if (value.kind != Kind::number) {
            throwTypeMismatch(key, "an integer");
        }
        if (!value.integral) {
            throwCorrupted(key, QStringLiteral("The number %1 is not a 64-bit integer")
                                    .arg(QLocale::c().toString(value.number, 'g', 17)));
        }
        return value.integer;
    }
    std::optional<qint64> optionalInteger(int key) const
    {
        if (!has(key)) {
            return std::nullopt;
        }
        return integer(key);
    }

    double number(int key) const
    {
        const Value& value = required(key);
        if (value.kind != Kind::number) {
            throwTypeMismatch(key, "a number");
        }
        return value.number;
    }

    bool boolean(int key) const
    {
        const Value& value = required(key);
        if (value.kind != Kind::boolean) {
            throwTypeMismatch(key, "a boolean");
        }
        return value.boolean;
    }

    // The path is spelled out only for the error.
    QDateTime date(int key) const
    {
        const Value& value = required(key);
        if (auto instant = JSONScanner::instantOf(value)) {
            return *std::move(instant);
        }
        return JSONScanner::date(value, pathOf(key));
    }

    // A nested record or list: present, and of the kind named.
    void requireKind(int key, Kind kind) const
    {
        if (required(key).kind != kind) {
            throwTypeMismatch(key, kind == Kind::object ? "an object" : "an array");
        }
    }
    bool hasKind(int key, Kind kind) const
    {
        if (!has(key)) {
            return false;
        }
        requireKind(key, kind);
        return true;
    }

private:
    Value* m_values;
    const std::string_view* m_names;
    Place m_place;
};

PipelineStage stageOf(const Fields& fields, int key)
{
    const QString raw = fields.recurringText(key);
    if (auto stage = PipelineStages::fromRawValue(raw)) {
        return *stage;
    }
    fields.throwCorrupted(key, QStringLiteral("Unknown pipeline stage \"%1\"").arg(raw));
}

AudioInfo audioFrom(Value* values)
{
    const Fields fields(values, AudioKey::names, {QLatin1StringView("audio")});
    AudioInfo info;
    info.fileName = fields.recurringText(AudioKey::fileName);
    info.byteSize = fields.integer(AudioKey::byteSize);
    info.sha256 = fields.optionalText(AudioKey::sha256);
    return info;
}

Transcript transcriptFrom(Value* values)
{
    const Fields fields(values, TranscriptKey::names, {QLatin1StringView("transcript")});
    Transcript transcript;
    transcript.raw = fields.entryText(TranscriptKey::raw);
    transcript.tidy = fields.optionalEntryText(TranscriptKey::tidy);
    transcript.provider = fields.optionalRecurringText(TranscriptKey::provider);
    return transcript;
}

AttachmentInfo attachmentFrom(AttachmentItem& item, qsizetype index)
{
    const Place place{QLatin1StringView("attachments"), index};
    if (item.kind != Kind::object) {
        Fields::throwTypeMismatchAt(place.base(), "an object", item.kind);
    }
    const Fields fields(item.fields, AttachmentKey::names, place);
    AttachmentInfo info;
    info.fileName = fields.text(AttachmentKey::fileName);
    info.kind = fields.recurringText(AttachmentKey::kind);
    info.byteSize = fields.integer(AttachmentKey::byteSize);
    info.sha256 = fields.optionalText(AttachmentKey::sha256);
    info.width = fields.optionalInteger(AttachmentKey::width);
    info.height = fields.optionalInteger(AttachmentKey::height);
    info.addedAt = fields.date(AttachmentKey::addedAt);
    info.contentType = fields.optionalRecurringText(AttachmentKey::contentType);
    return info;
}

PipelineState pipelineFrom(Value* values)
{
    const Fields fields(values, PipelineKey::names, {QLatin1StringView("pipeline")});
    PipelineState state;
    state.stage = stageOf(fields, PipelineKey::stage);
    if (fields.has(PipelineKey::failedStage)) {
        state.failedStage = stageOf(fields, PipelineKey::failedStage);
    }
    state.attempts = fields.integer(PipelineKey::attempts);
    state.lastError = fields.optionalText(PipelineKey::lastError);
    state.updatedAt = fields.date(PipelineKey::updatedAt);
    return state;
}

// Keys are read in declaration order so the first problem is the one reported.
void entryFrom(Document& d, Entry& entry)
{
    const Fields fields(d.entry, EntryKey::names, {});
    entry.schemaVersion = fields.integer(EntryKey::schemaVersion);
    entry.id = fields.text(EntryKey::id);
    entry.createdAt = fields.date(EntryKey::createdAt);
    entry.updatedAt = fields.date(EntryKey::updatedAt);
    entry.revision = fields.integer(EntryKey::revision);
    entry.deleted = fields.boolean(EntryKey::deleted);
    entry.title = fields.text(EntryKey::title);
    // Older files have no source; they were all recordings. A present text
    // must still be one we know.
    entry.source = EntrySource::voice;
    if (auto raw = fields.optionalRecurringText(EntryKey::source)) {
        const auto source = EntrySources::fromRawValue(*raw);
        if (!source) {
            fields.throwCorrupted(EntryKey::source, QStringLiteral("Unknown entry source \"%1\"").arg(*raw));
        }
        entry.source = *source;
    }
    entry.client = fields.optionalRecurringText(EntryKey::client);
    entry.duration = fields.number(EntryKey::duration);
    entry.language = fields.optionalRecurringText(EntryKey::language);
    entry.audio.reset();
    if (fields.hasKind(EntryKey::audio, Kind::object)) {
        entry.audio = audioFrom(d.audio);
    }
    entry.attachments.clear();
    if (fields.hasKind(EntryKey::attachments, Kind::array)) {
        entry.attachments.reserve(qsizetype(d.attachments.size()));
        for (size_t i = 0; i < d.attachments.size(); ++i) {
            entry.attachments.append(attachmentFrom(d.attachments[i], qsizetype(i)));
        }
    }
    fields.requireKind(EntryKey::transcript, Kind::object);
    entry.transcript = transcriptFrom(d.transcript);
    entry.summary = fields.optionalEntryText(EntryKey::summary);
    fields.requireKind(EntryKey::tags, Kind::array);
    entry.tags.clear();
    entry.tags.reserve(qsizetype(d.tags.size()));
    for (size_t i = 0; i < d.tags.size(); ++i) {
        Value& tag = d.tags[i];
        if (tag.kind != Kind::string) {
            Fields::throwTypeMismatchAt(
                JSONCoding::childPath(fields.pathOf(EntryKey::tags), QString::number(qsizetype(i))),
                "a string", tag.kind);
        }
        entry.tags.append(recurring(tag));
    }
    entry.mood = fields.optionalRecurringText(EntryKey::mood);
    fields.requireKind(EntryKey::pipeline, Kind::object);
    entry.pipeline = pipelineFrom(d.pipeline);
    // Added later and read leniently: anything but a list of texts there
    // reads as no ancestry, and a record is never refused over it.
    entry.ancestry.clear();
    if (d.entry[EntryKey::ancestry].kind == Kind::array) {
        for (Value& ancestor : d.ancestry) {
            if (ancestor.kind == Kind::string) {
                entry.ancestry.append(JSONScanner::takeText(ancestor));
            }
        }
    }
    // Read as leniently, but whole or not at all: a vector missing a count
    // would claim a version was made after one it never saw.
    entry.versionVector = {};
    if (d.entry[EntryKey::versionVector].kind == Kind::object) {
        for (const auto& [library, count] : d.versionVector) {
            if (count.kind != Kind::number || !count.integral ||
                !VersionVector::isValidCount(library, count.integer)) {
                entry.versionVector = {};
                break;
            }
            entry.versionVector.setCount(library, count.integer);
        }
    }
}

} // namespace

Entry EntryJSONReader::read(QByteArrayView json)
{
    Entry entry;
    read(json, entry);
    return entry;
}

void EntryJSONReader::read(QByteArrayView json, Entry& into, EntryText::Packing packing)
{
    // Kept per thread with their memory: a scan reads thousands of records
    // one after the other.
    thread_local Document document;
    thread_local std::string unescaped;
    document.attachments.clear();
    document.tags.clear();
    document.ancestry.clear();
    document.versionVector.clear();
    Parser(json, document, unescaped).readDocument();
    entryFrom(document, into);
    if (packing == EntryText::Packing::whenWorthIt) {
        into.packTexts();
    }
}

template <> Entry JSONCoding::decode<Entry>(const QByteArray& data)
{
    return EntryJSONReader::read(data);
}

} // namespace jg
