#include "JournalCore/Import/DayOneImporter.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Import/DayOneJournalFile.h"
#include "JournalCore/Import/DayOneMediaFolder.h"
#include "JournalCore/Import/ImportFiles.h"
#include "JournalCore/Import/ImportText.h"
#include "JournalCore/Support/DecimalNumber.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QSet>
#include <QTimeZone>
#include <sys/stat.h>
#include <unicode/regex.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <utility>

namespace jg::DayOneImporter {

namespace {

// MARK: - Strict JSON fields

// A value of another type than a key expects reads as missing.
QString textOf(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

std::optional<QJsonObject> objectOf(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? std::optional<QJsonObject>(value.toObject()) : std::nullopt;
}

// The array's elements of one JSON type, converted; nothing at all when any
// element is of another type.
template <typename Element>
QList<Element> elementsOf(const QJsonValue& value, bool (QJsonValue::*isType)() const,
                          Element (QJsonValue::*convert)() const)
{
    if (!value.isArray()) {
        return {};
    }
    const QJsonArray array = value.toArray();
    QList<Element> elements;
    elements.reserve(array.size());
    for (const QJsonValue element : array) {
        if (!(element.*isType)()) {
            return {};
        }
        elements.append((element.*convert)());
    }
    return elements;
}

QList<QJsonObject> objectsIn(const QJsonValue& value)
{
    return elementsOf<QJsonObject>(value, &QJsonValue::isObject, &QJsonValue::toObject);
}

QStringList textsOf(const QJsonObject& object, QLatin1StringView key)
{
    return elementsOf<QString>(object.value(key), &QJsonValue::isString, &QJsonValue::toString);
}

// A photo's or recording's name in problems: its identifier, else its md5.
QString referenceOf(const QJsonObject& media)
{
    const QString identifier = textOf(media, QLatin1StringView("identifier"));
    return identifier.isEmpty() ? textOf(media, QLatin1StringView("md5")) : identifier;
}

// The whole number nearest to `value` (halves away from zero) or its whole
// part, when that fits 64 bits.
std::optional<qint64> wholeNumber(double whole)
{
    // 2^63 is exact as a double; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    if (!(whole >= -limit && whole < limit)) {
        return std::nullopt;
    }
    return static_cast<qint64>(whole);
}

// MARK: - Dates

// ICU formatters are not safe to share between threads and costly to make,
// so each thread keeps its own, made on its first fallback parse.
class FallbackDateFormats {
public:
    FallbackDateFormats()
    {
        static constexpr const char16_t* patterns[] = {
            u"yyyy-MM-dd'T'HH:mm:ss",
            u"yyyy-MM-dd HH:mm:ss",
            u"yyyy-MM-dd'T'HH:mm:ss.SSS",
        };
        for (const char16_t* pattern : patterns) {
            UErrorCode status = U_ZERO_ERROR;
            auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern),
                                                                  icu::Locale("en_US_POSIX"), status);
            if (U_FAILURE(status)) {
                continue;
            }
            format->setLenient(false);
            format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
            m_formats.push_back(std::move(format));
        }
    }

    // Only a parse that consumes the whole text counts: "…Z" is not read as
    // a local time with something after it.
    std::optional<QDateTime> parse(const QString& text) const
    {
        const icu::UnicodeString unicode = ICUText::toUnicode(text);
        for (const auto& format : m_formats) {
            icu::ParsePosition position(0);
            const UDate date = format->parse(unicode, position);
            if (position.getErrorIndex() < 0 && position.getIndex() == unicode.length()) {
                return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date), Qt::UTC);
            }
        }
        return std::nullopt;
    }

private:
    std::vector<std::unique_ptr<icu::SimpleDateFormat>> m_formats;
};

// MARK: - Text cleanup

struct Replacement {
    const char16_t* pattern;
    const char16_t* replacement;
};

