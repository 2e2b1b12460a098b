// Prints the command palette's answer to a query as text, one line per group
// and per row, for golden files.
//
//   palette_query --fixture DIR --now ISO [--zone IANA] [--locale id_ID]
//                 [--context sync,lock,recording] QUERY
//
// DIR holds one entry per *.json file (as in entry.json). Days are read in
// the zone (Europe/London unless given); the locale ("en_GB" unless given)
// also chooses the interface language. A row prints as: id | kind | title |
// detail ("-" for none) | command.
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/CommandPalette/CommandPaletteResults.h"
#include "JournalGlimm/L10n/L10n.h"
#include "support/EntryFolder.h"

#include <cstdio>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimeZone>
#include <stdexcept>

namespace {

using namespace jg;

// Converts to UTC first, so the text ends in Z and never shows the offset the value came with.
// Midnight of 14 May 2024 in London, on summer time, prints as 2024-05-13T23:00:00Z: the date can
// be the day before. Qt::ISODate leaves out milliseconds.
QString instant(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODate);
}

QString kindText(CommandPaletteItem::Kind kind)
{
    using Kind = CommandPaletteItem::Kind;
    switch (kind) {
    case Kind::entry:
        return QStringLiteral("entry");
    case Kind::day:
        return QStringLiteral("day");
    case Kind::month:
        return QStringLiteral("month");
    case Kind::tag:
        return QStringLiteral("tag");
    case Kind::mood:
        return QStringLiteral("mood");
    case Kind::action:
        return QStringLiteral("action");
    case Kind::search:
        return QStringLiteral("search");
    }
    // Reached only by a value outside the cases above, which then prints as an empty column. The
    // switch has no default, so a compiler that checks enum switches can point out a kind added
    // later.
    return {};
}

// Writes the command's name, a space and the payload's fields. The last branch takes whatever
// payload the others don't name and reads its action, so a new payload type without that member
// stops the build here instead of printing something misleading.
QString commandText(const CommandPaletteCommand& command)
{
    using Command = CommandPaletteCommand;
    return std::visit(
        [](const auto& payload) -> QString {
            using Payload = std::decay_t<decltype(payload)>;
            // Has to be if constexpr: the lambda is built once per payload type, and each branch
            // reads members that other payloads may lack.
            if constexpr (std::is_same_v<Payload, Command::OpenEntry>) {
                return QStringLiteral("openEntry ") + payload.entryID;
            } else if constexpr (std::is_same_v<Payload, Command::GoToDay>) {
                // The instant goes first because it holds no space, so the entry's ID is whatever
                // follows the second space.
                return QStringLiteral("goToDay ") + instant(payload.day) + u' ' + payload.entryID;
            } else if constexpr (std::is_same_v<Payload, Command::OpenCalendar>) {
                return QStringLiteral("openCalendar ") + instant(payload.month);
            } else if constexpr (std::is_same_v<Payload, Command::FilterTag>) {
                return QStringLiteral("filterTag ") + payload.tag;
            } else if constexpr (std::is_same_v<Payload, Command::FilterMood>) {
                return QStringLiteral("filterMood ") + payload.mood;
            } else if constexpr (std::is_same_v<Payload, Command::SearchAll>) {
                return QStringLiteral("searchAll ") + payload.query;
            } else {
                return QStringLiteral("action ") + PaletteActions::rawValue(payload.action);
            }
        },
        command.value);
}

// Flags left out keep the context's own defaults, and empty parts are skipped, so "sync,,lock"
// sets two flags and an empty text sets none. Names are matched exactly, without trimming: "sync,
// lock" fails on " lock".
CommandPaletteContext contextFrom(const QString& flags)
{
    CommandPaletteContext context;
    for (const QString& flag : flags.split(u',', Qt::SkipEmptyParts)) {
        if (flag == u"sync") {
            context.syncAvailable = true;
        } else if (flag == u"lock") {
            context.lockAvailable = true;
        } else if (flag == u"recording") {
            context.isRecording = true;
        } else {
            // Ends the run through the catch in main, with exit code 1. Ignoring a misspelt flag
            // would print an answer for a different context.
            throw std::runtime_error("unknown context flag " + flag.toStdString());
        }
    }
    return context;
}

} // namespace

