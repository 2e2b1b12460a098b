/*
 * Exercises the widgets that make up a settings window: the scrolling page, its sections, rows,
 * dividers and menu picker, the status pill, and the rebuild on a change of style. Each test lays
 * out real widgets without putting them on screen, lets the event loop run, and then compares
 * geometry, scroll positions or grabbed pixels with the widgets' own constants and layout
 * functions. The scrolling tests share a tall page and poll until it comes to rest. Palette style,
 * system look and default locale are shared by the whole process, so tests that depend on them set
 * them before building or probing widgets.
 */
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/Restyler.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "support/AnimationFrames.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"

#include <cmath>
#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace jg {

namespace {

// The page's timers never fire early, and Qt fires timers in the order they
// fall due: once a timer started after the page's and due later has fired,
// whatever the page had scheduled has happened.
void waitPastPageTimers(int milliseconds)
{
    // Doubling the delay puts this timer clearly behind one the page has just started: for a page
    // delay of 100 ms it falls due at about 200 ms. Call it right after the action that may have
    // scheduled something.
    bool passed = false;
    QTimer::singleShot(milliseconds * 2, Qt::PreciseTimer, [&passed] { passed = true; });
    ASSERT_TRUE(test::processEventsUntil([&passed] { return passed; }));
}

// Where a view's top and bottom edges lie in the page's visible area.
int topInViewport(const SettingsPage& page, const QWidget& view)
{
    // The result is negative once the view's top has scrolled out above: content at y 100 with the
    // bar at 120 gives -20. mapTo() needs the view to be a descendant of the viewport.
    return view.mapTo(page.viewport(), QPoint(0, 0)).y();
}
int bottomInViewport(const SettingsPage& page, const QWidget& view)
{
    // This is the edge just past the last pixel row, so it can be compared with a height directly.
    // A view at 100 that is 200 high gives 300, flush with the bottom of a viewport 300 high.
    return topInViewport(page, view) + view.height();
}

// A page four windows tall: twelve sections of three rows, the third marked
// "app" and the ninth "advanced"; the window shows about two sections.
struct TallPage {
    TallPage()
    {
        // Indexes count from zero, so 2 and 8 below mark the third and ninth sections. Both lie
        // below the first window's worth of content, and neither is the last, which leaves room to
        // tell a jump from a plain scroll to the end.
        for (int index = 0; index < 12; ++index) {
            auto* section = new SettingsSection(QStringLiteral("Section %1").arg(index), std::nullopt);
            for (int row = 0; row < 3; ++row) {
                section->content()->addWidget(
                    new SettingsRow(QStringLiteral("Row %1").arg(row), new ToggleSwitch({})));
            }
            page.column()->addWidget(section);
            if (index == 2) {
                SettingsPage::setViewId(section, QStringLiteral("app"));
            } else if (index == 8) {
                SettingsPage::setViewId(section, QStringLiteral("advanced"));
            }
        }
        page.resize(560, 300);
        // Has to be set before the page is shown. Qt then runs the normal show and layout steps
        // without a window appearing on the desktop.
        page.setAttribute(Qt::WA_DontShowOnScreen);
    }

    void show()
    {
        // Until the layout has given the bar a range, its maximum is 0 and any value set on it is
        // clamped to 0. Timers of the page may already fire during this wait, so a test that
        // records scroll positions must connect before calling this.
        page.show();
        ASSERT_TRUE(test::processEventsUntil([this] { return bar()->maximum() > 0; })) << "laid out";
    }

    QScrollBar* bar() const { return page.verticalScrollBar(); }
    // Dereferenced without a check, which holds because the constructor gives both ids to
    // sections; an unknown id yields a null pointer.
    QWidget& app() const { return *page.viewWithId(QStringLiteral("app")); }
    QWidget& advanced() const { return *page.viewWithId(QStringLiteral("advanced")); }
    bool restsOnTarget() const
    {
        // No animation counts as stopped, which covers jumps made under reduced motion. The
        // position is checked as well, because before a delayed jump begins there is no running
        // animation either.
        const QPropertyAnimation* jump = page.jumpAnimation();
        return (jump == nullptr || jump->state() == QAbstractAnimation::Stopped) &&
               bottomInViewport(page, advanced()) == page.viewport()->height();
    }

