// Runs one write road of a library that moves media files, once, for a kill
// test to cut anywhere:
//
//   MediaRoadCrash add-photo <library> <entry id> <image>
//   MediaRoadCrash remove-photo <library> <entry id> <photo name>
//   MediaRoadCrash delete <library> <entry id>
//   MediaRoadCrash record <library> <recording>   (moved into a new voice entry)
//   MediaRoadCrash export <library> <folder>
//   MediaRoadCrash recover <folder>               (the launch's look at the folder last exported to)
//
// JG_CRASH_AT and JG_CRASH_LOG work as CrashToolRun describes. The export is
// made at a fixed time, so that two uncut runs write the same files. Prints
// "done" at the end.
#include "JournalCore/Export/JournalExport.h"
#include "JournalCore/Library/EntryStore.h"
#include "support/CrashToolRun.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

using namespace jg;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString road = arguments.value(1);
    const char* const usage = "usage: MediaRoadCrash add-photo|remove-photo|delete|record|export <library> "
                              "... | recover <folder>\n";
    test::armCrashPointFromEnvironment();
    if (road == u"recover" && arguments.size() == 3) {
        JournalExport::recoverInterrupted(arguments[2]);
        std::printf("done\n");
        return 0;
    }
    if (arguments.size() < 4) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EntryStore store(arguments.value(2));
    if (road == u"add-photo" && arguments.size() == 5) {
        store.addAttachment(arguments[4], arguments[3], std::nullopt, QStringLiteral("image"), now);
    } else if (road == u"remove-photo" && arguments.size() == 5) {
        store.removeAttachment(arguments[3], arguments[4], now);
    } else if (road == u"delete" && arguments.size() == 4) {
        store.markDeleted(arguments[3], now);
    } else if (road == u"record" && arguments.size() == 4) {
        store.importAudio(arguments[3], now, 3.0, true, QStringLiteral("kill-test"));
    } else if (road == u"export" && arguments.size() == 4) {
        JournalExport::exportJournal(store, arguments[3], ExportLayout::perEntry, false, true,
                                     QStringLiteral("en"), QTimeZone::utc(),
                                     QDateTime(QDate(2025, 3, 15), QTime(12, 0), QTimeZone::utc()));
    } else {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    std::printf("done\n");
    return 0;
}
