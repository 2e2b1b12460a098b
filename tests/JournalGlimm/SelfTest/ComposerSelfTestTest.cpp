// The composer scenario in process, over the real main window and a small
// library: the sheet's sizes and the keyboard path in front, and the path
// through the model when the application is in the background.
#include "JournalGlimm/SelfTest/ComposerSelfTest.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Composer/ComposerDrafts.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "support/EnglishInterface.h"
#include "support/FakeClock.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

namespace jg {

namespace {

using test::LogRecorder;

class ComposerSelfTestTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        fixture.recorder.runsMeterLoop = false;
        test::LoadedModelTest<test::EnglishInterfaceTest>::SetUp();
        openWindow();
    }
    void TearDown() override { windows.clear(); }

    // What the tray's "Write…" reaches: a new main window each time.
    void openWindow()
    {
        windows.push_back(
            std::make_unique<MainWindow>(*model, QStringList{}, MainWindow::Actions{{}, [this] {
                                                                                        openWindow();
                                                                                    }}));
        // The menus, whose "New Written Entry…" the scenario looks for.
        new AppCommands(*model, *windows.back()->menuBar(), {}, windows.back().get());
        windows.back()->show();
    }

    // The scenario's lines, without their prefix, once it asked to quit.
    QStringList run(ComposerSelfTest::Options options)
    {
        bool quit = false;
        options.quit = [&quit] {
            quit = true;
        };
        QCoro::Task<> task = ComposerSelfTest::run(*model, std::move(options));
        // The scenario's pauses and the draft's autosave run on the model's
        // clock: move it in small steps while the real work catches up.
        EXPECT_TRUE(test::advanceUntil(
            *fixture.clock, [&] { return quit; }, std::chrono::seconds(120)));
        QStringList lines;
        for (const QString& line : logs.lines()) {
            const qsizetype at = line.indexOf(QStringLiteral("self-test-write: "));
            if (at >= 0) {
                lines.append(line.mid(at + 17));
            }
        }
        return lines;
    }

    LogRecorder logs;
    std::vector<std::unique_ptr<MainWindow>> windows;
};

} // namespace

TEST_F(ComposerSelfTestTest, InFrontTheSheetKeepsItsSizesAndTheKeysDriveIt)
{
    const QStringList lines = run({});
    EXPECT_TRUE(lines.contains(QStringLiteral("all checks passed"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines
                    .filter(QRegularExpression(
                        QStringLiteral("^ok sheet never smaller than 560x460 \\(asked 400x300, got "
                                       "(5[6-9]\\d|[6-9]\\d\\d)x(4[6-9]\\d|[5-9]\\d\\d)\\)$")))
                    .size() == 1);
    const QStringList kept = lines.filter(QStringLiteral("ok sheet keeps a user size ("));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("ok Return in the editor adds a line and does not save")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ok cmd-Return saves")));
    EXPECT_FALSE(lines.contains(QStringLiteral("saving through the model instead")));
    EXPECT_TRUE(lines.contains(QStringLiteral("complete")));

    // The first entry stays, titled with the sample's first words; the
    // runner entry is a tombstone without files; no draft is left.
    QList<Entry> live;
    QList<Entry> tombstones;
    for (const Entry& entry : model->store()->listAll(true)) {
        (entry.deleted ? tombstones : live).append(entry);
    }
    ASSERT_EQ(live.size(), 1);
    EXPECT_TRUE(live.first().isTyped());
    EXPECT_EQ(live.first().title, QStringLiteral("Morning walk along the river before"));
    ASSERT_EQ(tombstones.size(), 1);
    // Only the record and its renderings: no media, no attachments folder.
    const QDir tombstone(model->store()->entryFolderURL(tombstones.first().id));
    for (const QString& name : tombstone.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("entry."))) << name.toStdString();
    }
    EXPECT_FALSE(model->drafts()->exists());
    const QDir drafts(model->store()->rootURL() + QStringLiteral("/drafts"));
    EXPECT_FALSE(drafts.exists(QStringLiteral("composer.json")));
    EXPECT_FALSE(drafts.exists(QStringLiteral("composer.txt")));
}

TEST_F(ComposerSelfTestTest, InTheBackgroundTheEntryIsSavedThroughTheModel)
{
    const QStringList lines = run({.quit = {}, .activeWindow = [] {
                                       return static_cast<QWidget*>(nullptr);
                                   }});
    const qsizetype skipped = lines.indexOf(QStringLiteral(
        "keyboard checks skipped: the sheet is not the key window (the app is in the background)"));
    ASSERT_GE(skipped, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.value(skipped + 1), QStringLiteral("saving through the model instead"));
    EXPECT_TRUE(lines.filter(QStringLiteral("cmd-Return")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("Return in the editor")).isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("all checks passed"))) << lines.join('\n').toStdString();
}

} // namespace jg
