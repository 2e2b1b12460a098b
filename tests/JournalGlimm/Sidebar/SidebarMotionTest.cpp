// The sidebar's motion, frame by frame: each change is held at its start,
// part-way and at its end, and the pictures are compared.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/FilterChip.h"
#include "JournalGlimm/Sidebar/FilterChipBar.h"
#include "JournalGlimm/Sidebar/SidebarList.h"
#include "JournalGlimm/Sidebar/SidebarListMotion.h"
#include "JournalGlimm/Sidebar/SidebarView.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/AnimationFrames.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <functional>
#include <gtest/gtest.h>
#include <QAnimationDriver>
#include <QTimeZone>

namespace jg {

namespace {

using test::processEventsUntil;
using namespace test::SidebarJournal;

// Noon on Saturday 1 March 2025: March is open, February closed.
const QDateTime motionNow(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());

// Finished entries only: an unfinished one's dot pulses on a timer of its
// own, which would change the pictures between two frames.
const QList<Spec> journal{
    {1 * hour,
     QStringLiteral("Morning pages"),
     EntrySource::voice,
     100,
     PipelineStage::done,
     QStringLiteral("happy"),
     {QStringLiteral("work")}},
    {2 * hour, QStringLiteral("Breakfast thoughts"), EntrySource::voice, 80},
    {3 * hour, QStringLiteral("Shopping list"), EntrySource::text, 0},
    {20 * day, QStringLiteral("Winter walk"), EntrySource::voice, 120},
    {21 * day, QStringLiteral("Snow day"), EntrySource::voice, 90},
};

// Holds every animation where it starts: time moves only when the test
// seeks, so a slow machine never lets a motion run to its end unseen.
class HeldAnimations final : public QAnimationDriver {
public:
    HeldAnimations() { install(); }
};

// The first whole millisecond at which `spring` has come half-way.
int halfWay(const SpringCurve& spring)
{
    int milliseconds = 1;
    while (spring.progress(milliseconds / 1000.0) < 0.5) {
        ++milliseconds;
    }
    return milliseconds;
}

struct MotionBed {
    explicit MotionBed(bool reduced)
    {
        look.setReduceMotionOverride(reduced);
        StyleEnvironment::setSystemLook(&look);
        fixture.clock->setWallClock(motionNow);
        write(fixture.library, entries(journal, motionNow));
        model = fixture.make();
        EXPECT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        view = std::make_unique<SidebarView>(model->sidebarInputs(), QStringList());
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(300, 560);
        view->show();
        settle([] { return true; });
    }
    ~MotionBed()
    {
        view.reset();
        StyleEnvironment::setSystemLook(nullptr);
    }

