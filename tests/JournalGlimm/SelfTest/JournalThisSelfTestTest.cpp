// The inbound-capture scenario: its table of links and the parser, its
// percent-encoding, the voice-memo name rule it leans on, and runs of the
// built application on small libraries made here.
#include "JournalGlimm/SelfTest/JournalThisSelfTest.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/Shell/InboundLinks.h"
#include "support/AppRun.h"
#include "support/AudioFixtures.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeBusService.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <sys/stat.h>

namespace jg {
namespace {

// Tests the inbound-capture scenario at three depths. The pure parts come first: the link table
// against the parser, the percent-encoding and the dates read from voice-memo names. Then the
// built application runs on libraries that JournalThisRunBed prepares, and its logged lines, its
// preferences file and its scratch folder are examined afterwards. The last test runs the scenario
// inside the test process on a fake clock and then delivers one more link. This prefix picks the
// scenario's own lines out of the rest of the output.
const QString journalThisPrefix = QStringLiteral("self-test-journal-this: ");

TEST(JournalThisSelfTestTest, EveryLinkOfTheTableGivesItsRoute)
{
    const QList<JournalThisSelfTest::ParseCase> cases = JournalThisSelfTest::parseCases();
    // Rows 7 and 8 are taken by position below, so a table of another length has to stop the test
    // here.
    ASSERT_EQ(cases.size(), 9);
    for (const JournalThisSelfTest::ParseCase& parseCase : cases) {
        EXPECT_TRUE(JournalThisSelfTest::matches(parseCase, JournalThisRoute::parse(parseCase.link)))
            << parseCase.label.toStdString();
    }
    // The two unknown rows are compared by their case alone.
    for (const qsizetype row : {7, 8}) {
        EXPECT_TRUE(cases.at(row).caseOnly);
        // The reason text is made up: a row compared by case alone accepts any unknown route,
        // whatever its reason.
        EXPECT_TRUE(
            JournalThisSelfTest::matches(cases.at(row), JournalThisRoute::unknown(QStringLiteral("why"))));
        // Ignoring the reason does not mean ignoring the kind: a record route still does not
        // match.
        EXPECT_FALSE(JournalThisSelfTest::matches(cases.at(row), JournalThisRoute::record()));
    }
    // Any other row needs the whole route.
    EXPECT_FALSE(
        JournalThisSelfTest::matches(cases.at(0), JournalThisRoute::newEntry(QStringLiteral("Hi"), false)));
}

TEST(JournalThisSelfTestTest, NewLinksAtTheEdges)
{
    // Exactly as many characters as the parser allows; one more, in the next line, must be
    // refused.
    const QString longest(JournalThisRoute::maximumTextCharacters, QLatin1Char('a'));
    const QString tooLong = longest + QLatin1Char('a');
    struct Row {
        QString link;
        JournalThisRoute expected;
    };
    const QList<Row> rows{
        {QStringLiteral("journalglimm://new"), JournalThisRoute::newEntry(QString(), true)},
        {QStringLiteral("journalglimm://new?text=") + longest, JournalThisRoute::newEntry(longest, false)},
    };
    for (const Row& row : rows) {
        // The message shows only the first 40 characters, since the second link is as long as the
        // limit allows.
        EXPECT_EQ(JournalThisRoute::parse(row.link), row.expected) << row.link.left(40).toStdString();
    }
    // Compares just the kind, so the wording of the refusal may change freely.
    EXPECT_EQ(JournalThisRoute::parse(QStringLiteral("journalglimm://new?text=") + tooLong).kind,
              JournalThisRoute::Kind::unknown);
}

TEST(JournalThisSelfTestTest, PercentEncodingKeepsOnlyLettersAndDigits)
{
    const QString text = QStringLiteral("Hello from the URL self-test & friends: 100% fine");
    EXPECT_EQ(JournalThisSelfTest::percentEncoded(text),
              QStringLiteral("Hello%20from%20the%20URL%20self%2Dtest%20%26%20friends%3A%20100%25%20fine"));
    // The dot, underscore and tilde may stand unescaped in a URL, as may the hyphen above, yet all
    // are encoded here.
    EXPECT_EQ(JournalThisSelfTest::percentEncoded(QStringLiteral("a.b_c~d")),
              QStringLiteral("a%2Eb%5Fc%7Ed"));
    // Encoding works on the UTF-8 bytes: this one letter is the two bytes C3 and A9, so it gives
    // two escapes.
    EXPECT_EQ(JournalThisSelfTest::percentEncoded(QStringLiteral("é")), QStringLiteral("%C3%A9"));
    // The link text survives the link: the ampersand, colon and percent sign.
    EXPECT_EQ(JournalThisRoute::parse(QStringLiteral("journalglimm://new?text=") +
                                      JournalThisSelfTest::percentEncoded(text)),
              JournalThisRoute::newEntry(text, false));
    // A file URL encoded into the import link names the file again.
    const QString url =
        QUrl::fromLocalFile(QStringLiteral("/tmp/x y/import copy.m4a")).toString(QUrl::FullyEncoded);
    // The path is encoded twice. The blank is %20 in the file URL and %2520 in the link; reading
    // the query undoes one layer, and reading the file URL undoes the other.
    EXPECT_EQ(JournalThisRoute::parse(QStringLiteral("journalglimm://import?file=") +
                                      JournalThisSelfTest::percentEncoded(url)),
              JournalThisRoute::importFile(QStringLiteral("/tmp/x y/import copy.m4a")));
}

TEST(JournalThisSelfTestTest, VoiceMemoNameDates)
{
    // A fixed instant passed in as the present, so the results do not depend on the day the test
    // runs.
    const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    // Local time, because the digits in a name are read as wall-clock time: "20250101 073000" is
    // 07:30:00 on 1 January 2025 wherever the test runs.
    const QDateTime local(QDate(2025, 1, 1), QTime(7, 30), Qt::LocalTime);
    EXPECT_EQ(JournalThisController::voiceMemoNameDate(QStringLiteral("20250101 073000-SELFTEST.m4a"), now),
              local);
    // Converted to local time before it is formatted into a name. Written in UTC, the same digits
    // would be read as an instant hours off in most zones, and the margin of a minute would no
    // longer be what is tested.
    const QDateTime nearFuture = now.addSecs(30).toLocalTime();
    const QDateTime farFuture = now.addSecs(120).toLocalTime();
    struct Row {
        QString name;
        const char* why;
    };
    const QList<Row> none{
        {QStringLiteral("New Recording 3.m4a"), "a plain name"},
        {farFuture.toString(QStringLiteral("yyyyMMdd HHmmss")) + QStringLiteral(" Later.m4a"),
         "more than a minute ahead"},
        {QStringLiteral("20250101_073000-SELFTEST.m4a"), "the ninth character is not a blank"},
        {QStringLiteral("20250101-073000.m4a"), "the ninth character is not a blank"},
    };
    for (const Row& row : none) {
        EXPECT_FALSE(JournalThisController::voiceMemoNameDate(row.name, now).has_value()) << row.why;
    }
    // Thirty seconds ahead is still accepted, where 120 seconds ahead was refused above.
    EXPECT_TRUE(JournalThisController::voiceMemoNameDate(
                    nearFuture.toString(QStringLiteral("yyyyMMdd HHmmss")) + QStringLiteral(" Soon.m4a"), now)
                    .has_value());
}

// A private home and runtime folder and a library of voice entries, the
// first listed the newest, each with its audio file.
class JournalThisRunBed {
public:
    // Builds the library before any run. The store is local to the constructor, so it is gone by
    // the time the application opens the same folder.
    explicit JournalThisRunBed(int voiceEntries)
    {
        for (const char* name : {"home", "runtime", "library"}) {
            QDir(m_folder.path()).mkpath(QString::fromLatin1(name));
        }
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
        // One recording beside the library serves as the source for all the entries.
        const QString audio = m_folder.filePath(QStringLiteral("voice.m4a"));
        AudioFixtures::writeM4A(audio);
        EntryStore store(path("library"));
        // Counts down so that the first entry made is the newest. It allows 21 entries, down to
        // hour 0, before the hour would turn negative.
        int hour = 20;
        for (int index = 0; index < voiceEntries; ++index) {
            // The identifier carries the hour as six digits: 20 gives 200000, and 9 would give
            // 090000 through the zero padding. The date handed over beside it uses the same hour.
            Entry entry = EntryStoreFixtures::sampleEntry(
                QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0')),
                EntryStoreFixtures::march14(hour));
            entry.source = EntrySource::voice;
            entry.client = QStringLiteral("mac");
            EntryStore::NewEntryFiles files;
            files.recordingPath = audio;
            const Entry made = store.createWithFiles(entry, files).entry;
            // Kept in the order of creation, so the first path belongs to the newest entry.
            m_audio.append(store.audioURL(made));
            --hour;
        }
    }

    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }
    QString home() const { return path("home"); }
    const QStringList& audio() const { return m_audio; }
    QString preferencesFile() const
    {
        // Has to agree with the XDG_CONFIG_HOME that run() sets; otherwise the tests would prepare
        // and read a file that the application does not use.
        return home() + QStringLiteral("/.config/JournalGlimm/preferences.json");
    }

