/*
 * Checks that work tied to a widget's first paint runs a single time, after that paint, and is
 * dropped when the widget is destroyed first. A plain run waits for the paint however long it
 * takes, while runWithin also starts the work when its time is up. Each test counts the runs while
 * it turns the event loop by hand.
 */
#include "JournalGlimm/Foundation/AfterFirstPaint.h"

#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace jg {

namespace {

TEST(AfterFirstPaintTest, WorkWaitsForTheFirstPaintAndRunsOnceAfterIt)
{
    QWidget widget;
    widget.resize(80, 40);
    int runs = 0;
    AfterFirstPaint::run(widget, [&runs] { ++runs; });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "nothing painted yet";

    widget.show();
    ASSERT_TRUE(test::processEventsUntil([&runs] { return runs == 1; }));
    widget.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaintTest, WorkForAWidgetThatGoesBeforeItIsPaintedNeverRuns)
{
    bool ran = false;
    {
        QWidget widget;
        AfterFirstPaint::run(widget, [&ran] { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(AfterFirstPaintTest, WorkWithinATimeRunsOnceWhetherOrNotTheWidgetIsPainted)
{
    constexpr std::chrono::milliseconds latest(20);
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "painted" : "never painted");
        QWidget widget;
        widget.resize(80, 40);
        int runs = 0;
        AfterFirstPaint::runWithin(widget, latest, widget, [&runs] { ++runs; });
        bool timePassed = false;
        QTimer::singleShot(latest * 2, &widget, [&timePassed] { timePassed = true; });
        if (shown) {
            widget.show();
        }
        // Waiting 40 ms against a limit of 20 gives both the paint and the timer their chance, so
        // a second run would show up in the count.
        ASSERT_TRUE(test::processEventsUntil([&] { return timePassed; }));
        if (shown) {
            widget.repaint();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(runs, 1);
    }
}

} // namespace

} // namespace jg
