#include "JournalGlimm/Foundation/AfterFirstPaint.h"

#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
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

} // namespace

} // namespace jg
