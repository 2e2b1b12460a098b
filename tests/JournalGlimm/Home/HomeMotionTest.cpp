// Each moving change of the home page, pictured at its start, half-way and
// at its end: the picture half-way is neither, unless motion is reduced,
// when the change is whole at once.
#include "JournalGlimm/Home/DayStar.h"
#include "JournalGlimm/Home/HomeContext.h"
#include "JournalGlimm/Home/HomeDayHeader.h"
#include "JournalGlimm/Home/HomeHint.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/Home/LongRecordingChip.h"
#include "JournalGlimm/Home/RecordArea.h"
#include "JournalGlimm/Home/RecordingClock.h"
#include "JournalGlimm/Home/RecordingPanel.h"
#include "JournalGlimm/Mascot/GlimmSpeechBubble.h"
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/ChipView.h"
#include "support/AnimationFrames.h"
#include "support/EnglishInterface.h"
#include "support/HomeTestBed.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <QPushButton>

namespace jg {

namespace {

// One moving change: the view it happens in, what it does, and the part of
// the view that moves.
struct MovingChange {
    // Owns the view. The functions below keep plain references into it; moving the struct moves
    // only the pointer and not the widget, so those references hold for as long as the struct
    // lives.
    std::unique_ptr<QWidget> view;
    std::function<void()> change;
    // Asked anew for each frame, after the animations are set to that frame's time, so a region
    // may follow a widget whose place the change or the motion alters.
    std::function<QRect()> region;
};

struct MotionCase {
    // Goes into the trace of a failed check, where it tells which change and which of the two
    // motion settings was running.
    const char* name;
    // Milliseconds into the motion where it is plainly under way.
    int middle;
    // Must leave the bed and the view just before the change, with `change` and `region` filled
    // in. It is called once for each motion setting, with a new bed each time.
    std::function<MovingChange(test::HomeTestBed&)> make;
};

// The part of `widget` in the coordinates of `view`.
QRect regionOf(const QWidget* widget, const QWidget& view)
{
    // `mapTo` needs `view` to be an ancestor of `widget`, however many levels up; `geometry()`
    // alone would give the place within the direct parent.
    return QRect(widget->mapTo(&view, QPoint(0, 0)), widget->size());
}

std::unique_ptr<QWidget> shown(std::unique_ptr<QWidget> view)
{
    test::HomeTestBed::show(*view);
    return view;
}

// The home page, on a running recording when `recording`.
MovingChange homePage(test::HomeTestBed& bed, bool recording)
{
    // The model comes first because the recording and the page both need it. A recording is
    // started before the page is built, so the page opens on the recording panel and has no change
    // of panel behind it.
    bed.makeModel();
    if (recording) {
        bed.startRecording();
    }
    auto view = std::make_unique<HomeView>(bed.model->homeContext());
    view->resize(760, 720);
    // The change and the region stay empty here, and the case must fill them in: calling an empty
    // `std::function` throws.
    return {shown(std::move(view)), {}, {}};
}

// The panel slot, with the wave reaching above it.
std::function<QRect()> panelSlotOf(QWidget& view)
{
    // The rows are read at each call, not when the function is made. The cast holds only for a
    // view made by `homePage`.
    return [&view] {
        return static_cast<HomeView&>(view).rows().panelSlot.adjusted(0, -RecordingPanel::waveOverlap, 0, 0);
    };
}

// A running recording with the panel alone, without the page around it. `arguments` are handed to
// the model, which lets a case set its own recording limits.
MovingChange recordingPanel(test::HomeTestBed& bed, const QStringList& arguments = {})
{
    bed.makeModel(arguments);
    bed.startRecording();
    const HomeContext home = bed.model->homeContext();
    auto panel = std::make_unique<RecordingPanel>(home.recording, home.clock, home.recordingActions,
                                                  new HomeHint(home), [] {});
    return {shown(std::move(panel)), {}, {}};
}

MovingChange recordArea(test::HomeTestBed& bed, const RecordArea::Inputs& inputs)
{
    bed.makeModel();
    return {
        shown(std::unique_ptr<QWidget>(HomeView::makeRecordArea(bed.model->homeContext(), inputs))), {}, {}};
}

// One builder for both directions of the star: the header starts with `hasEntry`, and the change
// turns just that flag round while the date and the last input stay the same.
MovingChange dayHeader(bool hasEntry)
{
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime date(QDate(2025, 3, 5), QTime(12, 0), utc);
    auto header = std::make_unique<HomeDayHeader>(HomeDayHeader::Inputs{date, hasEntry, true}, utc);
    MovingChange motion{shown(std::move(header)), {}, {}};
    auto& view = static_cast<HomeDayHeader&>(*motion.view);
    // The date and the flag are copied because the change runs after this function has returned.
    // The header may be held by reference, since it lives on the heap and is owned by the returned
    // struct.
    motion.change = [&view, date, hasEntry] {
        view.setInputs({date, !hasEntry, true});
    };
    motion.region = [&view] {
        return view.star()->geometry();
    };
    return motion;
}

// Each `middle` has to lie inside its motion: the test fails when the longest animation ends at or
// before it. A motion that is made shorter may therefore need a smaller number here.
const MotionCase cases[] = {
    {"the recording panel fades in over the idle panel", 120,
     [](test::HomeTestBed& bed) {
         MovingChange motion = homePage(bed, false);
         auto& view = static_cast<HomeView&>(*motion.view);
         // The page is refreshed directly, so its animations exist as soon as the change returns
         // and can be measured and set to a time without running the event loop.
         motion.change = [&bed, &view] {
             bed.startRecording();
             view.refresh();
         };
         motion.region = panelSlotOf(view);
         return motion;
     }},
    {"the idle panel fades back when the recording is thrown away", 120,
     [](test::HomeTestBed& bed) {
         MovingChange motion = homePage(bed, true);
         auto& home = static_cast<HomeView&>(*motion.view);
         motion.change = [&bed, &home] {
             bed.model->discardRecording();
             home.refresh();
         };
         motion.region = panelSlotOf(home);
         return motion;
     }},
    {"the mascot's stage fades in with its companion", 120,
     [](test::HomeTestBed& bed) {
         MovingChange motion = recordArea(bed, {});
         auto& area = static_cast<RecordArea&>(*motion.view);
         motion.change = [&area] {
             // The area was made with default inputs, so the companion is the one input that
             // differs and the fade has a single cause.
             area.setInputs({.companion = GlimmCharacter::luna});
         };
         motion.region = [&area] {
             return QRect(QPoint(130, 0), RecordArea::stageSize.toSize());
         };
         return motion;
     }},
    {"the welcome bubble fades in", 120,
     [](test::HomeTestBed& bed) {
         MovingChange motion = recordArea(bed, {});
         auto& area = static_cast<RecordArea&>(*motion.view);
         motion.change = [&area] {
             area.setInputs({.showsBubble = true});
         };
         motion.region = [&area] {
             return area.bubble()->geometry();
         };
         return motion;
     }},
    {"the welcome bubble fades out", 120,
     [](test::HomeTestBed& bed) {
         MovingChange motion = recordArea(bed, {.showsBubble = true});
         auto& area = static_cast<RecordArea&>(*motion.view);
         // Taken while the bubble is still shown, and then used for all three frames, so the
         // region does not depend on what becomes of the bubble once the change has hidden it.
         const QRect bubble = area.bubble()->geometry();
         motion.change = [&area] {
             area.setInputs({});
         };
         motion.region = [bubble] {
             return bubble;
         };
         return motion;
     }},
    {"a new second rolls into the clock", 60,
     [](test::HomeTestBed& bed) {
         MovingChange motion = recordingPanel(bed);
         auto& panel = static_cast<RecordingPanel&>(*motion.view);
         // The recording stands at 1.2 s, and the change brings it to 2.2 s. The whole seconds go
         // from 1 to 2, so one new figure has to roll in.
         bed.record(1.2);
         motion.change = [&bed] {
             bed.record(1);
         };
         motion.region = [&panel] {
             return regionOf(panel.clock(), panel);
         };
         return motion;
     }},
    {"the long recording notice fades in", 100,
     [](test::HomeTestBed& bed) {
         MovingChange motion =
             recordingPanel(bed, {QStringLiteral("--recording-limits"), QStringLiteral("3,7200")});
         auto& panel = static_cast<RecordingPanel&>(*motion.view);
         // 2.5 s stay below the limit of 3 given above, so no notice shows yet. The 0.5 s of the
         // change bring the recording to exactly 3 s.
         bed.record(2.5);
         motion.change = [&bed] {
             bed.record(0.5);
         };
         motion.region = [&panel] {
             return regionOf(panel.longRecordingChip()->chip(), panel);
         };
         return motion;
     }},
    {"the sound settings button fades in after a long silence", 100,
     [](test::HomeTestBed& bed) {
         bed.makeModel();
         bed.startRecording();
         auto hint = std::make_unique<HomeHint>(bed.model->homeContext());
         // The hint stands alone here, without a panel to lay it out, so it is given its width by
         // hand.
         hint->setFixedWidth(HomeHint::widest);
         MovingChange motion{shown(std::move(hint)), {}, {}};
         auto& view = static_cast<HomeHint&>(*motion.view);
         // Eight seconds of silence belong to the state before the change. The change adds 0.3 s,
         // and the button has to begin its fade within that step, at 8.3 s in all.
         bed.recordSilence(8);
         motion.change = [&bed] {
             bed.recordSilence(0.3);
         };
         motion.region = [&view] {
             return view.soundSettingsButton()->geometry();
         };
         return motion;
     }},
    {"the day star springs in with the day's first entry", 80,
     [](test::HomeTestBed&) {
         return dayHeader(false);
     }},
    {"the day star springs away with the day's last entry", 80,
     [](test::HomeTestBed&) {
         return dayHeader(true);
     }},
};

// The moving region at `milliseconds` into the motion.
QImage frameAt(const MovingChange& motion, int milliseconds)
{
    // The time is set before the picture is taken and the region asked for, so both belong to the
    // same moment. The whole view is grabbed and then cut down to the region.
    test::seekAnimations(*motion.view, milliseconds);
    return test::grabbed(*motion.view).copy(motion.region());
}

class HomeMotionTest : public test::EnglishInterfaceTest {};

} // namespace

// Each case runs twice on a new bed, first with motion and then with it reduced. With motion the
// three pictures must differ from each other; reduced, the picture at the middle must already be
// the last one.
TEST_F(HomeMotionTest, EachChangeMovesThroughAMiddleUnlessMotionIsReduced)
{
    AppModel::setMicrophoneRefusedForTesting(true);
    for (const MotionCase& motionCase : cases) {
        for (const bool reduced : {false, true}) {
            SCOPED_TRACE(std::string(motionCase.name) + (reduced ? ", reduced" : ""));
            test::HomeTestBed bed;
            // Set before the view is made, so that building the view and changing it both happen
            // under the same setting.
            bed.look.setReduceMotionOverride(reduced);
            MovingChange motion = motionCase.make(bed);
            // What the view shows before the change has no motion left.
            test::seekAnimations(*motion.view, 60'000);
            motion.change();
            // Measured after the change, because the change is what starts the animations.
            const int end = test::longestAnimation(*motion.view);
            const QImage start = frameAt(motion, 0);
            const QImage middle = frameAt(motion, motionCase.middle);
            // Never earlier than the middle, so time only runs forward. With reduced motion the
            // end may be 0: for a middle of 120 the last picture is then taken at 120 too. If some
            // animation still ran longer, it would be taken at that animation's end and show the
            // difference.
            const QImage last = frameAt(motion, std::max(end, motionCase.middle));
            // Two null pictures compare equal, so without this check the reduced run could pass
            // without having looked at anything.
            ASSERT_FALSE(middle.isNull());
            if (reduced) {
                EXPECT_EQ(middle, last);
                continue;
            }
            // Guards the table: with a middle at or past the end, the last two pictures would show
            // the same moment.
            EXPECT_GT(end, motionCase.middle);
            EXPECT_NE(middle, start);
            EXPECT_NE(middle, last);
            EXPECT_NE(start, last);
        }
    }
    AppModel::setMicrophoneRefusedForTesting(false);
}

} // namespace jg
