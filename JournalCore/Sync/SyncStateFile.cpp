#include "JournalCore/Sync/SyncStateFile.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/JSONScanner.h"
#include "JournalCore/Sync/WorkInRuns.h"

#include <algorithm>
#include <optional>
#include <QLocale>
#include <QMap>
#include <string_view>
#include <vector>

namespace jg {

namespace {

// MARK: - Writing

char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

// A text as the shared encoder writes it: the two-character escapes for
// quote, backslash and five controls, "\u00XX" for the other controls, UTF-8
// for the rest, and "\uXXXX" for a surrogate without its partner, which has
// no UTF-8 form.
void appendText(QByteArray& out, QStringView text)
{
    out.append('"');
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        const char16_t unit = *p++;
        if (unit >= 0x20 && unit < 0x80 && unit != u'"' && unit != u'\\') {
            out.append(char(unit));
            continue;
        }
        if (unit < 0x80) {
            out.append('\\');
            switch (unit) {
            case u'"':
                out.append('"');
                break;
            case u'\\':
                out.append('\\');
                break;
            case u'\b':
                out.append('b');
                break;
            case u'\f':
                out.append('f');
                break;
            case u'\n':
                out.append('n');
                break;
            case u'\r':
                out.append('r');
                break;
            case u'\t':
                out.append('t');
                break;
            default:
                out.append("u00", 3);
                out.append(hexDigit(unit >> 4));
                out.append(hexDigit(unit & 0xF));
                break;
            }
            continue;
        }
        char32_t codePoint = unit;
        if (QChar::isHighSurrogate(unit) && p < end && QChar::isLowSurrogate(*p)) {
            codePoint = QChar::surrogateToUcs4(unit, *p++);
        } else if (QChar::isSurrogate(unit)) {
            out.append("\\u", 2);
            for (int shift = 12; shift >= 0; shift -= 4) {
                out.append(hexDigit((unit >> shift) & 0xF));
            }
            continue;
        }
        if (codePoint < 0x800) {
            out.append(char(0xC0 | (codePoint >> 6)));
        } else if (codePoint < 0x10000) {
            out.append(char(0xE0 | (codePoint >> 12)));
            out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        } else {
            out.append(char(0xF0 | (codePoint >> 18)));
            out.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
            out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        }
        out.append(char(0x80 | (codePoint & 0x3F)));
    }
    out.append('"');
}

// One indented object or array being written. Members are separated by ",\n"
// and the last one ends with "\n", as the shared encoder lays them out; an
// empty container is its brackets on two lines.
class Container {
public:
    Container(QByteArray& out, int level, char open, char close) : m_out(out), m_level(level), m_close(close)
    {
        m_out.append(open);
        m_out.append('\n');
    }

    ~Container()
    {
        if (m_count > 0) {
            m_out.append('\n');
        }
        indent(m_level);
        m_out.append(m_close);
    }

    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Starts the next item of an array.
    QByteArray& item()
    {
        if (m_count++ > 0) {
            m_out.append(",\n", 2);
        }
        indent(m_level + 1);
        return m_out;
    }

    // Starts the next member of an object; its value follows.
    QByteArray& member(QStringView key)
    {
        appendText(item(), key);
        m_out.append(": ", 2);
        return m_out;
    }
    QByteArray& member(QLatin1StringView key)
    {
        item().append('"').append(key.data(), key.size()).append("\": ", 3);
        return m_out;
    }

    // Items rendered elsewhere, each with its own indentation and with
    // ",\n" between them, as the next items of this container.
    void appendRendered(QByteArrayView items)
    {
        if (items.isEmpty()) {
            return;
        }
        if (m_count++ > 0) {
            m_out.append(",\n", 2);
        }
        m_out.append(items);
    }

    // Items to be rendered straight into the output by the caller, each
    // with its own indentation and with ",\n" between them; `any` says
    // whether there will be any.
    QByteArray& startRendered(bool any)
    {
        if (any && m_count++ > 0) {
            m_out.append(",\n", 2);
        }
        return m_out;
    }

