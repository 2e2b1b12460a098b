/*
 * Drives the composer sheet with clicks and key presses, and checks the widgets against the
 * model's composer state, the stored entries and the draft file. The fixture's open() makes a
 * loaded model and calls present(), which builds a window and a sheet; present() calls show(),
 * which has the model show the composer and waits until its view is the active window. Text flows
 * from the editor to the model and back, so tests may type it or set it on the model. Saving,
 * cancelling and discarding end in closed(), which is waited for because the view goes away
 * through the event loop. One sheet can be shown again after it closes, but its view must then be
 * fetched anew.
 */
#include "JournalGlimm/Composer/ComposerView.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Composer/ComposerDraftStore.h"
#include "JournalGlimm/Composer/ComposerEditor.h"
#include "JournalGlimm/Composer/ComposerSheet.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

namespace jg {

namespace {

using test::processEventsUntil;

// The model, and the sheet presented through the model's composer
// operations over a window standing in for the main window.
class ComposerViewTest : public test::EnglishInterfaceTest {
protected:
    // The key is stored before the model is made, so the model finds it when it starts; a key
    // added later needs refreshKeyPresence().
    void open(bool withKey = true, std::optional<QSize> windowSize = QSize(1040, 680))
    {
        if (withKey) {
            fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
        }
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        // A failed ASSERT returns only from the function it stands in, so each helper passes the
        // failure on to its caller in this way.
        ASSERT_NO_FATAL_FAILURE(present(windowSize));
    }

    // A new window and sheet, and the composer shown in it.
    void present(std::optional<QSize> windowSize = QSize(1040, 680))
    {
        // The model is told first that the composer is gone, so that the setShowingComposer(true)
        // in show() is a real change for the new sheet.
        model->setShowingComposer(false);
        removeSheet();
        if (windowSize) {
            window = std::make_unique<QWidget>();
            // Left off the screen: only the sheet competes for the keyboard.
            window->resize(*windowSize);
        }
        // Without a size, removeSheet() has left the window null, so the sheet is made with no
        // window to measure itself by.
        sheet = MainWindow::makeComposer(*model, window.get());
        ASSERT_NO_FATAL_FAILURE(show());
    }

    void show()
    {
        model->setShowingComposer(true);
        // The sheet has no view while it is closed, so the pointer is taken again at every
        // showing.
        view = sheet->view();
        ASSERT_NE(view, nullptr);
        // The sheet that closed before may still hold the keyboard.
        ASSERT_TRUE(processEventsUntil([&] {
            // Asked for again on each round of the wait, as activation is a request that the
            // window system may grant late.
            view->activateWindow();
            return QApplication::activeWindow() == view;
        }));
    }

    // A sheet made over a window is deleted along with it, so deleting it here as well would free
    // it twice; only a sheet without a window is deleted directly. The pointer is cleared
    // afterwards, so a second call does no harm.
    void removeSheet()
    {
        if (window) {
            window.reset();
        } else {
            delete sheet;
        }
        sheet = nullptr;
    }

    // The fixture holds the sheet by a plain pointer, so a sheet without a window would otherwise
    // be left over. It also has to go before the model it was made with.
    void TearDown() override { removeSheet(); }

    void type(const QString& text) { QTest::keyClicks(view->editor(), text); }
    // The model stopped showing the composer and the sheet has gone from
    // the screen (it is deleted once the event loop comes round).
    bool closed()
    {
        // The view pointer may be null already or still point to a hidden view waiting for
        // deletion; either counts as gone.
        return !model->showingComposer() && sheet->view() == nullptr && (!view || !view->isVisible());
    }
    // The cast to a reference throws if the model's drafts are kept by another class, so a test
    // cannot go on with a wrong path.
    QString draftFile() const { return dynamic_cast<ComposerDraftStore&>(*model->drafts()).url(); }
    qsizetype entryCount() const { return model->store()->listAll().size(); }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    ComposerSheet* sheet = nullptr;
    // A QPointer turns null when the view is deleted, so closed() can test it at any time.
    QPointer<ComposerView> view;
};

// Buttons are found by their exact visible text, which is why the fixture has to run with the
// English interface. The result is null when no button matches.
QPushButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

} // namespace

TEST_F(ComposerViewTest, ABlankTextCannotBeSavedByButtonOrKeys)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(view->wordCount()->text(), "0 words");
    EXPECT_TRUE(view->editor()->showsPlaceholder());
    EXPECT_EQ(view->editor()->placeholder(), "What's on your mind?");