    SettingsPage page;
};

// Installs a look with motion forced on or off for one test.
struct MotionBed {
    // The look is configured before it is installed. Declare the bed ahead of the page in a test:
    // locals are destroyed in reverse order, so the page is gone before the look is taken away.
    explicit MotionBed(bool reduced)
    {
        look.setReduceMotionOverride(reduced);
        StyleEnvironment::setSystemLook(&look);
    }
    // The destructor body runs before the members are destroyed, so the environment's pointer is
    // cleared while the look still exists.
    ~MotionBed() { StyleEnvironment::setSystemLook(nullptr); }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
};

// Adds nothing to its base; it gives the tests their suite name and the English interface that the
// expected strings rely on.
class SettingsChromeTest : public test::EnglishInterfaceTest {};

// MARK: - Page

TEST_F(SettingsChromeTest, TheTokenJumpsToTheTargetsBottomOnlyAboveZeroAndNotBeforeTheDelay)
{
    MotionBed motion(false);
    TallPage tall;
    tall.page.setScrollTarget(QStringLiteral("advanced"));
    tall.show();
    EXPECT_TRUE(tall.bar()->isVisible()) << "a long page shows its scroll bar";
    // No token has been set so far, so a target alone must cause no movement even after the full
    // delay has passed.
    waitPastPageTimers(SettingsPage::jumpDelayMs);
    EXPECT_EQ(tall.bar()->value(), 0) << "token 0 never jumps";

    // 0 → 1 while shown: an eased jump, no sooner than the delay.
    std::optional<qint64> firstMoveAt;
    QElapsedTimer clock;
    // Keeps just the first change, since an eased jump emits many. The page is the context object,
    // so the connection ends with it.
    QObject::connect(tall.bar(), &QScrollBar::valueChanged, &tall.page, [&] {
        if (!firstMoveAt) {
            firstMoveAt = clock.elapsed();
        }
    });
    // Started before the token is raised, so the measured time includes the whole delay. Starting
    // it afterwards could make a correct jump look too early.
    clock.start();
    tall.page.setScrollToken(1);
    ASSERT_TRUE(test::processEventsUntil([&] { return tall.restsOnTarget(); }));
    ASSERT_TRUE(firstMoveAt.has_value());
    EXPECT_GE(*firstMoveAt, SettingsPage::jumpDelayMs);
    ASSERT_NE(tall.page.jumpAnimation(), nullptr);
    EXPECT_EQ(tall.page.jumpAnimation()->duration(), SettingsPage::jumpDurationMs);
    EXPECT_EQ(tall.page.jumpAnimation()->easingCurve().type(), QEasingCurve::OutCubic);
    // The section is shorter than the viewport, so aligning its bottom leaves space above it.
    // Aligning its top would give exactly 0.
    EXPECT_GT(topInViewport(tall.page, tall.advanced()), 0) << "the bottom is brought up, not the top";

    // The user scrolls back up; 1 → 2 jumps again.
    tall.bar()->setValue(0);
    // The bar was put back to 0 first, so the wait below cannot be satisfied by the resting place
    // of the previous jump.
    tall.page.setScrollToken(2);
    ASSERT_TRUE(test::processEventsUntil([&] { return tall.restsOnTarget(); }));

    // The same token again is no request.
    tall.bar()->setValue(0);
    tall.page.setScrollToken(2);
    // Proving that nothing happens needs a wait past the delay; checking at once would pass even
    // if a jump were pending.
    waitPastPageTimers(SettingsPage::jumpDelayMs);
    EXPECT_EQ(tall.bar()->value(), 0);
}

TEST_F(SettingsChromeTest, EveryShowingWithATokenAboveZeroJumpsAndTheJumpWinsOverTheStart)
{
    MotionBed motion(false);
    TallPage tall;
    // Raised before the page was ever shown, as a notice does before it
    // opens the window.
    tall.page.setStartAt(QStringLiteral("app"));
    tall.page.setScrollTarget(QStringLiteral("advanced"));
    tall.page.setScrollToken(1);
    QList<int> positions;
    // Connected before the page is shown, because the move to the start may already happen while
    // show() is processing events.
    QObject::connect(tall.bar(), &QScrollBar::valueChanged, &tall.page,
                     [&](int value) { positions.append(value); });
    tall.show();
    // Measured against the scrolled content rather than the viewport, so the figure does not
    // change with scrolling. It equals the bar value that brings the section's top to the
    // viewport's top.
    const int appAtTop = tall.app().mapTo(tall.page.widget(), QPoint(0, 0)).y();
    ASSERT_TRUE(test::processEventsUntil([&] { return tall.restsOnTarget(); }));
    ASSERT_FALSE(positions.isEmpty());
    EXPECT_EQ(positions.first(), appAtTop) << "the start comes first";

    // Hidden, scrolled away and shown again: the same token jumps again.
    tall.page.hide();
    // Moved away while hidden, so that resting on the target again proves a new jump and not a
    // position kept from the first showing.
    tall.bar()->setValue(0);
    tall.page.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return tall.restsOnTarget(); }));
}

