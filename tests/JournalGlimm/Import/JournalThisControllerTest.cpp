// Links and shared material turned into entries by the real model on a
// library of the test's own. Runs inside scripts/with-session-bus, where a
// fake notification service hears what the user is told.
#include "JournalGlimm/Import/JournalThisController.h"

#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Import/JournalThisBridge.h"
#include "support/AudioFixtures.h"
#include "support/AwaitTask.h"
#include "support/FakeBusService.h"
#include "support/FakeChatService.h"
#include "support/FakeNotificationService.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/TopLevelWidgets.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <sys/stat.h>

namespace jg {

namespace {

using test::FakeNotificationService;
using test::LogRecorder;
using test::ModelFixture;
using test::processEventsUntil;

// A test makes its model with started(), or builds it by hand when something has to happen before
// the controller starts. The handle and importAudio helpers block until their request is finished
// and need m_model to be set.
class JournalThisControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so no test meets an unset
        // m_notifications.
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        // The service is on the bus before a model exists, so it can also hear a notification sent
        // early on.
        m_notifications =
            std::make_unique<FakeNotificationService>(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        ASSERT_EQ(m_notifications->setUpError(), QString());
    }

    // Waits for the library before it starts the controller, so requests find an open store.
    // Confirmations are turned off first, since a link that asks would leave handle() waiting for
    // an answer. The returned reference belongs to m_model and ends with it.
    JournalThisController& started(const QStringList& arguments = {})
    {
        m_model = m_fixture.make(arguments);
        EXPECT_TRUE(ModelFixture::waitUntilLoaded(*m_model));
        JournalThisController& controller = m_model->journalThis();
        controller.setConfirmsExternalActions(false);
        controller.start(m_model.get());
        return controller;
    }

    // An empty result covers links that make or select no entry: drafts, refusals, declined
    // questions and unknown IDs. Tests tell these apart by the log or the composer.
    std::optional<QString> handle(const QString& link)
    {
        return AwaitTask::result(m_model->journalThis().handle(link));
    }

    std::optional<QString> importAudio(const QString& path, bool select = true)
    {
        return AwaitTask::result(m_model->journalThis().importAudio(path, std::nullopt, select));
    }

    // Asks the store and not the model's loaded entries, so it does not depend on the model having
    // caught up.
    QList<Entry> storedEntries() const { return m_model->store()->listAll(); }

    // The entry of `id`'s text as stored.
    QString storedText(const QString& id) const { return m_model->store()->load(id).transcript.raw; }

    // Waits until every queued request has run.
    bool idle() const
    {
        return processEventsUntil([this] { return m_model->journalThis().isIdle(); });
    }

    // Writes real M4A data, because a name ending in .m4a is not enough to pass the import. The
    // name also matters: a date and time at its start become the entry's date.
    QString audioFile(const QString& name) const
    {
        const QString path = QDir(m_fixture.folder(QStringLiteral("outside"))).filePath(name);
        AudioFixtures::writeM4A(path);
        return path;
    }

    // Members are destroyed in reverse order: first the model, then the fixture that holds its
    // settings, keychain and clock, and last the service. Moving m_model up would leave it running
    // without them.
    std::unique_ptr<FakeNotificationService> m_notifications;
    ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
};

// The visible confirmation, once it is shown.
QMessageBox* shownConfirmation()
{
    // Stays null when no box appears in time, so callers must check the result before they use it.
    QMessageBox* shown = nullptr;
    processEventsUntil([&] { return (shown = test::visibleTopLevelWidget<QMessageBox>()) != nullptr; });
    return shown;
}

// The label must match in full. FAIL() leaves only this function, so the calling test goes on
// after a missing button.
void press(QMessageBox& box, const QString& label)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == label) {
            button->click();
            return;
        }
    }
    FAIL() << "no button " << label.toStdString();
}

} // namespace

