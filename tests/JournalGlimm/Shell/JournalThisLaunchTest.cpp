// Links, text and recordings handed to the built application from the
// command line, offscreen, on a library of the test's own: the first run
// takes them itself, a later one hands them over and ends.
#include "support/AppRun.h"
#include "support/AudioFixtures.h"
#include "support/LogRecorder.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <sys/file.h>
#include <unistd.h>

namespace jg {

namespace {

using test::AppRun;

// Starts the built application as separate processes that share one runtime folder and one
// library, and judges them by their output, exit status and the files on disk. In the usual course
// a first process runs until its window line appears, a later one is started with a link, text or
// file, and handOver waits for it to end. Its end does not show that the entry is written: the
// first process does that in its own time. So the tests wait for the first one's output before
// they read the library with storedTexts.
const QString mainWindowShownLine = QStringLiteral("[JournalGlimm] window: main window shown");
// Only the start of the line, without what follows it, so that it fits every saved entry; tests
// also count it to learn how many entries were saved.
const QString saved = QStringLiteral("journal-this: saved typed entry ");

class JournalThisLaunchTest : public ::testing::Test {
protected:
    // Every launch built with this names the same library, which is what makes a second one meet
    // the first. The extra arguments come last, so a switch and the files that belong to it stay
    // together.
    QStringList onLibrary(const QStringList& more = {}) const
    {
        return QStringList{QStringLiteral("--library"), m_library.path(), QStringLiteral("--no-keychain")} +
               more;
    }

