// The tag-manager scenario: the name its timed rename parks a tag under, and
// runs of the built application on small libraries made here, read back
// from the entry files afterwards.
#include "JournalGlimm/SelfTest/TagsSelfTest.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Tags/TagStats.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "support/AppRun.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeClock.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace jg {
namespace {

// Checks the tag-manager scenario from outside and from inside the application. TagsRunBed seeds a
// library on disk, runs the built program over it as a process of its own and then reads the files
// again, so a test can hold what the scenario reports against what was really stored. The fixture
// further down runs the same scenario as a coroutine over a live model and window, where a test
// can also see whether the sheet is up when the run ends. Both ways yield the scenario's lines
// with the prefix cut off. A snapshot of the files has to be taken before the run, and stored tags
// are read after it.
const QString tagsPrefix = QStringLiteral("self-test-tags: ");

struct SeedEntry {
    QStringList tags;
    PipelineStage stage = PipelineStage::done;
};

// A private home and runtime folder and a library of typed entries, the
// first listed the newest, each written by this computer ("mac").
class TagsRunBed {
public:
    // Seeds are written from 20:00 downwards, one hour apart, which leaves room for 21 of them
    // before the hour would turn negative. The folders come first because the store opens inside
    // one of them, and the runtime folder is closed to everyone but its owner.
    explicit TagsRunBed(const QList<SeedEntry>& entries)
    {
        for (const char* name : {"home", "runtime", "library"}) {
            QDir(m_folder.path()).mkpath(QString::fromLatin1(name));
        }
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
        EntryStore store(library());
        int hour = 20;
        for (const SeedEntry& seed : entries) {
            // Six digits, zero-padded: hour 20 gives 2025-03-14_200000_abcde, and hour 9 would
            // give 090000.
            Entry entry = EntryStoreFixtures::sampleEntry(
                QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0')),
                EntryStoreFixtures::march14(hour));
            entry.tags = seed.tags;
            entry.pipeline.stage = seed.stage;
            entry.client = QStringLiteral("mac");
            // The id is the one the store returned, and ids keep the order of the seeds, so
            // ids().at(3) belongs to the fourth seed.
            m_ids.append(store.create(entry).id);
            --hour;
        }
    }

    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }
    QString library() const { return path("library"); }
    const QStringList& ids() const { return m_ids; }

    // Runs the scenario to its end; its lines without the prefix.
    QStringList run()
    {
        const QString home = path("home");
        test::AppRun app(
            path("runtime"),
            {QStringLiteral("--library"), library(), QStringLiteral("--no-keychain"),
             QStringLiteral("--no-env"), QStringLiteral("--self-test-tags")},
            test::privateHomeEnvironment(home, {{QStringLiteral("GL_SELFTEST_HOLD"), QStringLiteral("0")}}));
        // These are EXPECTs because an ASSERT cannot be used in a function that returns a value; a
        // bad exit is recorded and the lines still go back to the test. Exit code 0 is expected of
        // runs with failed checks too: those show in the lines only.
        EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
        EXPECT_EQ(app.exitCode(), 0) << app.output().toStdString();
        // Kept whole, so that a failing assertion can print all that the application wrote and not
        // just the scenario's lines.
        m_output = app.output();
        return test::scenarioLines(m_output, tagsPrefix);
    }
    const QString& output() const { return m_output; }

    // The entries as their files hold them now, by id.
    QMap<QString, Entry> stored() const
    {
        // A fresh store is opened for each call, so the result comes from the files the finished
        // process left and not from the store that seeded them.
        QMap<QString, Entry> byID;
        EntryStore store(library());
        for (const Entry& entry : store.listAll()) {
            byID.insert(entry.id, entry);
        }
        return byID;
    }

    // Every file under the library's entries, by path.
    QMap<QString, QByteArray> entryFiles() const
    {
        QMap<QString, QByteArray> files;
        // Hidden files are included so that a leftover one also shows up as a difference between
        // two snapshots.
        QDirIterator found(library() + QStringLiteral("/entries"), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QString file = found.next();
            files.insert(file, EntryStoreFixtures::readFile(file));
        }
        return files;
    }

private:
    // Removes the folder with everything in it when the bed goes, so paths from the bed are good
    // only while it lives.
    QTemporaryDir m_folder;
    QStringList m_ids;
    QString m_output;
};