TEST_F(SettingsChromeTest, UnderReducedMotionTheJumpLandsInPlaceWithoutAnAnimation)
{
    MotionBed motion(true);
    TallPage tall;
    tall.page.setScrollTarget(QStringLiteral("advanced"));
    tall.page.setScrollToken(1);
    tall.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return tall.restsOnTarget(); }));
    // The motion setting is what differs here: the target is reached, yet no animation object was
    // ever created, whereas the same request with motion allowed leaves one behind.
    EXPECT_EQ(tall.page.jumpAnimation(), nullptr);
}

TEST_F(SettingsChromeTest, TheStartPutsItsViewAtTheTopOnceAndUnknownIdsDoNothing)
{
    {
        TallPage tall;
        tall.page.setStartAt(QStringLiteral("app"));
        tall.show();
        // Exactly 0 is reachable because nine sections follow this one. A view near the end of the
        // page could not be scrolled to the top.
        ASSERT_TRUE(test::processEventsUntil([&] { return topInViewport(tall.page, tall.app()) == 0; }));
        EXPECT_EQ(tall.page.jumpAnimation(), nullptr) << "the start does not animate";

        // Only the first showing starts there.
        tall.page.hide();
        // Leaves the start position by hand; if the second showing applied the start again, the
        // bar would move off 0 within the wait.
        tall.bar()->setValue(0);
        tall.page.show();
        waitPastPageTimers(SettingsPage::startDelayMs);
        EXPECT_EQ(tall.bar()->value(), 0);
    }
    {
        // Both ids are unknown while the token is above zero, so the start and the jump are each
        // requested and each must leave the bar alone.
        TallPage tall;
        tall.page.setStartAt(QStringLiteral("nowhere"));
        tall.page.setScrollTarget(QStringLiteral("elsewhere"));
        tall.page.setScrollToken(1);
        tall.show();
        waitPastPageTimers(SettingsPage::jumpDelayMs);
        EXPECT_EQ(tall.bar()->value(), 0);
        EXPECT_EQ(tall.page.viewWithId(QStringLiteral("nowhere")), nullptr);
    }
}

// MARK: - Sections and rows