TEST_F(JournalThisControllerTest, ANewEntryLinkWritesTheTextSelectsItAndRequestsASync)
{
    started();
    LogRecorder log;
    // Switched on beforehand so that the test can see the link switch it off again.
    m_model->setShowingCalendar(true);
    // Loading the model may already have asked for a sync, so the test compares with this count
    // and not with 0.
    const qint64 syncRequestsBefore = m_model->syncRequestCount();

    const std::optional<QString> id = handle(QStringLiteral("journalglimm://new?text=Hi%20there"));

    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(storedText(*id), QStringLiteral("Hi there"));
    EXPECT_EQ(m_model->selectedID(), id);
    EXPECT_FALSE(m_model->showingCalendar());
    EXPECT_EQ(m_model->syncRequestCount(), syncRequestsBefore + 1);
    // "Hi there" has 8 characters and 2 words. The log carries these counts and the entry's ID,
    // but not the text itself.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("journal-this: ")),
              (QStringList{QStringLiteral("journal-this: url new (8 characters)"),
                           QStringLiteral("journal-this: saved typed entry ") + *id +
                               QStringLiteral(" (2 words, tidy=false)")}));
}

TEST_F(JournalThisControllerTest, WithTidyingOnAndAKeyTheTextGoesToTheLanguageModel)
{
    test::FakeChatService chat;
    // The endpoint, the key and both settings have to be in place before started(), which builds
    // the model from this fixture.
    m_fixture.chatEndpoint = chat.endpoint();
    m_fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
    m_fixture.settings->setUseOwnKeys(true);
    m_fixture.settings->setTidyTypedEntries(true);
    started();
    const qint64 syncRequestsBefore = m_model->syncRequestCount();

    const std::optional<QString> id =
        handle(QStringLiteral("journalglimm://write?text=kopi%20pagi%20di%20teras"));

    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(chat.waitForCalls(1));
    // The plain entry in the test before asked for a sync as soon as it was saved. Here none has
    // been requested by the time the language model is called.
    EXPECT_EQ(m_model->syncRequestCount(), syncRequestsBefore);
}

TEST_F(JournalThisControllerTest, ADraftLinkAddsItsTextToTheComposerAfterABlankLine)
{
    started();
    m_model->setComposerText(QStringLiteral("  morning notes \n"));
    EXPECT_EQ(handle(QStringLiteral("journalglimm://new?text=and%20more&draft=yes")), std::nullopt);
    // The composer's text loses its outer blanks before the new text is joined on with an empty
    // line: "  morning notes \n" becomes "morning notes", then a blank line, then "and more".
    EXPECT_EQ(m_model->composerText(), QStringLiteral("morning notes\n\nand more"));

    // A blank draft only opens the composer with what it holds.
    EXPECT_EQ(handle(QStringLiteral("journalglimm://new?text=%20%20")), std::nullopt);
    // That link had no draft flag; a text of two spaces is enough to make it one. Nothing is
    // appended, not even another empty line.
    EXPECT_EQ(m_model->composerText(), QStringLiteral("morning notes\n\nand more"));
    EXPECT_TRUE(storedEntries().isEmpty());
}

TEST_F(JournalThisControllerTest, AnEntryLinkShowsALoadedEntryAndIgnoresAnUnknownOne)
{
    started();
    const QString kept = *m_model->journalThis().saveText(QStringLiteral("kept"));
    const QString other = *m_model->journalThis().saveText(QStringLiteral("other"));
    m_model->setSelectedID(kept);
    // The link looks for the entry among those the model has loaded. Without this wait, an entry
    // just saved could still count as unknown.
    ASSERT_TRUE(processEventsUntil([&] { return m_model->entry(other).has_value(); }));

    LogRecorder log;
    EXPECT_EQ(handle(QStringLiteral("journalglimm://entry/2020-01-01_000000_zzzzz")), std::nullopt);
    EXPECT_EQ(m_model->selectedID(), kept);
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("journal-this: url entry 2020-01-01_000000_zzzzz not found; ignored")));
    // An unknown ID leaves a line in the log and nothing else: the selection stays, and neither a
    // message nor a box appears.
    EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("journal-this: told the user")));
    EXPECT_EQ(test::visibleTopLevelWidget<QMessageBox>(), nullptr);

    m_model->setShowingCalendar(true);
    EXPECT_EQ(handle(QStringLiteral("journalglimm://entry/") + other), other);
    EXPECT_EQ(m_model->selectedID(), other);
    EXPECT_FALSE(m_model->showingCalendar());
}

