#include "JournalCore/Import/AppleJournalImporter.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalCore/Import/ImportFiles.h"
#include "JournalCore/Import/ImportText.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/PercentEncoding.h"

#include <algorithm>
#include <memory>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QTimeZone>
#include <QUrl>
#include <unicode/datefmt.h>
#include <unicode/regex.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <vector>

namespace jg::AppleJournalImporter {

namespace {

// MARK: - Patterns

// One regular expression on ICU, for its Unicode classes (\d, \s) and its
// look-behind. Making a matcher costs far more than a match, so each thread
// keeps its own, which are not safe to share.
class Pattern {
public:
    explicit Pattern(const char16_t* pattern)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_matcher = std::make_unique<icu::RegexMatcher>(icu::UnicodeString(pattern), 0, status);
        if (U_FAILURE(status)) {
            m_matcher.reset();
        }
    }

    // The groups of the first match in `text` (group 0 first; an empty text
    // for a group that took no part), or none. A page is outside input, so a
    // text that makes the engine backtrack (a long run of blanks) is given up
    // after a bounded number of steps and counts as no match.
    std::optional<std::vector<std::optional<QString>>> find(const icu::UnicodeString& text,
                                                            int32_t* start = nullptr) const
    {
        if (!m_matcher) {
            return std::nullopt;
        }
        UErrorCode status = U_ZERO_ERROR;
        ICUText::limitMatchTime(*m_matcher, text.length(), status);
        m_matcher->reset(text);
        if (!m_matcher->find(status) || U_FAILURE(status)) {
            return std::nullopt;
        }
        std::vector<std::optional<QString>> groups;
        for (int32_t group = 0; group <= m_matcher->groupCount(); ++group) {
            if (m_matcher->start(group, status) < 0) {
                groups.emplace_back();
            } else {
                groups.emplace_back(ICUText::fromUnicode(m_matcher->group(group, status)));
            }
        }
        if (start) {
            *start = m_matcher->start(status);
        }
        return U_SUCCESS(status) ? std::optional(std::move(groups)) : std::nullopt;
    }

private:
    std::unique_ptr<icu::RegexMatcher> m_matcher;
};

struct Patterns {
    Pattern isoDay{u"\\d{4}-\\d{2}-\\d{2}"};
    Pattern timePhrase{u"\\s+(at|pukul|um|\u00E0)\\s+.*$"};
    Pattern copyNumber{u"^\\(\\d+\\)$"};
    Pattern time{u"(?<![\\d:.])(\\d{1,2})[:.](\\d{2})(?![\\d])\\s*([AaPp]\\.?[Mm]\\.?)?"};
};

const Patterns& patterns()
{
    static thread_local const Patterns shared;
    return shared;
}

// Only ASCII digits read as a number: other scripts' digits name no day in
// a file name or a header of the export.
std::optional<int> decimal(QStringView text)
{
    const bool digitsOnly =
        !text.isEmpty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digitsOnly ? std::optional<int>(text.toInt()) : std::nullopt;
}

// MARK: - Dates

constexpr const char16_t* dayPatterns[] = {
    u"EEEE, d MMMM yyyy", u"EEEE, MMMM d, yyyy", u"EEEE d MMMM yyyy", u"d MMMM yyyy",
    u"MMMM d, yyyy",      u"EEEE, d MMM yyyy",   u"EEE, d MMM yyyy",  u"EEE, MMM d, yyyy",
};

QStringList dayLocales()
{
    return {QStringLiteral("en_US_POSIX"), QStringLiteral("en_GB"), QStringLiteral("id_ID"),
            QLocale::system().name()};
}

Day dayOf(UDate date)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(date), QTimeZone::utc()).date();
    return {day.year(), day.month(), day.day()};
}

