// Renames, merges or deletes a tag across a library through the real store
// and prints the run's report as JSON:
//
//   tagtool --library <folder> rename <from> <to> [--dry-run] [--now <ISO 8601>]
//   tagtool --library <folder> merge <into> <tag> [<tag>…] [--dry-run] [--now <ISO 8601>]
//   tagtool --library <folder> delete <tag> [--dry-run] [--now <ISO 8601>]
//
// `--now` is the time written into every changed entry (the current time by
// default). Exit status 0 after a run (failed entries are in the report), 2
// for a wrong command line, 1 when the library cannot be opened or the
// operation is refused ("The tag is empty", "No tags to merge").
#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Tags/TagOperations.h"

#include <cstdio>
#include <optional>
#include <QCoreApplication>
#include <QStringList>

namespace {

struct CommandLine {
    QString library;
    QString command;
    QStringList names;
    bool dryRun = false;
    QDateTime now = QDateTime::currentDateTimeUtc();
};

std::optional<CommandLine> parse(const QStringList& arguments)
{
    CommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--library") && i + 1 < arguments.size()) {
            line.library = arguments[++i];
        } else if (argument == QLatin1String("--now") && i + 1 < arguments.size()) {
            const std::optional<QDateTime> now = jg::ISO8601::date(arguments[++i]);
            if (!now) {
                return std::nullopt;
            }
            line.now = *now;
        } else if (argument == QLatin1String("--dry-run")) {
            line.dryRun = true;
        } else if (line.command.isEmpty()) {
            line.command = argument;
        } else {
            line.names.append(argument);
        }
    }
    const bool fits = (line.command == QLatin1String("rename") && line.names.size() == 2) ||
                      (line.command == QLatin1String("merge") && line.names.size() >= 2) ||
                      (line.command == QLatin1String("delete") && line.names.size() == 1);
    if (line.library.isEmpty() || !fits) {
        return std::nullopt;
    }
    return line;
}

jg::TagOperation operationOf(const CommandLine& line)
{
    if (line.command == QLatin1String("rename")) {
        return jg::TagOperation::rename(line.names[0], line.names[1]);
    }
    if (line.command == QLatin1String("merge")) {
        return jg::TagOperation::merge(line.names.mid(1), line.names[0]);
    }
    return jg::TagOperation::remove(line.names[0]);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const std::optional<CommandLine> line = parse(QCoreApplication::arguments());
    if (!line) {
        std::fputs(
            "usage: tagtool --library <folder> rename <from> <to> | merge <into> <tag>... | delete <tag> "
            "[--dry-run] [--now <ISO 8601>]\n",
            stderr);
        return 2;
    }
    try {
        jg::EntryStore store(line->library);
        const jg::TagChangeReport report =
            jg::TagOperations::run(operationOf(*line), store, line->dryRun, line->now);
        const QByteArray json = jg::JSONCoding::sharedEncoder().encode(report.toJson());
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    } catch (...) {
        const QByteArray message = jg::JournalError::userText(std::current_exception()).toUtf8();
        std::fprintf(stderr, "tagtool: %s\n", message.constData());
        return 1;
    }
}
