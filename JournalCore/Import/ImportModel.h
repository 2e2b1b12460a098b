#pragma once

#include <exception>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace jg {

// The values that carry an import from an export reader to the import sheet:
// a reader makes one ImportItem per exported entry with its media and the
// problems met reading it; planning condenses the items into an ImportPlan
// shown before anything is written; the run fills an ImportReport. All are
// plain values compared field by field. The messages and summaries here are
// the core's English log texts; the import sheet words problems itself from
// their fields.

// The application an export comes from. Stored as its raw value, the case
// name, matched exactly.
enum class ImportFormat { dayOne, appleJournal };

namespace ImportFormats {
QString rawValue(ImportFormat format);
std::optional<ImportFormat> fromRawValue(const QString& raw);
// The application's name as the user reads it ("Day One").
QString displayName(ImportFormat format);
// What an imported entry records as the source of its text and transcript
// ("dayone").
QString provider(ImportFormat format);
// What every import key of the format begins with, before a colon; the same
// text as `provider`.
QString keyPrefix(ImportFormat format);
inline constexpr ImportFormat allCases[] = {ImportFormat::dayOne, ImportFormat::appleJournal};
} // namespace ImportFormats

size_t qHash(ImportFormat format, size_t seed = 0);

// One media file an exported entry refers to.
struct ImportMedia {
    // How the export names it; each reader decides what it records here.
    QString reference;
    // The file inside the export the reference resolved to; absent when none
    // was found.
    std::optional<QString> url;

    bool operator==(const ImportMedia&) const = default;
};

// What went wrong with one item or the export as a whole. Stored by its raw
// value, the case name, matched exactly.
enum class ImportProblemKind {
    missingPhoto,
    missingAudio,
    unsupportedMedia,
    extraAudio,
    emptyEntry,
    unreadableEntry,
    noMedia,     // Day One: no media folders next to the JSON file
    photoFailed, // raised by the run, like the two below
    entryFailed,
    indexNotSaved,
    // The library's import index could not be read: entries imported before
    // may be imported again. Raised once at the start of a plan and a run.
    indexUnreadable,
};

namespace ImportProblemKinds {
QString rawValue(ImportProblemKind kind);
std::optional<ImportProblemKind> fromRawValue(const QString& raw);
inline constexpr ImportProblemKind allCases[] = {
    ImportProblemKind::missingPhoto,  ImportProblemKind::missingAudio,    ImportProblemKind::unsupportedMedia,
    ImportProblemKind::extraAudio,    ImportProblemKind::emptyEntry,      ImportProblemKind::unreadableEntry,
    ImportProblemKind::noMedia,       ImportProblemKind::photoFailed,     ImportProblemKind::entryFailed,
    ImportProblemKind::indexNotSaved, ImportProblemKind::indexUnreadable,
};
} // namespace ImportProblemKinds

size_t qHash(ImportProblemKind kind, size_t seed = 0);

struct ImportProblem {
    using Kind = ImportProblemKind;

    Kind kind{};
    // The label of the item concerned; empty for a problem of the whole export.
    QString item;
    // The specific part: a media reference, a file name, an error's
    // description or a counted phrase.
    QString detail;
    // For unsupportedMedia, how many media were left out and the singular
    // noun naming them; 0 and empty for the other kinds.
    qint64 count = 0;
    QString noun;

    // "2024-05-01 Walk: empty, skipped"; without the item and ": " for a
    // problem of the whole export.
    QString message() const;

    // Media left out, as `count` and the singular `noun` ("video"), with the
    // detail counted ("2 videos").
    static ImportProblem unsupported(qint64 count, const QString& noun, const QString& item);

    bool operator==(const ImportProblem&) const = default;
};

// Consistent with ==: the kind's raw value, item, detail, count and noun.
size_t qHash(const ImportProblem& problem, size_t seed = 0);

// One entry read from an export.
struct ImportItem {
    // Stable for the same entry across imports of the same export; the import
    // index maps it to the entry created from it.
    QString key;
    // ImportText::label of the item: names it in problems.
    QString label;
    QDateTime createdAt;
    // The zone the entry was written in; compared by its id.
    QTimeZone timeZone;
    std::optional<QString> title;
    QString body;
    QStringList tags;
    // In the order of the export.
    QList<ImportMedia> photos;
    std::optional<ImportMedia> audio;
    // Seconds.
    double audioDuration = 0;
    // A transcript that came with the export.
    std::optional<QString> transcription;
    QList<ImportProblem> problems;

