#include "JournalGlimm/Sidebar/SidebarList.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <memory>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimeZone>

namespace jg {

namespace {

using test::processEventsUntil;
using namespace test::SidebarJournal;

// The actions of a menu as "Title", "Title (disabled)", "---" for separators
// and "Title > [...]" for submenus.
QStringList described(const QMenu& menu)
{
    QStringList items;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            items.append(QStringLiteral("---"));
            continue;
        }
        QString item = action->text();
        if (!action->isEnabled()) {
            item += QStringLiteral(" (disabled)");
        }
        if (const QMenu* submenu = action->menu<QMenu*>()) {
            item += QStringLiteral(" > [") + described(*submenu).join(QStringLiteral(", ")) + u']';
        }
        items.append(item);
    }
    return items;
}

RowModel rowIn(PipelineStage stage, bool typed)
{
    RowModel row;
    row.id = QStringLiteral("any");
    row.stage = stage;
    row.isTyped = typed;
    return row;
}

class SidebarListTest : public test::EnglishInterfaceTest {
protected:
    void TearDown() override { StyleEnvironment::setSystemLook(nullptr); }

    test::ModelFixture fixture;
};

} // namespace

TEST_F(SidebarListTest, ReRunsAreOfferedForFinishedEntriesAndReTranscribingOnlyForRecordings)
{
    const auto model = fixture.make();
    SidebarList list(*model, model->sidebar(), model->clock(), model->sidebarActions());
    const QString reRun = QStringLiteral("Re-run AI > [Re-transcribe, Re-tidy]");
    const struct {
        PipelineStage stage;
        bool typed;
        QString rerun;
    } cases[] = {
        {PipelineStage::done, false, reRun},
        {PipelineStage::failed, false, reRun},
        {PipelineStage::done, true, QStringLiteral("Re-run AI > [Re-tidy]")},
        {PipelineStage::recorded, false, QStringLiteral("Re-run AI (disabled) > [Re-transcribe, Re-tidy]")},
        {PipelineStage::transcribing, false,
         QStringLiteral("Re-run AI (disabled) > [Re-transcribe, Re-tidy]")},
        {PipelineStage::refining, true, QStringLiteral("Re-run AI (disabled) > [Re-tidy]")},
    };
    for (const auto& testCase : cases) {
        const std::unique_ptr<QMenu> menu(list.contextMenu(rowIn(testCase.stage, testCase.typed)));
        EXPECT_EQ(described(*menu),
                  QStringList({QStringLiteral("Copy Text"), QStringLiteral("Show in Files"), testCase.rerun,
                               QStringLiteral("---"), QStringLiteral("Delete…")}))
            << PipelineStages::rawValue(testCase.stage).toStdString() << (testCase.typed ? " typed" : "");
    }
}

TEST_F(SidebarListTest, OneTimerPulsesUnfinishedDotsOnlyWhileOneIsVisibleAndMotionIsAllowed)
{
    SystemLook look({.followsDesktop = false, .setsApplicationPalette = false});
    look.setReduceMotionOverride(false);
    StyleEnvironment::setSystemLook(&look);
    const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());
    fixture.clock->setWallClock(now);
    write(fixture.library,
          entries({{5 * minute, QString(), EntrySource::voice, 30, PipelineStage::transcribing},
                   {hour, QStringLiteral("Morning pages")},
                   {2 * hour, QStringLiteral("Breakfast")},
                   {3 * hour, QStringLiteral("Dawn")}},
                  now));
    const auto model = fixture.make();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));

    SidebarList list(*model, model->sidebar(), model->clock(), model->sidebarActions());
    list.resize(300, 400);
    EXPECT_FALSE(list.isPulsing()) << "not on screen";
    list.show();
    ASSERT_TRUE(processEventsUntil([&] { return list.isPulsing(); }));

    look.setReduceMotionOverride(true);
    EXPECT_FALSE(list.isPulsing());
    look.setReduceMotionOverride(false);
    ASSERT_TRUE(processEventsUntil([&] { return list.isPulsing(); }));

    // Scrolled out of sight, the dot stops the timer.
    list.resize(300, 60);
    ASSERT_TRUE(processEventsUntil([&] {
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        return !list.isPulsing();
    }));

    list.hide();
    EXPECT_FALSE(list.isPulsing());
}

} // namespace jg