TEST_F(SettingsChromeTest, ASectionStacksTitleCardAndFooterAndLeavesNoGapForAMissingTitle)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* column = new QVBoxLayout(&window);
    const QString footer =
        QStringLiteral("Recordings stay on this computer until you turn sync on. The shortcut "
                       "works in every app. Nothing you have already recorded changes.");
    auto* titled = new SettingsSection(QStringLiteral("Recording"), footer);
    auto* bare = new SettingsSection(std::nullopt, std::nullopt);
    titled->content()->addWidget(new SettingsRow(QStringLiteral("Sound"), new ToggleSwitch({})));
    bare->content()->addWidget(new SettingsRow(QStringLiteral("Sound"), new ToggleSwitch({})));
    column->addWidget(titled);
    column->addWidget(bare);
    // Narrow on purpose, so that the footer has to wrap over several lines.
    window.resize(260, 400);
    window.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(bare->card()->y(), 0);
    EXPECT_EQ(bare->card()->height(), bare->height()) << "no room kept for a footer";
    // Positions are relative to the parent, so the card sits below the title's height plus one
    // spacing. The untitled section above has its card at 0, without even the spacing.
    EXPECT_EQ(titled->card()->y(), titled->titleLabel()->height() + SettingsSection::partSpacing);
    EXPECT_EQ(titled->shownTitle(), QStringLiteral("RECORDING"));

    // The footer wraps over as many lines as it needs and is shown whole.
    const QLabel& shown = *titled->footerLabel();
    EXPECT_EQ(titled->footer(), footer);
    // QRect::bottom() is the last row inside the rectangle, hence the added 1: a card at y 20 and
    // 50 high has bottom 69, and the spacing is counted from 70.
    EXPECT_EQ(shown.y(), titled->card()->geometry().bottom() + 1 + SettingsSection::partSpacing);
    EXPECT_GT(shown.height(), 3 * shown.fontMetrics().height());
    EXPECT_GE(shown.height(), shown.heightForWidth(shown.width()));
    EXPECT_LE(shown.geometry().bottom(), titled->height() - 1);

    // The card: radius 10, no shadow, page elevation.
    EXPECT_EQ(static_cast<PaperCard*>(titled->card())->look(),
              (PaperCard::Look{SettingsSection::cardRadius, false, PaperElevation::page}));
}

TEST_F(SettingsChromeTest, TheSectionTitleIsUpperCasedInTheInterfacesLocaleNotTheDefaultOne)
{
    // A default-constructed QLocale copies the current default, which is what gets restored. That
    // happens before the expectations, so a failing one cannot leave Turkish set for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Built while Turkish is the default, where "i" upper-cases to "İ"; casing by the default
    // locale would therefore show in the title.
    SettingsSection section(QStringLiteral("wi-fi items"), std::nullopt);
    QLocale::setDefault(before);
    EXPECT_EQ(section.shownTitle(), QStringLiteral("WI-FI ITEMS")) << "no dotted capital I";
    EXPECT_EQ(section.shownTitle(), ICUText::upperCased(QStringLiteral("wi-fi items"), L10n::localeId()));
}

TEST_F(SettingsChromeTest, ADividerDrawsOneRuleLineAcrossTheCard)
{
    Palette::setStyle(AppStyle::paper);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    // Pins the window to the light scheme, matching the false passed to resolve() in the expected
    // colours.
    StyleEnvironment::setColorScheme(&window, ColorScheme::light);
    auto* column = new QVBoxLayout(&window);
    auto* section = new SettingsSection(std::nullopt, std::nullopt);
    auto* divider = new SettingsDivider;
    section->content()->addWidget(new SettingsRow(QStringLiteral("One"), new ToggleSwitch({})));
    section->content()->addWidget(divider);
    section->content()->addWidget(new SettingsRow(QStringLiteral("Two"), new ToggleSwitch({})));
    column->addWidget(section);
    window.resize(300, 200);
    window.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(divider->height(), 1);
    // The padding is taken off once on each side, so the rule spans the content width and not the
    // card's outer edge.
    EXPECT_EQ(divider->width(), section->card()->width() - 2 * SettingsSection::contentPadding);
    // At scale 1.0 one widget unit is one picture pixel, so points mapped to the window can be
    // used as pixel coordinates.
    const QImage picture = test::grabbed(window, 1.0, Qt::white);
    const QPoint middle = divider->mapTo(&window, QPoint(divider->width() / 2, 0));
    EXPECT_EQ(picture.pixelColor(middle).rgb(), Palette::rule().resolve(AppStyle::paper, false).rgb());
    // Two pixels further down the card's own colour must be back, which shows that the rule is a
    // thin line and not a filled band.
    EXPECT_EQ(picture.pixelColor(middle + QPoint(0, 2)).rgb(),
              Palette::paper().resolve(AppStyle::paper, false).rgb());
}

