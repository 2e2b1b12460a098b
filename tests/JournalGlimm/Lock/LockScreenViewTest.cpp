// The lock screen on a lock, settings and recorder of its own: what the card
// shows for each state of the lock, the glow and emblem for each decoration,
// and what the screen does to the window and the journal it covers.
#include "JournalGlimm/Lock/LockScreenView.h"

#include "JournalGlimm/Lock/LockBackdrop.h"
#include "JournalGlimm/Lock/LockCard.h"
#include "JournalGlimm/Lock/LockEmblem.h"
#include "JournalGlimm/Lock/LockRecordingLine.h"
#include "JournalGlimm/Lock/LockUnlockButton.h"
#include "JournalGlimm/MainWindow/OverlayLayer.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/AnimationFrames.h"
#include "support/EnglishInterface.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>
#include <QVariantAnimation>

namespace jg {

namespace {

using test::processEventsUntil;
using Biometry = AppLock::Biometry;
using State = RecorderStatus::State;

// Shows a LockScreenView built on the bed's inputs, changes the lock, settings or recorder behind
// it, and checks that the live card follows. Attempts to unlock stay open until a test answers
// them, which lets the state in between be examined. Fades are either moved forward by seeking
// their animations or waited out in the event loop. Two tests place the screen in a window of
// their own, to see what it reports to the lock and what it does to its sibling widgets.
class LockScreenViewTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        // StyleEnvironment is handed a pointer to this fixture's member, so TearDown has to take
        // it back before the member is destroyed.
        StyleEnvironment::setSystemLook(&look);
        // Full motion is fixed here because the tests check fade lengths, and the length of a fade
        // can depend on this setting: the unlock fade takes 220 ms with full motion and 100 ms
        // with reduced motion.
        look.setReduceMotionOverride(false);
        bed.lock->setLocked(true);
    }
    void TearDown() override { StyleEnvironment::setSystemLook(nullptr); }

    // The screen alone in a window of its own, on screen.
    LockScreenView& show()
    {
        // A second call replaces the screen. The new one is built before the assignment destroys
        // the old one, so for a moment both exist on the same bed.
        view = std::make_unique<LockScreenView>(bed.inputs());
        view->resize(900, 640);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }
    LockCard& card() const { return *view->card(); }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    test::LockScreenBed bed;
    // Declared after the bed so that it is destroyed first; the screen is built from inputs the
    // bed hands out.
    std::unique_ptr<LockScreenView> view;
};

} // namespace

TEST_F(LockScreenViewTest, TheButtonAndHintFollowWhatCanUnlock)
{
    struct Case {
        const char* name;
        AppLock::Capabilities capabilities;
        const char* symbol;
        const char* hint;
    };
    const Case cases[] = {
        {"login password", {true, Biometry::none}, "lock.open", "Use your login password"},
        {"no password",
         {false, Biometry::none},
         "lock.open",
         "Your login password can't be checked on this computer"},
        {"a sensor", {true, Biometry::opticID}, "opticid", "Optic ID or your login password"},
    };
    // Shown once, before the loop, so each row tests that an open card updates itself when the
    // capabilities change, not just that a new card starts out right.
    show();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        bed.canUnlockWith(row.capabilities);
        EXPECT_EQ(card().unlockButton()->systemImage(), QLatin1String(row.symbol));
        EXPECT_EQ(card().unlockButton()->text(), "Unlock");
        EXPECT_EQ(card().hint()->text(), QLatin1String(row.hint));
        EXPECT_EQ(card().unlockButton()->toolTip(), QLatin1String(row.hint));
    }
    // Assistive technology must find the title as a heading with a spoken name, which the visible
    // text alone would not guarantee.
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(card().title());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), "Journal Glimm is locked");
}

TEST_F(LockScreenViewTest, AFailedAttemptShowsItsSentenceUntilTheNextAttemptBegins)
{
    show();
    LockUnlockButton* button = card().unlockButton();
    // These are the resting values. The attempt dims the button to 0.55, and a visible error line
    // halves the padding above the hint from 12 to 6.
    EXPECT_EQ(button->opacity(), 1);
    EXPECT_EQ(card().hintTopPadding(), 12);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(bed.authenticator.attempts(), 1);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->opacity(), 0.55);
    // The first attempt is still unanswered, so this click lands on a disabled button and the
    // count must stay at 1.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(bed.authenticator.attempts(), 1) << "one attempt at a time";

    bed.authenticator.answer(AuthError::withCode(AuthError::authenticationFailed));
    // The answer reaches the lock through the event loop, so the button and error line are read
    // only after the lock reports that the attempt is over.
    ASSERT_TRUE(processEventsUntil([&] { return !bed.lock->isAuthenticating(); }));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(card().errorLine()->isVisible());
    EXPECT_EQ(card().errorText(), "That didn't match. Try again.");
    EXPECT_EQ(card().hintTopPadding(), 6);
    const auto* fade = card().errorLine()->findChild<QPropertyAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 150);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(bed.authenticator.attempts(), 2);
    // The padding returns to 12 as soon as the new attempt begins, while the error line itself
    // still has its 150 ms fade to run.
    EXPECT_EQ(card().hintTopPadding(), 12);
    // Moves the fade to its end at 150 ms, the duration checked above, so the test need not wait
    // in real time.
    test::seekAnimations(*view, 150);
    EXPECT_TRUE(card().errorLine()->isHidden()) << "faded out as the attempt began";
    bed.authenticator.answer(AuthError::withCode(AuthError::userCancel));
    ASSERT_TRUE(processEventsUntil([&] { return !bed.lock->isAuthenticating(); }));
    EXPECT_TRUE(card().errorLine()->isHidden()) << "a cancelled attempt says nothing";
    EXPECT_TRUE(bed.lock->isLocked());
}