// The strict patterns of the four locales, and their full, long and medium
// date styles for the free-text pass, all in UTC. Made once per thread (ICU
// formatters are costly and not safe to share) and again when the user's
// locale changes.
class DayReaders {
public:
    void prepare()
    {
        const QStringList locales = dayLocales();
        if (locales == m_locales) {
            return;
        }
        m_locales = locales;
        m_patterns.clear();
        m_styles.clear();
        for (const QString& id : locales) {
            const icu::Locale locale = ICUText::locale(id);
            for (const char16_t* pattern : dayPatterns) {
                UErrorCode status = U_ZERO_ERROR;
                auto format =
                    std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), locale, status);
                if (U_SUCCESS(status)) {
                    m_patterns.push_back(prepared(std::move(format)));
                }
            }
            for (const auto style :
                 {icu::DateFormat::kFull, icu::DateFormat::kLong, icu::DateFormat::kMedium}) {
                if (icu::DateFormat* format = icu::DateFormat::createDateInstance(style, locale)) {
                    m_styles.push_back(prepared(std::unique_ptr<icu::DateFormat>(format)));
                }
            }
        }
    }

    // The first candidate a pattern reads in full, locale by locale and
    // pattern by pattern.
    std::optional<Day> strict(const std::vector<icu::UnicodeString>& candidates) const
    {
        for (const auto& format : m_patterns) {
            for (const icu::UnicodeString& candidate : candidates) {
                icu::ParsePosition position(0);
                const UDate date = format->parse(candidate, position);
                if (position.getErrorIndex() < 0 && position.getIndex() == candidate.length()) {
                    return dayOf(date);
                }
            }
        }
        return std::nullopt;
    }

    // The first date any style reads from the start of a word. Only the
    // opening of the text is looked at: a date that names an entry's day
    // stands near its start, and a page's paragraph may be megabytes long.
    std::optional<Day> firstInText(const icu::UnicodeString& text) const
    {
        constexpr int32_t opening = 2'000;
        const int32_t end = std::min(text.length(), opening);
        for (int32_t start = 0; start < end; ++start) {
            const bool wordStart =
                u_isalnum(text.charAt(start)) && (start == 0 || !u_isalnum(text.charAt(start - 1)));
            if (!wordStart) {
                continue;
            }
            for (const auto& format : m_styles) {
                icu::ParsePosition position(start);
                const UDate date = format->parse(text, position);
                if (position.getErrorIndex() < 0 && position.getIndex() > start) {
                    return dayOf(date);
                }
            }
        }
        return std::nullopt;
    }

private:
    template <typename Format>
    static std::unique_ptr<icu::DateFormat> prepared(std::unique_ptr<Format> format)
    {
        format->setLenient(false);
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
        return format;
    }

    QStringList m_locales;
    std::vector<std::unique_ptr<icu::DateFormat>> m_patterns;
    std::vector<std::unique_ptr<icu::DateFormat>> m_styles;
};

DayReaders& dayReaders()
{
    static thread_local DayReaders readers;
    readers.prepare();
    return readers;
}

// MARK: - One export

const QString& entriesFolderName()
{
    static const QString name = QStringLiteral("entries");
    return name;
}

bool isInEntriesFolder(const QString& page)
{
    const QString folder = page.first(std::max<qsizetype>(page.lastIndexOf(u'/'), 0));
    return folder.sliced(folder.lastIndexOf(u'/') + 1).toLower() == entriesFolderName();
}

QString dayText(const Day& day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year, 4, 10, QLatin1Char('0'))
        .arg(day.month, 2, 10, QLatin1Char('0'))
        .arg(day.day, 2, 10, QLatin1Char('0'));
}

// The title and body of a page, by the export's rules: a page's own title,
// else a heading that opens the body, else the file name's.
struct Text {
    std::optional<QString> title;
    QString body;
};

