// Kills a process that changes a library (create, update, delete, purge) at
// random moments, again and again, and checks after each kill what the next
// opening of the library finds:
//
//   EntryStoreKillRun run <kills> <work folder> [seed]
//   EntryStoreKillRun churn <library> <seed>    (the child; not run by hand)
//
// The child announces each operation before it starts ("begin …") and after
// the store returned ("ack …"); a line only counts when it arrived whole. After
// each kill every acknowledged change must be on disk (its revision or a later
// one), no purged entry and no older revision may come back, every entry must
// have its rendering and no temporary file may be left once the library was
// opened again. Prints the figures; exits 1 when any check failed.
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "support/EntryStoreFixtures.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <sys/stat.h>

using namespace jg;

namespace {

// ---- churn ----

void say(const QString& line)
{
    // Standard output is a pipe here and therefore fully buffered. Without the flush, a SIGKILL
    // would take buffered lines with it, and the parent would miss operations that had begun or
    // been acknowledged.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Has no normal end: the loop runs until the parent kills the process. Both id lists are filled
// from the library itself, so each child carries on with the entries its predecessors left.
int runChurn(const QString& library, quint32 seed)
{
    QRandomGenerator random(seed);
    EntryStore store(library);
    QStringList live;  // entries that are not tombstones
    QStringList tombs; // tombstones
    for (const Entry& entry : store.listAll(true)) {
        (entry.deleted ? tombs : live).append(entry.id);
    }
    // The parent starts its kill delay at this line, so the time taken to open and list the store
    // does not use it up.
    say(QStringLiteral("ready"));
    // The list must not be empty. The id comes back as a copy, so it stays valid when the caller
    // then removes it from the list.
    const auto pick = [&](QStringList& ids) {
        return ids.at(int(random.bounded(ids.size())));
    };
    for (int serial = 0;; ++serial) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const int roll = int(random.bounded(100));
        // Above 40 entries creation stops, and rolls under 35 fall through to the update branch.
        // With 41 entries, some of them live, a roll of 20 updates instead of creating, while
        // purges bring the number down again.
        const bool crowded = live.size() + tombs.size() > 40;
        if (!crowded && (roll < 35 || live.isEmpty())) {
            // No id is announced, because createText only gives one back once the entry exists.
            // verify() therefore has to recognise a cut-off creation without its id.
            say(QStringLiteral("begin create"));
            Entry created;
            // Alternates between a plain text note and a full sample entry by the parity of the
            // loop counter, which also advances on updates, deletions and purges.
            if (serial % 2 == 0) {
                created = store.createText(QStringLiteral("Note ") + QString::number(serial), now, false,
                                           std::nullopt);
            } else {
                const QString id = EntryID::make(now, QTimeZone::utc());
                created = store.create(EntryStoreFixtures::sampleEntry(id, now));
            }
            live.append(created.id);
            say(QStringLiteral("ack create ") + created.id + u' ' + QString::number(created.revision));
        } else if (roll < 65 && !live.isEmpty()) {
            const QString id = pick(live);
            say(QStringLiteral("begin update ") + id);
            const Entry updated = store.update(id, now, [&](Entry& entry) {
                entry.title = QStringLiteral("Edit ") + QString::number(serial);
            });
            say(QStringLiteral("ack update ") + id + u' ' + QString::number(updated.revision));
        } else if (roll < 75 && !live.isEmpty()) {
            const QString id = pick(live);
            say(QStringLiteral("begin delete ") + id);
            const Entry tombstone = store.markDeleted(id, now);
            // The id changes lists only after the store has returned, so later rounds no longer
            // update it but can still purge it as a tombstone.
            live.removeOne(id);
            tombs.append(id);
            say(QStringLiteral("ack delete ") + id + u' ' + QString::number(tombstone.revision));
        } else {
            // Tombstones are purged when there are no live entries, live entries when there are no
            // tombstones, and a coin toss decides when there are both. The reference makes the
            // removal below act on the list the id came from.
            QStringList& from = tombs.isEmpty() || (!live.isEmpty() && random.bounded(2) == 0) ? live : tombs;
            if (from.isEmpty()) {
                continue;
            }
            const QString id = pick(from);
            say(QStringLiteral("begin purge ") + id);
            store.purge(id);
            from.removeOne(id);
            say(QStringLiteral("ack purge ") + id);
        }
    }
}

// ---- run ----

struct Known {
    // The state an entry must at least have: first from its acknowledgements, then, after each
    // check, from what the disk held.
    qint64 revision = 0;
    bool deleted = false;
};

// The operation whose "begin" arrived without its "ack". It may have reached the disk or not, and
// verify() accepts both.
struct InFlight {
    QString op;
    QString id; // empty for a creation
};

// Compares modification times down to the nanosecond, so two writes within one second are still
// told apart. Equal times do not count as older.
bool isOlder(const QString& path, const QString& than)
{
    struct stat a {};
    struct stat b {};
    if (::stat(QFile::encodeName(path).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(than).constData(), &b) != 0) {
        // A file that cannot be examined counts as older, which is how a missing rendering gets
        // reported.
        return true;
    }
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec < b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

// Checks the library against what was acknowledged and brings `known` up to
// what the disk holds. Returns the problems found.
QStringList verify(const QString& library, QHash<QString, Known>& known,
                   const std::optional<InFlight>& inFlight, int& inFlightLanded)
{
    QStringList problems;
    // The store used for checking sees a fixed time two minutes ahead of the real one; the lambda
    // holds its own copy of it.
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(120);
    EntryStore store(library, {.fileSystem = nullptr, .processorCount = 0, .makeEntryID = {}, .now = [later] {
                                   return later;
                               }});
    QHash<QString, Entry> onDisk;
    for (const Entry& entry : store.listAll(true)) {
        onDisk.insert(entry.id, entry);
    }
    // The walk for temporary files and the folder check below look at the disk directly, so they
    // must not start before the store's tidying is over.
    store.waitUntilTidied();
    const auto inFlightOn = [&](const QString& id, const QString& op) {
        return inFlight && inFlight->id == id && inFlight->op == op;
    };
    for (auto it = known.begin(); it != known.end();) {
        const QString id = it.key();
        const auto found = onDisk.constFind(id);
        if (found == onDisk.constEnd()) {
            // Only a purge under way on this very entry explains its absence.
            if (inFlightOn(id, QStringLiteral("purge"))) {
                ++inFlightLanded;
            } else {
                problems.append(QStringLiteral("acknowledged entry lost: ") + id);
            }
            // Dropped from the known entries in either case, so a loss is reported once and not
            // again after every later kill. erase() returns the next position, hence no increment
            // on this path.
            it = known.erase(it);
            continue;
        }
        // One unacknowledged operation can raise the revision by one at most. With revision 4
        // acknowledged and an update cut off, 4 and 5 pass, 3 is an older revision restored and 6
        // comes from nowhere; without the cut-off update, 5 is refused too.
        const qint64 allowed = it->revision + (inFlight && inFlight->id == id ? 1 : 0);
        if (found->revision < it->revision) {
            problems.append(QStringLiteral("older revision restored: %1 at %2, acknowledged %3")
                                .arg(id)
                                .arg(found->revision)
                                .arg(it->revision));
        } else if (found->revision > allowed) {
            problems.append(QStringLiteral("revision from nowhere: ") + id);
        } else if (it->deleted && !found->deleted) {
            problems.append(QStringLiteral("deletion undone: ") + id);
        }
        // A revision past the acknowledged one counts as a cut-off operation that was done. The
        // disk's state then becomes the base for the next kill, even where a problem was found.
        if (found->revision > it->revision) {
            ++inFlightLanded;
        }
        *it = Known{found->revision, found->deleted};
        ++it;
    }
    for (const Entry& entry : onDisk) {
        if (known.contains(entry.id)) {
            continue;
        }
        // The id of a cut-off creation is unknown, so an unexpected entry is accepted by its
        // revision alone, which must be 1. An entry whose purge was acknowledged has left the
        // known entries and, if it returns, turns up here as well.
        if (inFlight && inFlight->op == u"create" && entry.revision == 1) {
            ++inFlightLanded;
        } else {
            problems.append(QStringLiteral("entry from nowhere (a purged one come back?): ") + entry.id);
        }
        known.insert(entry.id, Known{entry.revision, entry.deleted});
    }
    for (const Entry& entry : onDisk) {
        // The rendering must be at least as new as the record; an older one would still show the
        // entry before its last change.
        const QString record = store.entryFileURL(entry.id);
        if (isOlder(store.markdownURL(entry.id), record)) {
            problems.append(QStringLiteral("rendering missing or outdated: ") + entry.id);
        }
    }
    // Hidden and system files are asked for explicitly, since the walk would otherwise pass over
    // temporary files with a leading dot.
    QDirIterator walk(library, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        if (DurableFile::isTemporaryName(walk.fileName())) {
            problems.append(QStringLiteral("temporary file left: ") +
                            QDir(library).relativeFilePath(walk.filePath()));
        }
    }
    // Entries lie at entries/<year>/<id>/entry.json. A creation or purge cut halfway could leave
    // the folder without its record.
    const QString entries = library + QStringLiteral("/entries");
    for (const QString& year : QDir(entries).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& id : QDir(entries + u'/' + year).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!QFileInfo::exists(entries + u'/' + year + u'/' + id + QStringLiteral("/entry.json"))) {
                problems.append(QStringLiteral("folder without a record: ") + id);
            }
        }
    }
    return problems;
}