    int innerLevel() const { return m_level + 1; }

private:
    // At most four levels deep, so one run of spaces covers every line.
    void indent(int level)
    {
        static constexpr char spaces[] = "                                ";
        m_out.append(QByteArrayView(spaces, 4 * level));
    }

    QByteArray& m_out;
    int m_level;
    char m_close;
    int m_count = 0;
};

void appendInteger(QByteArray& out, qint64 value)
{
    out.append(QByteArray::number(value));
}

void appendBoolean(QByteArray& out, bool value)
{
    out.append(value ? QByteArrayView("true") : QByteArrayView("false"));
}

void appendDate(QByteArray& out, const QDateTime& instant)
{
    appendText(out, ISO8601::string(instant));
}

// The members in the order the encoder sorts their keys.
void appendRecord(QByteArray& out, int level, const SyncedRecord& record)
{
    Container object(out, level, '{', '}');
    if (record.attachmentsUploaded) {
        Container names(object.member(QLatin1StringView("attachmentsUploaded")), object.innerLevel(), '[',
                        ']');
        for (const QString& name : *record.attachmentsUploaded) {
            appendText(names.item(), name);
        }
    }
    appendBoolean(object.member(QLatin1StringView("audioUploaded")), record.audioUploaded);
    if (record.deleted) {
        appendBoolean(object.member(QLatin1StringView("deleted")), *record.deleted);
    }
    if (record.firstSeen) {
        appendText(object.member(QLatin1StringView("firstSeen")), *record.firstSeen);
    }
    if (record.remoteETag) {
        appendText(object.member(QLatin1StringView("remoteETag")), *record.remoteETag);
    }
    if (record.remoteModifiedAt) {
        appendDate(object.member(QLatin1StringView("remoteModifiedAt")), *record.remoteModifiedAt);
    }
    if (record.remoteSize) {
        appendInteger(object.member(QLatin1StringView("remoteSize")), *record.remoteSize);
    }
    appendInteger(object.member(QLatin1StringView("revision")), record.revision);
    appendDate(object.member(QLatin1StringView("updatedAt")), record.updatedAt);
    if (record.versionVector) {
        Container counts(object.member(QLatin1StringView("versionVector")), object.innerLevel(), '{', '}');
        const QMap<QString, qint64>& byLibrary = record.versionVector->counts();
        for (auto it = byLibrary.cbegin(); it != byLibrary.cend(); ++it) {
            appendInteger(counts.member(QStringView(it.key())), it.value());
        }
    }
}

// A record of the usual shape takes about this many bytes.
constexpr qsizetype bytesPerRecord = 320;
// Records are rendered in runs of at least this many, one run per thread:
// a library of ten thousand entries writes its state at the end of every
// run, and each record's dates take most of the time.
constexpr qsizetype recordsPerRun = 2048;
constexpr qsizetype maxRuns = 4;

using RecordIterator = QHash<QString, SyncedRecord>::const_iterator;
using Rendered = SyncStateFile::RenderedRecords::Record;

// A record to encode, with its rendering by an earlier encoding if that
// still holds it as it is.
struct Item {
    RecordIterator record;
    const Rendered* previous = nullptr;
};

// Drops the earlier renderings of records that changed since; returns how
// many records are left to render.
qsizetype keepUnchanged(std::vector<Item>& items)
{
    qsizetype changed = 0;
    for (Item& item : items) {
        if (item.previous && item.previous->value != item.record.value()) {
            item.previous = nullptr;
        }
        changed += item.previous ? 0 : 1;
    }
    return changed;
}

bool inKeyOrder(const Item& a, const Item& b)
{
    return a.record.key() < b.record.key();
}

// Where a text's characters lie. The state's keys and the ids of its
// renderings share their characters while a run goes on, and two distinct
// ids never share both place and length: the place finds a rendering
// without hashing or comparing texts.
using Storage = std::pair<const QChar*, qsizetype>;

Storage storageOf(const QString& text)
{
    return {text.constData(), text.size()};
}

// The records in code-unit order, the order in which the encoder keeps
// keys, each with its earlier rendering. The earlier order is kept as it
// stands and only the ids it lacks are sorted and put in their places: a
// run adds a batch of records between two saves, and sorting every id again
// for each save of a first upload took longer than writing the files.
std::vector<Item> itemsInOrder(const SyncState& state, const std::vector<Rendered>& previous)
{
    std::vector<std::pair<Storage, std::size_t>> earlier;
    earlier.reserve(previous.size());
    for (std::size_t index = 0; index < previous.size(); ++index) {
        earlier.emplace_back(storageOf(previous[index].id), index);
    }
    std::sort(earlier.begin(), earlier.end());
    // The state's records at the places of their earlier renderings.
    std::vector<std::optional<RecordIterator>> kept(previous.size());
    std::vector<Item> added;
    for (auto it = state.entries.cbegin(); it != state.entries.cend(); ++it) {
        const Storage key = storageOf(it.key());
        auto found = std::lower_bound(earlier.cbegin(), earlier.cend(), std::pair(key, std::size_t(0)));
        std::optional<std::size_t> place;
        if (found != earlier.cend() && found->first == key) {
            place = found->second;
        } else if (!previous.empty()) {
            // The same id in characters of its own, as in a state read
            // again from its file.
            const auto named = std::lower_bound(
                previous.cbegin(), previous.cend(), it.key(),
                [](const Rendered& rendered, const QString& id) { return rendered.id < id; });
            if (named != previous.cend() && named->id == it.key()) {
                place = std::size_t(named - previous.cbegin());
            }
        }
        if (place) {
            kept[*place] = it;
        } else {
            added.push_back({it});
        }
    }
    std::vector<Item> items;
    items.reserve(std::size_t(state.entries.size()));
    for (std::size_t index = 0; index < previous.size(); ++index) {
        if (kept[index]) {
            items.push_back({*kept[index], &previous[index]});
        }
    }
    if (added.empty()) {
        return items;
    }
    std::sort(added.begin(), added.end(), inKeyOrder);
    if (items.empty()) {
        return added;
    }
    std::vector<Item> merged;
    merged.reserve(std::size_t(state.entries.size()));
    auto next = items.cbegin();
    for (const Item& item : added) {
        const auto place = std::lower_bound(next, items.cend(), item, inKeyOrder);
        merged.insert(merged.end(), next, place);
        merged.push_back(item);
        next = place;
    }
    merged.insert(merged.end(), next, items.cend());
    return merged;
}

// Appends to `out` the members of the records from `begin` to `end`, as the
// "entries" object at level 1 lays them out: an unchanged record as
// `previousBytes` hold it, any other one rendered. With `spans`, where each
// member lies in `out` is listed there.
void renderRecords(QByteArray& out, const Item* begin, const Item* end, const QByteArray& previousBytes,
                   std::vector<std::pair<qsizetype, qsizetype>>* spans)
{
    for (const Item* item = begin; item != end; ++item) {
        if (item != begin) {
            out.append(",\n", 2);
        }
        const qsizetype start = out.size();
        if (item->previous) {
            out.append(previousBytes.constData() + item->previous->begin,
                       item->previous->end - item->previous->begin);
        } else {
            out.append("        ", 8);
            appendText(out, item->record.key());
            out.append(": ", 2);
            appendRecord(out, 2, item->record.value());
        }
        if (spans) {
            spans->emplace_back(start, out.size());
        }
    }
}

// The members of one run of records and where each lies in them.
struct RenderedRun {
    QByteArray bytes;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
};

// The file of `state`, copying from `previousBytes` each record that
// `previous` renders as it is now; with `renderedRecords`, what this
// encoding rendered is listed there for the next, the earlier records'
// ids and values taken from `previous`.
QByteArray encodeState(const SyncState& state, std::vector<Rendered>& previous,
                       const QByteArray& previousBytes, std::vector<Rendered>* renderedRecords,
                       QByteArray out = {})
{
    std::vector<Item> items = itemsInOrder(state, previous);
    const bool keepSpans = renderedRecords != nullptr;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    if (keepSpans) {
        spans.reserve(items.size());
    }
    // Copying a record takes a fraction of rendering it: threads only pay
    // for many renderings.
    const bool threaded = keepUnchanged(items) >= recordsPerRun;
    // A buffer of the caller's own keeps its storage, and its pages; one
    // that must grow takes room for the records a few more saves add.
    out.truncate(0);
    const qsizetype size = 256 + state.entries.size() * bytesPerRecord;
    if (out.capacity() < size) {
        out.reserve(size + size / 4);
    }
    {
        Container object(out, 0, '{', '}');
        {
            Container records(object.member(QLatin1StringView("entries")), object.innerLevel(), '{', '}');
            if (!threaded) {
                QByteArray& members = records.startRendered(!items.empty());
                renderRecords(members, items.data(), items.data() + items.size(), previousBytes,
                              keepSpans ? &spans : nullptr);
            } else {
                const std::vector<RenderedRun> runs = WorkInRuns::compute(
                    qsizetype(items.size()), recordsPerRun, maxRuns, [&](qsizetype begin, qsizetype end) {
                        RenderedRun run;
                        run.bytes.reserve((end - begin) * bytesPerRecord);
                        if (keepSpans) {
                            run.spans.reserve(std::size_t(end - begin));
                        }
                        renderRecords(run.bytes, items.data() + begin, items.data() + end, previousBytes,
                                      keepSpans ? &run.spans : nullptr);
                        return run;
                    });
                for (const RenderedRun& run : runs) {
                    records.appendRendered(run.bytes);
                    const qsizetype base = out.size() - run.bytes.size();
                    for (const auto& [begin, end] : run.spans) {
                        spans.emplace_back(base + begin, base + end);
                    }
                }
            }
        }
        if (state.lastSyncAt) {
            appendDate(object.member(QLatin1StringView("lastSyncAt")), *state.lastSyncAt);
        }
        appendInteger(object.member(QLatin1StringView("schemaVersion")), state.schemaVersion);
        if (state.targetID) {
            appendText(object.member(QLatin1StringView("targetID")), *state.targetID);
        }
    }
    out.append('\n');
    if (renderedRecords) {
        for (std::size_t index = 0; index < items.size(); ++index) {
            const Item& item = items[index];
            const auto [begin, end] = spans[index];
            if (item.previous) {
                // The same record as before: the earlier one's id and value
                // move over rather than being copied.
                Rendered& earlier = previous[std::size_t(item.previous - previous.data())];
                renderedRecords->push_back({std::move(earlier.id), std::move(earlier.value), begin, end});
            } else {
                renderedRecords->push_back({item.record.key(), item.record.value(), begin, end});
            }
        }
    }
    return out;
}

} // namespace