Text textOf(const Page& page, const std::optional<QString>& fileTitle)
{
    Text text;
    QList<Paragraph> body = page.bodyParagraphs();
    if (page.title && !ImportText::isBlankText(*page.title)) {
        text.title = page.title;
    } else if (!body.isEmpty() && body.first().isHeading) {
        text.title = body.takeFirst().text;
    } else if (fileTitle && !fileTitle->isEmpty()) {
        text.title = fileTitle;
    }
    if (page.prompt && !ImportText::isBlankText(*page.prompt)) {
        text.body = *page.prompt;
    }
    bool lastWasListItem = false;
    for (const Paragraph& paragraph : std::as_const(body)) {
        if (ImportText::isBlankText(paragraph.text) || (text.title && paragraph.text == *text.title)) {
            continue;
        }
        if (!text.body.isEmpty()) {
            text.body +=
                lastWasListItem && paragraph.isListItem ? QStringLiteral("\n") : QStringLiteral("\n\n");
        }
        text.body += paragraph.text;
        lastWasListItem = paragraph.isListItem;
    }
    text.body = ImportText::tidyWhitespace(text.body);
    return text;
}

class ExportReader {
public:
    ExportReader(const QString& root, const ImportArchive::Limits& limits)
        : m_locator(root), m_zone(QTimeZone::systemTimeZone()), m_limits(limits)
    {
    }

    void readPage(const QString& path);

    bool hadEntryPage() const { return m_hadEntryPage; }
    ImportContents takeContents() { return std::move(m_contents); }

private:
    void unreadable(const QString& fileName, const QString& detail)
    {
        m_contents.problems.append({ImportProblem::Kind::unreadableEntry, fileName, detail});
    }
    std::optional<QDateTime> creationTime(const Day& day, qint64 number,
                                          const std::optional<TimeOfDay>& time) const;
    void addMedia(ImportItem& item, const Page& page, const QString& path);
    QString keyOf(const QString& day, const ImportItem& item, const Page& page);

    MediaLocator m_locator;
    QTimeZone m_zone;
    const ImportArchive::Limits& m_limits;
    // Bytes of the pages read so far.
    qint64 m_pageBytes = 0;
    ImportContents m_contents;
    QHash<QString, qint64> m_pagesPerDay;
    QHash<QString, qint64> m_keyUses;
    bool m_hadEntryPage = false;
};

void ExportReader::readPage(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    ImportFiles::FileBytes file = ImportFiles::readFile(path, maxPageBytes);
    if (file.status == ImportFiles::FileBytes::Status::tooLarge) {
        unreadable(fileName, QStringLiteral("larger than 64 MB"));
        return;
    }
    if (file.status != ImportFiles::FileBytes::Status::read) {
        unreadable(fileName, QStringLiteral("could not read the file"));
        return;
    }
    // The items keep what the pages say: past the limit, the export is
    // refused before its items take more memory.
    m_pageBytes += file.data.size();
    if (m_pageBytes > m_limits.maxTotalPageBytes) {
        throw ImportError::unreadable(QStringLiteral("its pages come to more than ") +
                                      ImportText::sizeText(m_limits.maxTotalPageBytes));
    }
    // Invalid UTF-8 is read with replacement characters rather than refused.
    // The bytes go as soon as they are decoded, and the text once it is
    // parsed.
    LimitedPage parsed = [&file, this] {
        const QString text = QString::fromUtf8(file.data);
        file.data = QByteArray();
        return parsePage(text, m_limits.maxPageParts);
    }();
    if (!parsed.page) {
        throw ImportError::unreadable(fileName + u' ' + parsed.refusal);
    }
    const Page page = std::move(*parsed.page);
    if (!page.looksLikeEntry()) {
        return;
    }
    m_hadEntryPage = true;

    const FileNameParts fromName = parseFileName(fileName);
    std::optional<Day> day = fromName.day;
    for (const QString& text : {page.header, page.documentTitle, page.paragraphs().value(0)}) {
        if (day) {
            break;
        }
        day = dayFromText(text);
    }
    if (!day) {
        unreadable(fileName, QStringLiteral("no date"));
        return;
    }
    const QString dayKey = dayText(*day);
    const qint64 number = m_pagesPerDay.value(dayKey);
    m_pagesPerDay.insert(dayKey, number + 1);
    const std::optional<QDateTime> createdAt = creationTime(*day, number, timeFromText(page.header));
    if (!createdAt) {
        unreadable(fileName, QStringLiteral("bad date"));
        return;
    }

    ImportItem item;
    item.createdAt = *createdAt;
    item.timeZone = m_zone;
    Text text = textOf(page, fromName.title);
    item.title = std::move(text.title);
    item.body = std::move(text.body);
    item.label = ImportText::label(item.createdAt, item.timeZone, item.title, item.body);
    addMedia(item, page, path);

    const bool hasPhoto = !item.availablePhotos().isEmpty();
    if (ImportText::isBlankText(item.body) && !hasPhoto && !item.audio) {
        m_contents.problems.append({ImportProblem::Kind::emptyEntry, item.label, QString()});
        return;
    }
    item.key = keyOf(dayKey, item, page);
    m_contents.items.append(std::move(item));
}