TEST_F(JournalThisControllerTest, LinksBeforeTheStartWaitAndRunInOrderOnce)
{
    // Made without started(), so that the links arrive while the controller has not yet been
    // started.
    m_model = m_fixture.make();
    JournalThisController& controller = m_model->journalThis();
    for (const char* text : {"one", "two", "three"}) {
        controller.receive(QStringLiteral("journalglimm://new?text=") + QString::fromLatin1(text));
    }
    // The store may not exist yet at this point, which counts as no entries.
    EXPECT_EQ(m_model->store() ? m_model->store()->listAll().size() : 0, 0);

    LogRecorder log;
    controller.start(m_model.get());
    // The library wait runs on the model's clock.
    ASSERT_TRUE(processEventsUntil([&] {
        // This clock moves only when the test moves it, so each turn of the wait pushes it on by
        // 0.1. Without that the wait for the library would not end.
        m_fixture.clock->advance(0.1);
        return controller.isIdle();
    }));
    QStringList texts;
    for (const QString& line : log.linesStartingWith(QStringLiteral("journal-this: saved typed entry "))) {
        // Split at spaces, "journal-this: saved typed entry ID" has the ID as field 4, counting
        // from 0. The log gives the order of saving, which a listing of the store need not do.
        texts.append(storedText(line.section(u' ', 4, 4)));
    }
    EXPECT_EQ(texts, (QStringList{"one", "two", "three"}));

    // A second start must not run the three links again, so the store still holds 3 entries.
    controller.start(m_model.get());
    EXPECT_TRUE(idle());
    EXPECT_EQ(storedEntries().size(), 3);
}

TEST_F(JournalThisControllerTest, AnImportedRecordingIsDatedByItsNameAndStaysInPlace)
{
    started();
    const QString source = audioFile(QStringLiteral("20240501 101530 Walk.m4a"));
    const QByteArray bytes = [&] {
        QFile file(source);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // The path contains spaces and slashes, so it is percent-encoded to survive as one value in
    // the link.
    const std::optional<QString> id =
        handle(QStringLiteral("journalglimm://import?file=") + QUrl::toPercentEncoding(source));

    ASSERT_TRUE(id.has_value());
    const Entry entry = m_model->store()->load(*id);
    EXPECT_EQ(entry.source, EntrySource::voice);
    // The name's "20240501 101530" is read as local time, 1 May 2024 at 10:15:30, and the entry
    // stores it as UTC. The conversion here keeps the test independent of the time zone it runs
    // in.
    EXPECT_EQ(entry.createdAt, QDateTime(QDate(2024, 5, 1), QTime(10, 15, 30)).toUTC());
    ASSERT_TRUE(entry.audio.has_value());
    EXPECT_EQ(entry.audio->sha256, FileDigest::sha256(source));
    EXPECT_EQ(m_model->selectedID(), id);
    QFile after(source);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Compared with the bytes read before the import, so a source that was moved, emptied or
    // rewritten would be noticed.
    EXPECT_EQ(after.readAll(), bytes);
}

TEST_F(JournalThisControllerTest, OnlyARegularReadableAudioFileIsImported)
{
    started();
    const QString outside = m_fixture.folder(QStringLiteral("outside"));
    const QString text = QDir(outside).filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just words\n");
    file.close();
    const QString fifo = QDir(outside).filePath(QStringLiteral("pipe.m4a"));
    // Opening a pipe that has no writer blocks, so the file's kind has to be checked before it is
    // opened. /dev/zero in the list below is similar: reading it would never come to an end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFolder = QDir(outside).filePath(QStringLiteral("folder.m4a"));
    ASSERT_TRUE(QFile::link(m_fixture.folder(QStringLiteral("a folder")), linkToFolder));
    // Named as audio, holding a picture.
    const QString picture = QDir(outside).filePath(QStringLiteral("fake.m4a"));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The format is named because Qt would otherwise choose it by the file's ending, and .m4a is
    // not an image format.
    ASSERT_TRUE(image.save(picture, "JPG"));

    const struct {
        QString path;
        const char* outcome;
    } cases[] = {
        {text, " is not an audio file; not imported"},
        {QDir(outside).filePath(QStringLiteral("gone.m4a")), " is missing or unreadable; not imported"},
        {fifo, " is missing or unreadable; not imported"},
        {QStringLiteral("/dev/zero"), " is missing or unreadable; not imported"},
        {linkToFolder, " is missing or unreadable; not imported"},
        {picture, " is not an audio file; not imported"},
    };
    // Paths that do not lead to a regular file are reported as missing or unreadable; regular
    // files with other content are reported as not audio. A new recorder for each path means that
    // exactly one line is expected, and it names the file without its folder.
    for (const auto& c : cases) {
        LogRecorder log;
        EXPECT_EQ(importAudio(c.path), std::nullopt) << c.path.toStdString();
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("journal-this: ")),
                  QStringList{QStringLiteral("journal-this: ") + QFileInfo(c.path).fileName() +
                              QString::fromLatin1(c.outcome)});
    }
    EXPECT_TRUE(storedEntries().isEmpty());
}