QByteArray SyncStateFile::encode(const SyncState& state)
{
    std::vector<Rendered> none;
    return encodeState(state, none, {}, nullptr);
}

QByteArray SyncStateFile::encode(const SyncState& state, RenderedRecords& rendered)
{
    std::vector<Rendered> records = std::move(rendered.m_spareRecords);
    rendered.m_spareRecords.clear();
    records.clear();
    if (const auto count = std::size_t(state.entries.size()); records.capacity() < count) {
        records.reserve(count + count / 4);
    }
    // The earlier records give up their ids and values to this encoding's:
    // they are left behind whatever happens.
    std::vector<Rendered> previous = std::move(rendered.m_records);
    rendered.m_records.clear();
    QByteArray previousBytes = std::move(rendered.m_bytes);
    rendered.m_bytes.clear();
    // The spare bytes are written into only when nothing else holds them
    // still, as the caller may the file it wrote the time before.
    QByteArray spare = std::move(rendered.m_spareBytes);
    rendered.m_spareBytes.clear();
    if (!spare.isDetached()) {
        spare.clear();
    }
    QByteArray bytes = encodeState(state, previous, previousBytes, &records, std::move(spare));
    rendered.m_records = std::move(records);
    rendered.m_bytes = bytes;
    rendered.m_spareRecords = std::move(previous);
    rendered.m_spareBytes = std::move(previousBytes);
    return bytes;
}

