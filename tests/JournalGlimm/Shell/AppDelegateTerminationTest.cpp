// Text typed a moment before the process ends: the user quits, the process
// is ended by SIGTERM, or logind announces a shut-down, while the editor's
// and the composer's saves still wait for their second and a tag is typed
// and not confirmed. The model's clock is a fake that never moves, so only
// the way out can write them. The power monitor and its handlers live as
// long as the process, so each ending runs in a child of its own; logind is
// a fake on a private session bus (scripts/with-session-bus), which the
// child reaches as its system bus.
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/NewTagField.h"
#include "JournalGlimm/EntryPage/TagsRow.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Shell/AppDelegate.h"
#include "Platform/Power/TerminationSignal.h"
#include "support/EntryPageFixture.h"
#include "support/FakeLogind.h"
#include "support/LogRecorder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <unistd.h>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::processEventsFor;
using test::processEventsUntil;

const QByteArray typedWords = "typed just before the end";
const QByteArray draftWords = "a composer draft of the last moment";
const QByteArray typedTag = "unconfirmedtag";
const QString modeVariable = QStringLiteral("JG_SESSION_END");

class SessionEndChildTest : public test::EntryPageFixture {};

// The child: an entry page with words and a tag not confirmed yet, the
// composer with words waiting for their save, the application delegate's
// wiring in place, and then the end.
TEST_F(SessionEndChildTest, TypesAndIsEnded)
{
    const QString mode = qEnvironmentVariable(modeVariable.toLatin1().constData());
    if (mode.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of the session end test";
    }
    ASSERT_TRUE(TerminationSignal::isBlocked());
    std::unique_ptr<test::FakeLogind> logind;
    if (mode == QStringLiteral("logind")) {
        logind = std::make_unique<test::FakeLogind>(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        ASSERT_TRUE(logind->setUpError().isEmpty()) << logind->setUpError().toStdString();
    }
    std::printf("library=%s\n", qPrintable(*model->libraryURL()));
    std::fflush(stdout);

    EntryPageView& view = open(test::EntryPageSamples::typed(sampleID(), createdAt()));
    AppDelegate delegate(model.get(), QCoreApplication::arguments());
    ASSERT_TRUE(processEventsUntil([] { return PowerMonitor::shared().isStarted(); }));
    if (logind) {
        // The monitor holds its delay lock once it watches logind.
        ASSERT_TRUE(logind->waitForLockCount(1, 10s));
    }

    // The tag field keeps the focus: leaving it would add the tag.
    TagsRow& tags = *view.tagsRow();
    tags.openField();
    QTest::keyClicks(tags.field(), QString::fromUtf8(typedTag));
    BodyEditor& editor = *view.bodyEditor();
    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, QString::fromUtf8(" " + typedWords));
    model->setComposerText(QString::fromUtf8(draftWords));
    ASSERT_TRUE(editor.isSavePending());
    ASSERT_TRUE(tags.addingTag());
    ASSERT_FALSE(stored(sampleID()).tags.contains(QString::fromUtf8(typedTag)));

    if (mode == QStringLiteral("quit")) {
        QTimer::singleShot(0, &delegate, [&delegate] { delegate.quitController().requestQuit(); });
        QCoreApplication::exec();
        // Quitting is done; the fixture's clean-up would take the library.
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (logind) {
        logind->sendPrepareForShutdown(true);
    } else {
        ::kill(::getpid(), SIGTERM);
    }
    processEventsFor(60s);
    FAIL() << "the session end did not end this child";
}

// Whether a file under `folder` holds `words`.
bool holds(const QString& folder, const QByteArray& words)
{
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(words)) {
            return true;
        }
    }
    return false;
}

TEST(SessionEndTest, TextAndATagTypedJustBeforeTheEndAreWrittenBeforeTheProcessGoes)
{
    if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
        GTEST_SKIP() << why->toStdString();
    }
    for (const QString& mode :
         {QStringLiteral("quit"), QStringLiteral("sigterm"), QStringLiteral("logind")}) {
        SCOPED_TRACE(mode.toStdString());
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--gtest_filter=SessionEndChildTest.TypesAndIsEnded")});
        // The child's fixture folders are left behind by its sudden end:
        // they go with this one.
        QTemporaryDir scratch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(modeVariable, mode);
        // Set before the child starts: its first use of the system bus
        // comes before the test's own code runs.
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           mode == QStringLiteral("logind") ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")
                                                            : QStringLiteral("unix:path=/nonexistent/bus"));
        environment.insert(QStringLiteral("TMPDIR"), scratch.path());
        child.setProcessEnvironment(environment);
        // As main blocks it before any thread starts.
        child.setChildProcessModifier([] { TerminationSignal::block(); });
        child.start();
        ASSERT_TRUE(child.waitForStarted(10'000));
        QByteArray output;
        const auto read = [&] {
            output += child.readAllStandardOutput() + child.readAllStandardError();
        };
        QString library;
        const auto written = [&] {
            read();
            const qsizetype start = output.indexOf("library=");
            if (start < 0) {
                return false;
            }
            library = QString::fromUtf8(output.mid(start + 8, output.indexOf('\n', start) - start - 8));
            return holds(library + QStringLiteral("/entries"), typedWords) &&
                   holds(library + QStringLiteral("/entries"), '"' + typedTag + '"') &&
                   holds(library + QStringLiteral("/drafts"), draftWords);
        };
        if (mode != QStringLiteral("logind")) {
            ASSERT_TRUE(child.waitForFinished(60'000));
            read();
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
            EXPECT_TRUE(written()) << output.toStdString();
        } else {
            // The announcement does not end the process; what it saved is
            // on disk before the system ends it.
            EXPECT_TRUE(processEventsUntil(written, 60s)) << output.toStdString();
            child.kill();
            child.waitForFinished(10'000);
        }
    }
}

} // namespace

} // namespace jg
