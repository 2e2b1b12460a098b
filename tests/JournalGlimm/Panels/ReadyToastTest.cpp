// The "Entry ready" toast: its window, its countdowns on a fake clock, the
// pointer holding it, and what its card and close button do.
#include "JournalGlimm/Panels/ReadyToast.h"

#include "JournalGlimm/Panels/FloatingPanel.h"
#include "JournalGlimm/Panels/ToastView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"
#include "support/PixelProbes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>

namespace jg {

namespace {

using test::FakeClock;
using test::processEventsUntil;

// Follows a toast from its appearance in the corner to the deletion of its window. Two kinds of
// time are at work: countdowns run on the fake clock and move only when a test advances it, while
// slides and fades need the event loop, so tests wait for those. Pointer events are sent straight
// to the widgets, and each toast's open action writes its text to a list. Where a window is
// expected to vanish, a QPointer watches it, since it turns null on deletion.
class ReadyToastTest : public test::EnglishInterfaceTest {
protected:
    ReadyToastHost::Toast toast(const QString& body)
    {
        // The text is captured by value, so the list later tells which toast was opened even after
        // the toast is gone.
        return {QStringLiteral("Your entry is ready"), body, GlimmCharacter::luna, DecorationLevel::playful,
                [this, body] {
                    m_opened.append(body);
                }};
    }