// MARK: - Reading

namespace {

using Kind = JSONScanner::Kind;
using Value = JSONScanner::Value;

namespace StateKey {
enum : int { schemaVersion, targetID, entries, lastSyncAt, count };
constexpr std::string_view names[count] = {"schemaVersion", "targetID", "entries", "lastSyncAt"};
} // namespace StateKey

namespace RecordKey {
enum : int {
    revision,
    updatedAt,
    audioUploaded,
    deleted,
    remoteETag,
    remoteSize,
    remoteModifiedAt,
    firstSeen,
    attachmentsUploaded,
    versionVector,
    count
};
constexpr std::string_view names[count] = {
    "revision",         "updatedAt", "audioUploaded",       "deleted",      "remoteETag", "remoteSize",
    "remoteModifiedAt", "firstSeen", "attachmentsUploaded", "versionVector"};
} // namespace RecordKey

// The fields of one object as the scanner kept them, read by the tolerant
// rules of every record: a missing key and null are both absent, a wrong
// type fails. Paths are only spelled out for an error.
class Fields {
public:
    template <int count>
    Fields(Value* values, const std::string_view (&names)[count], const QString& path)
        : m_values(values), m_names(names), m_path(path)
    {
    }

    QString pathOf(int key) const
    {
        return JSONCoding::childPath(m_path,
                                     QLatin1StringView(m_names[key].data(), qsizetype(m_names[key].size())));
    }
    bool has(int key) const { return m_values[key].kind != Kind::absent && m_values[key].kind != Kind::null; }