TEST_F(SettingsChromeTest, TheControlStaysAtTheTrailingEdgeWhateverTheLabel)
{
    // Three cases: a label that fits, one that has to wrap, and one without a break point that is
    // wider than the row.
    const QString labels[] = {
        QStringLiteral("Sound"),
        QStringLiteral(
            "Keep the recording panel above every other window while a recording runs, also in full "
            "screen and on every desktop"),
        QStringLiteral("Averyveryverylongwordwithoutanyplacetobreakitthatisfarwiderthantherow"),
    };
    for (const QString& label : labels) {
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        auto* column = new QVBoxLayout(&window);
        // Without margins the row spans the full window width, and the stretch added below takes
        // up the spare height instead of the row.
        column->setContentsMargins(0, 0, 0, 0);
        auto* control = new ToggleSwitch({});
        auto* row = new SettingsRow(label, control);
        column->addWidget(row);
        column->addStretch();
        window.resize(280, 300);
        window.show();
        QCoreApplication::processEvents();

        // QRect::right() is the last column inside, so in a row 280 wide a control flush with the
        // edge has right 279.
        EXPECT_EQ(control->geometry().right(), row->width() - 1) << label.toStdString();
        EXPECT_EQ(control->size(), control->sizeHint()) << label.toStdString();
        // Counts the free columns between the two: a label ending at column 199 and a control
        // starting at 210 leave 200 to 209, which is 10.
        EXPECT_GE(control->x() - row->labelView()->geometry().right() - 1, SettingsRow::minimumSpace)
            << label.toStdString();
        EXPECT_EQ(row->labelView()->x(), 0);
    }
}

TEST_F(SettingsChromeTest, ThePickerShowsTheCallersWordingAndKeepsItsSize)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* column = new QVBoxLayout(&window);
    auto* picker = new SettingsMenuPicker(QStringLiteral("Spoken language"));
    picker->addOption(QStringLiteral("Automatic"), QStringLiteral("auto"));
    picker->addOption(QStringLiteral("English"), QStringLiteral("en"));
    // The face says what the caller says, even when it names another option.
    picker->setSelection(QStringLiteral("en"));
    // Set after the selection, so the face is known to keep the caller's words although "English"
    // is the selected option.
    picker->setLabel(QStringLiteral("Auto"));
    column->addWidget(new SettingsRow(QStringLiteral("Spoken language"), picker));
    window.resize(500, 80);
    window.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(picker->label(), QStringLiteral("Auto"));
    EXPECT_EQ(picker->selection(), QVariant(QStringLiteral("en")));
    // Qt keeps ownership of the returned interface, so it must not be deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Spoken language: Auto"));
    EXPECT_EQ(picker->size(), picker->sizeHint()) << "never stretched by a wide row";
    // Computed from the text and font alone, so the face's parts can be checked without asking the
    // widget where it painted them.
    const SettingsMenuPicker::Layout face =
        SettingsMenuPicker::layout(QStringLiteral("Auto"), picker->font());
    EXPECT_GE(face.text.width(), picker->fontMetrics().horizontalAdvance(QStringLiteral("Auto")));
    EXPECT_GT(face.chevron.left(), face.text.right()) << "the menu indicator follows the words";

    // The label in ink: the face's darkest pixels are ink.
    const QImage picture = test::grabbed(*picker, 1.0, Palette::paper().resolve(false));
    // Smoothed glyph edges blend with the paper, so an exact match is expected from at least one
    // fully covered pixel. The scan stops at the text's right edge to keep the chevron from
    // counting.
    bool inkFound = false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < int(face.text.right()); ++x) {
            inkFound = inkFound || picture.pixelColor(x, y).rgb() == Palette::ink().resolve(false).rgb();
        }
    }
    EXPECT_TRUE(inkFound);

    QVariant chosen;
    QObject::connect(picker, &SettingsMenuPicker::chosen,
                     [&chosen](const QVariant& value) { chosen = value; });
    // Triggers the first option, "auto", while "en" is selected, so both the signal and the
    // selection have to change. The face must not turn into the option's own title, "Automatic".
    picker->options().first()->trigger();
    EXPECT_EQ(chosen, QVariant(QStringLiteral("auto")));
    EXPECT_EQ(picker->selection(), QVariant(QStringLiteral("auto")));
    EXPECT_EQ(picker->label(), QStringLiteral("Auto")) << "the caller rewords the face";
}