    // The pointer enters or leaves `target`: the card unless told otherwise.
    static void pointer(FloatingPanel* panel, bool inside, QWidget* target = nullptr)
    {
        // The receiver matters: the card's content holds the toast, the panel window around it
        // does not.
        QWidget* receiver = target != nullptr ? target : panel->content();
        if (inside) {
            QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
            QApplication::sendEvent(receiver, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(receiver, &leave);
        }
    }

    // The cast is unchecked and fits only panels made by ReadyToast, whose content is a ToastView.
    static ToastView* view(FloatingPanel* panel) { return static_cast<ToastView*>(panel->content()); }

    // Must stay above m_toast, which is initialised from it.
    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>();
    ReadyToast m_toast{m_clock};
    QStringList m_opened;
};

TEST_F(ReadyToastTest, TheToastIsAFloatingPanelInTheTopRightCornerThatTakesNoFocus)
{
    m_toast.show(toast(QStringLiteral("Morning walk")));
    FloatingPanel* panel = m_toast.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->cardRect().size(), QSize(340, 76));
    const Qt::WindowFlags flags = panel->windowFlags();
    for (const Qt::WindowType flag :
         {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus}) {
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    }
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
    const QRect area = FloatingPanel::screenArea(QGuiApplication::primaryScreen());
    // The card keeps 16 px from the right edge and 12 from the top. QRect::right() is one short of
    // the edge, hence the + 1: an area from 0 to 799 puts the card at 800 - 340 - 16 = 444.
    EXPECT_EQ(panel->restingCard(), QRect(area.right() + 1 - 340 - 16, area.top() + 12, 340, 76));
    EXPECT_EQ(FloatingPanel::placement(QSize(340, 76), QRect()), QPoint(0, 0)) << "no screen: the origin";
    ASSERT_TRUE(processEventsUntil([&] { return panel->pos() == panel->target(); }))
        << "it slides into place";
}

TEST_F(ReadyToastTest, TheCardCastsASoftShadowInASeeThroughFrameThatStaysOnTheScreen)
{
    // Offscreen windows are images with an alpha channel, as on a
    // compositing desktop.
    m_toast.show(toast(QStringLiteral("Morning walk")));
    FloatingPanel* panel = m_toast.panel();
    ASSERT_TRUE(panel->castsShadow());
    const QMargins frame = FloatingPanel::shadowMargins();
    EXPECT_EQ(panel->size(), QSize(340, 76).grownBy(frame));
    EXPECT_EQ(panel->cardRect().topLeft(), QPoint(frame.left(), frame.top()));
    const QRect area = FloatingPanel::screenArea(QGuiApplication::primaryScreen());
    // The target is the corner of the whole window, frame included. The frame can therefore be at
    // most 12 px deep above the card and 16 px to its right.
    EXPECT_TRUE(area.contains(QRect(panel->target(), panel->size())))
        << "the shadow fits between the card and the screen's edges";

    const QRect card = panel->cardRect();
    // bottom() is the card's last row of pixels, so this point lies in the fourth row below it,
    // within the shadow.
    const QPoint underCard(card.center().x(), card.bottom() + 4);
    int shadowAlpha[2] = {};
    for (const bool dark : {false, true}) {
        const QImage image = test::painted(*panel, dark);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the frame's corner is clear; dark " << dark;
        EXPECT_EQ(qAlpha(image.pixel(card.center())), 255) << "the card is opaque; dark " << dark;
        shadowAlpha[dark ? 1 : 0] = qAlpha(image.pixel(underCard));
        EXPECT_GT(shadowAlpha[dark ? 1 : 0], 0) << "a shadow lies under the card; dark " << dark;
        EXPECT_LT(shadowAlpha[dark ? 1 : 0], 255) << "and it is soft; dark " << dark;
    }
    EXPECT_GT(shadowAlpha[1], shadowAlpha[0]) << "deeper on a dark desktop";
}

TEST_F(ReadyToastTest, WithReducedMotionTheToastComesAndGoesInPlace)
{
    // Neither the desktop's settings nor the application's palette is involved; the override alone
    // decides about motion.
    SystemLook look({.followsDesktop = false, .setsApplicationPalette = false});
    look.setReduceMotionOverride(true);
    StyleEnvironment::setSystemLook(&look);
    m_toast.show(toast(QStringLiteral("Morning walk")));
    const QPointer<FloatingPanel> panel = m_toast.panel();
    // Checked before any event runs, so the panel must be put in its place at once instead of
    // sliding there.
    EXPECT_EQ(panel->pos(), panel->target());
    m_toast.dismiss();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->pos(), panel->target()) << "it fades where it stands";
    EXPECT_TRUE(processEventsUntil([&] { return panel.isNull(); }));
    // The look is a local object and must be unset before it goes out of scope. The test uses no
    // ASSERT, so this line is reached even after a failure.
    StyleEnvironment::setSystemLook(nullptr);
}

TEST_F(ReadyToastTest, TheToastGoesAfterSevenSecondsAndItsWindowAfterTheFade)
{
    m_toast.show(toast(QStringLiteral("Morning walk")));
    const QPointer<FloatingPanel> panel = m_toast.panel();
    m_clock->advance(6.9);
    EXPECT_TRUE(m_toast.isShowing());
    // Completes the seven seconds. The window still exists at this point; it goes once the fade
    // has run in the event loop.
    m_clock->advance(0.1);
    EXPECT_FALSE(m_toast.isShowing()) << "not showing from the moment the fade begins";
    ASSERT_TRUE(processEventsUntil([&] { return panel.isNull(); }));
}

TEST_F(ReadyToastTest, ThePointerHoldsTheToastAndLeavingGivesItThreeSeconds)
{
    m_toast.show(toast(QStringLiteral("Morning walk")));
    FloatingPanel* panel = m_toast.panel();
    // Sent to the window itself and not to its content, as when the pointer is over the shadow.
    pointer(panel, true, panel);
    EXPECT_TRUE(m_toast.isCountingDown()) << "the shadow around the card does not hold it";
    pointer(panel, true);
    // Far beyond seven seconds: hovering stops the countdown altogether instead of making it
    // longer.
    m_clock->advance(60);
    EXPECT_TRUE(m_toast.isShowing());
    EXPECT_FALSE(m_toast.isCountingDown());

    pointer(panel, false);
    // The three seconds start when the pointer leaves, whatever was left of the first seven.
    m_clock->advance(2.9);
    EXPECT_TRUE(m_toast.isShowing());
    m_clock->advance(0.1);
    EXPECT_FALSE(m_toast.isShowing());
}

TEST_F(ReadyToastTest, ClosingWhileHoveredLeavesNothingForTheLaterLeave)
{
    m_toast.show(toast(QStringLiteral("Morning walk")));
    FloatingPanel* panel = m_toast.panel();
    pointer(panel, true);
    view(panel)->closeButton()->click();
    EXPECT_FALSE(m_toast.isShowing());
    // The pointer still works because the window outlives the click until its fade is done. A real
    // leave event can arrive in that time too, and it must not start a new countdown.
    pointer(panel, false);
    EXPECT_FALSE(m_toast.isCountingDown());
    EXPECT_TRUE(m_opened.isEmpty()) << "the close button opens nothing";
}

TEST_F(ReadyToastTest, ASecondToastReplacesTheFirstAndCountsFromSevenSeconds)
{
    m_toast.show(toast(QStringLiteral("First")));
    const QPointer<FloatingPanel> first = m_toast.panel();
    m_clock->advance(5);
    m_toast.show(toast(QStringLiteral("Second")));
    FloatingPanel* second = m_toast.panel();
    // The first window is still fading, so both objects exist and different addresses really mean
    // different panels.
    ASSERT_NE(second, first.data());
    EXPECT_EQ(view(second)->content().message, QStringLiteral("Second"));
    EXPECT_TRUE(first->isRetiring());

    // The old toast's pointer events no longer count.
    pointer(first, false);
    // The second toast gets its own seven seconds, not the two the first had left.
    m_clock->advance(6.9);
    EXPECT_EQ(m_toast.panel(), second);
    m_clock->advance(0.1);
    EXPECT_FALSE(m_toast.isShowing());
    ASSERT_TRUE(processEventsUntil([&] { return first.isNull(); }));
}

TEST_F(ReadyToastTest, ClickingTheCardOpensTheEntryAndTakesTheToastAway)
{
    m_toast.show(toast(QStringLiteral("Morning walk")));
    FloatingPanel* panel = m_toast.panel();
    // Its margin, away from the text, opens it too.
    QTest::mouseClick(view(panel), Qt::LeftButton, {}, QPoint(4, 70));
    // Exactly one entry: the click must not open it twice.
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("Morning walk")});
    EXPECT_FALSE(m_toast.isShowing());
    EXPECT_FALSE(m_toast.isCountingDown());

    m_toast.dismiss();
    EXPECT_FALSE(m_toast.isShowing()) << "dismissing with no toast is harmless";
}

