// Journal-wide replace from the command line, printing plans and results as
// JSON for golden files and by-hand checks of a library:
//
//   replacetool --library DIR --find TEXT [--replace TEXT] [--match-case]
//               [--whole-words] [--no-original]
//               (--plan | --apply [--undo-out FILE] | --undo FILE)
//
// --plan prints the preview (snippet radius 48) of every entry of the
// library; --apply replaces in every entry the preview lists and prints the
// result, writing its undo records to FILE when asked; --undo reads such a
// file and prints the undo's result. Exits 2 for bad arguments, 1 for an
// error, 0 otherwise (also when entries failed: the result lists them).
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Tags/TextReplace.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>

using namespace jg;

namespace {

// Turns the command line into one set of options, opens the library's store and plans, applies or
// undoes a replacement, printing JSON to standard output. Applying first makes the same plan that
// --plan prints and hands its entry ids on to the replacement. The undo records it can save form a
// JSON array, which --undo reads back. Exceptions from any of this end up in main, which prints
// their text and returns 1.
struct Options {
    QString library;
    QString find;
    // Stays empty without --replace, and the query is then built with an empty replacement.
    QString replacement;
    bool matchCase = false;
    bool wholeWords = false;
    bool includeOriginal = true;
    enum class Mode { none, plan, apply, undo } mode = Mode::none;
    QString undoOut;
    QString undoIn;
};

// Writes by length and adds no newline, so the output is exactly the encoder's bytes.
void print(const QByteArray& json)
{
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
}

// Goes to standard error to keep standard output for JSON, and returns the exit status so that
// main can pass it straight on.
int usage(const char* problem)
{
    std::fprintf(
        stderr,
        "replacetool: %s\nusage: replacetool --library DIR --find TEXT [--replace TEXT] [--match-case] "
        "[--whole-words] [--no-original] (--plan | --apply [--undo-out FILE] | --undo FILE)\n",
        problem);
    return 2;
}

// On failure the result is empty and problem points to a string literal, which nobody has to free.
// A repeated option overwrites the earlier one, and so do the modes: --plan followed by --apply
// applies.
std::optional<Options> parse(const QStringList& arguments, const char** problem)
{
    Options options;
    // Kept apart from the text itself, so the check below asks whether --find was given, not what
    // it holds.
    bool hasFind = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // An option that needs a value but stands last matches no branch and is reported as
        // incomplete. A value is taken as it stands, even with leading dashes: --find --plan
        // searches for the text "--plan" and sets no mode.
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--library" && hasValue) {
            options.library = arguments[++i];
        } else if (argument == "--find" && hasValue) {
            options.find = arguments[++i];
            hasFind = true;
        } else if (argument == "--replace" && hasValue) {
            options.replacement = arguments[++i];
        } else if (argument == "--match-case") {
            options.matchCase = true;
        } else if (argument == "--whole-words") {
            options.wholeWords = true;
        } else if (argument == "--no-original") {
            options.includeOriginal = false;
        } else if (argument == "--plan") {
            options.mode = Options::Mode::plan;
        } else if (argument == "--apply") {
            options.mode = Options::Mode::apply;
        } else if (argument == "--undo-out" && hasValue) {
            // Accepted with each mode, but only --apply reads it.
            options.undoOut = arguments[++i];
        } else if (argument == "--undo" && hasValue) {
            options.mode = Options::Mode::undo;
            options.undoIn = arguments[++i];
        } else {
            *problem = "unknown or incomplete argument";
            return std::nullopt;
        }
    }
    if (options.library.isEmpty() || options.mode == Options::Mode::none) {
        *problem = "--library and one of --plan, --apply, --undo are needed";
        return std::nullopt;
    }
    // An undo takes its work from the records in the file, so it needs no search text.
    if (options.mode != Options::Mode::undo && !hasFind) {
        *problem = "--find is needed";
        return std::nullopt;
    }
    return options;
}

// Gives the records in the order of the file. An element that is not an object reaches fromJson as
// an empty object.
QList<ReplaceUndoRecord> readUndoRecords(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw JournalError::storage(path + QStringLiteral(": cannot be read"));
    }
    QList<ReplaceUndoRecord> records;
    for (const QJsonValue& value : JSONCoding::sharedDecoder().decodeArray(file.readAll())) {
        records.append(ReplaceUndoRecord::fromJson(value.toObject()));
    }
    return records;
}

int run(const Options& options)
{
    EntryStore store(options.library);
    const ReplaceQuery query(options.find, options.replacement, options.matchCase, options.wholeWords,
                             options.includeOriginal);
    // Taken once, so the whole run passes a single time to the replacement or the undo.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    switch (options.mode) {
    case Options::Mode::plan:
        print(JSONCoding::sharedEncoder().encode(TextReplace::plan(query, store.listAll(true), 48).toJson()));
        return 0;
    case Options::Mode::apply: {
        // Only the ids of this plan are used; its snippets are not printed.
        const ReplacePlan plan = TextReplace::plan(query, store.listAll(true), 48);
        QStringList ids;
        for (const ReplacePlan::Item& item : plan.items) {
            ids.append(item.id);
        }
        const ReplaceResult result = TextReplace::apply(query, ids, store, now);
        // The records exist only after the replacement has run. They are written before the result
        // is printed, so a printed result means that the write did not throw.
        if (!options.undoOut.isEmpty()) {
            QJsonArray records;
            for (const ReplaceUndoRecord& record : result.undo) {
                records.append(record.toJson());
            }
            DurableFile::write(JSONCoding::sharedEncoder().encode(records), options.undoOut, false);
        }
        print(JSONCoding::sharedEncoder().encode(result.toJson()));
        return 0;
    }
    case Options::Mode::undo:
        print(JSONCoding::sharedEncoder().encode(
            TextReplace::undo(readUndoRecords(options.undoIn), store, now).toJson()));
        return 0;
    // Already refused by parse; the case completes the switch and leads to the status for bad
    // arguments.
    case Options::Mode::none:
        break;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const char* problem = "";
    // QCoreApplication::arguments needs the application object above to exist.
    const std::optional<Options> options = parse(QCoreApplication::arguments(), &problem);
    if (!options) {
        return usage(problem);
    }
    // Covers opening the store, reading the undo file and the replacement itself, so each
    // exception leaves as a message and status 1.
    try {
        return run(*options);
    } catch (...) {
        std::fprintf(stderr, "replacetool: %s\n",
                     qPrintable(JournalError::userText(std::current_exception())));
        return 1;
    }
}
