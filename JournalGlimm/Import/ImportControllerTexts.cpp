// The words of the import sheet: why an export could not be read, one line
// per problem, and the count lines of the plan and the summary.

#include "JournalGlimm/Import/ImportController.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"

#include <array>

namespace jg {

namespace {

// The key is the English wording itself, stored as UTF-8 in the source, and it is decoded as such
// before the lookup. Lines with a number or a detail in them go through L10n::format instead.
QString text(const char* key)
{
    return L10n::string(QString::fromUtf8(key));
}

// The export's format matters only for noEntries, where the advice names what to choose for that
// kind. The switch has no default, so the compiler can warn about a code added later. The
// unreadable code breaks out to the general sentence at the end, which also answers a value no
// case handles.
QString errorText(const ImportError& error)
{
    switch (error.code()) {
    case ImportError::Code::notFound:
        return text("The folder or file could not be found.");
    case ImportError::Code::unsupportedFile:
        return text("This is not an export Journal Glimm can read.");
    case ImportError::Code::unzipFailed:
        return text("The zip file could not be opened.");
    case ImportError::Code::noEntries:
        if (error.format() == ImportFormat::appleJournal) {
            return text("No Apple Journal entries found. Choose the exported folder (or its .zip) with the "
                        "Entries folder inside.");
        }
        return text("No Day One entries found. Choose the JSON export (a .zip or .json file) made with Day "
                    "One's Export.");
    case ImportError::Code::unreadable:
        break;
    }
    return text("The export could not be read.");
}

// One row per problem kind, found by its kind.
struct ProblemText {
    ImportProblemKind kind;
    const char* text;
    // The line with the problem's detail, its reason or what it concerns,
    // in "%@"; none where the text says all.
    const char* withDetail;
    // The problem concerns the whole library, never one item.
    bool alone;
};

// The order of the rows is free, because describe() searches by kind and takes the first match.
// The placeholders must fit the arguments describe() passes: a detail line takes one "%@", while
// unsupportedMedia takes the plural noun and then the count, as in "not imported: videos (3)". For
// extraAudio the detail stands where a number reads well: "2" gives "only the first recording was
// kept (2 more left out)".
constexpr std::array problemTexts{
    ProblemText{ImportProblemKind::missingPhoto, "a photo is missing from the export",
                "a photo is missing from the export (%@)", false},
    ProblemText{ImportProblemKind::missingAudio,
                "the recording is missing from the export; imported as written",
                "the recording is missing from the export (%@); imported as written", false},
    ProblemText{ImportProblemKind::unsupportedMedia, "not imported: %@ (%d)", nullptr, false},
    ProblemText{ImportProblemKind::extraAudio, "only the first recording was kept",
                "only the first recording was kept (%@ more left out)", false},
    ProblemText{ImportProblemKind::emptyEntry, "empty, skipped", nullptr, false},
    ProblemText{ImportProblemKind::unreadableEntry, "could not be read, skipped",
                "could not be read, skipped (%@)", false},
    ProblemText{ImportProblemKind::noMedia,
                "there are no photos or recordings next to this JSON file; only the text is imported",
                "there are no photos or recordings next to this JSON file; only the text is imported (%@ "
                "left out)",
                false},
    ProblemText{ImportProblemKind::photoFailed, "a photo could not be added",
                "a photo could not be added (%@)", false},
    ProblemText{ImportProblemKind::entryFailed, "could not be imported", "could not be imported (%@)", false},
    ProblemText{ImportProblemKind::indexNotSaved,
                "The list of imported entries could not be saved; importing this export again may add "
                "duplicates.",
                nullptr, true},
    ProblemText{ImportProblemKind::indexUnreadable,
                "The list of imported entries could not be read; importing this export again may add "
                "duplicates.",
                nullptr, true},
};

// The reasons the readers give for an entry they could not read, in the
// words of the interface; any other detail (a file name, an error's own
// description) is shown as it comes.
QString detailText(const QString& detail)
{
    // The comparison is exact, including case, so these strings must stay equal to the ones the
    // readers put in the detail. A reason that differs by one letter falls through and is shown
    // untranslated.
    static const char* const reasons[] = {"no date", "bad date", "no creationDate", "larger than 64 MB",
                                          "could not read the file"};
    for (const char* reason : reasons) {
        if (detail == QLatin1String(reason)) {
            return text(reason);
        }
    }
    return detail;
}

struct NounText {
    const char* noun;
    const char* plural;
};

// Nouns match exactly, so "PDF" is found and "pdf" is not; a noun without a row becomes "other
// items".
constexpr std::array nounTexts{
    NounText{"video", "videos"},
    NounText{"PDF", "PDFs"},
    NounText{"map", "maps"},
    NounText{"mood", "moods"},
    NounText{"activity", "activities"},
    NounText{"media card", "media cards"},
    NounText{"link", "links"},
    NounText{"contact", "contacts"},
    NounText{"file", "files"},
};

} // namespace

QString ImportController::describe(const std::exception_ptr& error)
{
    // An exception_ptr gives no access to its type, so it is rethrown here to sort it by catch
    // clause. It must hold an exception, since rethrowing an empty one is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const ImportError& importError) {
        return errorText(importError);
    } catch (...) {
        return HumanError::describe(error);
    }
}