// Exits with 2 when a required option is missing and with 1 when a value can't be used or reading
// fails. Printing starts only after the groups are computed, so such a failure leaves no partial
// answer on stdout.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("fixture"), QStringLiteral("Folder of entry JSON files."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("now"), QStringLiteral("The current time."), QStringLiteral("ISO")});
    parser.addOption(
        {QStringLiteral("zone"), QStringLiteral("The calendar's time zone."), QStringLiteral("IANA")});
    parser.addOption(
        {QStringLiteral("locale"), QStringLiteral("The locale of dates."), QStringLiteral("ID")});
    parser.addOption({QStringLiteral("context"), QStringLiteral("Offered: sync, lock, recording."),
                      QStringLiteral("FLAGS")});
    parser.addPositionalArgument(QStringLiteral("query"), QStringLiteral("The text typed."));
    parser.process(app);
    // Tests the value rather than isSet, so an empty --locale also falls back to en_GB.
    const QString localeId = parser.value(QStringLiteral("locale")).isEmpty()
                                 ? QStringLiteral("en_GB")
                                 : parser.value(QStringLiteral("locale"));
    // The output must not depend on the user's stored language.
    L10n::setLaunchLanguage(DayLabel::isIndonesian(localeId) ? AppLanguage::id : AppLanguage::en);
    if (!parser.isSet(QStringLiteral("fixture")) || !parser.isSet(QStringLiteral("now"))) {
        std::fprintf(stderr, "palette_query: give --fixture DIR and --now ISO\n");
        return 2;
    }
    try {
        const QList<Entry> entries = EntryFolder::read(parser.value(QStringLiteral("fixture")));
        // Give the time with Z or an offset: Qt reads a text without either in the machine's local
        // time, not in --zone, and the output would then vary between machines.
        const QDateTime now = QDateTime::fromString(parser.value(QStringLiteral("now")), Qt::ISODateWithMs);
        if (!now.isValid()) {
            throw std::runtime_error("--now is not an ISO date and time");
        }
        const QString zoneName = parser.isSet(QStringLiteral("zone")) ? parser.value(QStringLiteral("zone"))
                                                                      : QStringLiteral("Europe/London");
        const QTimeZone zone(zoneName.toUtf8());
        if (!zone.isValid()) {
            throw std::runtime_error("unknown time zone " + zoneName.toStdString());
        }
        // Monday is fixed here, whatever the locale.
        const CalendarContext calendar{zone, Qt::Monday};
        // An unquoted query arrives as several arguments and is joined with single spaces, so
        // coffee may and "coffee may" ask the same. No argument at all gives an empty query, which
        // is run like any other.
        const QString query = parser.positionalArguments().join(u' ');
        const CommandPaletteIndex index(entries, calendar, localeId);
        const QList<CommandPaletteGroup> groups = CommandPalette::results(
            query, index, {}, now, localeId, contextFrom(parser.value(QStringLiteral("context"))));

        // The stream buffers its text and flushes it when it is destroyed at the end of the try
        // block, before main returns.
        QTextStream out(stdout);
        out << "query: \"" << query << "\"\n";
        for (const CommandPaletteGroup& group : groups) {
            out << "group " << group.id() << " \"" << group.title << "\"\n";
            for (const CommandPaletteItem& item : group.items) {
                // Only a missing detail prints as "-"; an empty one leaves its column blank, so
                // the two stay distinguishable.
                out << "  " << item.id << " | " << kindText(item.kind) << " | " << item.title << " | "
                    << item.detail.value_or(QStringLiteral("-")) << " | " << commandText(item.command)
                    << "\n";
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "palette_query: %s\n", error.what());
        return 1;
    }
    return 0;
}