    // Blank covers more than the empty string: a space, a line break, a tab and a no-break space
    // (U+00A0) leave nothing to save either. The placeholder follows a different rule, emptiness,
    // so one space hides it while Save stays disabled.
    for (const QString& blank : {QString(), QStringLiteral(" "), QStringLiteral("\n\t\u00A0")}) {
        model->setComposerText(blank);
        EXPECT_FALSE(view->saveButton()->isEnabled()) << blank.toStdString();
        EXPECT_EQ(view->editor()->showsPlaceholder(), blank.isEmpty()) << "a single space hides it";
        // Each way to save is tried in turn; none may close the composer or add an entry.
        QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(view->datePicker(), Qt::Key_Return);
        view->saveButton()->click();
        EXPECT_TRUE(model->showingComposer());
        EXPECT_EQ(entryCount(), 0);
    }
}

TEST_F(ComposerViewTest, ReturnInTheEditorStartsALineAndCtrlReturnSaves)
{
    ASSERT_NO_FATAL_FAILURE(open());
    type(QStringLiteral("Dear diary"));
    QTest::keyClick(view->editor(), Qt::Key_Return);
    type(QStringLiteral("today"));
    EXPECT_EQ(model->composerText(), "Dear diary\ntoday");
    // The line break separates words like a space does: "Dear diary" and "today" make 3.
    EXPECT_EQ(view->wordCount()->text(), "3 words");
    EXPECT_EQ(view->wordCount()->accessibleName(), "3 words");
    EXPECT_TRUE(view->saveButton()->isEnabled());
    // Puts a draft on disk, so that its absence at the end shows that saving the entry removed it.
    model->drafts()->save(model->composerText(), model->composerDate());

    QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return closed(); }));
    const QList<Entry> entries = model->store()->listAll();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().transcript.raw, "Dear diary\ntoday");
    EXPECT_EQ(model->composerText(), QString());
    EXPECT_FALSE(QFileInfo::exists(draftFile()));
}

// Ctrl+Return is one key handler of the sheet, so one the application sends
// itself saves like a typed one.
TEST_F(ComposerViewTest, SaveReturnOutsideTheEditorAndTheSaveKeysSave)
{
    const struct {
        const char* name;
        std::function<void(ComposerView&)> press;
    } ways[] = {
        {"Save",
         [](ComposerView& view) {
             view.saveButton()->click();
         }},
        {"Return on the date",
         [](ComposerView& view) {
             QTest::keyClick(view.datePicker(), Qt::Key_Return);
         }},
        {"Return on Cancel",
         [](ComposerView& view) {
             // Return sent to the Cancel button saves too; it does not press the button.
             QTest::keyClick(view.cancelButton(), Qt::Key_Return);
         }},
        {"Ctrl+Enter",
         [](ComposerView& view) {
             // Sent to the sheet and not to the editor, and with the keypad's Enter, which has a
             // key code of its own.
             QTest::keyClick(&view, Qt::Key_Enter, Qt::ControlModifier);
         }},
        {"Ctrl+Return sent to the sheet",
         [](ComposerView& view) {
             AppModel::sendKey(Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier, &view);
         }},
        {"Ctrl+Return typed in the editor",
         [](ComposerView& view) {
             QTest::keyClick(view.editor(), Qt::Key_Return, Qt::ControlModifier);
         }},
    };
    ASSERT_NO_FATAL_FAILURE(open());
    qsizetype saved = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // After the first way the sheet is closed and has no view; showing it again also checks
        // that one sheet can be used repeatedly.
        if (!sheet->view()) {
            ASSERT_NO_FATAL_FAILURE(show());
        }
        // Typed anew for each way, because a save empties the composer and a blank text would not
        // be saved.
        type(QStringLiteral("Hi"));
        way.press(*view);
        ASSERT_TRUE(processEventsUntil([&] { return closed(); }));
        // The count must rise by exactly one, so a key press handled by two widgets would show up
        // here as a second entry.
        EXPECT_EQ(entryCount(), ++saved);
    }
}

