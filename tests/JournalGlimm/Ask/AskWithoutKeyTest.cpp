// The Ask sheet opened from an entry by someone with no DeepSeek key, typing
// a question as they would: nothing typed reaches the entry behind the
// sheet, and the notice's button leads to the place where the key is set.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/Ask/AskNoKeyCard.h"
#include "JournalGlimm/Ask/AskView.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "JournalGlimm/MainWindow/DetailColumn.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/SettingsWindow/SettingsView.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// Starts each test with the main window active, one text entry open and the keyboard focus in its
// editor, on a model without a DeepSeek key. Keys go to whichever widget would receive them at
// that moment, so text that leaks past the sheet really lands in the entry.
class AskWithoutKeyTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // The settings, the environment and the entry are prepared before the base SetUp(), after
        // which the model is loaded and already contains the entry.
        fixture.settings->setOnboardingDone(true);
        // The socket does not exist, so a session bus connection fails at once and the test never
        // talks to services of the desktop it runs on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        fixture.recorder.runsMeterLoop = false;
        fixture.settings->setStyleChosen(true);
        entryID = EntryStore(fixture.library)
                      .createText(QStringLiteral("Morning pages by the window."),
                                  EntryStoreFixtures::march14(8), false, QStringLiteral("mac"))
                      .id;
        LoadedModelTest::SetUp();
        // A fatal failure in the base SetUp() returns only from that function, so it is looked for
        // here before the model is used.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_FALSE(model->hasDeepSeekKey());
        ASSERT_FALSE(model->entries().isEmpty());

        // The action opens Settings into this fixture's own pointer, which is how the tests can
        // look at the window it produces.
        window = std::make_unique<MainWindow>(*model, QStringList{}, MainWindow::Actions{[this] {
            SettingsView::present(settings, *model, {});
        }});
        new AppCommands(*model, *window->menuBar(), {}, window.get());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        model->setSelectedID(entryID);
        // The page may be built after the selection changes, and until then editor() returns null.
        ASSERT_TRUE(processEventsUntil([&] { return editor() != nullptr && editor()->isVisible(); }));
        editor()->setFocus();
        ASSERT_TRUE(processEventsUntil([&] { return editor()->hasFocus(); }));
    }
    void TearDown() override
    {
        // Both windows were built on the model, so they are taken down here while the base fixture
        // still holds it.
        settings.reset();
        window.reset();
    }

    // Where a key the user types goes: the widget with the keyboard focus;
    // with none (offscreen, no window is made active again when a sheet
    // closes), the one the main window gives it to when it is.
    QWidget* keyTarget() const
    {
        if (QWidget* focused = QApplication::focusWidget()) {
            return focused;
        }
        // Unlike the application's focus widget, a window's own focusWidget() remembers the child
        // last given the focus even while the window is inactive.
        return window->focusWidget() != nullptr ? window->focusWidget() : window.get();
    }
    void typeAsTheUser(const QString& text) const
    {
        // The target is looked up again for each character, because the focus may move while the
        // sheet is coming in. The conversion limits the text to Latin-1.
        for (const QChar character : text) {
            QTest::keyClick(keyTarget(), character.toLatin1());
        }
    }

    BodyEditor* editor() const
    {
        // Null when no page is shown or the page is not an entry page, so callers can poll it.
        auto* page = qobject_cast<EntryPageView*>(window->detail()->page());
        return page != nullptr ? page->bodyEditor() : nullptr;
    }
    // The raw bytes of the entry on disk, or an empty array when the file cannot be read. Two
    // failed reads would compare equal, so a test must first check that what it got is not empty.
    QByteArray storedEntry() const
    {
        QFile file(model->store()->entryFolderURL(entryID) + QStringLiteral("/entry.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    FeatureSheet* sheet() const { return window->sheets()->sheet(FeatureSheets::Sheet::ask); }
    AskView* askView() const
    {
        return sheet() != nullptr ? qobject_cast<AskView*>(sheet()->view()) : nullptr;
    }

    // Ctrl+Shift+A, pressed where the user is.
    void pressAskShortcut()
    {
        // Goes to the current key target, so the main window must be active or at least remember a
        // focused child. It returns once the view is visible, which may be before the focus has
        // settled.
        QTest::keyClick(keyTarget(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(processEventsUntil([&] { return askView() != nullptr && askView()->isVisible(); }));
        ASSERT_NE(askView()->noKeyCard(), nullptr);
    }

    QString entryID;
    std::unique_ptr<MainWindow> window;
    // Null until Settings are first presented; the same pointer is passed in again for later
    // requests.
    std::unique_ptr<SettingsView> settings;
};

} // namespace

TEST_F(AskWithoutKeyTest, AQuestionTypedWithoutAKeyNeverReachesTheOpenEntry)
{
    const QByteArray before = storedEntry();
    const QString textBefore = editor()->toPlainText();
    ASSERT_FALSE(before.isEmpty());
    pressAskShortcut();

    // Typed at once, as the sheet comes in.
    typeAsTheUser(QStringLiteral("what did I do last week"));
    QTest::keyClick(keyTarget(), Qt::Key_Return);
    ASSERT_TRUE(model->ask().isPresented()) << "a typed key closed the sheet";
    EXPECT_EQ(keyTarget()->window(), sheet());
    // The typed question contains spaces, and Qt presses a focused button on a space.
    EXPECT_EQ(qobject_cast<QAbstractButton*>(keyTarget()), nullptr) << "a space would press it";

    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return sheet() == nullptr; }));
    // Writes out whatever the editor still holds, so a leaked key would show up in the stored
    // bytes and not hide as an unsaved change.
    editor()->flush();
    EXPECT_EQ(editor()->toPlainText(), textBefore);
    EXPECT_EQ(storedEntry(), before);
}