// Counts entries, not uses, and compares case: an entry tagged "Work" does not count for "work".
qsizetype carrying(const QMap<QString, Entry>& entries, const QString& tag)
{
    return std::count_if(entries.cbegin(), entries.cend(),
                         [&tag](const Entry& entry) { return entry.tags.contains(tag); });
}

// The most used tag the timed rename took, and its count, from its line.
std::pair<QString, qint64> timedTag(const QStringList& lines)
{
    // "rename #walk (6 entries of 6): " gives "walk" and 6. The name may contain spaces, and the
    // total after "of" is matched but not captured.
    static const QRegularExpression line(QStringLiteral("^rename #(.+) \\(([0-9]+) entries of [0-9]+\\): "));
    for (const QString& text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch()) {
            return {match.captured(1), match.captured(2).toLongLong()};
        }
    }
    // No such line gives an empty name and 0, so a caller that needs a rename to have happened
    // must check the name first.
    return {};
}

// The name is the prefix plus the tag, and while that is in use a number is added, starting at 2:
// with both "selftest-perf-work" and its "-2" taken, the result ends in "-3".
TEST(TagsSelfTestTest, TheTimedRenameParksATagUnderANameNoTagHas)
{
    struct Case {
        const char* name;
        QStringList tagsInUse;
        QString expected;
    };
    const QList<Case> cases{
        {"free", {"work", "family"}, "selftest-perf-work"},
        {"taken", {"work", "selftest-perf-work"}, "selftest-perf-work-2"},
        {"taken twice", {"work", "selftest-perf-work", "selftest-perf-work-2"}, "selftest-perf-work-3"},
        // Another spelling of the name is the same tag once written.
        {"taken in capitals", {"work", "Selftest-Perf-Work"}, "selftest-perf-work-2"},
    };
    for (const Case& test : cases) {
        // One entry for each tag, with ids e0, e1 and so on from the size of the list before the
        // append.
        QList<Entry> entries;
        for (const QString& tag : test.tagsInUse) {
            Entry entry = EntryStoreFixtures::sampleEntry(QStringLiteral("e%1").arg(entries.size()),
                                                          EntryStoreFixtures::march14(9));
            entry.tags = {tag};
            entries.append(entry);
        }
        EXPECT_EQ(TagsSelfTest::temporaryName(TagStats(entries), QStringLiteral("work")), test.expected)
            << test.name;
    }
}

TEST(TagsSelfTestTest, ARunLeavesTheSeededEditsAndTheMostUsedTagAsItWas)
{
    // Four finished entries for the seed tags and a fifth, failed, that no
    // step may write.
    TagsRunBed bed(
        {{{"work"}}, {{"family"}}, {{"work", "travel"}}, {{"daily"}}, {{"home"}, PipelineStage::failed}});
    const QStringList lines = bed.run();
    ASSERT_TRUE(lines.contains(QStringLiteral("complete"))) << bed.output().toStdString();
    // Only the check that times this machine may fail.
    const QStringList failed = lines.filter(QRegularExpression(QStringLiteral("^FAIL ")));
    // A loop over no lines passes, so a fast machine with no failure is fine, while a failure of
    // any other check is caught here.
    for (const QString& line : failed) {
        EXPECT_TRUE(line.contains(QStringLiteral("under 1 s off the main thread"))) << line.toStdString();
    }
    for (const char* label : {"ok variants of work: [\"WORK\", \"Work\", \"work\"]",
                              "ok rename touched 2 entries", "ok an entry without the tags was never written",
                              "ok tag restored", "ok sidebar shows the 3 tagged entries"}) {
        // Whole lines are compared, so a different count or another order of the variants fails.
        EXPECT_TRUE(lines.contains(QString::fromUtf8(label))) << label << "\n" << bed.output().toStdString();
    }

    const QMap<QString, Entry> after = bed.stored();
    const QStringList& ids = bed.ids();
    // The first three seeds end with both tags. The second began with "family" alone, so its
    // "work" can only have come from the run.
    for (qsizetype index = 0; index < 3; ++index) {
        const QStringList tags = after.value(ids.at(index)).tags;
        EXPECT_TRUE(tags.contains(QStringLiteral("selftest renamed"))) << tags.join(", ").toStdString();
        EXPECT_TRUE(tags.contains(QStringLiteral("work"))) << tags.join(", ").toStdString();
    }
    EXPECT_FALSE(after.value(ids.at(3)).tags.contains(QStringLiteral("selftest-del")));
    // The capitalised spellings exist only during the run; one left over would mean the merge
    // missed an entry.
    EXPECT_EQ(carrying(after, QStringLiteral("Work")), 0);
    EXPECT_EQ(carrying(after, QStringLiteral("WORK")), 0);
    // Seeded, renamed, merged, deleted from: each a revision of its own.
    EXPECT_EQ(after.value(ids.at(3)).revision, 3);
    // Still at 1, the failed entry was not written again, while the fourth reached 3 through two
    // further writes.
    EXPECT_EQ(after.value(ids.at(4)).revision, 1);
    const auto [top, count] = timedTag(lines);
    ASSERT_FALSE(top.isEmpty()) << bed.output().toStdString();
    // The count printed at the rename must equal the count in the files now; an entry still under
    // the parking name would make it smaller.
    EXPECT_EQ(carrying(after, top), count) << top.toStdString();
}