    // Whether the recording's file was found: only then does the item become a
    // voice entry. An item whose export names a missing recording is written.
    bool isVoice() const;
    // The photos whose file was found, in order: the only ones counted and
    // attached.
    QList<ImportMedia> availablePhotos() const;

    bool operator==(const ImportItem&) const = default;
};

// What an export reader returns: the items in the export's order, and the
// problems of the export as a whole and of the entries it skipped.
struct ImportContents {
    QList<ImportItem> items;
    QList<ImportProblem> problems;

    bool operator==(const ImportContents&) const = default;
};

// What an import would write, worked out before anything is. Starts from its
// format alone: ImportPlan{format}.
struct ImportPlan {
    ImportFormat format = ImportFormat::dayOne;
    // Items that would be created; written and voice ones of them.
    qint64 entries = 0;
    qint64 textEntries = 0;
    qint64 voiceEntries = 0;
    // Available photos of those items.
    qint64 photos = 0;
    // Voice items that bring a non-blank transcript.
    qint64 transcribedVoiceEntries = 0;
    // Voice items that bring no text at all, neither a transcript nor a
    // written body: the run leaves them to be transcribed. The other voice
    // items without a transcript keep the text written with them.
    qint64 voiceEntriesToTranscribe = 0;
    // Items whose earlier import still exists in the library.
    qint64 alreadyImported = 0;
    QList<ImportProblem> problems;

    // "12 entries: 10 written, 2 voice · 5 photos · 3 already imported"; the
    // last part only when something was already imported.
    QString summary() const;

    bool operator==(const ImportPlan&) const = default;
};

// What an import did; the run fills it as it goes. Starts from its format
// alone: ImportReport{format}.
struct ImportReport {
    ImportFormat format = ImportFormat::dayOne;
    // The ids of the entries created, in creation order.
    QStringList createdIDs;
    qint64 textEntries = 0;
    qint64 voiceEntries = 0;
    qint64 photos = 0;
    qint64 alreadyImported = 0;
    qint64 failed = 0;
    QList<ImportProblem> problems;
    // The created entry with the latest creation time.
    std::optional<QString> newestID;
    // Created entries queued for tidying, and created voice entries that
    // still need a transcript.
    QStringList tidyQueued;
    QStringList awaitingTranscription;
    // The run stopped before its last item.
    bool cancelled = false;

    qsizetype created() const { return createdIDs.size(); }

    // "Imported 3 entries: 2 written, 1 voice · 4 photos", or "Stopped after
    // …" when cancelled, then " · N already imported" and " · N failed" each
    // when N is at least 1.
    QString summary() const;

    bool operator==(const ImportReport&) const = default;
};

// Why an import cannot start: the export as a whole is missing or cannot be
// read. The code is stable and meant for programs; the description is what
// callers show and log.
class ImportError : public std::exception {
public:
    enum class Code { notFound, unsupportedFile, unzipFailed, noEntries, unreadable };

    static ImportError notFound(const QString& path) { return {Code::notFound, path, std::nullopt}; }
    static ImportError unsupportedFile(const QString& fileName)
    {
        return {Code::unsupportedFile, fileName, std::nullopt};
    }
    static ImportError unzipFailed(const QString& reason)
    {
        return {Code::unzipFailed, reason, std::nullopt};
    }
    static ImportError noEntries(ImportFormat format) { return {Code::noEntries, QString(), format}; }
    static ImportError unreadable(const QString& reason) { return {Code::unreadable, reason, std::nullopt}; }
    // An export of more entries than an import may hold: "it holds more than
    // 200000 entries".
    static ImportError tooManyEntries(qint64 limit)
    {
        return unreadable(QStringLiteral("it holds more than ") + QString::number(limit) +
                          QStringLiteral(" entries"));
    }

    Code code() const { return m_code; }
    // "notFound", "unsupportedFile", "unzipFailed", "noEntries", "unreadable".
    QString codeName() const;
    // The text payload (a path, a file name, a reason); empty for noEntries.
    const QString& text() const { return m_text; }
    // The payload of noEntries; absent for the others.
    std::optional<ImportFormat> format() const { return m_format; }

    // "Not found: /path", "No Day One entries found. …".
    QString errorDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const ImportError& other) const;

private:
    ImportError(Code code, QString text, std::optional<ImportFormat> format);

    Code m_code;
    QString m_text;
    std::optional<ImportFormat> m_format;
    QByteArray m_what;
};

} // namespace jg