// Day One's Markdown links photos as moments; the photos themselves become
// attachments, so embeds go and links keep their labels. Day One also
// escapes ASCII punctuation with a backslash.
constexpr Replacement momentReplacements[] = {
    {uR"re(!\[[^\]\n]*\]\(dayone-moment:[^)\n]*\))re", u""},
    {uR"re(\[([^\]\n]*)\]\(dayone-moment:[^)\n]*\))re", u"$1"},
    {uR"re(<?dayone-moment:[^\s)>]*>?)re", u""},
};
constexpr Replacement escapeReplacement{uR"re(\\([!-/:-@\[-`{-~]))re", u"$1"};

// One pattern with its template. Making a matcher costs far more than a
// match, so each thread compiles the patterns once and keeps its matchers,
// which are not safe to share. Does nothing when the pattern does not compile.
class TextReplacer {
public:
    explicit TextReplacer(const Replacement& replacement) : m_replacement(replacement.replacement)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_matcher = std::make_unique<icu::RegexMatcher>(icu::UnicodeString(replacement.pattern), 0, status);
        if (U_FAILURE(status)) {
            m_matcher.reset();
        }
    }

    // The text with every match replaced; unchanged when the matching fails.
    // A hostile text (thousands of "![](dayone-moment:" never closed) makes
    // the patterns backtrack over the rest of the text from each start, which
    // takes hours on a large entry; the match engine is stopped after about
    // fifty steps per character, far more than any real entry needs.
    void apply(icu::UnicodeString& text) const
    {
        if (!m_matcher) {
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        ICUText::limitMatchTime(*m_matcher, text.length(), status);
        m_matcher->reset(text);
        icu::UnicodeString replaced = m_matcher->replaceAll(m_replacement, status);
        if (U_SUCCESS(status)) {
            text = std::move(replaced);
        }
    }

private:
    std::unique_ptr<icu::RegexMatcher> m_matcher;
    icu::UnicodeString m_replacement;
};

struct TextReplacers {
    std::vector<TextReplacer> moments{std::begin(momentReplacements), std::end(momentReplacements)};
    TextReplacer escapes{escapeReplacement};
};

// MARK: - Reading files