TEST(TagsSelfTestTest, ALibraryOfThreeFinishedEntriesFailsOnceAndIsLeftAlone)
{
    TagsRunBed bed({{{"work"}}, {{"family"}}, {{"daily"}}});
    // Taken before the run, since it is what the files are compared with afterwards.
    const QMap<QString, QByteArray> before = bed.entryFiles();
    const QStringList lines = bed.run();

    EXPECT_EQ(test::checkLabels(lines, {}),
              QStringList{QStringLiteral("four finished entries to tag (found 3)")})
        << bed.output().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("1 check(s) failed: four finished entries to tag (found 3)")));
    // A failed check does not cut the run short: the closing line still comes last.
    EXPECT_EQ(lines.last(), QStringLiteral("complete"));
    const QMap<QString, QByteArray> after = bed.entryFiles();
    // Comparing the paths first catches files added or removed, which the loop over the old paths
    // would partly miss. Both maps are sorted by path, so the key lists can be compared directly.
    EXPECT_EQ(after.keys(), before.keys());
    for (auto file = before.cbegin(); file != before.cend(); ++file) {
        EXPECT_EQ(after.value(file.key()), file.value()) << file.key().toStdString();
    }
}

TEST(TagsSelfTestTest, AMostUsedTagWrittenInCapitalsIsNeverRenamed)
{
    // A rename there and back would bring "Walk" back as "walk".
    TagsRunBed bed({{{"Walk"}}, {{"Walk"}}, {{"Walk"}}, {{"Walk"}}, {{"Walk"}}, {{"Walk"}}});
    const QStringList lines = bed.run();
    ASSERT_TRUE(lines.contains(QStringLiteral("complete"))) << bed.output().toStdString();
    // An empty name passes as well: what matters is that "Walk" was not the tag taken.
    EXPECT_NE(timedTag(lines).first, QStringLiteral("Walk")) << bed.output().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("ok tag restored"))) << bed.output().toStdString();
    EXPECT_EQ(carrying(bed.stored(), QStringLiteral("Walk")), 6);
}

TEST(TagsSelfTestTest, AnEntryWithTheParkingNameKeepsItsOwnTag)
{
    // "walk" is the most used tag at the timed rename; an entry already
    // carries the name it would be parked under.
    TagsRunBed bed(
        {{{"walk"}}, {{"walk"}}, {{"walk"}}, {{"walk"}}, {{"walk"}}, {{"walk", "selftest-perf-walk"}}});
    const QStringList lines = bed.run();
    ASSERT_TRUE(lines.contains(QStringLiteral("complete"))) << bed.output().toStdString();
    EXPECT_EQ(timedTag(lines), std::pair(QStringLiteral("walk"), qint64(6))) << bed.output().toStdString();
    // Six entries on the way out and six on the way back, the one with the parking name among
    // them.
    EXPECT_TRUE(lines.contains(QStringLiteral("ok perf rename there and back touched 6 each")))
        << bed.output().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("ok tag restored")));

    const QMap<QString, Entry> after = bed.stored();
    EXPECT_EQ(carrying(after, QStringLiteral("walk")), 6);
    // Compared as a list, so the order of the two tags must survive as well.
    EXPECT_EQ(after.value(bed.ids().last()).tags,
              QStringList({QStringLiteral("walk"), QStringLiteral("selftest-perf-walk")}));
    // Had "walk" been parked under this very name, the rename back would have taken the entry's
    // own tag along and left 0 here.
    EXPECT_EQ(carrying(after, QStringLiteral("selftest-perf-walk")), 1);
}

