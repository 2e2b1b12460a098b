// An import killed at any step, then run again, leaves each item of the export
// once, whole, and nothing else: no second entry, no entry short of a photo,
// no file that no record lists, no scratch and no temporary.
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Files/ScratchSweep.h"
#include "JournalCore/Import/ImportIndex.h"
#include "JournalCore/Library/EntryStore.h"
#include "support/BuildPaths.h"
#include "support/CrashToolRun.h"
#include "support/EntryStoreFixtures.h"
#include "support/ImageFixtures.h"
#include "support/QtPrinters.h"
#include "support/ZipFixtures.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace jg {
namespace {

using EntryStoreFixtures::namesIn;

// Plain text stands where audio would be: checkEntries compares the stored recording with these
// bytes, so nothing but an exact copy passes.
const QByteArray recording = QByteArrayLiteral("ADTS frames said on the ferry");

// A Day One export of four items: one with two photos (a JPEG kept as it is,
// a TIFF converted to JPEG in a working folder), one with a recording, and two
// written ones.
QString writeExport(const QString& folder)
{
    // Written once per test and read by each trial, so the uncut run and the cut ones import the
    // same bytes.
    const QString archive = folder + QStringLiteral("/export.zip");
    test::ZipBuilder zip(archive);
    // The md5 value names the file: "p1" with type "jpeg" is photos/p1.jpeg below, "a1" is
    // audios/a1.m4a. K2 has both a text and a transcription, and the two start differently, which
    // shows which one opens the stored transcript.
    zip.file("Journal.json", R"json({"entries": [
  {"uuid": "K1", "creationDate": "2024-06-01T08:00:00Z", "timeZone": "Europe/Berlin",
   "text": "Two photos of the harbour",
   "photos": [{"identifier": "P1", "md5": "p1", "type": "jpeg"}, {"identifier": "P2", "md5": "p2", "type": "tiff"}]},
  {"uuid": "K2", "creationDate": "2024-06-01T09:00:00Z", "timeZone": "Europe/Berlin",
   "text": "On the ferry",
   "audios": [{"identifier": "A1", "md5": "a1", "format": "m4a", "duration": 12.5,
               "transcription": "Spoken on the ferry"}]},
  {"uuid": "K3", "creationDate": "2024-06-01T10:00:00Z", "timeZone": "Europe/Berlin", "text": "First written note"},
  {"uuid": "K4", "creationDate": "2024-06-01T11:00:00Z", "timeZone": "Europe/Berlin", "text": "Second written note"}
]})json");
    zip.file("photos/p1.jpeg", ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(16, 12), "jpeg"));
    zip.file("photos/p2.tiff", ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(12, 16), "tiff"));
    zip.file("audios/a1.m4a", recording);
    // Closed before the path is returned, because the import tool opens the archive from another
    // process.
    zip.close();
    return archive;
}

// What each item of the export must become: an entry whose text starts so,
// with this many photos and, for the voice item, the recording.
struct ExpectedItem {
    // Identifies the item in the library. No start here is a prefix of another, so an entry can
    // match one item at most.
    QString textStart;
    qsizetype photos;
    // True demands a stored recording equal to the exported bytes; false demands that the entry
    // has no audio.
    bool voice;
};
// The voice item is looked for by its transcription, not by "On the ferry", since the
// transcription comes first in the stored text.
const QList<ExpectedItem> expectedItems{
    {QStringLiteral("Two photos of the harbour"), 2, false},
    {QStringLiteral("Spoken on the ferry"), 0, true},
    {QStringLiteral("First written note"), 0, false},
    {QStringLiteral("Second written note"), 0, false},
};

using test::CrashToolRun;

// One import into its own library, with its own scratch folder.
class Trial {
public:
    explicit Trial(const QString& folder) : m_folder(folder) { QDir().mkpath(folder); }

    QString library() const { return m_folder + QStringLiteral("/library"); }
    // Must be the place the tool uses when XDG_CACHE_HOME is this trial's cache folder. With any
    // other path the sweep and the check would look at a folder the killed run did not use, and
    // find it empty.
    QString scratch() const { return m_folder + QStringLiteral("/cache/JournalGlimm/scratch"); }

    // The import runs as a separate process, so killing it leaves the test alive. An empty crashAt
    // lets it run to its end; logPassages makes it print the steps it passes, from which the cuts
    // are taken.
    CrashToolRun run(const QString& archive, int interval, const QString& crashAt,
                     bool logPassages = false) const
    {
        return test::runCrashTool(test::BuildPaths::tool(u"ImportKillRun"),
                                  {library(), archive, QString::number(interval)}, crashAt, logPassages,
                                  {{QStringLiteral("XDG_CACHE_HOME"), m_folder + QStringLiteral("/cache")}});
    }