    Value& required(int key) const
    {
        Value& value = m_values[key];
        const QLatin1StringView name(m_names[key].data(), qsizetype(m_names[key].size()));
        if (value.kind == Kind::absent) {
            throw JSONCodingError(JSONCodingError::Code::keyNotFound, pathOf(key),
                                  QStringLiteral("No value for the key \"%1\"").arg(name));
        }
        if (value.kind == Kind::null) {
            throw JSONCodingError(JSONCodingError::Code::valueNotFound, pathOf(key),
                                  QStringLiteral("The key \"%1\" holds null").arg(name));
        }
        return value;
    }

    qint64 integer(int key) const
    {
        const Value& value = required(key);
        if (value.kind != Kind::number) {
            throw JSONScanner::typeMismatch(pathOf(key), "an integer", value.kind);
        }
        if (!value.integral) {
            throw JSONCodingError(JSONCodingError::Code::dataCorrupted, pathOf(key),
                                  QStringLiteral("The number %1 is not a 64-bit integer")
                                      .arg(QLocale::c().toString(value.number, 'g', 17)));
        }
        return value.integer;
    }
    std::optional<qint64> optionalInteger(int key) const
    {
        return has(key) ? std::optional(integer(key)) : std::nullopt;
    }

    QString text(int key) const
    {
        Value& value = required(key);
        if (value.kind != Kind::string) {
            throw JSONScanner::typeMismatch(pathOf(key), "a string", value.kind);
        }
        return std::move(value.text);
    }
    std::optional<QString> optionalText(int key) const
    {
        return has(key) ? std::optional(text(key)) : std::nullopt;
    }

    bool boolean(int key) const
    {
        const Value& value = required(key);
        if (value.kind != Kind::boolean) {
            throw JSONScanner::typeMismatch(pathOf(key), "a boolean", value.kind);
        }
        return value.boolean;
    }
    std::optional<bool> optionalBoolean(int key) const
    {
        return has(key) ? std::optional(boolean(key)) : std::nullopt;
    }

    QDateTime date(int key) const { return JSONScanner::date(required(key), pathOf(key)); }
    std::optional<QDateTime> optionalDate(int key) const
    {
        return has(key) ? std::optional(date(key)) : std::nullopt;
    }