TEST_F(ComposerViewTest, CancelWithTextAsksWithTheDraftOnDiskAndKeepWritingGoesBackToTheText)
{
    ASSERT_NO_FATAL_FAILURE(open());
    type(QStringLiteral("Half a thought"));
    view->cancelButton()->click();
    QMessageBox* question = view->discardQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(model->composerConfirmingDiscard());
    EXPECT_EQ(question->text(), "Discard this entry?");
    EXPECT_EQ(question->informativeText(), "What you wrote won't be saved.");
    EXPECT_TRUE(QFileInfo::exists(draftFile())) << "the draft is on disk while the question is shown";
    ASSERT_NE(buttonNamed(question, "Keep Writing"), nullptr);

    // The focus is taken away first; otherwise the check below would pass even if Keep Writing did
    // not give it back.
    view->editor()->clearFocus();
    buttonNamed(question, "Keep Writing")->click();
    EXPECT_FALSE(model->composerConfirmingDiscard());
    EXPECT_TRUE(model->showingComposer());
    EXPECT_EQ(model->composerText(), "Half a thought");
    EXPECT_EQ(view->focusWidget(), view->editor());

    // Escape is Cancel too, and then Discard ends it.
    QTest::keyClick(view->editor(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return view->discardQuestion() != nullptr; }));
    // Discard has to clear all traces: the model's text, the draft file written when the question
    // came up, and it must add no entry.
    buttonNamed(view->discardQuestion(), "Discard")->click();
    ASSERT_TRUE(processEventsUntil([&] { return closed(); }));
    EXPECT_FALSE(model->composerConfirmingDiscard());
    EXPECT_EQ(model->composerText(), QString());
    EXPECT_FALSE(QFileInfo::exists(draftFile()));
    EXPECT_EQ(entryCount(), 0);
}

TEST_F(ComposerViewTest, CancellingWithNothingWrittenClosesAtOnce)
{
    // Three routes to the same cancel: the button, the Escape key and the window's own close. With
    // only white space written, none of them may ask.
    const struct {
        const char* name;
        std::function<void(ComposerView&)> cancel;
    } ways[] = {
        {"Cancel",
         [](ComposerView& view) {
             view.cancelButton()->click();
         }},
        {"Escape",
         [](ComposerView& view) {
             QTest::keyClick(&view, Qt::Key_Escape);
         }},
        {"close button",
         [](ComposerView& view) {
             view.close();
         }},
    };
    ASSERT_NO_FATAL_FAILURE(open());
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        if (!sheet->view()) {
            ASSERT_NO_FATAL_FAILURE(show());
        }
        // Two spaces and a line break are in the editor, so this tests blank text and not merely
        // an untouched editor.
        type(QStringLiteral("  "));
        QTest::keyClick(view->editor(), Qt::Key_Return);
        way.cancel(*view);
        EXPECT_EQ(view->discardQuestion(), nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return closed(); }));
        EXPECT_FALSE(model->drafts()->exists());
    }
}

TEST_F(ComposerViewTest, TheWindowsCloseButtonAsksInsteadOfClosingAWrittenSheet)
{
    ASSERT_NO_FATAL_FAILURE(open());
    type(QStringLiteral("Keep me"));
    // close() returns false when the view refuses the close event, which it does here while it
    // asks about the text.
    EXPECT_FALSE(view->close());
    EXPECT_TRUE(view->isVisible());
    EXPECT_NE(view->discardQuestion(), nullptr);
}

TEST_F(ComposerViewTest, WithoutALanguageModelKeyTheSwitchIsOffAndDisabledWithACaption)
{
    // The setting is stored as on, so the switch shown as off can only come from the missing key.
    fixture.settings->setTidyTypedEntries(true);
    ASSERT_NO_FATAL_FAILURE(open(false));
    ToggleSwitch* tidy = view->tidySwitch();
    EXPECT_EQ(tidy->text(), "Tidy with AI");
    EXPECT_FALSE(tidy->isChecked());
    EXPECT_FALSE(tidy->isEnabled());
    EXPECT_TRUE(view->keyCaption()->isVisible());
    EXPECT_EQ(view->keyCaption()->text(), "Add a DeepSeek key in Settings to tidy automatically");
    EXPECT_TRUE(model->settings().tidyTypedEntries()) << "showing it off does not store it off";

    fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
    // The key went straight into the keychain, so the model has to be told to look again.
    model->refreshKeyPresence();
    ASSERT_TRUE(processEventsUntil([&] { return tidy->isEnabled(); }));
    // The switch returns to the stored setting by itself, which works only because showing it as
    // off did not overwrite that setting.
    EXPECT_TRUE(tidy->isChecked());
    EXPECT_FALSE(view->keyCaption()->isVisible());

    tidy->click();
    EXPECT_FALSE(model->settings().tidyTypedEntries());
}