    // What the next launch does (the scratch sweep) and what the next opening
    // of the library does (its clean-up after a crash), then everything that
    // is not as it must be.
    QStringList problemsAfterTheNextLaunch() const
    {
        QStringList problems;
        // XDG_CACHE_HOME is given to the tool and not to this process, so the sweep is pointed at
        // the trial's folder by an override. It is reset before the store opens.
        PrivateScratch::setFolderOverride(scratch());
        ScratchSweep::sweepStale();
        PrivateScratch::setFolderOverride(QString());
        for (const QString& name : namesIn(scratch())) {
            // The folder of owners may stay, but empty. Any other name, or an owner still inside,
            // is a leftover.
            if (name != PrivateScratch::ownersFolderName || !namesIn(scratch() + u'/' + name).isEmpty()) {
                problems.append(QStringLiteral("scratch left: ") + name);
            }
        }

        // The leftovers of a crash are older than a minute by then.
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(120);
        // The store asks this function for the time. Two minutes ahead passes the one-minute age
        // without the test having to wait.
        EntryStore store(library(), EntryStoreOptions{.now = [later] {
                             return later;
                         }});
        // One listing serves the three checks, so entries, index and files are judged against the
        // same set.
        const QList<Entry> entries = store.listAll(true);
        // Opening starts a clean-up that must end before the files are looked at; otherwise
        // checkFiles would race it and report leftovers that are about to go.
        store.waitUntilTidied();

        checkEntries(store, entries, problems);
        checkIndex(store, entries, problems);
        checkFiles(store, entries, problems);
        return problems;
    }

private:
    static void checkEntries(EntryStore& store, const QList<Entry>& entries, QStringList& problems)
    {
        // Entries are matched by text because ids differ from run to run. No match means a lost
        // item, two mean that the second run imported it again.
        for (const ExpectedItem& item : expectedItems) {
            QList<Entry> made;
            for (const Entry& entry : entries) {
                if (entry.transcript.raw.toString().startsWith(item.textStart)) {
                    made.append(entry);
                }
            }
            // With no match first() has nothing to return, and with two it is unclear which to
            // judge, so the item's other checks are passed over.
            if (made.size() != 1) {
                problems.append(QStringLiteral("%1 entries of \"%2\"").arg(made.size()).arg(item.textStart));
                continue;
            }
            const Entry& entry = made.first();
            if (entry.deleted || entry.attachments.size() != item.photos) {
                problems.append(
                    QStringLiteral("\"%1\" has %2 photos").arg(item.textStart).arg(entry.attachments.size()));
            }
            for (const AttachmentInfo& photo : entry.attachments) {
                // QFileInfo gives a missing file the size 0, so a photo that is recorded with
                // bytes but has no file is caught here as well as a short one.
                if (QFileInfo(store.attachmentURL(entry.id, photo.fileName)).size() != photo.byteSize) {
                    problems.append(QStringLiteral("photo not whole: ") + photo.fileName);
                }
            }
            // The presence of audio is compared first, so the recording is read only when the
            // entry has one.
            if (item.voice != entry.audio.has_value() ||
                (item.voice && EntryStoreFixtures::readFile(store.audioURL(entry)) != recording)) {
                problems.append(QStringLiteral("recording not as exported: ") + item.textStart);
            }
        }
        // Catches an entry that matches no item: four good entries and one with an empty text pass
        // the loop above, but make 5 here.
        if (entries.size() != expectedItems.size()) {
            problems.append(QStringLiteral("%1 entries in the library").arg(entries.size()));
        }
    }

    static void checkIndex(EntryStore& store, const QList<Entry>& entries, QStringList& problems)
    {
        const ImportIndexLoad loaded = ImportIndex::load(store);
        if (loaded.problem) {
            problems.append(QStringLiteral("index unreadable: ") + loaded.problem->detail);
        }
        // The index maps item keys to entry ids; the set takes the ids.
        QSet<QString> recorded(loaded.index.items.cbegin(), loaded.index.items.cend());
        QSet<QString> made;
        for (const Entry& entry : entries) {
            made.insert(entry.id);
        }
        // Both halves are needed. Five keys of which two lead to the same entry give equal sets,
        // and only the size shows it; four keys with one wrong id have the right size but unequal
        // sets.
        if (loaded.index.items.size() != expectedItems.size() || recorded != made) {
            problems.append(QStringLiteral("the index does not record each entry once"));
        }
    }