bool isFolder(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The JSON file's folder when it holds any media folder; the other three
// only tell that the export came with its media.
std::optional<QString> mediaRootOf(const QString& folder)
{
    static constexpr const char* mediaFolders[] = {"photos", "audios", "videos", "pdfs", "pdfAttachments"};
    for (const char* name : mediaFolders) {
        if (isFolder(folder + u'/' + QLatin1StringView(name))) {
            return folder;
        }
    }
    return std::nullopt;
}

// MARK: - One entry

// What a JSON file's entries listed while it has no media folders.
struct MediaWithoutRoot {
    qint64 photos = 0;
    qint64 recordings = 0;
    qint64 otherFiles = 0;

    QString summary() const
    {
        QStringList parts;
        const std::pair<qint64, const char*> counts[] = {
            {photos, "photo"}, {recordings, "recording"}, {otherFiles, "other file"}};
        for (const auto& [count, noun] : counts) {
            if (count >= 1) {
                parts.append(ImportText::counted(count, QString::fromLatin1(noun)));
            }
        }
        return parts.join(QStringLiteral(", "));
    }
    bool isEmpty() const { return photos + recordings + otherFiles == 0; }
};

// Everything one JSON file's entries share while they are read.
class FileReader {
public:
    FileReader(const QString& journal, const std::optional<QString>& mediaRoot, const QString& exportRoot)
        : m_journal(journal), m_mediaRoot(mediaRoot),
          m_photos(folderIn(mediaRoot, QStringLiteral("photos")), exportRoot),
          m_recordings(folderIn(mediaRoot, QStringLiteral("audios")), exportRoot)
    {
    }

    // The item of the entry, or absent when it is skipped (with its reason in
    // the reader's problems).
    std::optional<ImportItem> read(const EntryObject& entry, qsizetype number);

    ImportContents finish()
    {
        if (!m_withoutRoot.isEmpty()) {
            m_contents.problems.append({ImportProblem::Kind::noMedia, m_journal, m_withoutRoot.summary()});
        }
        return std::move(m_contents);
    }

    ImportContents& contents() { return m_contents; }

private:
    static std::optional<QString> folderIn(const std::optional<QString>& root, const QString& name)
    {
        return root ? std::optional<QString>(*root + u'/' + name) : std::nullopt;
    }

    QTimeZone timeZoneNamed(const QJsonObject& entry);
    static QString keyOf(const QJsonObject& entry);
    // Media of an entry that cannot be imported, by the noun that counts
    // them; QMap orders the nouns by code point: "PDF", "file", "video".
    using Unsupported = QMap<QString, qint64>;

    void addPhotos(ImportItem& item, const QJsonObject& entry, const QString& text, Unsupported& unsupported);
    // The chosen recording's transcript.
    std::optional<QString> addRecording(ImportItem& item, const QJsonObject& entry);
    void countUnsupportedMedia(ImportItem& item, const EntryObject& entry, Unsupported& unsupported);

    QString m_journal;
    std::optional<QString> m_mediaRoot;
    MediaFolder m_photos;
    MediaFolder m_recordings;
    MediaWithoutRoot m_withoutRoot;
    // Every entry of an export usually names one of a few zones.
    QHash<QString, QTimeZone> m_zones;
    ImportContents m_contents;
};

// Whether a text has the form of a zone id: sections such as "America",
// "St_Johns" or "GMT+5" between single slashes, each beginning with a
// letter. Qt opens the zone's file by joining the id to the zone folder, so
// anything else (a "..", a leading "/") could make it read any file on the
// machine, or wait forever on a pipe.
bool hasZoneIdForm(const QString& name)
{
    if (name.isEmpty() || name.size() > 64) {
        return false;
    }
    bool sectionStart = true;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        const bool letter = (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
        if (sectionStart && !letter) {
            return false;
        }
        sectionStart = unit == u'/';
        const bool digit = unit >= u'0' && unit <= u'9';
        if (!letter && !digit && !sectionStart && unit != u'_' && unit != u'-' && unit != u'+' &&
            unit != u'.' && unit != u':') {
            return false;
        }
    }
    return !sectionStart;
}

QTimeZone FileReader::timeZoneNamed(const QJsonObject& entry)
{
    const QString name = textOf(entry, QLatin1StringView("timeZone"));
    // Qt takes an empty id for UTC; it names no zone here.
    if (!hasZoneIdForm(name)) {
        return QTimeZone::systemTimeZone();
    }
    auto known = m_zones.constFind(name);
    if (known == m_zones.cend()) {
        const QTimeZone zone(name.toUtf8());
        known = m_zones.insert(name, zone.isValid() ? zone : QTimeZone::systemTimeZone());
    }
    return *known;
}

// "dayone:" and the uuid; without one, a hash of what the entry holds, so the
// same entry of another copy of the export gets the same key. An entry with
// media adds their names to the hash: two photo-only entries of the same
// second differ only in their photos, and must not collapse into one key.
QString FileReader::keyOf(const QJsonObject& entry)
{
    const QString uuid = ImportText::trimmedBlanks(textOf(entry, QLatin1StringView("uuid")));
    if (!uuid.isEmpty()) {
        return QStringLiteral("dayone:") + uuid;
    }
    QString hashed =
        textOf(entry, QLatin1StringView("creationDate")) + u'\n' + textOf(entry, QLatin1StringView("text"));
    for (const char* kind : {"photos", "audios"}) {
        for (const QJsonObject& media : objectsIn(entry.value(QLatin1StringView(kind)))) {
            const QString md5 = textOf(media, QLatin1StringView("md5"));
            const QString name = md5.isEmpty() ? textOf(media, QLatin1StringView("identifier")) : md5;
            // A NUL never occurs in Day One's text, so the names cannot be
            // mistaken for more text.
            if (!name.isEmpty()) {
                hashed += QChar(u'\0') + name;
            }
        }
    }
    return QStringLiteral("dayone:") + ImportText::fnv1a(hashed);
}

void FileReader::addPhotos(ImportItem& item, const QJsonObject& entry, const QString& text,
                           Unsupported& unsupported)
{
    QList<std::pair<qint64, QJsonObject>> photos;
    for (const QJsonObject& photo : objectsIn(entry.value(QLatin1StringView("photos")))) {
        photos.append({order(photo, text), photo});
    }
    std::stable_sort(photos.begin(), photos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& [key, photo] : std::as_const(photos)) {
        if (!m_mediaRoot) {
            ++m_withoutRoot.photos;
            continue;
        }
        const QString reference = referenceOf(photo);
        const std::optional<QString> file = m_photos.file(
            {textOf(photo, QLatin1StringView("md5")), textOf(photo, QLatin1StringView("identifier"))},
            textOf(photo, QLatin1StringView("type")).toLower());
        if (file && !ImportFiles::imageExtensions().contains(ImportFiles::extension(*file))) {
            unsupported[QStringLiteral("file")] += 1;
            continue;
        }
        if (!file) {
            item.problems.append({ImportProblem::Kind::missingPhoto, item.label, reference});
        }
        item.photos.append({reference, file});
    }
}

std::optional<QString> FileReader::addRecording(ImportItem& item, const QJsonObject& entry)
{
    const QList<QJsonObject> recordings = objectsIn(entry.value(QLatin1StringView("audios")));
    if (recordings.isEmpty()) {
        return std::nullopt;
    }
    QJsonObject chosen = recordings.first();
    std::optional<QString> file;
    if (m_mediaRoot) {
        for (const QJsonObject& recording : recordings) {
            file = m_recordings.file({textOf(recording, QLatin1StringView("md5")),
                                      textOf(recording, QLatin1StringView("identifier"))},
                                     textOf(recording, QLatin1StringView("format")).toLower());
            if (file) {
                chosen = recording;
                break;
            }
        }
    }
    const QString reference = referenceOf(chosen);
    item.audioDuration = number(chosen.value(QLatin1StringView("duration"))).value_or(0);
    if (!m_mediaRoot) {
        m_withoutRoot.recordings += recordings.size();
    } else if (!file) {
        item.problems.append({ImportProblem::Kind::missingAudio, item.label, reference});
    } else {
        item.audio = ImportMedia{reference, file};
        // Only one recording per entry is imported.
        if (recordings.size() >= 2) {
            item.problems.append(
                {ImportProblem::Kind::extraAudio, item.label, QString::number(recordings.size() - 1)});
        }
    }
    return transcriptText(chosen);
}

void FileReader::countUnsupportedMedia(ImportItem& item, const EntryObject& entry, Unsupported& unsupported)
{
    // The noun of each of EntryObject::unsupportedKeys.
    static constexpr const char* nouns[] = {"video", "PDF", "PDF"};
    static_assert(std::size(nouns) == std::size(EntryObject::unsupportedKeys));
    for (size_t kind = 0; kind < std::size(nouns); ++kind) {
        const qsizetype count = entry.unsupported[kind];
        const char* noun = nouns[kind];
        if (count == 0) {
            continue;
        }
        if (m_mediaRoot) {
            unsupported[QString::fromLatin1(noun)] += count;
        } else {
            m_withoutRoot.otherFiles += count;
        }
    }
    for (auto tally = unsupported.cbegin(); tally != unsupported.cend(); ++tally) {
        item.problems.append(ImportProblem::unsupported(tally.value(), tally.key(), item.label));
    }
}

std::optional<ImportItem> FileReader::read(const EntryObject& object, qsizetype number)
{
    const QJsonObject& entry = object.values;
    const QString text = textOf(entry, QLatin1StringView("text"));
    const std::optional<QDateTime> date = parseDate(textOf(entry, QLatin1StringView("creationDate")));
    if (!date) {
        m_contents.problems.append({ImportProblem::Kind::unreadableEntry,
                                    m_journal + QStringLiteral(" #") + QString::number(number),
                                    QStringLiteral("no creationDate")});
        return std::nullopt;
    }

    ImportItem item;
    item.key = keyOf(entry);
    item.createdAt = *date;
    item.timeZone = timeZoneNamed(entry);
    ImportText::DerivedTitle derived = ImportText::deriveTitle(cleanText(text), 80);
    item.title = std::move(derived.title);
    item.body = std::move(derived.body);
    item.label = ImportText::label(item.createdAt, item.timeZone, item.title, item.body);

    Unsupported unsupported;
    addPhotos(item, entry, text, unsupported);
    const std::optional<QString> transcript = addRecording(item, entry);
    if (item.audio) {
        item.transcription = transcript;
    } else if (transcript && !ImportText::isBlankText(*transcript)) {
        // Without its recording, the words spoken are kept as the entry's
        // opening text.
        const QString spoken = ImportText::trimmedWhitespace(*transcript);
        item.body = item.body.isEmpty() ? spoken : spoken + QStringLiteral("\n\n") + item.body;
    }
    countUnsupportedMedia(item, object, unsupported);

    if (const std::optional<QString> line = placeLine(objectOf(entry, QLatin1StringView("location")),
                                                      objectOf(entry, QLatin1StringView("weather")))) {
        item.body = item.body.isEmpty() ? *line : item.body + QStringLiteral("\n\n") + *line;
    }

    QStringList tags = textsOf(entry, QLatin1StringView("tags"));
    if (entry.value(QLatin1StringView("starred")) == QJsonValue(true)) {
        tags.append(QStringLiteral("starred"));
    }
    item.tags = ImportText::normalizeTags(tags);

    if (ImportText::isBlankText(item.body) && item.availablePhotos().isEmpty() && !item.audio) {
        m_contents.problems.append({ImportProblem::Kind::emptyEntry, item.label, QString()});
        return std::nullopt;
    }
    return item;
}

} // namespace