    // One run of the application to its end; its scenario's lines.
    QStringList run(int* exitCode = nullptr) const
    {
        // Points the home and the XDG folders into the temporary one, which keeps the run away
        // from the settings and caches of whoever runs the tests. The last variable sets the
        // scenario's seconds to 0.5.
        const QHash<QString, QString> environment{
            {QStringLiteral("HOME"), home()},
            {QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config")},
            {QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share")},
            {QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache")},
            {QStringLiteral("XDG_STATE_HOME"), home() + QStringLiteral("/.local/state")},
            {QString::fromLatin1(JournalThisSelfTest::secondsVariable), QStringLiteral("0.5")},
        };
        test::AppRun app(path("runtime"),
                         {QStringLiteral("--library"), path("library"), QStringLiteral("--no-keychain"),
                          QStringLiteral("--no-env"), QStringLiteral("--self-test-journal-this")},
                         environment);
        // EXPECT rather than ASSERT, since googletest's ASSERT macros return without a value and
        // this function has to return its lines.
        EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
        if (exitCode != nullptr) {
            *exitCode = app.exitCode();
        }
        return test::scenarioLines(app.output(), journalThisPrefix);
    }

    // Scratch folders of the scenario left in the private scratch folder.
    QStringList scratchLeft() const
    {
        // A scratch folder that was never created lists as empty too, so the result means that
        // nothing is left, not that something was cleaned up.
        return QDir(home() + QStringLiteral("/.cache/JournalGlimm/scratch"))
            .entryList({QStringLiteral("lane-E-journal-this-*")}, QDir::AllEntries | QDir::Hidden);
    }

private:
    QTemporaryDir m_folder;
    QStringList m_audio;
};

// An absent key gives no value, which stays distinct from a stored false. The restore checks
// depend on that difference.
std::optional<QVariant> stored(const QString& file, QLatin1StringView key)
{
    return PreferencesStore::open(file)->value(key);
}

TEST(JournalThisSelfTestTest, ARunPassesAndPutsTheWatchSettingsBackAsStored)
{
    // `enabled` has three states: without a value the key is not written at all, which is not the
    // same as switching it off.
    struct Row {
        const char* name;
        std::optional<bool> enabled;
        bool folderStored;
    };
    const QList<Row> rows{
        {"nothing stored", std::nullopt, false},
        {"switch on, folder stored", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new bed for each row, so that no settings or entries carry over from the row before.
        JournalThisRunBed bed(2);
        const QString userFolder = bed.path("user memos");
        QDir().mkpath(userFolder);
        {
            // The enclosing block releases the test's hold on the store before the application
            // starts on the same file.
            const std::shared_ptr<PreferencesStore> preferences =
                PreferencesStore::open(bed.preferencesFile());
            if (row.enabled) {
                preferences->setBool(JournalThisController::enabledKey, *row.enabled);
            }
            if (row.folderStored) {
                preferences->setString(JournalThisController::folderPathKey, userFolder);
            }
            // A key the scenario has no business with; finding it afterwards shows that the rest
            // of the file survived the run.
            preferences->setBool(QStringLiteral("unrelated.key"), true);
        }
        const std::optional<QVariant> enabledBefore =
            stored(bed.preferencesFile(), JournalThisController::enabledKey);
        const std::optional<QVariant> pathBefore =
            stored(bed.preferencesFile(), JournalThisController::folderPathKey);
        // The test never writes this key, so whatever state it is in now is what the run must
        // leave.
        const std::optional<QVariant> bookmarkBefore =
            stored(bed.preferencesFile(), JournalThisController::folderBookmarkKey);

        // Confirms that the preparation took effect. Had nothing been stored, the comparisons
        // after the run would hold for an untouched empty file as well.
        ASSERT_EQ(enabledBefore.has_value(), row.enabled.has_value());
        ASSERT_EQ(pathBefore.has_value(), row.folderStored);

        // Starts at a value that differs from the expected 0, so it cannot pass unless run() sets
        // it.
        int exitCode = -1;
        const QStringList lines = bed.run(&exitCode);
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(lines.contains(QStringLiteral("all checks passed")))
            << lines.join(QLatin1Char('\n')).toStdString();
        // value() gives an empty string when there are no lines, so an empty log fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("complete"));
        EXPECT_TRUE(
            lines.filter(QRegularExpression(QStringLiteral("^first memo imported after [0-9]+\\.[0-9] s$")))
                .size() == 1);

        // Compares the optionals themselves: a key that was absent must be absent again, and one
        // left behind as false would fail.
        EXPECT_EQ(stored(bed.preferencesFile(), JournalThisController::enabledKey), enabledBefore);
        EXPECT_EQ(stored(bed.preferencesFile(), JournalThisController::folderPathKey), pathBefore);
        EXPECT_EQ(stored(bed.preferencesFile(), JournalThisController::folderBookmarkKey), bookmarkBefore);
        EXPECT_EQ(stored(bed.preferencesFile(), QLatin1StringView("unrelated.key")), QVariant(true));
        EXPECT_EQ(bed.scratchLeft(), QStringList());
    }
}

TEST(JournalThisSelfTestTest, ANewestVoiceEntryWithoutItsAudioEndsTheRunAtOnce)
{
    // The older entry still has its audio: only the newest one is tried.
    JournalThisRunBed bed(2);
    // The bed lists its audio newest first, so this takes the recording of the entry at 20:00 and
    // leaves the one at 19:00.
    ASSERT_TRUE(QFile::remove(bed.audio().first()));
    const QStringList lines = bed.run();
    QStringList checks;
    for (const QString& line : lines) {
        // Dropping the start line lets the remainder be compared as a whole, which also shows that
        // no further check ran after the failed one.
        if (!line.startsWith(QLatin1String("start "))) {
            checks.append(line);
        }
    }
    EXPECT_EQ(
        checks,
        QStringList({QStringLiteral("FAIL the library has a voice entry to copy audio from"),
                     QStringLiteral("1 check(s) failed: the library has a voice entry to copy audio from"),
                     QStringLiteral("complete")}));
    EXPECT_EQ(bed.scratchLeft(), QStringList());
}

// In process: after the run, a link handed on by a later launch reaches the
// live controller again, although the run made two controllers of its own.
TEST(JournalThisSelfTestTest, AfterTheRunLinksReachTheLiveControllerAgain)
{
    // Imported recordings go through the pipeline, which may notify.
    if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
        GTEST_SKIP() << why->toStdString();
    }
    test::ModelFixture fixture;
    {
        // The entry is written in a block of its own, so this store is gone before the model loads
        // the library.
        const QString audio = fixture.folder(QStringLiteral("audio")) + QStringLiteral("/voice.m4a");
        AudioFixtures::writeM4A(audio);
        EntryStore store(fixture.library);
        Entry entry = EntryStoreFixtures::sampleEntry(QStringLiteral("2025-03-14_200000_abcde"),
                                                      EntryStoreFixtures::march14(20));
        entry.source = EntrySource::voice;
        EntryStore::NewEntryFiles files;
        files.recordingPath = audio;
        store.createWithFiles(entry, files);
    }
    const QString scratch = fixture.folder(QStringLiteral("scratch"));
    // The override outlives this test unless it is cleared. The guard below clears it on every way
    // out, including an ASSERT that returns early.
    PrivateScratch::setFolderOverride(scratch);
    // Declared before the model, so it is destroyed after it: the model and its controllers never
    // see the override vanish while they exist.
    struct Restore {
        ~Restore() { PrivateScratch::setFolderOverride({}); }
    } restore;
    test::LogRecorder logs;
    const std::unique_ptr<AppModel> model = fixture.make();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    JournalThisController& controller = model->journalThis();
    // This is the live controller that the link at the end has to reach once the scenario's own
    // controllers are gone.
    controller.start(model.get());

    bool quit = false;
    JournalThisSelfTest::Options options;
    // Sets a flag in place of ending the process, so the test can go on after the scenario. `quit`
    // is declared before the task and outlives it.
    options.quit = [&quit] {
        quit = true;
    };
    // Half a second each on the model's clock, which keeps the number of small steps low.
    options.stableSeconds = 0.5;
    options.rescanSeconds = 0.5;
    QCoro::Task<> task = JournalThisSelfTest::run(*model, std::move(options));
    // The scenario's pauses and the watch's times run on the model's clock:
    // it moves in small steps, held while the controller works, so that no
    // bounded wait runs out on a slow machine.
    ASSERT_TRUE(test::advanceUntil(
        *fixture.clock, [&] { return quit; }, std::chrono::seconds(120),
        [&] { return controller.isIdle() && controller.runningImports() == 0 && !controller.isScanning(); }));
    // The test's stores write under a client name of their own, so only the
    // client check may fail here; the runs above pass it.
    const QStringList lines = logs.lines();
    // Compares the full list of failures, so a second failed check, or this one passing, is
    // noticed as well.
    EXPECT_EQ(lines.filter(journalThisPrefix + QStringLiteral("FAIL ")),
              QStringList({journalThisPrefix + QStringLiteral("FAIL url new entry client is mac")}))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(journalThisPrefix + QStringLiteral("complete")).size(), 1);
    EXPECT_EQ(QDir(scratch).entryList({QStringLiteral("lane-E-journal-this-*")}, QDir::AllEntries),
              QStringList());

    // Counted after the run, because the entries the scenario made may still be in the library.
    const qsizetype before = model->entries().size();
    ASSERT_TRUE(InboundLinks::deliver(QStringLiteral("journalglimm://new?text=After%20the%20run")));
    // The entry appears only as events are processed, so the test waits for it instead of looking
    // once.
    EXPECT_TRUE(test::processEventsUntil([&] {
        // The order matters: the selection is tested before it is dereferenced. The text, with its
        // %20 decoded to blanks, shows that the selected entry is the one from this link.
        return model->entries().size() == before + 1 && model->selectedID() &&
               model->entry(*model->selectedID())->transcript.raw == QStringLiteral("After the run");
    }));
}

} // namespace
} // namespace jg
