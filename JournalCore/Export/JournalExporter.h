#pragma once

#include "JournalCore/Export/ExportLayout.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace jg {

struct Entry;

// The journal written out as plain files a person can read without the app:
// Markdown for every entry (one file per entry in year folders, or one per
// month), copies of the audio and photos, a README and a manifest. The export
// is stateless; its parts live in files by concern (JournalExporter<Concern>.cpp).
namespace JournalExporter {

// MARK: Fixed names at the top of an export folder

// Marks a folder as an export and lists what the export owns there.
inline constexpr QLatin1StringView manifestFileName{".journal-glimm-export.json"};
inline constexpr QLatin1StringView readmeFileName{"README.md"};
inline constexpr QLatin1StringView audioFolderName{"audio"};
inline constexpr QLatin1StringView attachmentsFolderName{"attachments"};
// The subfolder proposed inside a chosen folder that already holds other things.
inline constexpr QLatin1StringView defaultFolderName{"Journal Glimm Export"};

// MARK: Manifest

// The manifest file's content. Written with the shared JSON encoder (keys
// sorted: "exportedAt", "items", "layout"); reading requires all three keys,
// refuses values of the wrong type and ignores any other key.
struct Manifest {
    QDateTime exportedAt;
    ExportLayout layout = ExportLayout::perEntry;
    // The top-level names the export owns, without the manifest itself.
    QStringList items;

    bool operator==(const Manifest&) const = default;
    QJsonObject toJson() const;
    static Manifest fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

// MARK: Names

// Where an entry's exported items go: its year ("yyyy") and its base name,
// unique within that year ignoring letter case.
struct EntryName {
    QString year;
    QString base;

    bool operator==(const EntryName&) const = default;
};

// The folder an export writes into for the folder the user chose: the chosen
// folder itself when it is empty (but for the desktop's ".DS_Store" and
// ".localized"), missing or unreadable, or already holds an export; otherwise
// its subfolder "Journal Glimm Export", which need not exist yet.
QString destination(const QString& chosenFolder);

// "yyyy-MM-dd" of the creation day in the time zone, then a space and the
// cleaned title (or, untitled, the first six words of the text, or the time of
// day in the locale's clock with "." for ":"); the date alone when nothing of
// the title survives cleaning. Never starts with a dot.
QString fileBaseName(const Entry& entry, const QString& localeId, const QTimeZone& timeZone);

// Entry id to its year and base name, for the entries in the order given: a
// later entry whose name is taken in its year (ignoring letter case) gets
// " (2)", " (3)" and so on after its base name.
QHash<QString, EntryName> baseNames(const QList<Entry>& entries, const QString& localeId,
                                    const QTimeZone& timeZone);

// A title fit for a file name: no path separator, reserved punctuation
// (: * ? " < > |), control, format or line-break character; whitespace runs as
// one space; no leading or trailing dots or spaces; at most 80 characters.
// Unpaired surrogates, which have no UTF-8 form, go like control characters.
QString sanitizedTitle(const QString& title);

// The instant in a fixed ICU date pattern ("yyyy-MM-dd", "yyyy-MM",
// "yyyy-MM-dd HH:mm ZZZZZ") in the time zone, with ASCII digits and the
// Gregorian calendar whatever the user's locale.
QString fixedDate(const QDateTime& instant, const QString& pattern, const QTimeZone& timeZone);

// MARK: Month files

// The Markdown of one month file: "# " and the month's name and year, then a
// section per entry in the order given with its heading, a meta line (long
// date and time, "written" or the recording's length, mood, tags), the summary
// as a quote, the text, its photos, the original text when it differs, the
// audio link and an id comment. `audioPaths` and `attachmentLinks` map entry
// ids to the month file's relative audio path (not yet encoded) and image link
// prefix (already encoded); an entry without a value has no audio or image
// lines. Dates and times are written in the time zone and the locale.
QString renderMonth(const QList<Entry>& entries, const QDateTime& monthStart,
                    const QHash<QString, QString>& audioPaths, const QHash<QString, QString>& attachmentLinks,
                    const QTimeZone& timeZone, const QString& localeId);

} // namespace JournalExporter

} // namespace jg
