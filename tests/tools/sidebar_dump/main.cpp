// Prints the sidebar for a query as text: the sections with their days and
// rows, the ordered ids and the passages, for golden files and for checking
// that a fanned-out search answers as a one-core search does.
//
//   sidebar_dump --fixture DIR --query Q [--cores K]
//   sidebar_dump --generate N --query Q [--cores K]
//
// DIR holds one entry per *.json file (as in entry.json). Without tokens in
// the query the unfiltered sidebar is printed. Texts are English, times are
// read in UTC and written in the locale of LC_ALL or LANG.
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "support/EntryFolder.h"
#include "support/GeneratedJournal.h"

#include <cstdio>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

using namespace jg;

QString orNone(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("-");
}

void print(QTextStream& out, const SidebarResult& result)
{
    out << "filtered: " << (result.filtered ? "yes" : "no") << "\n";
    out << "rows: " << result.orderedIDs.size() << "\n";
    for (const SidebarSection& section : result.sections) {
        out << "section " << section.month.toString(Qt::ISODate) << " \"" << section.title << "\" "
            << section.count << "\n";
        for (const SidebarDay& day : section.days) {
            out << "  day " << day.day.toString(Qt::ISODate) << "\n";
            for (const RowModel& row : day.rows) {
                out << "    " << row.id << " | " << row.title << " | " << orNone(row.time) << " | "
                    << row.length << " | " << orNone(row.status) << " | " << orNone(row.moodKey) << "\n";
                if (row.snippet) {
                    out << "      " << *row.snippet << "\n";
                }
            }
        }
    }
    out << "ordered:\n";
    for (const QString& id : result.orderedIDs) {
        out << "  " << id << "\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The output must not depend on the user's stored language.
    L10n::setLaunchLanguage(AppLanguage::en);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("fixture"), QStringLiteral("Folder of entry JSON files."), QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("generate"), QStringLiteral("Generate N entries."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("query"), QStringLiteral("The search text."), QStringLiteral("Q")});
    parser.addOption(
        {QStringLiteral("cores"), QStringLiteral("Cores to fan out over."), QStringLiteral("K")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("fixture")) == parser.isSet(QStringLiteral("generate"))) {
        std::fprintf(stderr, "sidebar_dump: give either --fixture DIR or --generate N\n");
        return 2;
    }
    try {
        const QList<Entry> entries =
            parser.isSet(QStringLiteral("fixture"))
                ? EntryFolder::read(parser.value(QStringLiteral("fixture")))
                : GeneratedJournal::entries(parser.value(QStringLiteral("generate")).toInt());
        const int cores = parser.isSet(QStringLiteral("cores"))
                              ? parser.value(QStringLiteral("cores")).toInt()
                              : ParallelChunks::activeCoreCount();
        SidebarRequest request;
        request.entries = entries;
        request.timeZone = QTimeZone::utc();
        request.localeId = L10n::localeId();
        request.infos = SidebarEntryInfo::build(entries, {}, request.timeZone, request.localeId);
        request.query = parser.value(QStringLiteral("query"));

        SidebarResult result;
        if (EntrySearch::tokenize(request.query).isEmpty()) {
            result = SidebarBuilder::unfiltered(entries, request.infos, request.timeZone, request.localeId);
        } else {
            SidebarSearchService service(cores);
            result = service.results(request).value();
            result.matchMilliseconds = result.totalMilliseconds = 0;
        }
        QTextStream out(stdout);
        out << "query: " << request.query << "\n";
        print(out, result);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sidebar_dump: %s\n", error.what());
        return 1;
    }
    return 0;
}