TEST_F(JournalThisControllerTest, RecordAndImportLinksAskFirst)
{
    JournalThisController& controller = started();
    // started() turned the questions off; this test is about them.
    controller.setConfirmsExternalActions(true);
    LogRecorder log;

    // The task is kept and not waited for, because it cannot finish until the box is answered.
    // Waiting here would block the test before it could press a button.
    auto declined = controller.handle(QStringLiteral("journalglimm://record"));
    QMessageBox* box = shownConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Start a recording?"));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Continue"));
    press(*box, QStringLiteral("Cancel"));
    // The first request has to be over before the next one is sent, or shownConfirmation() could
    // find the old box again.
    EXPECT_EQ(AwaitTask::result(std::move(declined)), std::nullopt);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("journal-this: url record declined")));

    auto importing = controller.handle(QStringLiteral("journalglimm://import?file=") +
                                       QUrl::toPercentEncoding(audioFile(QStringLiteral("x.m4a"))));
    box = shownConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Import this recording?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("A link asked Journal Glimm to import and transcribe “x.m4a”."));
    press(*box, QStringLiteral("Cancel"));
    EXPECT_EQ(AwaitTask::result(std::move(importing)), std::nullopt);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("journal-this: url import declined")));

    // A file that cannot be imported is not asked about: the user hears why.
    EXPECT_EQ(handle(QStringLiteral("journalglimm://import?file=/nonexistent/y.m4a")), std::nullopt);
    // handle() has already returned while this box is still open, so the message does not hold up
    // the request. Its single button shows that there is nothing to decide.
    box = shownConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(),
              QStringLiteral("“y.m4a” cannot be imported: the file is missing or cannot be read."));
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_TRUE(storedEntries().isEmpty());
}

TEST_F(JournalThisControllerTest, TheServicesRefuseWhatCannotBeJournalled)
{
    JournalThisBridge& bridge = started().bridge();
    const QString tooLong =
        QStringLiteral("That text is too long for one entry: the limit is 200,000 characters.");
    const struct {
        QString text;
        std::optional<QString> refusal;
    } texts[] = {
        {QString(), QStringLiteral("There is no text to journal.")},
        {QStringLiteral(" \n\t"), QStringLiteral("There is no text to journal.")},
        {QString::fromLatin1("\0\x01\x1b\n", 4), QStringLiteral("There is no text to journal.")},
        {QString(200001, u'a'), tooLong},
        {QString(200000, u'a'), std::nullopt},
        // One character, but more code points than any entry's text may have.
        {u'a' + QString(400000, QChar(0x0301)), tooLong},
    };
    // The bridge answers at once: a refusal to show, or nothing when the text is accepted. 200,000
    // characters still pass and 200,001 do not. Control characters count as no text. The last case
    // is one visible character made of 400,001 code points, so counting characters alone would let
    // it through.
    for (const auto& c : texts) {
        QMimeData data;
        data.setText(c.text);
        EXPECT_EQ(bridge.journalThisText(data), c.refusal) << c.text.size();
    }
    // Accepted text is saved later by the queue, so the store is read only after the queue is
    // empty. One entry is right: just the text of exactly 200,000 characters was accepted.
    EXPECT_TRUE(idle());
    ASSERT_EQ(storedEntries().size(), 1);

    QMimeData none;
    none.setUrls({QUrl::fromLocalFile(QStringLiteral("/etc/hostname")),
                  QUrl(QStringLiteral("https://example.org/a.m4a"))});
    // Neither address counts as a recording: the first is a local file that is not audio, and the
    // second, though it ends in .m4a, is not a local file.
    EXPECT_EQ(bridge.journalThisRecording(none), QStringLiteral("Choose an audio file to journal."));
}