// MARK: - Status pill

TEST_F(SettingsChromeTest, StatusesAreEqualByCaseAndText)
{
    using Status = StatusPill::Status;
    // The first two rows each vary one part, the case or the text, and the last two vary none. A
    // running check is built without a text, so two of them are equal.
    const struct {
        Status left;
        Status right;
        bool equal;
    } cases[] = {
        {Status::works(QStringLiteral("a")), Status::failed(QStringLiteral("a")), false},
        {Status::works(QStringLiteral("a")), Status::works(QStringLiteral("b")), false},
        {Status::failed(QStringLiteral("a")), Status::failed(QStringLiteral("a")), true},
        {Status::testing(), Status::testing(), true},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.left == row.right, row.equal)
            << row.left.text.toStdString() << " / " << row.right.text.toStdString();
    }
}

TEST_F(SettingsChromeTest, ASuccessStaysOneLineOnItsCapsuleAndAFailureWraps)
{
    const QString longText =
        QStringLiteral("Connected to the bucket journal-archive-2026 in the eu-central-1 region "
                       "with the access key you entered");
    // Each in a column 200 wide.
    const auto shownInColumn = [](QWidget& window, StatusPill* pill) {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(pill);
        column->addStretch();
        window.resize(200, 400);
        window.show();
        QCoreApplication::processEvents();
    };
    QWidget worksWindow;
    auto* works = new StatusPill;
    works->setStatus(StatusPill::Status::works(longText));
    shownInColumn(worksWindow, works);
    QWidget failedWindow;
    auto* failed = new StatusPill;
    failed->setStatus(StatusPill::Status::failed(longText));
    shownInColumn(failedWindow, failed);

    // Asked for 200, the width of the column, so that the single line below holds even though the
    // text does not fit.
    const StatusPill::Layout success = StatusPill::layout(works->status(), 200);
    ASSERT_TRUE(success.capsule.has_value());
    EXPECT_EQ(success.capsule->height(), 22);
    EXPECT_EQ(success.horizontalPadding, 10);
    EXPECT_DOUBLE_EQ(success.capsuleOpacity, 0.13);
    EXPECT_EQ(success.lines, 1);
    EXPECT_EQ(works->symbol(), QStringLiteral("checkmark"));
    EXPECT_FALSE(works->hasHeightForWidth());
    EXPECT_EQ(works->height(), 22);
    // The capsule's width can be fractional while a widget's cannot; rounding up, say 431.2 to
    // 432, keeps its right end from being cut off.
    EXPECT_EQ(works->width(), int(std::ceil(success.capsule->width()))) << "kept whole at its ideal width";
    EXPECT_GT(works->width(), 200);
    EXPECT_EQ(works->findChild<ChipView*>()->text(), longText);

    const StatusPill::Layout failure = StatusPill::layout(failed->status(), 200);
    EXPECT_FALSE(failure.capsule.has_value());
    EXPECT_GE(failure.lines, 3);
    EXPECT_EQ(failed->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(failed->width(), 200);
    EXPECT_GE(failed->height(), failed->heightForWidth(200));
    // A success is 22 high, so a wrapped failure has to exceed 44.
    EXPECT_GT(failed->height(), 2 * works->height()) << "all its lines shown";
    // isVisibleTo() asks whether the chip would show along with its parent, so it tests the chip's
    // own hidden state.
    EXPECT_FALSE(failed->findChild<ChipView*>()->isVisibleTo(failed));
}

TEST_F(SettingsChromeTest, ARunningCheckShowsASpinnerAndChecking)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* pill = new StatusPill(&window);
    // A success is shown first so that its chip and symbol have to be cleared when the check
    // starts, not merely be absent from a new pill.
    pill->setStatus(StatusPill::Status::works(QStringLiteral("Works")));
    pill->setStatus(StatusPill::Status::testing());
    window.show();

    EXPECT_EQ(pill->shownText(), QStringLiteral("Checking…"));
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("Checking…"));
    EXPECT_TRUE(pill->symbol().isEmpty());
    EXPECT_TRUE(pill->findChild<SpinnerView*>()->isVisibleTo(pill));
    EXPECT_FALSE(pill->findChild<ChipView*>()->isVisibleTo(pill));
    const StatusPill::Layout parts = StatusPill::layout(pill->status(), 300);
    ASSERT_TRUE(parts.spinner.has_value());
    EXPECT_EQ(parts.text.left() - parts.spinner->right(), StatusPill::testingSpacing);
}

