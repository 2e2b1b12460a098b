// An export and the launch's recovery of its folder exclude each other across
// processes, whatever name the folder is given.
#include "JournalCore/Export/ExportFolderLock.h"

#include "JournalCore/Export/ExportInstallation.h"
#include "JournalCore/Export/JournalExport.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "support/BuildPaths.h"
#include "support/CrashToolRun.h"
#include "support/EntryStoreFixtures.h"
#include "support/ExportTestLibrary.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <string>
#include <thread>

namespace jg {
namespace {

using EntryStoreFixtures::march14;
using test::ExportTestLibrary;
using test::Tree;

// The user's cache folder, where the locks live, made private to the test
// and handed down to every child it starts.
class PrivateCache {
public:
    PrivateCache() : m_previous(qgetenv("XDG_CACHE_HOME"))
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_folder.path()));
    }
    ~PrivateCache() { qputenv("XDG_CACHE_HOME", m_previous); }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
};

const QDateTime exportedAt = march14(18);

JournalExport::Report exportInto(EntryStore& store, const QString& folder)
{
    return JournalExport::exportJournal(store, folder, ExportLayout::perEntry, true, true,
                                        QStringLiteral("en"), QTimeZone::utc(), exportedAt);
}

// A library exported once into "out", then given a new entry and a photo, so
// that the next export differs from the previous one; "link" names "out".
struct Setting {
    ExportTestLibrary library;
    QString link;
    Tree previous;
    Tree next; // what the next export makes, as an export elsewhere shows it

    Setting()
    {
        library.addVoice("2025-03-14_080000_aaaaa", march14(8), "Ferry", QByteArray("ADTS frames"));
        library.addPhotos("2025-03-14_080000_aaaaa", {"image-1.jpg"}, {"image-1.jpg"});
        exportInto(library.store(), library.outFolder());
        previous = test::snapshot(library.outFolder());
        library.addTyped("2025-03-14_090000_bbbbb", march14(9), "Later", "Written after the first export");
        exportInto(library.store(), library.path(QStringLiteral("reference")));
        next = test::snapshot(library.path(QStringLiteral("reference")));
        link = library.path(QStringLiteral("link"));
        EXPECT_TRUE(QFile::link(library.outFolder(), link));
    }
};

// The moment of the export at which the other process's launch runs its
// recovery, to its end, before the export goes on.
std::string chosenPoint;
int chosenPassage = 0;
std::atomic<int> passages{0};
QString recoveredFolder;
std::optional<test::CrashToolRun> recovery;

void recoverFromAnotherProcess(const char* name)
{
    if (name != chosenPoint || ++passages != chosenPassage) {
        return;
    }
    recovery = test::runCrashTool(test::BuildPaths::tool(u"MediaRoadCrash"),
                                  {QStringLiteral("recover"), recoveredFolder}, QString());
}

TEST(ExportFolderLockTest, ARecoveryInAnotherProcessLeavesARunningExportWholeAtEveryMoment)
{
    const PrivateCache cache;
    const struct {
        const char* point;
        int passage;
    } moments[] = {
        {"export.staging-made", 1}, {"export.staged", 1},   {"export.set-aside", 1},
        {"export.set-aside", 2},    {"export.moved-in", 1}, {"export.moved-in", 3},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(std::string(moment.point) + "#" + std::to_string(moment.passage));
        Setting setting;
        chosenPoint = moment.point;
        chosenPassage = moment.passage;
        passages = 0;
        recoveredFolder = setting.link;
        recovery.reset();
        CrashPoint::install(recoverFromAnotherProcess);
        std::optional<QString> failure;
        try {
            exportInto(setting.library.store(), setting.library.outFolder());
        } catch (const JournalError& error) {
            failure = error.errorDescription();
        }
        CrashPoint::install(nullptr);

        ASSERT_TRUE(recovery) << "the export never passed the moment";
        EXPECT_EQ(recovery->exitCode, 0);
        EXPECT_TRUE(recovery->output.contains("done\n"));
        // Nothing made the export fail: it ran whole, and the folder holds it.
        EXPECT_EQ(failure, std::nullopt);
        const Tree now = test::snapshot(setting.library.outFolder());
        EXPECT_TRUE(now == setting.next) << test::pathsOf(now).join(u' ').toStdString();
    }
}

TEST(ExportFolderLockTest, AnExportWaitsForARecoveryAndEveryNameOfAFolderTakesOneLock)
{
    const PrivateCache cache;
    Setting setting;
    EXPECT_EQ(ExportFolderLock::lockFileOf(setting.link),
              ExportFolderLock::lockFileOf(setting.library.outFolder()));
    EXPECT_NE(ExportFolderLock::lockFileOf(setting.link),
              ExportFolderLock::lockFileOf(setting.library.path(QStringLiteral("reference"))));

    // Held as a recovery holds it, under the folder's other name.
    std::optional<ExportFolderLock> held = ExportFolderLock::tryTake(setting.link);
    ASSERT_TRUE(held);
    EXPECT_FALSE(ExportFolderLock::tryTake(setting.library.outFolder()));

    static std::mutex lock;
    static std::condition_variable changed;
    static bool waiting = false;
    waiting = false;
    CrashPoint::install([](const char* name) {
        if (std::string_view(name) == "export.waiting-for-folder") {
            const std::lock_guard guard(lock);
            waiting = true;
            changed.notify_all();
        }
    });
    std::optional<QString> failure;
    std::thread exporting([&] {
        try {
            exportInto(setting.library.store(), setting.library.outFolder());
        } catch (const JournalError& error) {
            failure = error.errorDescription();
        }
    });
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [] { return waiting; });
    }
    // Nothing was written while the folder was held.
    EXPECT_EQ(test::snapshot(setting.library.outFolder()), setting.previous);
    held.reset();
    exporting.join();
    CrashPoint::install(nullptr);

    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(test::snapshot(setting.library.outFolder()), setting.next);
}

} // namespace
} // namespace jg