TEST_F(ComposerViewTest, TheErrorLineShowsTheModelsLastSaveFailure)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_FALSE(view->errorLine()->isVisible());
    // No events are processed before the checks, so the line has to follow the model at once.
    model->setComposerError(QStringLiteral("The entry could not be saved. The disk is full."));
    EXPECT_TRUE(view->errorLine()->isVisible());
    EXPECT_EQ(view->errorLine()->text(), "The entry could not be saved. The disk is full.");
    model->setComposerError(std::nullopt);
    EXPECT_FALSE(view->errorLine()->isVisible());
}

TEST_F(ComposerViewTest, TheSheetStartsSizedByItsWindowAndNeverGetsSmallerThanItsContent)
{
    // The rows fit a sheet 60 px narrower and 40 px lower than its window, held between 560 x 460
    // and 680 x 560. A window of 700 x 560 gives 640 x 520; one of 600 x 480 would give 540 x 440
    // and is raised to the minimum; one of 1040 x 680 would give 980 x 640 and is cut to the
    // maximum.
    const struct {
        std::optional<QSize> window;
        QSize sheet;
    } cases[] = {
        {std::nullopt, QSize(620, 520)},
        {QSize(1040, 680), QSize(680, 560)},
        {QSize(600, 480), QSize(560, 460)},
        {QSize(700, 560), QSize(640, 520)},
    };
    ASSERT_NO_FATAL_FAILURE(open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window ? c.window->width() : 0);
        ASSERT_NO_FATAL_FAILURE(present(c.window));
        EXPECT_EQ(view->size(), c.sheet);
        // The card itself, not its shadow, keeps 20 px from the sheet's edges.
        EXPECT_EQ(view->cardArea().topLeft(), QPoint(20, 20));
        EXPECT_EQ(view->cardArea().width(), c.sheet.width() - 40);
    }

    view->resize(400, 300);
    EXPECT_EQ(view->size(), QSize(560, 460)) << "a drag below the minimum is refused";
    view->resize(900, 700);
    // Hiding and showing again must not repeat the first sizing, which would replace the user's
    // 900 x 700.
    view->hide();
    view->show();
    EXPECT_EQ(view->size(), QSize(900, 700)) << "a size the user chose stays";
}

TEST_F(ComposerViewTest, TheEditorsTextSizeIsTheStoredBodySizeWithinItsLimits)
{
    // The drawn size is 16 when nothing is stored, and otherwise the stored one held between 13
    // and 22, so 30 draws as 22 and 10 as 13. The row without a value has to come first, because
    // the rows after it leave their number in the preferences.
    const struct {
        std::optional<double> stored;
        double drawn;
    } cases[] = {{std::nullopt, 16}, {30, 22}, {10, 13}, {18, 18}};
    ASSERT_NO_FATAL_FAILURE(open());
    for (const auto& c : cases) {
        if (c.stored) {
            fixture.preferences->setNumber(QStringLiteral("bodyFontSize"), *c.stored);
        }
        ASSERT_NO_FATAL_FAILURE(present());
        EXPECT_EQ(view->editor()->font().pixelSize(), int(c.drawn)) << c.stored.value_or(-1);
        if (c.stored) {
            // The limits apply to the drawing only: a stored 30 is still 30 afterwards.
            EXPECT_EQ(fixture.preferences->number(QStringLiteral("bodyFontSize")), c.stored)
                << "not rewritten";
        }
    }
}

TEST_F(ComposerViewTest, TheOpenEditorFollowsAChangeOfTheTextSize)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(view->editor()->font().pixelSize(), 16);
    model->adjustBodyFontSize(2);
    EXPECT_EQ(view->editor()->font().pixelSize(), 18);
    // 18 + 10 would be 28, which is held to the upper limit of 22.
    model->adjustBodyFontSize(10);
    EXPECT_EQ(view->editor()->font().pixelSize(), 22) << "kept within its limits";
}