    // A list of texts, whose items the reader kept in `items`.
    std::optional<QStringList> optionalTextList(int key, std::vector<Value>& items) const
    {
        if (!has(key)) {
            return std::nullopt;
        }
        if (m_values[key].kind != Kind::array) {
            throw JSONScanner::typeMismatch(pathOf(key), "an array", m_values[key].kind);
        }
        QStringList list;
        list.reserve(qsizetype(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].kind != Kind::string) {
                throw JSONScanner::typeMismatch(
                    JSONCoding::childPath(pathOf(key), QString::number(qsizetype(i))), "a string",
                    items[i].kind);
            }
            list.append(std::move(items[i].text));
        }
        return list;
    }

    // An object of counts by library, whose members the reader kept in
    // `members`, read as VersionVector::fromJson reads one.
    std::optional<VersionVector> optionalCounts(int key,
                                                std::vector<std::pair<QString, Value>>& members) const
    {
        if (!has(key)) {
            return std::nullopt;
        }
        if (m_values[key].kind != Kind::object) {
            throw JSONScanner::typeMismatch(pathOf(key), "an object", m_values[key].kind);
        }
        VersionVector vector;
        // Most records name one library. The general reader keeps the last
        // of repeated keys and goes through them sorted.
        if (members.size() == 1) {
            addCount(vector, key, members.front().first, members.front().second);
            return vector;
        }
        QMap<QString, const Value*> byLibrary;
        for (const auto& [library, count] : members) {
            byLibrary.insert(library, &count);
        }
        for (auto it = byLibrary.cbegin(); it != byLibrary.cend(); ++it) {
            addCount(vector, key, it.key(), **it);
        }
        return vector;
    }

private:
    // One member of an object of counts; its path is made only for an error.
    void addCount(VersionVector& vector, int key, const QString& library, const Value& count) const
    {
        const auto path = [&] {
            return JSONCoding::childPath(pathOf(key), library);
        };
        if (count.kind == Kind::null) {
            throw JSONCodingError(JSONCodingError::Code::valueNotFound, path(),
                                  QStringLiteral("The key \"%1\" holds null").arg(library));
        }
        if (count.kind != Kind::number) {
            throw JSONScanner::typeMismatch(path(), "an integer", count.kind);
        }
        if (!count.integral) {
            throw JSONCodingError(JSONCodingError::Code::dataCorrupted, path(),
                                  QStringLiteral("The number %1 is not a 64-bit integer")
                                      .arg(QLocale::c().toString(count.number, 'g', 17)));
        }
        if (!VersionVector::isValidCount(library, count.integer)) {
            throw JSONCodingError(JSONCodingError::Code::dataCorrupted, path(),
                                  QStringLiteral("Expected a count of at least 1"));
        }
        vector.setCount(library, count.integer);
    }

    Value* m_values;
    const std::string_view* m_names;
    const QString& m_path;
};

void reset(Value* values, int count)
{
    for (int i = 0; i < count; ++i) {
        values[i].kind = Kind::absent;
    }
}

// The file's own walk over the scanner. Records are turned into values as
// they are met, but a record's failure only counts at the end: the general
// reader keeps the last of repeated keys, so a later record of the same id
// replaces a bad one.
class Parser : public JSONScanner {
public:
    explicit Parser(QByteArrayView bytes) : JSONScanner(bytes) {}