TEST_F(AskWithoutKeyTest, AKeyStillHeldWhenTheSheetClosesDoesNotRepeatIntoTheEntry)
{
    const QString textBefore = editor()->toPlainText();
    pressAskShortcut();
    // Pressed without a release, so the key is still down when Escape closes the sheet.
    QTest::keyPress(keyTarget(), 'w');
    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return sheet() == nullptr; }));

    // The held key repeats, then is let go, in the window behind.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"), true);
    QApplication::sendEvent(editor(), &repeat);
    QTest::keyRelease(editor(), 'w');
    EXPECT_EQ(editor()->toPlainText(), textBefore);

    // A key pressed afresh types as ever, the held one too once it was let
    // go where the window could not hear it.
    QTest::keyClick(editor(), 'z');
    EXPECT_NE(editor()->toPlainText(), textBefore);
    // Offscreen, the main window does not become active by itself after the sheet closes, and the
    // shortcut needs it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    pressAskShortcut();
    QTest::keyPress(keyTarget(), 'q');
    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return sheet() == nullptr; }));
    const QString textNow = editor()->toPlainText();
    // The "q" pressed in the sheet was never released where the window could see it. This press is
    // not a repeat, so it must type all the same; ignoring the key until its release would swallow
    // it.
    QTest::keyClick(editor(), 'q');
    EXPECT_NE(editor()->toPlainText(), textNow);
}

TEST_F(AskWithoutKeyTest, OpenSettingsShowsGeneralWithTheAdvancedSectionWhereverSettingsWereLeft)
{
    // Leaves Settings on another tab and closed, so that reaching General later must be the work
    // of the request and not the starting state.
    SettingsView::present(settings, *model, {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings.get()));
    ASSERT_TRUE(AppModel::selectSettingsTab(QStringLiteral("Sync")));
    ASSERT_EQ(settings->tab(), QStringLiteral("sync"));
    settings->close();
    // Gives the keyboard back to the editor, since the shortcut is pressed wherever the focus is.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    editor()->setFocus();

    pressAskShortcut();
    AskNoKeyCard* card = askView()->noKeyCard();
    EXPECT_TRUE(card->findChild<QLabel*>() != nullptr);
    QStringList texts;
    // The texts of all labels are joined, so the check does not depend on which label carries the
    // directions.
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("Add it in Settings → General → Advanced.")))
        << texts.join(u'\n').toStdString();

    const qint64 requests = model->settingsOpenRequest();
    card->openSettingsButton()->click();
    // The window may appear after the click returns, so it is waited for. The tab then has to have
    // moved from "sync" to "general", with the advanced section unfolded.
    ASSERT_TRUE(processEventsUntil([&] { return settings->isVisible(); }));
    EXPECT_EQ(model->settingsOpenRequest(), requests + 1);
    EXPECT_FALSE(model->ask().isPresented());
    EXPECT_EQ(settings->tab(), QStringLiteral("general"));
    EXPECT_TRUE(model->advancedSettings().expanded());
}

} // namespace jg