QString ImportController::describe(const ImportProblem& problem)
{
    const auto row =
        std::find_if(problemTexts.begin(), problemTexts.end(),
                     [&problem](const ProblemText& candidate) { return candidate.kind == problem.kind; });
    // A kind without a row still gets a line, from the problem's own message.
    if (row == problemTexts.end()) {
        return problem.message();
    }
    // A detail of blanks only counts as none, which avoids empty brackets in the line.
    const QString detail = problem.detail.trimmed();
    QString line;
    // This kind is tested first because its text has two placeholders and may never be shown
    // unformatted.
    if (problem.kind == ImportProblemKind::unsupportedMedia) {
        line = L10n::format(QString::fromUtf8(row->text), nounText(problem.noun), problem.count);
    } else if (row->withDetail != nullptr && !detail.isEmpty()) {
        line = L10n::format(QString::fromUtf8(row->withDetail), detailText(detail));
    } else {
        line = text(row->text);
    }
    // The item goes in front unless the problem concerns the whole library or names no item. With
    // the item "Trip" and the detail "a.jpg", a missing photo reads "Trip: a photo is missing from
    // the export (a.jpg)".
    if (row->alone || problem.item.isEmpty()) {
        return line;
    }
    return problem.item + QStringLiteral(": ") + line;
}

QString ImportController::nounText(const QString& noun)
{
    for (const NounText& row : nounTexts) {
        if (noun == QLatin1String(row.noun)) {
            return text(row.plural);
        }
    }
    return text("other items");
}

QString ImportController::entriesText(qint64 count)
{
    return count == 1 ? L10n::format(QStringLiteral("%d entry"), count)
                      : L10n::format(QStringLiteral("%d entries"), count);
}

// The parameter named text hides the helper text() in this body. The total is passed separately
// and not added up from the two parts.
QString ImportController::countsLine(qint64 entries, qint64 text, qint64 voice)
{
    return L10n::format(QStringLiteral("%@: %d written, %d voice"), entriesText(entries), text, voice);
}

QString ImportController::detailLine(qint64 photos, qint64 alreadyImported, qint64 failed)
{
    // The photo count is shown even at zero, as "0 photos", so the line is not empty; the other
    // two pieces appear only above zero.
    QStringList pieces{photos == 1 ? L10n::format(QStringLiteral("%d photo"), photos)
                                   : L10n::format(QStringLiteral("%d photos"), photos)};
    if (alreadyImported > 0) {
        pieces.append(L10n::format(QStringLiteral("%d already imported"), alreadyImported));
    }
    if (failed > 0) {
        pieces.append(L10n::format(QStringLiteral("%d failed"), failed));
    }
    return pieces.join(QStringLiteral(" \u00B7 "));
}

QString ImportController::logName(ImportFormat kind)
{
    return ImportFormats::displayName(kind);
}

} // namespace jg