// MARK: - Reading the export

ImportContents read(const QString& path, const ImportArchive::Limits& limits)
{
    QStringList candidates;
    QString exportRoot;
    if (isFolder(path)) {
        candidates = ImportFiles::find(path, {QStringLiteral("json")}, 3);
        exportRoot = path;
    } else {
        const QFileInfo file(path);
        if (file.suffix().toLower() != u"json") {
            throw ImportError::unsupportedFile(file.fileName());
        }
        candidates = {path};
        exportRoot = file.absolutePath();
    }

    ImportContents contents;
    QSet<QString> seenKeys;
    bool hadEntries = false;
    qint64 entriesHeld = 0;
    for (const QString& candidate : std::as_const(candidates)) {
        const QFileInfo info(candidate);
        ImportFiles::MappedFile file(candidate, maxJSONFileBytes);
        if (file.status() == ImportFiles::FileBytes::Status::tooLarge) {
            throw ImportError::unreadable(info.fileName() + QStringLiteral(" is larger than 1 GB"));
        }
        JournalFile journal(file);
        if (file.status() != ImportFiles::FileBytes::Status::read || !journal.findEntries()) {
            continue;
        }
        // Counted before any entry is kept: each costs far more memory than
        // its bytes in the file.
        entriesHeld += journal.entryCount();
        if (entriesHeld > limits.maxEntries) {
            throw ImportError::tooManyEntries(limits.maxEntries);
        }
        FileReader reader(info.completeBaseName(), mediaRootOf(info.absolutePath()), exportRoot);
        journal.readEntries([&reader, &seenKeys, &contents](const EntryObject& entry, qsizetype number) {
            std::optional<ImportItem> item = reader.read(entry, number);
            // The first entry seen with a key wins, in this file or another.
            if (item && !seenKeys.contains(item->key)) {
                seenKeys.insert(item->key);
                contents.items.append(std::move(*item));
            }
        });
        contents.problems += reader.finish().problems;
        hadEntries = true;
    }
    if (!hadEntries) {
        throw ImportError::noEntries(ImportFormat::dayOne);
    }
    log(QStringLiteral("import: Day One export read: %1 items, %2 problems from %3 JSON files")
            .arg(contents.items.size())
            .arg(contents.problems.size())
            .arg(candidates.size()));
    return contents;
}