TEST_F(ReadyToastTest, TheCardReadsAsTitleAndNameAndShowsTheFigureOfItsDecoration)
{
    ToastView card({QStringLiteral("Your entry is ready"), QStringLiteral("Morning walk"), std::nullopt,
                    DecorationLevel::calm},
                   {}, {}, m_clock);
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Your entry is ready. Morning walk"));
    EXPECT_EQ(card.mascot(), nullptr);

    using Figure = ToastView::Figure;
    // Minimal decoration wins over a companion and gives the plain pencil. Otherwise a companion
    // gives the mascot, and no companion the pencil with a sparkle.
    const struct {
        std::optional<GlimmCharacter> companion;
        DecorationLevel decoration;
        Figure figure;
    } cases[] = {
        {GlimmCharacter::luna, DecorationLevel::playful, Figure::mascot},
        {GlimmCharacter::pip, DecorationLevel::calm, Figure::mascot},
        {std::nullopt, DecorationLevel::playful, Figure::pencilWithSparkle},
        {std::nullopt, DecorationLevel::calm, Figure::pencilWithSparkle},
        {GlimmCharacter::luna, DecorationLevel::minimal, Figure::pencil},
        {std::nullopt, DecorationLevel::minimal, Figure::pencil},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToastView::figure(c.companion, c.decoration), c.figure);
    }

    const ToastView::Layout parts = ToastView::layout();
    EXPECT_EQ(parts.figureSlot, QRectF(12, 10, 52, 56));
    // Mascot and slot share the centre (38, 38): 6 + 32 and 2 + 36 for the mascot, 12 + 26 and 10
    // + 28 for the slot. It reaches 6 px past the slot at the sides and 8 px above and below.
    EXPECT_EQ(parts.mascot, QRectF(6, 2, 64, 72)) << "the mascot overhangs its room";
    EXPECT_EQ(parts.close, QRectF(316, 8, 16, 16));
    // The close button starts at 316, which leaves a gap of 6 px.
    EXPECT_EQ(parts.message.right(), 310) << "the text keeps clear of the close button";
}

} // namespace

} // namespace jg