TEST_F(LockScreenViewTest, TheGlowAndTheEmblemFollowTheDecoration)
{
    struct Case {
        const char* name;
        DecorationLevel decoration;
        bool companionHidden;
        bool dark;
        QList<double> innerOpacities;
        std::optional<GlimmCharacter> emblemCompanion;
    };
    // Minimal decoration gives no glow and no companion even though one is chosen. Hiding the
    // companion removes it from the emblem but leaves the glow, as the playful row shows.
    const Case cases[] = {
        {"minimal with a companion", DecorationLevel::minimal, false, false, {}, std::nullopt},
        {"calm in the dark", DecorationLevel::calm, false, true, {0.06, 0.036}, GlimmCharacter::luna},
        {"playful, companion hidden", DecorationLevel::playful, true, false, {0.14, 0.09}, std::nullopt},
    };
    bed.settings->setCompanion(GlimmCharacter::luna);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        bed.settings->setDecoration(row.decoration);
        bed.settings->setStoredCompanionHidden(row.companionHidden);
        // A new screen for each row, built after the settings were changed, so nothing drawn for
        // the row before can carry over.
        LockScreenView& screen = show();
        StyleEnvironment::setColorScheme(&screen, row.dark ? ColorScheme::dark : ColorScheme::light);
        // The screen is rendered once before its gradients are read, so that they reflect this
        // row's colour scheme and size.
        test::grabbed(screen);

        const QList<QRadialGradient>& glow = screen.drawnBackdrop();
        // The sizes must match before the loop indexes both lists; a fatal check stops the test
        // here instead of reading past the end of the shorter one.
        ASSERT_EQ(glow.size(), row.innerOpacities.size());
        for (qsizetype index = 0; index < glow.size(); ++index) {
            // The first stop holds the opacity at the centre of the glow and the last must be
            // fully clear. The tolerance of 0.002 allows for rounding when a colour stores its
            // alpha: 0.036 and 0.06 need not come back exactly.
            EXPECT_NEAR(glow[index].stops().first().second.alphaF(), row.innerOpacities[index], 0.002);
            EXPECT_EQ(glow[index].stops().last().second.alpha(), 0);
        }
        if (!glow.isEmpty()) {
            // The middle of the 900 by 640 screen. The second glow sits at fractions of the same
            // size, 0.68 and 0.70, which gives 612 by 448.
            EXPECT_EQ(glow[0].center(), QPointF(450, 320));
            EXPECT_EQ(glow[0].radius(), 340);
            EXPECT_EQ(glow[1].center(), QPointF(0.68 * 900, 0.70 * 640));
            EXPECT_EQ(glow[1].radius(), 300);
        }
        LockEmblem* emblem = card().emblem();
        EXPECT_EQ(emblem->companion(), row.emblemCompanion);
        EXPECT_EQ(emblem->companionView() != nullptr, row.emblemCompanion.has_value());
        // With a companion the emblem has a fixed size of 160 by 100; without one it takes the
        // size of the drawn lock.
        EXPECT_EQ(emblem->sizeHint(),
                  row.emblemCompanion ? QSize(160, 100) : LockEmblem::lockLayout().size.toSize());
    }
}

TEST_F(LockScreenViewTest, TheCardAndItsButtonKeepTheirMeasures)
{
    show();
    EXPECT_EQ(card().cardRect().width(), 380);
    EXPECT_EQ(card().look().radius, 14);
    EXPECT_TRUE(card().look().shadow);
    const QPoint middle = card().geometry().center();
    // Two pixels of combined horizontal and vertical offset are allowed, since integer geometry
    // cannot centre an odd size in an even one exactly.
    EXPECT_LE((middle - view->rect().center()).manhattanLength(), 2) << "centred in the screen";

    const LockUnlockButton::Layout button = LockUnlockButton::layout(QStringLiteral("Unlock"));
    EXPECT_GE(button.capsule.width(), 140);
    EXPECT_GE(button.capsule.height(), 36);
    // Compares the space left of the symbol with the space right of the title. In a capsule from 0
    // to 140, a symbol starting at 30 needs a title that ends at 110.
    EXPECT_NEAR(button.symbol.left(), button.capsule.right() - button.title.right(), 0.5)
        << "the symbol and the title sit centred together";

    const LockEmblem::Layout lockEmblem = LockEmblem::lockLayout();
    EXPECT_EQ(lockEmblem.size, QSizeF(64, 96));
    EXPECT_EQ(lockEmblem.circle.size(), QSizeF(64, 64));
}

