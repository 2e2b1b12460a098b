#pragma once

#include "JournalCore/Import/AppleJournalPage.h"
#include "JournalCore/Import/ImportArchive.h"
#include "JournalCore/Import/ImportModel.h"

#include <optional>
#include <QHash>
#include <QString>

namespace jg::AppleJournalImporter {

// Reads an Apple Journal export into import items: the exported folder (an
// "index.html", an "Entries" folder of one page per entry and a "Resources"
// folder of photos and recordings) or a single entry page. Only reads; meant
// for a worker thread, and keeps nothing between calls.
//
// Pages are outside input: a page that cannot be read or dated is a problem,
// never an error, and no media reference ever leads to a file outside the
// export.

// A page larger than this is not read.
inline constexpr qint64 maxPageBytes = qint64(64) << 20;

// The items of every page that holds an entry, in path order, and the
// problems of the export. Throws ImportError::unsupportedFile for a single
// file that is not ".html" or ".htm", ImportError::noEntries when no page
// looks like an entry, and ImportError::unreadable for an export of more
// pages than `limits.maxEntries`, of more page bytes than
// `limits.maxTotalPageBytes`, or with a page past `limits.maxPageParts`.
// Pages are dated in the system's zone; a time the zone skips or has twice
// still dates its page.
ImportContents read(const QString& path, const ImportArchive::Limits& limits = {});

// A calendar day, without time or zone.
struct Day {
    int year = 0;
    int month = 0;
    int day = 0;

    bool operator==(const Day&) const = default;
};

// "2024-08-28": three pieces between "-", the first of four digits, a month
// of 1 to 12 and a day of 1 to 31 whatever the month.
std::optional<Day> parseISODay(const QString& text);

struct FileNameParts {
    std::optional<Day> day;
    std::optional<QString> title;

    bool operator==(const FileNameParts&) const = default;
};

// "2024-08-28_Evening_walk.html" gives the day and "Evening walk"; a copy
// such as "2024-08-30 (2).html" gives the day alone; a name that does not
// begin with a day gives neither.
FileNameParts parseFileName(const QString& fileName);

// The day a page's header or title names: an ISO day anywhere in it, else a
// date in full as US or British English, Indonesian or the user's own locale
// write it (a trailing "at 9:05 PM" or "pukul 19.30" is allowed), else the
// first date written in any of those locales' full, long or medium styles at
// the start of a word in its opening.
std::optional<Day> dayFromText(const QString& text);

struct TimeOfDay {
    int hour = 0;
    int minute = 0;

    bool operator==(const TimeOfDay&) const = default;
};

// The first time of day in the text, "21:05", "9:05 PM" or "19.30", on a
// 24-hour clock; none when it is out of range ("13:00 PM").
std::optional<TimeOfDay> timeFromText(const QString& text);

// Finds the files a page's media references name, inside the export only.
// One per reading of an export; the export's media are listed by name at
// most once, and only when some reference does not resolve by its path.
class MediaLocator {
public:
    explicit MediaLocator(QString root);

    // The file `reference` names from the page at `pagePath`: by its path
    // (after any "?" or "#" is cut, a "file://" address read and the path
    // percent-decoded) when that is a file inside the export, else by its
    // last component among the export's media. None for a web address.
    std::optional<QString> resolve(const QString& reference, const QString& pagePath);

    // The export's first media file (by path) with this name in any letter
    // case.
    std::optional<QString> resource(const QString& name);

private:
    QString m_root;
    std::optional<QHash<QString, QString>> m_resourcesByName;
};

} // namespace jg::AppleJournalImporter