    // Every file below entries/ is one that a record lists, and imports/
    // holds the index and its backup alone.
    static void checkFiles(EntryStore& store, const QList<Entry>& entries, QStringList& problems)
    {
        // A list of what may exist, not of what must: a backup that was not made is no problem,
        // while a file outside the list is.
        QSet<QString> listed;
        for (const Entry& entry : entries) {
            for (const QString& name :
                 {QString(EntryStore::entryFileName), QString(EntryStore::markdownFileName),
                  DurableFile::backupURL(EntryStore::entryFileName)}) {
                listed.insert(store.entryFolderURL(entry.id) + u'/' + name);
            }
            if (entry.audio) {
                listed.insert(store.audioURL(entry));
            }
            for (const AttachmentInfo& photo : entry.attachments) {
                listed.insert(store.attachmentURL(entry.id, photo.fileName));
            }
        }
        // Hidden and system files are included, since unfinished work may carry a dot name that a
        // plain listing would leave out.
        QDirIterator files(store.entriesURL(), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!listed.contains(path)) {
                problems.append(QStringLiteral("listed by no record: ") +
                                QDir(store.rootURL()).relativeFilePath(path));
            }
        }
        const QString imports = store.rootURL() + u'/' + ImportIndex::folderName;
        for (const QString& name : namesIn(imports)) {
            if (name != ImportIndex::fileName && name != DurableFile::backupURL(ImportIndex::fileName)) {
                problems.append(QStringLiteral("left in imports: ") + name);
            }
        }
        // A second walk over the whole library, folders too, finds temporaries outside entries/
        // and imports/, where the checks above do not look.
        QDirIterator everything(store.rootURL(),
                                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
        while (everything.hasNext()) {
            const QString path = everything.next();
            if (DurableFile::isTemporaryName(QFileInfo(path).fileName())) {
                problems.append(QStringLiteral("temporary left: ") +
                                QDir(store.rootURL()).relativeFilePath(path));
            }
        }
    }

    // Holds both the library and the cache, so nothing a killed trial leaves can reach the next
    // one.
    QString m_folder;
};

class ImportKillTest : public ::testing::TestWithParam<int> {};

// An uncut run first tells which steps there are; each of them then becomes a cut in a fresh
// library. A step added to the import is so tested without a change here, as long as the run
// passes it.
TEST_P(ImportKillTest, ARunCutAtAnyStepAndRunAgainLeavesEachItemOnceAndWhole)
{
    const int interval = GetParam();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString archive = writeExport(work.path());

    const Trial uncut(work.filePath(QStringLiteral("uncut")));
    const CrashToolRun discovery = uncut.run(archive, interval, QString(), true);
    ASSERT_EQ(discovery.exitCode, 0) << discovery.output.toStdString();
    EXPECT_TRUE(discovery.output.contains("created 4 skipped 0 failed 0 problems 0"))
        << discovery.output.toStdString();
    // The checks must find nothing after an undisturbed run, or their findings after a cut would
    // say nothing about the cut.
    EXPECT_EQ(uncut.problemsAfterTheNextLaunch(), QStringList());
    const QStringList cuts = test::crashPassages(discovery.output);
    // The loop below tests what the log names. If one of these steps vanished from it, the loop
    // would just be shorter and still pass, so they are asked for by name.
    for (const char* name :
         {"import.entry-noted", "import.entry-created", "import.index-saved", "import.journal-removed",
          "store.attachment-working-folder", "store.photo-copied", "store.recording-copied",
          "store.new-folder-filled", "file.temporary-written"}) {
        EXPECT_TRUE(cuts.contains(QString::fromLatin1(name))) << name << " was never passed";
    }

    int trial = 0;
    for (const QString& cut : cuts) {
        SCOPED_TRACE(cut.toStdString());
        // Folders are numbered, so the name of a step need not be fit for a path.
        const Trial cutRun(work.filePath(QStringLiteral("cut-%1").arg(++trial)));
        const CrashToolRun killed = cutRun.run(archive, interval, cut);
        // A run that ended by itself would make the second one an ordinary repeat and prove
        // nothing.
        ASSERT_TRUE(killed.killed) << "the run never reached " << cut.toStdString();
        // Starts directly on what the kill left behind: the sweep and the clean-up with the later
        // clock come after this run.
        const CrashToolRun again = cutRun.run(archive, interval, QString());
        ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
        // The created and skipped counts are left open, as they depend on how far the killed run
        // came.
        EXPECT_TRUE(again.output.contains("failed 0 problems 0")) << again.output.toStdString();
        EXPECT_EQ(cutRun.problemsAfterTheNextLaunch(), QStringList());
    }
}

// With 1 the index is saved after each created entry. With 20 the four items end before a periodic
// save is due, so a cut can leave finished entries that the index does not know yet.
INSTANTIATE_TEST_SUITE_P(SaveIntervals, ImportKillTest, ::testing::Values(1, 20),
                         [](const ::testing::TestParamInfo<int>& interval) {
                             // Gives the names "every1" and "every20"; GoogleTest takes letters,
                             // digits and underscores here.
                             return "every" + std::to_string(interval.param);
                         });

} // namespace
} // namespace jg