// The instant a wall time of `zone` names, as a calendar reads it: a time the
// zone skips, in the hour its clocks spring forward, is read with the offset
// in force before the change, so it moves forward by the length of the gap
// (2:30 in a gap of an hour is 3:30); a time the zone has twice, in the hour
// its clocks fall back, is the earlier of the two. The importing machine's
// zone must lose no page.
QDateTime localInstant(const QDate& date, const QTime& clock, const QTimeZone& zone)
{
    const qint64 wall = QDateTime(date, clock, QTimeZone::utc()).toMSecsSinceEpoch();
    const auto offsetAt = [&zone](qint64 instant) {
        return qint64(zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(instant, QTimeZone::utc()))) * 1000;
    };
    // No zone changes its offset twice within two days, so the offsets a day
    // either side are the only ones the wall time can be read with.
    constexpr qint64 day = qint64(24) * 60 * 60 * 1000;
    const qint64 before = offsetAt(wall - day);
    const qint64 after = offsetAt(wall + day);
    std::optional<qint64> earliest;
    for (const qint64 offset : {before, after}) {
        const qint64 instant = wall - offset;
        if (offsetAt(instant) == offset && (!earliest || instant < *earliest)) {
            earliest = instant;
        }
    }
    return QDateTime::fromMSecsSinceEpoch(earliest.value_or(wall - before), QTimeZone::utc());
}

// Pages without a time of their own are spread over noon, a minute apart,
// then a second apart, so that a day's pages keep their order.
std::optional<QDateTime> ExportReader::creationTime(const Day& day, qint64 number,
                                                    const std::optional<TimeOfDay>& time) const
{
    const int hour = time ? time->hour : 12;
    const int minute = time ? time->minute : int(std::min<qint64>(number, 59));
    const int second = hour == 12 && number > 59 ? int(std::min<qint64>(number - 59, 59)) : 0;
    // A day its month does not have (31 April from a file name) is refused
    // rather than carried into the next month.
    const QDate date(day.year, day.month, day.day);
    const QTime clock(hour, minute, second);
    if (!date.isValid() || !clock.isValid()) {
        return std::nullopt;
    }
    return localInstant(date, clock, m_zone);
}

void ExportReader::addMedia(ImportItem& item, const Page& page, const QString& path)
{
    QMap<QString, qint64> unsupported = page.unsupported;
    for (const Media& image : page.images) {
        const std::optional<QString> file = m_locator.resolve(image.src, path);
        if (file) {
            const QString extension = ImportFiles::extension(*file);
            if (!ImportFiles::imageExtensions().contains(extension)) {
                unsupported[extension == u"mov" ? QStringLiteral("video") : QStringLiteral("file")] += 1;
                continue;
            }
        }
        item.photos.append({image.reference, file});
        if (!file) {
            item.problems.append({ImportProblem::Kind::missingPhoto, item.label, image.reference});
        }
    }
    if (!page.audio.isEmpty()) {
        const Media& recording = page.audio.first();
        if (const std::optional<QString> file = m_locator.resolve(recording.src, path)) {
            item.audio = ImportMedia{recording.reference, file};
        } else {
            item.problems.append({ImportProblem::Kind::missingAudio, item.label, recording.reference});
        }
        if (page.audio.size() > 1) {
            item.problems.append(
                {ImportProblem::Kind::extraAudio, item.label, QString::number(page.audio.size() - 1)});
        }
    }
    for (auto count = unsupported.cbegin(); count != unsupported.cend(); ++count) {
        if (count.value() > 0) {
            item.problems.append(ImportProblem::unsupported(count.value(), count.key(), item.label));
        }
    }
}

