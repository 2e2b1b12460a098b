/*
 * Gives the import's plain values their stored names, their hashes and their English log texts.
 * Constant tables hold one row per format, problem kind or error code, and the public functions
 * look their rows up there, so wording and raw names change in one place. ImportItem's two queries
 * decide what counts as a voice entry and which photos can be attached, and both planning and the
 * run rely on them. Plans and reports build their summaries from the same helpers, so the two read
 * alike. An error composes its description while it is being constructed.
 */
#include "JournalCore/Import/ImportModel.h"

#include "JournalCore/Import/ImportText.h"
#include "JournalCore/Support/RawValues.h"

#include <algorithm>
#include <QHashFunctions>

namespace jg {

namespace {

struct FormatRow {
    ImportFormat value;
    const char* raw;
    const char* displayName;
    const char* provider;
    const char* noEntries;
};
// The triangle in Day One's menu path is U+25B8.
constexpr FormatRow formatRows[] = {
    {ImportFormat::dayOne, "dayOne", "Day One", "dayone",
     "No Day One entries found. Choose the JSON export (a .zip or .json file) from Day One \u25B8 Export."},
    {ImportFormat::appleJournal, "appleJournal", "Apple Journal", "applejournal",
     "No Apple Journal entries found. Choose the exported folder (or its .zip) with the Entries folder "
     "inside."},
};

// Falls back to the first row, Day One's, when the lookup finds none, so callers can use the
// result unchecked. A format added to the enum without a row here would therefore show Day One's
// name and provider.
const FormatRow& formatRow(ImportFormat format)
{
    const FormatRow* row = rowIn(formatRows, format);
    return row ? *row : formatRows[0];
}

// A problem's message is `before`, the detail and `after`; a kind whose
// detail is not part of it says so.
struct KindRow {
    ImportProblemKind value;
    const char* raw;
    const char* before;
    const char* after;
    // True unless a row says otherwise; emptyEntry turns it off, so a detail set on such a problem
    // stays out of its message.
    bool showsDetail = true;
};
// With item "Walk" and detail "a.jpg", missingPhoto reads "Walk: photo not in the export (a.jpg)".
// For extraAudio the detail has to be the number left out, since " more)" follows it.
constexpr KindRow kindRows[] = {
    {ImportProblemKind::missingPhoto, "missingPhoto", "photo not in the export (", ")"},
    {ImportProblemKind::missingAudio, "missingAudio", "recording not in the export (",
     "); imported as written"},
    {ImportProblemKind::unsupportedMedia, "unsupportedMedia", "not imported: ", ""},
    {ImportProblemKind::extraAudio, "extraAudio", "only the first recording was kept (", " more)"},
    {ImportProblemKind::emptyEntry, "emptyEntry", "empty, skipped", "", false},
    {ImportProblemKind::unreadableEntry, "unreadableEntry", "could not be read, skipped (", ")"},
    {ImportProblemKind::noMedia, "noMedia", "no media folders next to the JSON file: ", " not imported"},
    {ImportProblemKind::photoFailed, "photoFailed", "photo could not be added (", ")"},
    {ImportProblemKind::entryFailed, "entryFailed", "could not be imported (", ")"},
    {ImportProblemKind::indexNotSaved, "indexNotSaved", "the import index could not be saved (",
     "); importing again may duplicate entries"},
    {ImportProblemKind::indexUnreadable, "indexUnreadable", "the import index could not be read (",
     "); entries imported before may be imported again"},
};

constexpr RawValueRow<ImportError::Code> errorCodeRows[] = {
    {ImportError::Code::notFound, "notFound"},       {ImportError::Code::unsupportedFile, "unsupportedFile"},
    {ImportError::Code::unzipFailed, "unzipFailed"}, {ImportError::Code::noEntries, "noEntries"},
    {ImportError::Code::unreadable, "unreadable"},
};

const QString summarySeparator = QStringLiteral(" \u00B7 ");

// "12 entries: 10 written, 2 voice": the words written and voice never
// change with the number.
QString entriesPart(qint64 entries, qint64 written, qint64 voice)
{
    return ImportText::counted(entries, QStringLiteral("entry")) + QStringLiteral(": ") +
           QString::number(written) + QStringLiteral(" written, ") + QString::number(voice) +
           QStringLiteral(" voice");
}

// The photos part is always there; what was already imported only when
// something was.
QStringList countedParts(qint64 photos, qint64 alreadyImported)
{
    QStringList parts{ImportText::counted(photos, QStringLiteral("photo"))};
    if (alreadyImported >= 1) {
        parts.append(QString::number(alreadyImported) + QStringLiteral(" already imported"));
    }
    return parts;
}

} // namespace

// MARK: - Formats

QString ImportFormats::rawValue(ImportFormat format)
{
    return rawValueIn(formatRows, format);
}

std::optional<ImportFormat> ImportFormats::fromRawValue(const QString& raw)
{
    return fromRawValueIn(formatRows, raw);
}

QString ImportFormats::displayName(ImportFormat format)
{
    return QString::fromUtf8(formatRow(format).displayName);
}

QString ImportFormats::provider(ImportFormat format)
{
    return QString::fromUtf8(formatRow(format).provider);
}

QString ImportFormats::keyPrefix(ImportFormat format)
{
    // Import keys start with this text and the index finds earlier imports by key, so changing a
    // provider string would make entries already imported look new.
    return provider(format);
}

size_t qHash(ImportFormat format, size_t seed)
{
    return qHash(ImportFormats::rawValue(format), seed);
}

// MARK: - Problems

QString ImportProblemKinds::rawValue(ImportProblemKind kind)
{
    return rawValueIn(kindRows, kind);
}

std::optional<ImportProblemKind> ImportProblemKinds::fromRawValue(const QString& raw)
{
    return fromRawValueIn(kindRows, raw);
}

size_t qHash(ImportProblemKind kind, size_t seed)
{
    return qHash(ImportProblemKinds::rawValue(kind), seed);
}

QString ImportProblem::message() const
{
    QString text;
    // A kind without a row leaves the text empty, and the message is then just the item and ": ".
    if (const KindRow* row = rowIn(kindRows, kind)) {
        text = QString::fromUtf8(row->before) + (row->showsDetail ? detail : QString()) +
               QString::fromUtf8(row->after);
    }
    return item.isEmpty() ? text : item + QStringLiteral(": ") + text;
}

ImportProblem ImportProblem::unsupported(qint64 count, const QString& noun, const QString& item)
{
    // The fields go in declaration order, which differs from the parameters'. A count of 2 with
    // noun "video" and item "Walk" stores the detail "2 videos" and reads "Walk: not imported: 2
    // videos".
    return {Kind::unsupportedMedia, item, ImportText::counted(count, noun), count, noun};
}

size_t qHash(const ImportProblem& problem, size_t seed)
{
    // Hashes the same five fields that the defaulted == compares, so equal problems hash alike. A
    // field that == ignored must not be added here.
    return qHashMulti(seed, ImportProblemKinds::rawValue(problem.kind), problem.item, problem.detail,
                      problem.count, problem.noun);
}

// MARK: - Items

bool ImportItem::isVoice() const
{
    // EntryMaker reads the recording through item.audio without a check of its own, relying on
    // this test having passed.
    return audio && audio->url;
}

QList<ImportMedia> ImportItem::availablePhotos() const
{
    QList<ImportMedia> available;
    // Copies in export order. EntryMaker dereferences each url without checking it and uses the
    // store's failed positions as indexes into this list.
    std::copy_if(photos.begin(), photos.end(), std::back_inserter(available),
                 [](const ImportMedia& photo) { return photo.url.has_value(); });
    return available;
}

// MARK: - Plan and report

QString ImportPlan::summary() const
{
    return (QStringList{entriesPart(entries, textEntries, voiceEntries)} +
            countedParts(photos, alreadyImported))
        .join(summarySeparator);
}

QString ImportReport::summary() const
{
    const QString verb = cancelled ? QStringLiteral("Stopped after ") : QStringLiteral("Imported ");
    // The total is the number of created ids, while the written and voice counts are kept
    // separately; the run updates all of them together for each entry, so they add up.
    QStringList parts{verb + entriesPart(created(), textEntries, voiceEntries)};
    parts += countedParts(photos, alreadyImported);
    if (failed >= 1) {
        parts.append(QString::number(failed) + QStringLiteral(" failed"));
    }
    return parts.join(summarySeparator);
}

// MARK: - Errors

ImportError::ImportError(Code code, QString text, std::optional<ImportFormat> format)
    : m_code(code), m_text(std::move(text)), m_format(format), m_what(errorDescription().toUtf8())
{
}

QString ImportError::codeName() const
{
    return rawValueIn(errorCodeRows, m_code);
}

// Called from the constructor's initializer list to fill m_what, so it may read only m_code,
// m_text and m_format, which are declared before m_what and already set by then.
QString ImportError::errorDescription() const
{
    switch (m_code) {
    case Code::notFound:
        return QStringLiteral("Not found: ") + m_text;
    case Code::unsupportedFile:
        return QStringLiteral("Not an export this importer can read: ") + m_text;
    case Code::unzipFailed:
        return QStringLiteral("Could not unpack the zip file: ") + m_text;
    case Code::noEntries:
        // This code carries a format instead of a text; noEntries() supplies it, and Day One
        // stands in if it is absent.
        return QString::fromUtf8(formatRow(m_format.value_or(ImportFormat::dayOne)).noEntries);
    case Code::unreadable:
        return QStringLiteral("The export could not be read: ") + m_text;
    }
    return {};
}

bool ImportError::operator==(const ImportError& other) const
{
    // m_what is left out because it is derived from these three.
    return m_code == other.m_code && m_text == other.m_text && m_format == other.m_format;
}

} // namespace jg
