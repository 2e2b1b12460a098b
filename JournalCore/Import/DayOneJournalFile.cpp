#include "JournalCore/Import/DayOneJournalFile.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/JSONScanner.h"

#include <QJsonArray>
#include <string_view>

namespace jg::DayOneImporter {

namespace {

using Kind = JSONScanner::Kind;

// The keys the reader uses, at each level of an entry.
namespace EntryKey {
enum : int {
    uuid,
    creationDate,
    timeZone,
    text,
    tags,
    starred,
    photos,
    audios,
    location,
    weather,
    // The arrays that are only counted, in the order of
    // EntryObject::unsupportedKeys.
    videos,
    pdfAttachments,
    pdfs,
    count
};
constexpr std::string_view names[count] = {
    "uuid",   "creationDate", "timeZone", "text",   "tags",           "starred", "photos",
    "audios", "location",     "weather",  "videos", "pdfAttachments", "pdfs",
};
} // namespace EntryKey

// Photos and recordings share one table: the reader asks each only for its
// own keys.
namespace MediaKey {
enum : int { identifier, md5, type, format, orderInEntry, duration, transcription, transcript, count };
constexpr std::string_view names[count] = {"identifier",   "md5",      "type",          "format",
                                           "orderInEntry", "duration", "transcription", "transcript"};
} // namespace MediaKey

constexpr std::string_view locationKeys[] = {"placeName", "localityName", "administrativeArea", "country"};
constexpr std::string_view weatherKeys[] = {"temperatureCelsius"};
constexpr std::string_view transcriptKeys[] = {"text"};

QString keyText(std::string_view name)
{
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Reads the values of one entry into the values the reader looks at.
class EntryReader {
public:
    explicit EntryReader(JSONScanner& scanner) : m_scanner(scanner) {}

    EntryObject read()
    {
        EntryObject entry;
        m_scanner.readObject(EntryKey::names, EntryKey::count, [this, &entry](int index) {
            const QString key = keyText(EntryKey::names[index]);
            switch (index) {
            case EntryKey::tags:
                entry.values.insert(key, texts());
                break;
            case EntryKey::photos:
            case EntryKey::audios:
                entry.values.insert(key, media());
                break;
            case EntryKey::location:
                entry.values.insert(key, object(locationKeys));
                break;
            case EntryKey::weather:
                entry.values.insert(key, object(weatherKeys));
                break;
            case EntryKey::videos:
            case EntryKey::pdfAttachments:
            case EntryKey::pdfs:
                entry.unsupported[size_t(index - EntryKey::videos)] = elements();
                break;
            default:
                entry.values.insert(key, plain());
                break;
            }
        });
        return entry;
    }

private:
    // A text, number, boolean or null as it is; an object or array as an
    // empty one, for a key whose value the reader only uses when it is not
    // a container.
    QJsonValue plain()
    {
        JSONScanner::Value value;
        m_scanner.readValue(&value);
        switch (value.kind) {
        case Kind::string:
            return std::move(value.text);
        case Kind::number:
            return value.integral ? QJsonValue(value.integer) : QJsonValue(value.number);
        case Kind::boolean:
            return value.boolean;
        case Kind::object:
            return QJsonObject();
        case Kind::array:
            return QJsonArray();
        case Kind::null:
        case Kind::absent:
            break;
        }
        return QJsonValue(QJsonValue::Null);
    }

    // An object with the values of `keys` only.
    template <size_t count> QJsonValue object(const std::string_view (&keys)[count])
    {
        if (m_scanner.peek() != '{') {
            return plain();
        }
        QJsonObject object;
        m_scanner.readObject(keys, int(count), [this, &keys, &object](int index) {
            object.insert(keyText(keys[index]), plain());
        });
        return object;
    }

    // An array whose elements are all `wanted`, read by `read`; as soon as
    // one is not, an array holding only a null, which the reader takes for
    // no array at all, as it takes any array with an element of another type.
    template <class Read> QJsonValue arrayOf(char wanted, Read read)
    {
        if (m_scanner.peek() != '[') {
            return plain();
        }
        QJsonArray array;
        bool allWanted = true;
        m_scanner.readArray([this, &array, &allWanted, wanted, &read] {
            if (allWanted && m_scanner.peek() == wanted) {
                array.append(read());
                return;
            }
            allWanted = false;
            array = QJsonArray();
            m_scanner.readValue(nullptr);
        });
        return allWanted ? QJsonValue(array) : QJsonValue(QJsonArray{QJsonValue()});
    }

    QJsonValue texts()
    {
        return arrayOf('"', [this] { return plain(); });
    }

    QJsonValue media()
    {
        return arrayOf('{', [this] {
            QJsonObject medium;
            m_scanner.readObject(MediaKey::names, MediaKey::count, [this, &medium](int index) {
                const bool spoken = index == MediaKey::transcription || index == MediaKey::transcript;
                medium.insert(keyText(MediaKey::names[index]), spoken ? object(transcriptKeys) : plain());
            });
            return medium;
        });
    }

    // The number of elements of an array; 0 for any other value.
    qsizetype elements()
    {
        if (m_scanner.peek() != '[') {
            m_scanner.readValue(nullptr);
            return 0;
        }
        qsizetype count = 0;
        m_scanner.readArray([this, &count] {
            m_scanner.readValue(nullptr);
            ++count;
        });
        return count;
    }

    JSONScanner& m_scanner;
};

} // namespace

EntryObject EntryObject::of(const QJsonObject& object)
{
    EntryObject entry{object, {}};
    for (size_t i = 0; i < std::size(unsupportedKeys); ++i) {
        const QJsonValue value = object.value(QLatin1StringView(unsupportedKeys[i]));
        entry.unsupported[i] = value.isArray() ? value.toArray().size() : 0;
    }
    return entry;
}

JournalFile::JournalFile(ImportFiles::MappedFile& file) : m_file(file) {}

bool JournalFile::findEntries()
{
    m_entriesOffset.reset();
    m_entryCount = 0;
    JSONScanner scanner(m_file.bytes());
    std::optional<qsizetype> entriesOffset;
    qsizetype entryCount = 0;
    try {
        scanner.skipByteOrderMark();
        scanner.skipSpace();
        if (scanner.peek() != '{') {
            return false;
        }
        static constexpr std::string_view entriesKey[] = {"entries"};
        scanner.readObject(entriesKey, 1, [this, &scanner, &entriesOffset, &entryCount](int) {
            // The general reader keeps the last of repeated keys.
            entriesOffset.reset();
            if (scanner.peek() != '[') {
                scanner.readValue(nullptr);
                return;
            }
            const qsizetype offset = scanner.offset();
            qsizetype count = 0;
            bool allObjects = true;
            scanner.readArray([this, &scanner, &count, &allObjects] {
                allObjects = allObjects && scanner.peek() == '{';
                scanner.readValue(nullptr);
                ++count;
                m_file.release(scanner.offset());
            });
            if (allObjects) {
                entriesOffset = offset;
                entryCount = count;
            }
        });
        scanner.expectEnd();
    } catch (const JSONCodingError&) {
        return false;
    }
    if (!entriesOffset) {
        return false;
    }
    m_entriesOffset = entriesOffset;
    m_entryCount = entryCount;
    return true;
}

void JournalFile::readEntries(const std::function<void(const EntryObject& entry, qsizetype number)>& onEntry)
{
    if (!m_entriesOffset) {
        return;
    }
    // The bytes were read whole once and are known to be well formed.
    JSONScanner scanner(m_file.bytes());
    scanner.seek(*m_entriesOffset);
    m_file.restartAt(*m_entriesOffset);
    qsizetype number = 0;
    EntryReader reader(scanner);
    scanner.readArray([&] {
        const EntryObject entry = reader.read();
        m_file.release(scanner.offset());
        onEntry(entry, ++number);
    });
}

} // namespace jg::DayOneImporter