TEST_F(LockScreenViewTest, ShownInAWindowItCountsItselfAndNamesTheWindow)
{
    EXPECT_EQ(bed.lock->lockScreenCount(), 0);
    // The bed may have read the capabilities before, so the test compares against this count and
    // expects exactly one more read.
    const int readsBefore = bed.capabilityReads;
    QWidget window;
    window.resize(800, 600);
    auto* screen = new LockScreenView(bed.inputs(), &window);
    screen->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(bed.lock->coverWindow(), &window);
    EXPECT_EQ(bed.lock->lockScreenCount(), 1);
    EXPECT_EQ(bed.capabilityReads, readsBefore + 1) << "what can unlock is read again";
    EXPECT_EQ(screen->objectName(), "journal-lock-screen");
    EXPECT_EQ(screen->accessibleName(), "journal-lock-screen");

    screen->hide();
    EXPECT_EQ(bed.lock->lockScreenCount(), 0);
    EXPECT_EQ(bed.lock->coverWindow(), &window) << "leaving keeps the last window";
    screen->show();
    // Sets the count to zero behind the back of a screen that is still shown. The hide that
    // follows would take it to -1 if it were simply subtracted.
    bed.lock->setLockScreenCount(0);
    screen->hide();
    EXPECT_EQ(bed.lock->lockScreenCount(), 0) << "never below nothing";
}

TEST_F(LockScreenViewTest, TheJournalBeneathIsHiddenWhileLockedAndBackAsTheScreenFadesOut)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        look.setReduceMotionOverride(reduced);
        bed.lock->setLocked(true);
        QWidget page;
        page.resize(800, 600);
        auto* journal = new QLineEdit(&page);
        auto* hiddenBefore = new QLineEdit(&page);
        // Hidden by its owner before the lock screen arrives. Unlocking must bring back only what
        // the screen itself hid, so this field tells the two apart.
        hiddenBefore->hide();
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // The layer is a child of the page, as are both fields, which makes them the siblings that
        // the screen covers.
        auto* layer = new OverlayLayer(new LockScreenView(bed.inputs()), &page);
        layer->show();
        EXPECT_TRUE(journal->isHidden());
        EXPECT_TRUE(layer->view()->isVisible());

        // The main window removes the screen as soon as the lock opens.
        bed.lock->setLocked(false);
        // Checked before the layer is hidden or deleted: the journal has to return on the unlock
        // itself so that it is there beneath the fading picture.
        EXPECT_FALSE(journal->isHidden()) << "back as unlocking starts";
        EXPECT_TRUE(hiddenBefore->isHidden()) << "what was hidden before stays hidden";
        layer->hide();
        layer->deleteLater();
        // The fade runs on a separate child of the page, found by its name, so it can outlast the
        // layer, which is already hidden and waiting for deletion.
        auto* fading = page.findChild<QWidget*>(QStringLiteral("journal-lock-screen-fading"));
        ASSERT_NE(fading, nullptr);
        auto* fade = fading->findChild<QVariantAnimation*>();
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->duration(), reduced ? 100 : 220);
        // The picture still lies over the journal while it fades, so mouse events must pass
        // through it.
        EXPECT_TRUE(fading->testAttribute(Qt::WA_TransparentForMouseEvents));
        // A QPointer turns null when its object is destroyed, so the wait proves that the picture
        // was deleted and not merely hidden.
        const QPointer<QWidget> picture(fading);
        ASSERT_TRUE(processEventsUntil([&] { return picture.isNull(); })) << "gone once faded";
    }
}

TEST_F(LockScreenViewTest, TheRecordingLineShowsWhileARecordingIsUnderWay)
{
    show();
    QWidget* place = card().recordingPlace();
    EXPECT_TRUE(place->isHidden());
    const auto* fade = place->findChild<QPropertyAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 200);
    // Finishing counts as under way too: the line stays while a stopped recording is being saved.
    for (const State state : {State::recording, State::paused, State::finishing}) {
        bed.recorder.show(state, 12);
        EXPECT_TRUE(place->isVisible());
    }
    bed.recorder.show(State::idle, 0);
    // Going idle only starts the fade, so the place is still visible here and becomes hidden once
    // the 200 ms have been sought through.
    EXPECT_TRUE(place->isVisible()) << "fading out";
    test::seekAnimations(*view, 200);
    EXPECT_TRUE(place->isHidden());
    EXPECT_EQ(place->layout()->contentsMargins().top(), 20);
}

} // namespace jg