// The same page of the same export gives the same key on every import;
// identical pages of one day are told apart by their order.
QString ExportReader::keyOf(const QString& day, const ImportItem& item, const Page& page)
{
    QStringList references;
    for (const Media& image : page.images) {
        references.append(image.reference);
    }
    const QString hashed = item.title.value_or(QString()) + u'\n' + item.body + u'\n' + references.join(u',');
    const QString key =
        ImportFormats::keyPrefix(ImportFormat::appleJournal) + u':' + day + u':' + ImportText::fnv1a(hashed);
    const qint64 uses = m_keyUses.value(key);
    m_keyUses.insert(key, uses + 1);
    return uses >= 1 ? key + u'#' + QString::number(uses + 1) : key;
}

QStringList pagesIn(const QString& folder)
{
    QStringList pages = ImportFiles::find(folder, {QStringLiteral("html"), QStringLiteral("htm")}, 4);
    pages.removeIf([](const QString& page) {
        return QStringView(page)
                   .sliced(page.lastIndexOf(u'/') + 1)
                   .compare(u"index.html", Qt::CaseInsensitive) == 0;
    });
    QStringList entries;
    std::copy_if(pages.cbegin(), pages.cend(), std::back_inserter(entries), isInEntriesFolder);
    return entries.isEmpty() ? pages : entries;
}

} // namespace

// MARK: - Reading the export

ImportContents read(const QString& path, const ImportArchive::Limits& limits)
{
    const QFileInfo chosen(path);
    QString root;
    QStringList pages;
    if (chosen.isDir()) {
        root = path;
        pages = pagesIn(path);
    } else {
        const QString extension = ImportFiles::extension(path);
        if (extension != u"html" && extension != u"htm") {
            throw ImportError::unsupportedFile(chosen.fileName());
        }
        root = chosen.absolutePath();
        pages = {chosen.absoluteFilePath()};
    }
    if (pages.isEmpty()) {
        throw ImportError::noEntries(ImportFormat::appleJournal);
    }
    if (pages.size() > limits.maxEntries) {
        throw ImportError::tooManyEntries(limits.maxEntries);
    }
    ExportReader reader(root, limits);
    for (const QString& page : std::as_const(pages)) {
        reader.readPage(page);
    }
    if (!reader.hadEntryPage()) {
        throw ImportError::noEntries(ImportFormat::appleJournal);
    }
    ImportContents contents = reader.takeContents();
    log(QStringLiteral("import: Apple Journal export read: %1 items, %2 problems from %3 pages")
            .arg(contents.items.size())
            .arg(contents.problems.size())
            .arg(pages.size()));
    return contents;
}

// MARK: - Text functions

std::optional<Day> parseISODay(const QString& text)
{
    const QStringList pieces = text.split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() != 3 || pieces[0].size() != 4) {
        return std::nullopt;
    }
    const std::optional<int> year = decimal(pieces[0]);
    const std::optional<int> month = decimal(pieces[1]);
    const std::optional<int> day = decimal(pieces[2]);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    return Day{*year, *month, *day};
}

FileNameParts parseFileName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.first(dot) : fileName;
    if (stem.size() < 10) {
        return {};
    }
    FileNameParts parts;
    parts.day = parseISODay(stem.first(10));
    if (!parts.day) {
        return {};
    }
    QString rest = stem.sliced(10);
    qsizetype start = 0;
    while (start < rest.size() && (rest[start] == u'_' || rest[start] == u' ' || rest[start] == u'-')) {
        ++start;
    }
    rest = ImportText::trimmedBlanks(rest.sliced(start).replace(u'_', u' '));
    if (!rest.isEmpty() && !patterns().copyNumber.find(ICUText::toUnicode(rest))) {
        parts.title = rest;
    }
    return parts;
}