TEST_F(JournalThisControllerTest, TheRecordingServiceImportsTheAudioFilesInOrderAndSelectsTheLast)
{
    JournalThisBridge& bridge = started().bridge();
    QList<QUrl> urls;
    for (const char* name :
         {"20240501 090000 a.m4a", "20240501 100000 b.m4a", "notes.txt", "20240501 110000 c.m4a"}) {
        // The text file gets its path by hand, since audioFile() would fill it with real audio and
        // it would then no longer be the odd one out.
        const QString path = QString::fromLatin1(name).endsWith(u".txt")
                                 ? m_fixture.folder(QStringLiteral("outside")) + QStringLiteral("/notes.txt")
                                 : audioFile(QString::fromLatin1(name));
        if (path.endsWith(u".txt")) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("words");
        }
        urls.append(QUrl::fromLocalFile(path));
    }
    QMimeData data;
    data.setUrls(urls);
    LogRecorder log;

    EXPECT_EQ(bridge.journalThisRecording(data), std::nullopt);
    EXPECT_TRUE(idle());

    // Four files were handed over but 3 are counted, so the text file is dropped before anything
    // is queued and does not stop the others.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("journal-this: service")),
              QStringList{QStringLiteral("journal-this: service recording (3 file(s))")});
    const QStringList imported = log.linesStartingWith(QStringLiteral("journal-this: imported "));
    ASSERT_EQ(imported.size(), 3);
    EXPECT_TRUE(imported[0].contains(QStringLiteral(" a.m4a as ")));
    EXPECT_TRUE(imported[2].contains(QStringLiteral(" c.m4a as ")));
    // Each of these lines ends in " as " and the entry's ID, so the part after that is the ID. The
    // last file imported, c.m4a, is the one left selected.
    EXPECT_EQ(m_model->selectedID(), imported[2].section(QStringLiteral(" as "), 1));
}

TEST_F(JournalThisControllerTest, ATextThatCannotBeSavedIsNotLost)
{
    JournalThisController& controller = started();
    // The store can no longer make entry folders.
    const QString entries = QDir(m_fixture.library).filePath(QStringLiteral("entries"));
    ASSERT_TRUE(QDir(entries).removeRecursively());
    // A plain file now has the name of the entries folder, so no folder can be made beneath it.
    // Unlike taking away write permission, this also works when the tests run as root.
    QFile blocker(entries);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_model->setComposerText(QStringLiteral("earlier"));
    LogRecorder log;

    EXPECT_EQ(controller.saveText(QStringLiteral("the only copy")), std::nullopt);

    EXPECT_TRUE(log.waitFor(QStringLiteral("journal-this: typed entry failed: ")).has_value());
    // The unsaved text joins what the composer already held, after an empty line, so neither of
    // the two is lost.
    EXPECT_EQ(m_model->composerText(), QStringLiteral("earlier\n\nthe only copy"));
    // The notification travels over the session bus, so it may arrive after saveText() has
    // returned.
    ASSERT_TRUE(m_notifications->waitForNotifications(1));
    EXPECT_TRUE(
        m_notifications->notifications().first().body.startsWith(QStringLiteral("The text was not saved: ")));
}

TEST_F(JournalThisControllerTest, ATextWithoutALibraryIsReportedToTheUser)
{
    // Built on its own without a model and without a call to start(): saveText() has to cope with
    // both. m_model stays null in this test, so the fixture's helpers that use it must not be
    // called here.
    JournalThisController controller(nullptr);
    LogRecorder log;
    EXPECT_EQ(controller.saveText(QStringLiteral("nowhere to go")), std::nullopt);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("journal-this: no journal folder; text not saved")));
    ASSERT_TRUE(m_notifications->waitForNotifications(1));
    EXPECT_EQ(m_notifications->notifications().first().body,
              QStringLiteral("The text was not saved: No journal folder is open."));
}

} // namespace jg