    // Runs queued work until `done`, with the list laid out, and every
    // motion at its end.
    void settle(const std::function<bool()>& done)
    {
        EXPECT_TRUE(processEventsUntil([&] {
            SidebarList& list = *view->list();
            const int rows = list.items().rowCount();
            return done() && (rows == 0 || list.visualRect(list.items().index(rows - 1)).isValid());
        }));
        test::seekAnimations(*view, 60'000);
    }

    SidebarList& list() const { return *view->list(); }
    int rows() const { return view->list()->items().rowCount(); }
    std::optional<int> monthRow(int month) const
    {
        const QDateTime start = SidebarMonth::monthStart(
            QDateTime(QDate(2025, month, 15), QTime(12, 0), QTimeZone::utc()), QTimeZone::systemTimeZone());
        for (int row = 0; row < rows(); ++row) {
            const SidebarListItem& item = list().items().item(row);
            if (item.kind == SidebarListItem::Kind::month && item.date == start) {
                return row;
            }
        }
        return std::nullopt;
    }
    QRect listArea() const { return view->list()->geometry(); }
    QRect chipArea() const
    {
        FilterChip* chip = view->filterBar()->chip();
        return QRect(chip->mapTo(view.get(), QPoint(0, 0)), chip->size());
    }

    HeldAnimations held;
    test::ModelFixture fixture;
    // The entry a change made or deleted.
    QString touched;
    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SidebarView> view;
};

struct MotionCase {
    const char* name;
    // What stands before the change; nothing when the opened sidebar does.
    std::function<void(MotionBed&)> before;
    // The change, and when the sidebar shows it.
    std::function<void(MotionBed&)> change;
    std::function<bool(MotionBed&)> shown;
    // Where the motion shows: the list or the filter chip.
    bool inChip = false;
    int middleMilliseconds = 0;
};

void filterByWork(MotionBed& bed)
{
    bed.model->filterByTag(QStringLiteral("work"));
}

void clearFilter(MotionBed& bed)
{
    bed.view->filterBar()->chip()->click();
}

void filteredByWork(MotionBed& bed)
{
    filterByWork(bed);
    bed.settle([&] { return bed.model->sidebarIsFiltered() && bed.rows() == 3; });
}

QList<MotionCase> motionCases()
{
    // Three of today's entries under an open March, and a closed February:
    // six lines.
    const int listMiddle = halfWay(Motion::entryList);
    const int sidebarMiddle = halfWay(Motion::sidebar);
    const int chipMiddle = int(Motion::chipFade * 1000 / 4);
    return {
        {"a new entry grows in among today's rows", nullptr,
         [](MotionBed& bed) {
             bed.touched =
                 bed.model->store()
                     ->create(entries({{30 * minute, QStringLiteral("Lunch by the river")}}, motionNow)
                                  .constFirst())
                     .id;
             bed.model->reloadEntries();
         },
         [](MotionBed& bed) { return bed.list().items().rowOf(bed.touched).has_value(); }, false, listMiddle},
        {"a deleted entry collapses and the rows below close up", nullptr,
         [](MotionBed& bed) {
             bed.touched = bed.model->entries().at(1).id;
             bed.model->store()->markDeleted(bed.touched, motionNow);
             bed.model->reloadEntries();
         },
         [](MotionBed& bed) { return !bed.list().items().rowOf(bed.touched).has_value(); }, false,
         listMiddle},
        {"a closed month opens its days", nullptr,
         [](MotionBed& bed) { bed.list().pressLine(*bed.monthRow(2)); },
         [](MotionBed& bed) { return bed.rows() == 10; }, false, sidebarMiddle},
        {"an open month closes", nullptr, [](MotionBed& bed) { bed.list().pressLine(*bed.monthRow(3)); },
         [](MotionBed& bed) { return bed.rows() == 2; }, false, sidebarMiddle},
        {"a filter narrows the list", nullptr, filterByWork,
         [](MotionBed& bed) { return bed.model->sidebarIsFiltered() && bed.rows() == 3; }, false,
         sidebarMiddle},
        {"clearing the filter brings the other rows back", filteredByWork, clearFilter,
         [](MotionBed& bed) { return !bed.model->sidebarIsFiltered() && bed.rows() == 6; }, false,
         sidebarMiddle},
        {"the chip fades in when a filter is set", nullptr, filterByWork,
         [](MotionBed& bed) { return bed.chipArea().left() == FilterChipBar::leadingPadding; }, true,
         chipMiddle},
        {"the chip fades out when the filter is cleared", filteredByWork, clearFilter,
         [](MotionBed& bed) { return !bed.model->activeFilter(); }, true, chipMiddle},
    };
}

class SidebarMotionTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(SidebarMotionTest, EachChangeMovesPartWayThroughItsMiddleAndAtOnceUnderReducedMotion)
{
    for (const MotionCase& motion : motionCases()) {
        for (const bool reduced : {false, true}) {
            SCOPED_TRACE(std::string(motion.name) + (reduced ? ", reduced motion" : ""));
            MotionBed bed(reduced);
            if (motion.before) {
                motion.before(bed);
            }
            motion.change(bed);
            ASSERT_TRUE(processEventsUntil([&] { return motion.shown(bed); }));
            const QRect area = motion.inChip ? bed.chipArea() : bed.listArea();
            ASSERT_FALSE(area.isEmpty());
            if (reduced) {
                EXPECT_EQ(test::longestAnimation(*bed.view), 0);
            }

            test::seekAnimations(*bed.view, 0);
            const QImage start = test::grabbed(*bed.view).copy(area);
            test::seekAnimations(*bed.view, motion.middleMilliseconds);
            const QImage middle = test::grabbed(*bed.view).copy(area);
            test::seekAnimations(*bed.view, 60'000);
            const QImage end = test::grabbed(*bed.view).copy(area);

            if (reduced) {
                EXPECT_EQ(middle, end);
            } else {
                EXPECT_NE(middle, start);
                EXPECT_NE(middle, end);
            }
        }
    }
}

TEST_F(SidebarMotionTest, AMonthClosedWhileItOpensEndsAsIfItHadNeverMoved)
{
    // Opened and closed again half-way, with motion...
    QImage moved;
    {
        MotionBed bed(false);
        bed.list().pressLine(*bed.monthRow(2));
        ASSERT_TRUE(processEventsUntil([&] { return bed.rows() == 10; }));
        ASSERT_TRUE(bed.list().motion().isMoving());
        test::seekAnimations(*bed.view, halfWay(Motion::sidebar));
        bed.list().pressLine(*bed.monthRow(2));
        ASSERT_TRUE(processEventsUntil([&] { return bed.rows() == 6; }));
        bed.settle([] { return true; });
        EXPECT_FALSE(bed.list().motion().isMoving());
        moved = test::grabbed(*bed.view);
    }
    // ...ends on the picture of the same clicks without motion: nothing of
    // the interrupted frame stays behind.
    MotionBed still(true);
    still.list().pressLine(*still.monthRow(2));
    ASSERT_TRUE(processEventsUntil([&] { return still.rows() == 10; }));
    still.list().pressLine(*still.monthRow(2));
    ASSERT_TRUE(processEventsUntil([&] { return still.rows() == 6; }));
    still.settle([] { return true; });
    EXPECT_EQ(moved, test::grabbed(*still.view));
}

} // namespace jg