    // The texts of the library's entries as written on disk, by entry id
    // (oldest first); read from the files, as the running application holds
    // the library.
    QStringList storedTexts() const { return storedTexts(m_library.path()); }
    // Takes the folder as an argument for the test whose library is not m_library but the default
    // one of a private home.
    static QStringList storedTexts(const QString& library)
    {
        QStringList paths;
        // Searches at any depth below the entries folder. Where that folder does not exist the
        // iterator finds nothing, and the result is an empty list, not a failure.
        QDirIterator it(library + QStringLiteral("/entries"), {QStringLiteral("entry.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            paths.append(it.next());
        }
        // The iterator promises no order; sorting the paths gives callers a fixed one.
        paths.sort();
        QStringList texts;
        for (const QString& path : paths) {
            QFile file(path);
            // ASSERT_TRUE cannot be used in a function that returns a value. After a failure here
            // the loop goes on, and the unreadable file adds an empty text.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            // Broken JSON or a missing key gives an empty string by the defaults of QJsonObject,
            // so it shows as a wrong text in the caller's comparison.
            const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object();
            texts.append(
                entry.value(QStringLiteral("transcript")).toObject().value(QStringLiteral("raw")).toString());
        }
        return texts;
    }

    // A later launch with `arguments` and, when given, standard input; its
    // exit status.
    int handOver(AppRun& later, const std::optional<QByteArray>& input = std::nullopt)
    {
        // Without a value nothing is sent at all, which differs from sending empty input. Callers
        // with tables turn an empty QByteArray into std::nullopt for this reason.
        if (input) {
            later.sendInput(*input);
        }
        // The status and the code mean something only once the process has ended, so the wait
        // comes first.
        EXPECT_TRUE(later.waitForExit());
        // The exit code of a crashed process is not valid, so a crash is reported here and not
        // mistaken for a refusal.
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        return later.exitCode();
    }

    // Given to every launch of a test, so that they can find each other. The fixture is made anew
    // for each test, and the AppRun objects, being local to the test body, are destroyed before
    // these folders are removed.
    QTemporaryDir m_runtime;
    QTemporaryDir m_library;
    // Holds the files that are handed over, apart from the library, so that they cannot be taken
    // for something the application stored.
    QTemporaryDir m_outside;
};

} // namespace

// Follows a link from a second process to the entry on disk: the later launch ends with 0, the
// running one logs the link's kind and length, and the file holds the decoded text.
TEST_F(JournalThisLaunchTest, ALinkOfALaterLaunchIsWrittenByTheRunningOneWithoutItsTextInTheLog)
{
    AppRun running(m_runtime.path(), onLibrary());
    ASSERT_TRUE(running.waitForOutput(mainWindowShownLine)) << running.output().toStdString();

    AppRun later(m_runtime.path(), onLibrary({QStringLiteral("journalglimm://new?text=Hi%20there")}));
    EXPECT_EQ(handOver(later), 0) << later.output().toStdString();

    ASSERT_TRUE(running.waitForOutput(saved)) << running.output().toStdString();
    // The count is taken after decoding: “Hi%20there” has 10 characters, “Hi there” has 8.
    EXPECT_TRUE(running.output().contains(QStringLiteral("journal-this: url new (8 characters)")));
    EXPECT_EQ(storedTexts(), QStringList{QStringLiteral("Hi there")});
    EXPECT_FALSE(running.output().contains(QStringLiteral("not handled yet")));
    // Both forms are looked for, since logging either the raw link or the decoded text would give
    // the words away. The checks stand after the wait for the saved line, when the link has been
    // worked through.
    EXPECT_FALSE(running.output().contains(QStringLiteral("Hi%20there")));
    EXPECT_FALSE(running.output().contains(QStringLiteral("Hi there")));
}

// No other process runs here, so this launch must keep the link until its own library is ready.
// handOver is not used, because this process is the one that stays. The link is also written
// without slashes, unlike the one in the test above.
TEST_F(JournalThisLaunchTest, ALinkThatStartsTheApplicationRunsOnceTheLibraryLoaded)
{
    AppRun first(m_runtime.path(), onLibrary({QStringLiteral("journalglimm:write?text=first%20words")}));
    ASSERT_TRUE(first.waitForOutput(saved)) << first.output().toStdString();
    EXPECT_EQ(storedTexts(), QStringList{QStringLiteral("first words")});
}

// Sends refused texts first and accepted ones after them to the same running instance. The final
// comparison names exactly five texts, so it also shows that the refused ones left no entry.
TEST_F(JournalThisLaunchTest, TheTextServiceRefusesBlankAndOverlongTextAndHandsOverTheRestWhole)
{
    AppRun running(m_runtime.path(), onLibrary());
    ASSERT_TRUE(running.waitForOutput(mainWindowShownLine)) << running.output().toStdString();

    const struct {
        const char* name;
        QByteArray input;
        const char* refusal;
    } refused[] = {
        {"blank", " \n\t ", "There is no text to journal."},
        {"one character too many", QByteArray(200001, 'a'),
         "That text is too long for one entry: the limit is 200,000 characters."},
    };
    // A refusal is given by the later launch itself: its exit status is 1 and the sentence stands
    // in its own output.
    for (const auto& c : refused) {
        AppRun later(m_runtime.path(), onLibrary({QStringLiteral("--journal-this-text")}));
        EXPECT_EQ(handOver(later, c.input), 1) << c.name;
        EXPECT_TRUE(later.output().contains(QString::fromLatin1(c.refusal))) << c.name;
    }

    // 800,000 bytes, with a NUL inside that is not kept: more than one
    // argument could carry.
    const QString longest = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(200000);
    // A file's final line break is no part of its text, in the count as in
    // the limit; any other line break is.
    const struct {
        const char* name;
        QByteArray input;
        // The number the running instance logs, after one final line break is taken off.
        // “words\n\n” has 7 characters and is logged as 6; 200,000 letters with “\r\n” are logged
        // as 200000.
        int characters;
    } accepted[] = {
        {"the longest text, in 800,000 bytes", QByteArray(1, '\0') + longest.toUtf8(), 200000},
        {"the longest text and a final line break", QByteArray(200000, 'b') + '\n', 200000},
        {"one character less and a final line break", QByteArray(199999, 'c') + '\n', 199999},
        {"a final line break of another system", QByteArray(200000, 'd') + "\r\n", 200000},
        {"a text ending in an empty line", "words\n\n", 6},
    };
    // Three rows give the same line with 200000 characters, so waiting for the line alone would be
    // met at once by an earlier row. Each row therefore waits until its line has appeared as often
    // as it was expected so far: 1, 2 and then 3 times.
    QHash<QString, qsizetype> counted;
    for (const auto& c : accepted) {
        AppRun later(m_runtime.path(), onLibrary({QStringLiteral("--journal-this-text")}));
        EXPECT_EQ(handOver(later, c.input), 0) << c.name << ": " << later.output().toStdString();
        const QString line = QStringLiteral("journal-this: service text (%1 characters)").arg(c.characters);
        // A line not met before is entered with 0 and raised to 1 by this step.
        const qsizetype expected = ++counted[line];
        EXPECT_TRUE(test::processEventsUntil([&] { return running.output().count(line) == expected; },
                                             std::chrono::seconds(60)))
            << c.name << ": " << running.output().right(2000).toStdString();
    }
    // The service line tells only that a text arrived. The files are complete for the comparison
    // once there are as many saved lines as accepted rows.
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return running.output().count(saved) == qsizetype(std::size(accepted)); },
        std::chrono::seconds(60)))
        << running.output().right(2000).toStdString();
    // Sorted by text, as the order on disk goes by path. The letters come in the order b, c, d, w,
    // and the four-byte character sorts last because its first QString unit is higher than any of
    // them.
    QStringList stored = storedTexts();
    stored.sort();
    // The last row is stored as “words”: the line break that still counted in its 6 characters is
    // not part of the stored text.
    EXPECT_EQ(stored, (QStringList{QString(200000, u'b'), QString(199999, u'c'), QString(200000, u'd'),
                                   QStringLiteral("words"), longest}));
}