    SyncState read()
    {
        skipByteOrderMark();
        skipSpace();
        if (peek() == '[') {
            readValue(nullptr);
            expectEnd();
            throw JSONCodingError(JSONCodingError::Code::typeMismatch, QString(),
                                  QStringLiteral("Expected a JSON object at the top level"));
        }
        if (peek() != '{') {
            fail("expected an object");
        }
        reset(m_state, StateKey::count);
        readObject(StateKey::names, StateKey::count, [this](int index) {
            if (index == StateKey::entries && peek() == '{') {
                readRecords();
                m_state[index].kind = Kind::object;
            } else {
                readValue(&m_state[index]);
            }
        });
        expectEnd();
        return stateFrom();
    }

private:
    void readRecords()
    {
        m_records.clear();
        m_failures.clear();
        readMembers([this](QString&& id) {
            if (peek() != '{') {
                Value value;
                readValue(&value);
                m_failures.insert(id, failureOfNonRecord(id, value.kind));
                return;
            }
            reset(m_record, RecordKey::count);
            readObject(RecordKey::names, RecordKey::count, [this](int index) {
                if (index == RecordKey::attachmentsUploaded && peek() == '[') {
                    m_items.clear();
                    readArray([this] { readValue(&m_items.emplace_back()); });
                    m_record[index].kind = Kind::array;
                } else if (index == RecordKey::versionVector && peek() == '{') {
                    m_counts.clear();
                    readMembers([this](QString&& library) {
                        readValue(&m_counts.emplace_back(std::move(library), Value()).second);
                    });
                    m_record[index].kind = Kind::object;
                } else {
                    readValue(&m_record[index]);
                }
            });
            try {
                SyncedRecord record = recordFrom(id);
                m_failures.remove(id);
                m_records.insert(std::move(id), std::move(record));
            } catch (const JSONCodingError& error) {
                m_records.remove(id);
                m_failures.insert(id, error);
            }
        });
    }

    static JSONCodingError failureOfNonRecord(const QString& id, Kind kind)
    {
        const QString path = JSONCoding::childPath(QStringLiteral("entries"), id);
        if (kind == Kind::null) {
            return JSONCodingError(JSONCodingError::Code::valueNotFound, path,
                                   QStringLiteral("The key \"%1\" holds null").arg(id));
        }
        return JSONScanner::typeMismatch(path, "an object", kind);
    }

    SyncedRecord recordFrom(const QString& id)
    {
        const QString path = JSONCoding::childPath(QStringLiteral("entries"), id);
        const Fields fields(m_record, RecordKey::names, path);
        SyncedRecord record;
        record.revision = fields.integer(RecordKey::revision);
        record.updatedAt = fields.date(RecordKey::updatedAt);
        record.audioUploaded = fields.boolean(RecordKey::audioUploaded);
        record.deleted = fields.optionalBoolean(RecordKey::deleted);
        record.remoteETag = fields.optionalText(RecordKey::remoteETag);
        record.remoteSize = fields.optionalInteger(RecordKey::remoteSize);
        record.remoteModifiedAt = fields.optionalDate(RecordKey::remoteModifiedAt);
        record.firstSeen = fields.optionalText(RecordKey::firstSeen);
        record.attachmentsUploaded = fields.optionalTextList(RecordKey::attachmentsUploaded, m_items);
        record.versionVector = fields.optionalCounts(RecordKey::versionVector, m_counts);
        return record;
    }

    // The fields in the order the record reads them, so the first problem is
    // the one reported.
    SyncState stateFrom()
    {
        const QString root;
        const Fields fields(m_state, StateKey::names, root);
        SyncState state;
        state.schemaVersion = fields.integer(StateKey::schemaVersion);
        state.targetID = fields.optionalText(StateKey::targetID);
        if (fields.required(StateKey::entries).kind != Kind::object) {
            throw JSONScanner::typeMismatch(fields.pathOf(StateKey::entries), "an object",
                                            m_state[StateKey::entries].kind);
        }
        if (!m_failures.isEmpty()) {
            throw m_failures.first();
        }
        state.entries = std::move(m_records);
        state.lastSyncAt = fields.optionalDate(StateKey::lastSyncAt);
        return state;
    }

    Value m_state[StateKey::count];
    Value m_record[RecordKey::count];
    std::vector<Value> m_items;
    std::vector<std::pair<QString, Value>> m_counts;
    QHash<QString, SyncedRecord> m_records;
    // By id, so the one reported is the first in key order, where the
    // general reader would have met it.
    QMap<QString, JSONCodingError> m_failures;
};

} // namespace

SyncState SyncStateFile::decode(QByteArrayView bytes)
{
    return Parser(bytes).read();
}

} // namespace jg