// The scenario in process over the main window, on the model's fake clock.
class TagsSelfTestInProcessTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    // The bus address and the recorder setting are in place before the base class sets up the
    // model. The address names a socket that does not exist, which keeps the test off the
    // desktop's session bus.
    void SetUp() override
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        fixture.recorder.runsMeterLoop = false;
        test::LoadedModelTest<test::EnglishInterfaceTest>::SetUp();
        // Five entries, from 09:00 to 13:00, one more than the four the scenario asks for.
        for (int hour = 9; hour < 14; ++hour) {
            Entry entry = EntryStoreFixtures::sampleEntry(
                QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0')),
                EntryStoreFixtures::march14(hour));
            entry.client = QStringLiteral("mac");
            model->store()->create(entry);
        }
        // The entries went straight into the store, so the model has to read them again before the
        // window is built over it.
        model->reloadEntries();
        window = std::make_unique<MainWindow>(*model);
        window->show();
    }
    // The window goes while the model it was built on still exists.
    void TearDown() override { window.reset(); }

    struct AtTheEnd {
        bool sheetShown = false;
        QStringList lines;
    };

    // The task runs up to its first wait when it is created; after that only the moving fake clock
    // carries it on, for at most 60 seconds. The quit callback refers to locals of this function,
    // so it has to be called before the function returns.
    AtTheEnd run(bool hold)
    {
        AtTheEnd end;
        bool quit = false;
        TagsSelfTest::Options options;
        options.hold = hold;
        options.quit = [&] {
            quit = true;
            // Read inside the callback, at the moment the run ends. Both flags are needed: one
            // says the sheet is meant to be up, the other that its view has appeared.
            end.sheetShown = model->tagManager().isPresented() && model->tagManager().viewAppeared;
        };
        QCoro::Task<> task = TagsSelfTest::run(*model, std::move(options));
        EXPECT_TRUE(test::advanceUntil(
            *fixture.clock, [&] { return quit; }, std::chrono::seconds(60)));
        end.lines = test::linesAfterPrefix(logs.lines(), tagsPrefix);
        return end;
    }

    // Exists before the run starts, so it hears the scenario from its first line.
    test::LogRecorder logs;
    std::unique_ptr<MainWindow> window;
};

TEST_F(TagsSelfTestInProcessTest, WithTheHoldTheSheetIsShownWhenTheRunEnds)
{
    const AtTheEnd end = run(true);
    EXPECT_TRUE(end.sheetShown);
    EXPECT_TRUE(end.lines.contains(QStringLiteral("ok manager sheet open")))
        << end.lines.join('\n').toStdString();
    EXPECT_TRUE(end.lines.contains(QStringLiteral("ok tag restored"))) << end.lines.join('\n').toStdString();
    // value() gives an empty string when there are no lines, where last() would be out of range.
    EXPECT_EQ(end.lines.value(end.lines.size() - 1), QStringLiteral("complete"));
}

TEST_F(TagsSelfTestInProcessTest, WithoutTheHoldTheRunEndsWithTheSheetClosed)
{
    const AtTheEnd end = run(false);
    EXPECT_FALSE(end.sheetShown);
    EXPECT_TRUE(end.lines.contains(QStringLiteral("ok Show entries filters and closes")))
        << end.lines.join('\n').toStdString();
    EXPECT_EQ(end.lines.value(end.lines.size() - 1), QStringLiteral("complete"));
}

} // namespace
} // namespace jg