// Runs one child per kill, all on the same library, and carries the known state from one check to
// the next, so damage that shows only later is still caught.
int runKills(int kills, const QString& workFolder, quint32 seed)
{
    QRandomGenerator random(seed);
    const QString library = workFolder + QStringLiteral("/Journal");
    // Deletes everything in the work folder, not just an earlier library. The known entries start
    // empty, so the library must too.
    QDir(workFolder).removeRecursively();
    QDir().mkpath(workFolder);
    QHash<QString, Known> known;
    QHash<QString, int> killedDuring;
    int acknowledged = 0;
    int inFlightLanded = 0;
    int failedKills = 0;
    QStringList allProblems;
    QElapsedTimer total;
    total.start();
    for (int kill = 0; kill < kills; ++kill) {
        QProcess child;
        // Log lines and acknowledgements arrive each in one write, so merged
        // they never cut into each other.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The child's seed comes from this generator, as does the delay, so a given seed repeats
        // both. Where exactly the kill lands still depends on timing.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("churn"), library, QString::number(random.generate())});
        child.waitForStarted();
        QByteArray output;
        QElapsedTimer sinceReady;
        const int delay = int(random.bounded(80));
        while (child.state() != QProcess::NotRunning) {
            // Waits a millisecond at most, so the delay, 0 to 79 ms after "ready", is checked
            // often even while the child prints nothing.
            child.waitForReadyRead(1);
            output += child.readAllStandardOutput();
            if (!sinceReady.isValid() && output.contains("ready\n")) {
                sinceReady.start();
            }
            if (sinceReady.isValid() && sinceReady.elapsed() >= delay) {
                child.kill();
                break;
            }
        }
        child.waitForFinished();
        // Takes what was still in the pipe at the kill. An "ack" left there would make a finished
        // operation look cut off, and the checks would expect too little of the disk.
        output += child.readAllStandardOutput();
        if (child.exitStatus() != QProcess::CrashExit) {
            ++failedKills;
            allProblems.append(QStringLiteral("the churn ended by itself: ") +
                               QString::fromUtf8(child.readAllStandardError()));
        }

        std::optional<InFlight> inFlight;
        // Splitting yields one piece more than there are newlines, and the last is empty or a torn
        // line. "begin update X\nack upd" has one newline, so only the first piece is kept and the
        // update counts as cut off.
        for (const QByteArray& line : output.split('\n').mid(0, output.count('\n'))) {
            const QList<QByteArray> words = line.split(' ');
            if (words.value(0) == "begin") {
                // For a creation the third word is missing, and value() then gives an empty id.
                // Log lines mixed into the output start with neither word and are passed over.
                inFlight = InFlight{QString::fromUtf8(words.value(1)), QString::fromUtf8(words.value(2))};
            } else if (words.value(0) == "ack") {
                inFlight.reset();
                ++acknowledged;
                const QString op = QString::fromUtf8(words.value(1));
                const QString id = QString::fromUtf8(words.value(2));
                if (op == u"purge") {
                    known.remove(id);
                } else {
                    // "ack delete X 5" becomes revision 5, deleted. The mark stays once set; only
                    // a purge removes the entry altogether.
                    known[id] =
                        Known{words.value(3).toLongLong(), op == u"delete" || (known.value(id).deleted)};
                }
            }
        }
        killedDuring[inFlight ? inFlight->op : QStringLiteral("between operations")] += 1;
        // The child has ended by now, and the store verify() opens is gone when it returns, so the
        // two never have the library open together.
        const QStringList problems = verify(library, known, inFlight, inFlightLanded);
        for (const QString& problem : problems) {
            allProblems.append(QStringLiteral("kill %1: %2").arg(kill).arg(problem));
            std::printf("kill %d: %s\n", kill, qPrintable(problem));
        }
    }
    std::printf("%d kills in %.1f s; %d operations acknowledged\n", kills, double(total.elapsed()) / 1000,
                acknowledged);
    for (auto it = killedDuring.cbegin(); it != killedDuring.cend(); ++it) {
        std::printf("  killed during %-18s %d\n", qPrintable(it.key()), it.value());
    }
    std::printf("operations cut off that were found done afterwards: %d\n", inFlightLanded);
    std::printf("entries in the library at the end: %lld\n", qlonglong(known.size()));
    // Children that ended by themselves are already included in the number of problems.
    std::printf("problems: %lld (kills that missed: %d)\n", qlonglong(allProblems.size()), failedKills);
    return allProblems.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString mode = arguments.value(1);
    // The counts include the program's own name, so churn needs exactly two arguments after its
    // mode, while run takes two and an optional seed.
    if (mode == u"churn" && arguments.size() == 4) {
        return runChurn(arguments.at(2), arguments.at(3).toUInt());
    }
    if (mode == u"run" && arguments.size() >= 4) {
        return runKills(arguments.at(2).toInt(), arguments.at(3),
                        arguments.size() > 4 ? arguments.at(4).toUInt()
                                             : QRandomGenerator::global()->generate());
    }
    std::fprintf(stderr, "usage: %s run <kills> <work folder> [seed]\n", argv[0]);
    // Differs from the 1 of a failed check, so a caller can tell a wrong command line from a
    // damaged library.
    return 64;
}