// MARK: - Style

TEST_F(SettingsChromeTest, ARestyledPageRepaintsItsBackgroundAndCardsAtOnce)
{
    Palette::setStyle(AppStyle::paper);
    SettingsSection* section = nullptr;
    // The builder stores the new section through the captured reference each time it runs. After a
    // rebuild the variable therefore points into the current subtree and not to a section of the
    // old one.
    Restyler restyler(AppStyle::paper, [&section] {
        auto* page = new SettingsPage;
        section = new SettingsSection(QStringLiteral("General"), std::nullopt);
        section->content()->addWidget(new SettingsRow(QStringLiteral("Sound"), new ToggleSwitch({})));
        page->column()->addWidget(section);
        return page;
    });
    StyleEnvironment::setColorScheme(&restyler, ColorScheme::light);
    restyler.setAttribute(Qt::WA_DontShowOnScreen);
    restyler.resize(400, 300);
    restyler.show();
    QCoreApplication::processEvents();

    // Captures by reference, so each call reads the section of the latest build. The point at (4,
    // 4) lies in the page's margin beside the cards, and the one on the card is centred
    // horizontally to stay clear of the rounded corners.
    const auto probe = [&](AppStyle style) {
        const QImage picture = test::grabbed(restyler);
        const QPoint onCard = section->card()->mapTo(&restyler, QPoint(section->card()->width() / 2, 4));
        EXPECT_EQ(picture.pixelColor(4, 4).rgb(), Palette::paperDeep().resolve(style, false).rgb())
            << AppStyles::rawValue(style).toStdString();
        EXPECT_EQ(picture.pixelColor(onCard).rgb(), Palette::paper().resolve(style, false).rgb())
            << AppStyles::rawValue(style).toStdString();
    };
    probe(AppStyle::paper);

    // As the window does on a change of style: the palette first, then the
    // subtree is built afresh.
    Palette::setStyle(AppStyle::midnight);
    restyler.setStyle(AppStyle::midnight);
    // Lets the rebuilt subtree be laid out before the probe maps a point on its card.
    QCoreApplication::processEvents();
    probe(AppStyle::midnight);
    // The palette's style outlives the test, so it is put back for those that run later.
    Palette::setStyle(AppStyle::paper);
}

} // namespace

} // namespace jg