ImportContents parse(const QList<QJsonObject>& entries, const QString& journal,
                     const std::optional<QString>& mediaRoot, const QString& exportRoot)
{
    FileReader reader(journal, mediaRoot, exportRoot);
    reader.contents().items.reserve(entries.size());
    for (qsizetype index = 0; index < entries.size(); ++index) {
        if (std::optional<ImportItem> item = reader.read(EntryObject::of(entries[index]), index + 1)) {
            reader.contents().items.append(std::move(*item));
        }
    }
    return reader.finish();
}

// MARK: - Field readers

std::optional<QDateTime> parseDate(const QString& text)
{
    const QString trimmed = ImportText::trimmedBlanks(text);
    if (std::optional<QDateTime> date = ISO8601::fastDate(trimmed)) {
        return date;
    }
    if (std::optional<QDateTime> date = ISO8601::formatterDate(trimmed)) {
        return date;
    }
    static thread_local const FallbackDateFormats fallback;
    return fallback.parse(trimmed);
}

std::optional<double> number(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.isString()) {
        return DecimalNumber::parse(QStringView(value.toString()));
    }
    return std::nullopt;
}

qint64 order(const QJsonObject& photo, const QString& text)
{
    // A UTF-16 offset orders photos exactly as a count of characters would,
    // without walking the text's graphemes for each photo.
    const QString identifier = textOf(photo, QLatin1StringView("identifier"));
    if (!identifier.isEmpty()) {
        if (const qsizetype offset = text.indexOf(identifier); offset >= 0) {
            return offset;
        }
    }
    constexpr qint64 placedOnly = 1'000'000'000;
    if (const std::optional<double> placed = number(photo.value(QLatin1StringView("orderInEntry")))) {
        const std::optional<qint64> whole = wholeNumber(std::trunc(*placed));
        if (whole && *whole <= std::numeric_limits<qint64>::max() - placedOnly) {
            return *whole + placedOnly;
        }
    }
    return std::numeric_limits<qint64>::max();
}