// Covers a choice with no audio file at all, which is refused, and a mixed one, from which the
// text file is left out without failing the rest.
TEST_F(JournalThisLaunchTest, TheRecordingServiceHandsOverTheAudioFilesOnly)
{
    AppRun running(m_runtime.path(), onLibrary());
    ASSERT_TRUE(running.waitForOutput(mainWindowShownLine)) << running.output().toStdString();
    QStringList files;
    for (const char* name : {"a.m4a", "b.m4a", "c.m4a"}) {
        files.append(m_outside.filePath(QString::fromLatin1(name)));
        AudioFixtures::writeM4A(files.last());
    }
    const QString notes = m_outside.filePath(QStringLiteral("notes.txt"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("words\n");
    file.close();

    // With nothing left to import the later launch refuses by itself and ends with 1.
    AppRun onlyText(m_runtime.path(), onLibrary({QStringLiteral("--journal-this-recording"), notes}));
    EXPECT_EQ(handOver(onlyText), 1);
    EXPECT_TRUE(onlyText.output().contains(QStringLiteral("Choose an audio file to journal.")));

    AppRun later(m_runtime.path(), onLibrary(QStringList{QStringLiteral("--journal-this-recording")} + files +
                                             QStringList{notes}));
    EXPECT_EQ(handOver(later), 0) << later.output().toStdString();
    // c.m4a is the last of the three handed over, so its line is the one to wait for before the
    // order of the others is looked at.
    ASSERT_TRUE(running.waitForOutput(QStringLiteral("journal-this: imported c.m4a as ")))
        << running.output().toStdString();
    // Four paths were given and three are counted: notes.txt was dropped.
    EXPECT_TRUE(running.output().contains(QStringLiteral("journal-this: service recording (3 file(s))")));
    const qsizetype a = running.output().indexOf(QStringLiteral("journal-this: imported a.m4a"));
    const qsizetype b = running.output().indexOf(QStringLiteral("journal-this: imported b.m4a"));
    // indexOf gives -1 for a line that is absent. With a at 0 or more and b greater than a, both
    // lines are there and in the order given.
    EXPECT_TRUE(a >= 0 && a < b);
}

// Stops the first process by signal, so that the later launch has to wait for an answer, then lets
// it go on and checks that the text arrives a single time.
TEST_F(JournalThisLaunchTest, AHandOffToAStoppedInstanceWaitsForItAndIsJournalledOnce)
{
    AppRun running(m_runtime.path(), onLibrary());
    ASSERT_TRUE(running.waitForOutput(mainWindowShownLine)) << running.output().toStdString();

    // Held until the later launch is waiting on it: no thread of it runs.
    ASSERT_EQ(::kill(pid_t(running.processId()), SIGSTOP), 0);
    AppRun later(m_runtime.path(), onLibrary({QStringLiteral("--journal-this-text")}));
    later.sendInput("written while it was busy");
    // Kept in a variable and asserted only after SIGCONT. An assertion here would leave the test
    // on failure with the process still stopped.
    const bool waiting =
        later.waitForOutput(QStringLiteral("single instance: handing over to the running instance"));
    ASSERT_EQ(::kill(pid_t(running.processId()), SIGCONT), 0);
    ASSERT_TRUE(waiting) << later.output().toStdString();

    EXPECT_EQ(handOver(later), 0) << later.output().toStdString();
    EXPECT_FALSE(later.output().contains(QStringLiteral("did not answer"))) << later.output().toStdString();
    ASSERT_TRUE(running.waitForOutput(saved)) << running.output().toStdString();
    // A list with one text, not a search for it, so a second copy of the entry would fail the
    // test.
    EXPECT_EQ(storedTexts(), QStringList{QStringLiteral("written while it was busy")});
}

// Runs every kind of bad input against one running instance, then sends one good text. As the
// library holds only that text at the end, none of the rows before it wrote an entry.
TEST_F(JournalThisLaunchTest, InboundInputThatCannotBeJournalledIsRefusedWithASentenceAndWritesNothing)
{
    AppRun running(m_runtime.path(), onLibrary());
    ASSERT_TRUE(running.waitForOutput(mainWindowShownLine)) << running.output().toStdString();
    const QString notes = m_outside.filePath(QStringLiteral("notes.txt"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("words\n");
    file.close();
    // A picture under an audio name.
    const QString fake = m_outside.filePath(QStringLiteral("fake.m4a"));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The format is named because QImage would otherwise choose it from the suffix, and m4a is no
    // picture format.
    ASSERT_TRUE(picture.save(fake, "JPG"));
    const QString missing = m_outside.filePath(QStringLiteral("missing.m4a"));
    // At the root a further step up stays at the root, so forty steps lead to /etc/passwd from any
    // temporary folder less deep than that.
    const QString climbing =
        m_outside.path() + QStringLiteral("/..").repeated(40) + QStringLiteral("/etc/passwd");
    const auto importLink = [](const QString& path) {
        // Percent encoding covers the slashes and every other reserved character, so the whole
        // path travels as one value of the query.
        return QStringLiteral("journalglimm://import?file=") +
               QString::fromLatin1(QUrl::toPercentEncoding(path));
    };
    // Filled with the file's name alone: the climbing path is shown to the user as “passwd”.
    const QString notAudio = QStringLiteral("“%1” cannot be imported: it is not an audio recording.");
    const QString unreadable =
        QStringLiteral("“%1” cannot be imported: the file is missing or cannot be read.");

    // Links and services fail in different places. A link is handed over unchecked, so its launch
    // ends with 0 and the running instance tells the user; a recording or text is refused by the
    // later launch with status 1. Each row fills either refusal or shown and leaves the other
    // empty, and the loop skips the empty one.
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        int status;
        // What the later launch says, and what the running one shows.
        QString refusal;
        QString shown;
    } rows[] = {
        {"link to a text file", {importLink(notes)}, {}, 0, {}, notAudio.arg(u"notes.txt")},
        {"link to a missing file", {importLink(missing)}, {}, 0, {}, unreadable.arg(u"missing.m4a")},
        {"link that climbs out of the root", {importLink(climbing)}, {}, 0, {}, notAudio.arg(u"passwd")},
        {"link to a picture named as audio", {importLink(fake)}, {}, 0, {}, notAudio.arg(u"fake.m4a")},
        {"recording that is a picture",
         {QStringLiteral("--journal-this-recording"), fake},
         {},
         1,
         notAudio.arg(u"fake.m4a") + QStringLiteral("\nChoose an audio file to journal."),
         {}},
        {"missing recording",
         {QStringLiteral("--journal-this-recording"), missing},
         {},
         1,
         unreadable.arg(u"missing.m4a") + QStringLiteral("\nChoose an audio file to journal."),
         {}},
        {"text of control characters only",
         {QStringLiteral("--journal-this-text")},
         QByteArray("\0\x01\x1b\n", 4),
         1,
         QStringLiteral("There is no text to journal."),
         {}},
    };
    for (const auto& row : rows) {
        AppRun later(m_runtime.path(), onLibrary(row.arguments));
        EXPECT_EQ(handOver(later, row.input.isEmpty() ? std::nullopt : std::optional(row.input)), row.status)
            << row.name << ": " << later.output().toStdString();
        if (!row.refusal.isEmpty()) {
            EXPECT_TRUE(later.output().contains(row.refusal))
                << row.name << ": " << later.output().toStdString();
        }
        if (!row.shown.isEmpty()) {
            EXPECT_TRUE(running.waitForOutput(QStringLiteral("journal-this: told the user: ") + row.shown))
                << row.name << ": " << running.output().right(2000).toStdString();
        }
    }
    EXPECT_FALSE(running.output().contains(QStringLiteral("journal-this: url import declined")));

    // Only what a text may hold is kept of one with control characters.
    AppRun text(m_runtime.path(), onLibrary({QStringLiteral("--journal-this-text")}));
    // The length is given because the NUL would end a C string after the “a”. The literal is split
    // because “\x01c” would be read as one hexadecimal escape. Of the 9 bytes the NUL and the 0x01
    // are dropped, while the tab and the line break stay.
    EXPECT_EQ(handOver(text, QByteArray("a\0b\x01"
                                        "c\td\ne",
                                        9)),
              0)
        << text.output().toStdString();
    ASSERT_TRUE(running.waitForOutput(saved)) << running.output().right(2000).toStdString();
    EXPECT_EQ(storedTexts(), QStringList{QStringLiteral("abc\td\ne")});
    // The same entry is also written as Markdown, which is checked as raw bytes so that no
    // decoding can hide a NUL.
    QDirIterator markdown(m_library.path() + QStringLiteral("/entries"), {QStringLiteral("entry.md")},
                          QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(markdown.hasNext());
    QFile stored(markdown.next());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains('\0'));
}

TEST_F(JournalThisLaunchTest, ALaterLaunchHandsOverToTheRunningLibraryHoweverItNamesTheFolder)
{
    // The running one opens the default library of a home of its own.
    QTemporaryDir home;
    // Both the running instance and the later launches get this environment; with another home,
    // the default library and “~” would mean another folder.
    const QHash<QString, QString> environment = test::privateHomeEnvironment(home.path());
    const QString library = home.filePath(QStringLiteral(".local/share/JournalGlimm/Journal"));
    AppRun running(m_runtime.path(), {QStringLiteral("--no-keychain")}, environment);
    ASSERT_TRUE(running.waitForOutput(mainWindowShownLine)) << running.output().toStdString();
    const QString link = home.filePath(QStringLiteral("journal-link"));
    ASSERT_TRUE(QFile::link(library, link));

    // Each row reaches the folder the running instance opened without naming it. The step up leads
    // back to the link only when the path is tidied as text: followed on disk, “..” after the link
    // would be the parent of the library, where no journal-link exists. “~” must come to stand for
    // the private home.
    const struct {
        const char* name;
        QStringList library;
    } namings[] = {
        {"as started", {}},
        {"through a symbolic link", {QStringLiteral("--library"), link}},
        {"with a step up", {QStringLiteral("--library"), link + QStringLiteral("/../journal-link")}},
        {"the default named",
         {QStringLiteral("--library"), QStringLiteral("~/.local/share/JournalGlimm/Journal")}},
    };
    QStringList sent;
    for (const auto& naming : namings) {
        sent.append(QStringLiteral("named ") + QString::fromLatin1(naming.name));
        AppRun later(m_runtime.path(), naming.library + QStringList{QStringLiteral("--journal-this-text")},
                     environment);
        EXPECT_EQ(handOver(later, sent.last().toUtf8()), 0)
            << naming.name << ": " << later.output().toStdString();
        // Each text is different and each save is awaited before the next launch, so a failure is
        // reported under the naming that caused it.
        EXPECT_TRUE(test::processEventsUntil([&] { return running.output().count(saved) == sent.size(); },
                                             std::chrono::seconds(60)))
            << naming.name << ": " << running.output().right(2000).toStdString();
    }
    QStringList stored = storedTexts(library);
    stored.sort();
    sent.sort();
    EXPECT_EQ(stored, sent);
    // No later launch opened the library for itself, and the running one showed its window once.
    EXPECT_EQ(running.output().count(mainWindowShownLine), 1);
}

// Holds the library with a lock but offers nothing to hand over to. The later launch can neither
// deliver nor open the library, so it must say so, end with 1 and show no window.
TEST_F(JournalThisLaunchTest, ALaunchThatMeetsItsLibraryHeldByAProcessThatDoesNotAnswerSaysSoAndShowsNoWindow)
{
    // This test's own lock on the folder: a holder that serves no name.
    const int folder = ::open(QFile::encodeName(m_library.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    // LOCK_NB makes the call fail at once instead of hanging. The lock belongs to this open
    // descriptor, so it lasts over both launches until the descriptor is closed.
    ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);

    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        // Names what was lost: “The text” where some was sent, “Nothing” for a plain launch, which
        // had nothing to deliver.
        QString sentence;
    } launches[] = {
        {"text",
         {QStringLiteral("--journal-this-text")},
         "words that must not vanish",
         QStringLiteral("This journal is open in another Journal Glimm process that did not answer. The text "
                        "was not delivered, and nothing was saved.")},
        {"plain launch",
         {},
         {},
         QStringLiteral("This journal is open in another Journal Glimm process that did not answer. Nothing "
                        "was delivered, and nothing was saved.")},
    };
    for (const auto& launch : launches) {
        AppRun later(m_runtime.path(), onLibrary(launch.arguments));
        EXPECT_EQ(handOver(later, launch.input.isEmpty() ? std::nullopt : std::optional(launch.input)), 1)
            << launch.name << ": " << later.output().toStdString();
        EXPECT_TRUE(later.output().contains(launch.sentence))
            << launch.name << ": " << later.output().toStdString();
        EXPECT_FALSE(later.output().contains(mainWindowShownLine)) << launch.name;
    }
    ::close(folder);
    EXPECT_EQ(storedTexts(), QStringList());
}

} // namespace jg