TEST_F(ComposerViewTest, LinesOfTheTextAreSixPixelsApartBeyondTheFontsOwnSpacing)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The lines arrive in two ways, set as a whole by the model and typed with Return, and both
    // have to get the same spacing.
    model->setComposerText(QStringLiteral("one\ntwo"));
    QTest::keyClick(view->editor(), Qt::Key_Return);
    type(QStringLiteral("three"));
    ASSERT_EQ(model->composerText(), "one\ntwo\nthree");
    const QAbstractTextDocumentLayout* layout = view->editor()->document()->documentLayout();
    // Each block is compared with the one after it, so the loop ends before the last: three lines
    // make two comparisons.
    for (QTextBlock block = view->editor()->document()->firstBlock(); block.next().isValid();
         block = block.next()) {
        const QRectF line = layout->blockBoundingRect(block);
        // Measured from top to top, so the distance is the line's own height plus the added
        // spacing; half a pixel is allowed for fractional layout.
        EXPECT_NEAR(layout->blockBoundingRect(block.next()).top() - line.top(),
                    line.height() + ComposerEditor::lineSpacing, 0.5)
            << block.text().toStdString();
    }
}

TEST_F(ComposerViewTest, TheCompanionSitsInTheCornerUnlessDecorationIsMinimalOrItIsHidden)
{
    // Hiding the companion wins over the decoration level, and the minimal level removes it
    // without the hidden setting.
    const struct {
        const char* name;
        DecorationLevel decoration;
        bool hidden;
        bool shown;
    } cases[] = {
        {"playful", DecorationLevel::playful, false, true},
        {"calm", DecorationLevel::calm, false, true},
        {"minimal", DecorationLevel::minimal, false, false},
        {"hidden companion", DecorationLevel::playful, true, false},
    };
    ASSERT_NO_FATAL_FAILURE(open());
    for (const auto& c : cases) {
        // The settings change under one open sheet, so the companion has to come and go without a
        // new sheet. It is asked for afresh in each check, because an earlier pointer may be
        // stale.
        model->settings().setDecoration(c.decoration);
        model->settings().setStoredCompanionHidden(c.hidden);
        EXPECT_EQ(view->mascot() != nullptr, c.shown) << c.name;
        // The header gives up 40 px to the companion and takes them back when it is absent.
        EXPECT_EQ(view->headerTrailingInset(), c.shown ? 40 : 0) << c.name;
        if (view->mascot() != nullptr) {
            EXPECT_EQ(view->mascot()->size(), QSize(64, 104));
            EXPECT_EQ(view->mascot()->inputs().state, GlimmState::writing);
            EXPECT_EQ(view->mascot()->inputs().decoration, c.decoration);
        }
    }
}

TEST_F(ComposerViewTest, TheDatePickerWritesTheModelsDateAndOffersNothingLaterThanTheOpening)
{
    // Read before the sheet opens: the composer's opening time, as the fixture's clock gives it,
    // is the limit tested below.
    const QDateTime now = fixture.clock->now();
    ASSERT_NO_FATAL_FAILURE(open());
    model->setComposerDate(now.addDays(-1));
    // The picker works in local time and the model's date is compared as the same instant, so the
    // test holds in any time zone.
    EXPECT_EQ(view->datePicker()->dateTime(), now.addDays(-1).toLocalTime());
    EXPECT_EQ(view->datePicker()->maximumDateTime(), now.toLocalTime());
    EXPECT_EQ(view->datePicker()->accessibleName(), "Date and time of this entry");

    view->datePicker()->setDateTime(now.addDays(-2).toLocalTime());
    EXPECT_EQ(model->composerDate(), now.addDays(-2));
    // One day after the opening is past the picker's maximum, so the picker falls back to that
    // maximum and the model receives it.
    view->datePicker()->setDateTime(now.addDays(1).toLocalTime());
    EXPECT_EQ(model->composerDate(), now) << "held to the opening time";
}

TEST_F(ComposerViewTest, TheEditorTakesTheFocusShortlyAfterTheSheetOpens)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The focus arrives through the event loop after the sheet is shown, so it has to be waited
    // for.
    ASSERT_TRUE(processEventsUntil([&] { return view->editor()->hasFocus(); }));
    EXPECT_EQ(view->saveButton()->toolTip(), "Save (Ctrl+Return)");
    EXPECT_TRUE(view->saveButton()->isDefault());
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
}

} // namespace jg