QString cleanText(const QString& text)
{
    QString unified = text;
    if (unified.contains(u'\r')) {
        unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    // The patterns cannot match a text without their markers; most entries
    // have neither, and skip the conversion to ICU's text.
    const bool hasMoments = unified.contains(QStringLiteral("dayone-moment:"));
    const bool hasEscapes = unified.contains(u'\\');
    if (hasMoments || hasEscapes) {
        static thread_local const TextReplacers replacers;
        icu::UnicodeString unicode = ICUText::toUnicode(unified);
        if (hasMoments) {
            for (const TextReplacer& replacer : replacers.moments) {
                replacer.apply(unicode);
            }
        }
        replacers.escapes.apply(unicode);
        unified = ICUText::fromUnicode(unicode);
    }
    return ImportText::tidyWhitespace(unified);
}

std::optional<QString> transcriptText(const QJsonObject& recording)
{
    for (const char* key : {"transcription", "transcript"}) {
        const QJsonValue value = recording.value(QLatin1StringView(key));
        QString text;
        if (value.isString()) {
            text = value.toString();
        } else if (value.isObject()) {
            text = textOf(value.toObject(), QLatin1StringView("text"));
        }
        if (!ImportText::isBlankText(text)) {
            return text;
        }
    }
    return std::nullopt;
}

std::optional<QString> placeLine(const std::optional<QJsonObject>& location,
                                 const std::optional<QJsonObject>& weather)
{
    QStringList parts;
    if (location) {
        for (const char* key : {"placeName", "localityName", "administrativeArea", "country"}) {
            const QString part = ImportText::trimmedWhitespace(textOf(*location, QLatin1StringView(key)));
            if (!part.isEmpty() && !parts.contains(part)) {
                parts.append(part);
            }
            if (parts.size() == 2) {
                break;
            }
        }
    }
    std::optional<QString> temperature;
    if (weather) {
        if (const std::optional<double> celsius =
                number(weather->value(QLatin1StringView("temperatureCelsius")))) {
            // std::round halves away from zero; -0.4 rounds to -0.0, which
            // the whole number prints as plain 0.
            if (const std::optional<qint64> whole = wholeNumber(std::round(*celsius))) {
                temperature = QString::number(*whole) + QStringLiteral(" \u00B0C");
            }
        }
    }
    const QString place = QStringLiteral("\U0001F4CD ") + parts.join(QStringLiteral(", "));
    if (parts.isEmpty()) {
        return temperature ? std::optional<QString>(QStringLiteral("\U0001F324 ") + *temperature)
                           : std::nullopt;
    }
    return temperature ? place + QStringLiteral(" \u00B7 ") + *temperature : place;
}

} // namespace jg::DayOneImporter