std::optional<Day> dayFromText(const QString& text)
{
    const QString trimmed = ImportText::trimmedWhitespace(text);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const icu::UnicodeString unicode = ICUText::toUnicode(trimmed);
    if (const auto match = patterns().isoDay.find(unicode)) {
        if (std::optional<Day> day = parseISODay(*match->front())) {
            return day;
        }
    }
    std::vector<icu::UnicodeString> candidates{unicode};
    int32_t phraseStart = 0;
    if (patterns().timePhrase.find(unicode, &phraseStart)) {
        candidates.push_back(unicode.tempSubString(0, phraseStart));
    }
    DayReaders& readers = dayReaders();
    if (std::optional<Day> day = readers.strict(candidates)) {
        return day;
    }
    // No natural-language date detector exists on this platform; the date
    // styles of the same locales, tried at each word, stand in for it.
    return readers.firstInText(unicode);
}

std::optional<TimeOfDay> timeFromText(const QString& text)
{
    const auto match = patterns().time.find(ICUText::toUnicode(text));
    if (!match) {
        return std::nullopt;
    }
    const std::optional<int> parsedHour = decimal(match->at(1).value_or(QString()));
    const std::optional<int> minute = decimal(match->at(2).value_or(QString()));
    if (!parsedHour || !minute || *minute > 59) {
        return std::nullopt;
    }
    int hour = *parsedHour;
    if (const std::optional<QString>& marker = match->at(3)) {
        if (hour < 1 || hour > 12) {
            return std::nullopt;
        }
        const bool pm = marker->startsWith(u'p', Qt::CaseInsensitive);
        if (pm && hour < 12) {
            hour += 12;
        } else if (!pm && hour == 12) {
            hour = 0;
        }
    }
    if (hour >= 24) {
        return std::nullopt;
    }
    return TimeOfDay{hour, *minute};
}

// MARK: - Media

MediaLocator::MediaLocator(QString root) : m_root(std::move(root)) {}

std::optional<QString> MediaLocator::resolve(const QString& reference, const QString& pagePath)
{
    const auto cut =
        std::find_if(reference.cbegin(), reference.cend(), [](QChar c) { return c == u'?' || c == u'#'; });
    QString path = reference.first(cut - reference.cbegin());
    if (path.startsWith(QLatin1StringView("file://"))) {
        const QUrl url(path, QUrl::StrictMode);
        if (url.isValid()) {
            path = url.path(QUrl::FullyEncoded);
        }
    }
    path = PercentEncoding::decoded(path).value_or(path);
    if (path.isEmpty() || path.contains(QLatin1StringView("://"))) {
        return std::nullopt;
    }
    const QString location = path.startsWith(u'/') ? path : QFileInfo(pagePath).absolutePath() + u'/' + path;
    // Only a file inside the export is taken by its path: "../../etc/passwd",
    // "/etc/hosts" and links that lead out are looked up by name instead,
    // among the export's own media.
    if (std::optional<QString> file = ImportFiles::contained(location, m_root)) {
        return file;
    }
    return resource(path.sliced(path.lastIndexOf(u'/') + 1));
}

std::optional<QString> MediaLocator::resource(const QString& name)
{
    if (!m_resourcesByName) {
        QSet<QString> extensions = ImportFiles::imageExtensions();
        for (const char* extension : {"m4a", "mp4", "aac", "mp3", "wav", "caf", "mov"}) {
            extensions.insert(QString::fromLatin1(extension));
        }
        m_resourcesByName.emplace();
        for (const QString& file : ImportFiles::find(m_root, extensions, 4)) {
            const QString key = file.sliced(file.lastIndexOf(u'/') + 1).toLower();
            if (!m_resourcesByName->contains(key)) {
                m_resourcesByName->insert(key, file);
            }
        }
    }
    const auto found = m_resourcesByName->constFind(name.toLower());
    return found == m_resourcesByName->cend() ? std::nullopt : std::optional<QString>(*found);
}

} // namespace jg::AppleJournalImporter
