/*
 * Checks when AppModel's setters send their change signals and what else a change sets off. The
 * base class supplies a loaded model and its fixture. Signal spies count the notifications, while
 * a probe reads inner state such as the sidebar generation and the pending draft save. The
 * fixture's clock moves only when a test advances it, so times can be compared exactly and delays
 * can be stepped through.
 */
#include "JournalGlimm/Model/AppModel.h"
#include "support/AppModelProbe.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace jg {

namespace {

using EntryStoreFixtures::march14;
using test::ModelFixture;

using AppModelStateTest = test::LoadedModelTest<>;

} // namespace

TEST_F(AppModelStateTest, AnEqualWholeValueTellsNoOneAndADifferentOneTellsOnce)
{
    QSignalSpy selected(model.get(), &AppModel::selectedIDChanged);
    model->setSelectedID(QStringLiteral("a"));
    model->setSelectedID(QStringLiteral("a"));
    model->setSelectedID(std::nullopt);
    // The first "a" and the return to nothing tell; the repeated "a" does not.
    EXPECT_EQ(selected.count(), 2);

    QSignalSpy calendar(model.get(), &AppModel::showingCalendarChanged);
    model->setShowingCalendar(false);
    EXPECT_EQ(calendar.count(), 0);

    QSignalSpy month(model.get(), &AppModel::calendarMonthChanged);
    model->setCalendarMonth(march14(0));
    // QDateTime compares instants, so the same moment at an offset of one hour is an equal value
    // and sends nothing.
    model->setCalendarMonth(march14(0).toTimeZone(QTimeZone(3600))); // the same instant
    EXPECT_EQ(month.count(), 1);
}

TEST_F(AppModelStateTest, AChangeInPlaceAlwaysTells)
{
    // Every request counts, even when it looks like the last one: a window asked for twice has to
    // hear of it twice.
    QSignalSpy settings(model.get(), &AppModel::settingsOpenRequestChanged);
    model->raiseSettingsOpenRequest();
    model->raiseSettingsOpenRequest();
    EXPECT_EQ(settings.count(), 2);
    EXPECT_EQ(model->settingsOpenRequest(), 2);

    QSignalSpy months(model.get(), &AppModel::monthExpandedChanged);
    model->setMonthExpanded(march14(0), true);
    model->setMonthExpanded(march14(0), true);
    EXPECT_EQ(months.count(), 2);

    QSignalSpy processing(model.get(), &AppModel::processingStartedAtChanged);
    model->setProcessingStartedAt(QStringLiteral("a"), march14(1));
    model->setProcessingStartedAt(QStringLiteral("a"), march14(1));
    model->setProcessingStartedAt(QStringLiteral("a"), std::nullopt);
    // The repeated identical start tells as well, and so does the removal.
    EXPECT_EQ(processing.count(), 3);
    // An empty time removes the id from the map and does not leave an empty value behind.
    EXPECT_TRUE(model->processingStartedAt().isEmpty());
}

TEST_F(AppModelStateTest, RecordsAreComparedOverEveryField)
{
    QSignalSpy undo(model.get(), &AppModel::deleteUndoChanged);
    const DeleteUndo offer{QStringLiteral("a"), QStringLiteral("Walk"), march14(10)};
    model->setDeleteUndo(offer);
    model->setDeleteUndo(offer);
    EXPECT_EQ(undo.count(), 1);
    // Only the expiry differs, by one second. A comparison by id and title alone would miss it.
    model->setDeleteUndo(DeleteUndo{offer.id, offer.title, offer.expiresAt.addSecs(1)});
    EXPECT_EQ(undo.count(), 2);

    QSignalSpy notice(model.get(), &AppModel::actionNoticeChanged);
    model->setActionNotice(ActionNotice{QStringLiteral("a"), QStringLiteral("one")});
    model->setActionNotice(ActionNotice{QStringLiteral("a"), QStringLiteral("one")});
    model->setActionNotice(ActionNotice{QStringLiteral("a"), QStringLiteral("two")});
    EXPECT_EQ(notice.count(), 2);

    QSignalSpy export_(model.get(), &AppModel::journalExportStateChanged);
    model->setJournalExportState(JournalExportState::running(3, 10));
    model->setJournalExportState(JournalExportState::running(3, 10));
    model->setJournalExportState(JournalExportState::running(4, 10));
    // From 3 of 10 to 3 of 10 is no change; 4 of 10 is.
    EXPECT_EQ(export_.count(), 2);
}

TEST_F(AppModelStateTest, TheSearchHandlerActsOnlyOnAChangedTextAfterItIsStored)
{
    QString seenBySignal;
    // The text is read back from the model inside the handler, which shows that it was stored
    // before the signal went out.
    QObject::connect(model.get(), &AppModel::searchTextChanged, [&] { seenBySignal = model->searchText(); });
    // The tests compare against this starting value because loading may already have raised it.
    const qint64 generation = AppModelProbe::sidebarGeneration(*model);

    model->setSearchText(QStringLiteral("kopi"));
    EXPECT_EQ(seenBySignal, QStringLiteral("kopi"));
    EXPECT_EQ(AppModelProbe::lastSearchEditAt(*model), fixture.clock->continuousNow());
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*model), generation + 1);

    // Time has to pass here, or a time stamp wrongly renewed by the equal text would look the same
    // as the old one.
    fixture.clock->advance(1);
    model->setSearchText(QStringLiteral("kopi"));
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*model), generation + 1);
    EXPECT_NE(AppModelProbe::lastSearchEditAt(*model), fixture.clock->continuousNow());

    // A blank is a different text from "kopi", so it refreshes the sidebar too.
    model->setSearchText(QStringLiteral(" "));
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*model), generation + 2);
}

TEST_F(AppModelStateTest, TheFilterAndRemoteIdsRefreshTheSidebarOnlyWhenThatMatters)
{
    const qint64 start = AppModelProbe::sidebarGeneration(*model);
    model->setActiveFilter(EntryFilter::tag(QStringLiteral("work")));
    model->setActiveFilter(EntryFilter::tag(QStringLiteral("work")));
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*model), start + 1);

    AppModelProbe::setRemoteFirstIDs(*model, {QStringLiteral("a")});
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*model), start + 1) << "a tag filter does not look at origins";

    model->setActiveFilter(EntryFilter::origin(EntryOrigin::otherMac));
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*model), start + 2);
    // The ids set under the tag filter were stored even though they refreshed nothing. Setting the
    // same ones again is therefore no change, while adding "b" below is.
    AppModelProbe::setRemoteFirstIDs(*model, {QStringLiteral("a")});
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*model), start + 2);
    AppModelProbe::setRemoteFirstIDs(*model, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*model), start + 3);

    model->setActiveFilter(std::nullopt);
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*model), start + 4);
}

TEST_F(AppModelStateTest, ComposerChangesScheduleOneDraftSaveASecondAfterTheLast)
{
    model->setComposerText(QString());
    EXPECT_FALSE(AppModelProbe::draftSaveIsPending(*model)) << "an equal text schedules nothing";

    model->setComposerDate(model->composerDate().addDays(-1));
    EXPECT_FALSE(AppModelProbe::draftSaveIsPending(*model)) << "the composer is closed";
    model->setShowingComposer(true);
    model->setComposerText(QStringLiteral(" \n"));
    // Lets a save that the text itself may have scheduled run out, so the check after the next
    // date change concerns the date alone.
    fixture.clock->advance(1);
    EXPECT_FALSE(AppModelProbe::draftSaveIsPending(*model));
    model->setComposerDate(model->composerDate().addDays(-1));
    EXPECT_FALSE(AppModelProbe::draftSaveIsPending(*model)) << "the composer holds only white space";

    model->setComposerText(QStringLiteral("Dear diary"));
    EXPECT_TRUE(AppModelProbe::draftSaveIsPending(*model));
    fixture.clock->advance(0.6);
    // The text at 0 made the save due at 1.0. This change at 0.6 moves it to 1.6, so it is still
    // pending at 1.2 and done at 1.6.
    model->setComposerDate(model->composerDate().addDays(-1));
    fixture.clock->advance(0.6);
    EXPECT_TRUE(AppModelProbe::draftSaveIsPending(*model)) << "the date change started the second again";
    fixture.clock->advance(0.4);
    EXPECT_FALSE(AppModelProbe::draftSaveIsPending(*model));
}

TEST_F(AppModelStateTest, TheLaunchOptionForcesTheColourSchemeOverTheSetting)
{
    // The system appearance is an empty optional: the model prefers no scheme of its own.
    EXPECT_EQ(model->preferredColorScheme(), std::nullopt);
    QSignalSpy scheme(model.get(), &AppModel::preferredColorSchemeChanged);
    fixture.settings->setAppearance(AppearancePreference::light);
    fixture.settings->setAppearance(AppearancePreference::light);
    EXPECT_EQ(model->preferredColorScheme(), ColorScheme::light);
    EXPECT_EQ(scheme.count(), 1);

    // This model shares the fixture's settings, so the change from light to system below reaches
    // it too and must neither alter its scheme nor send a signal.
    const auto forced = fixture.make({"--appearance", "dark"});
    QSignalSpy forcedScheme(forced.get(), &AppModel::preferredColorSchemeChanged);
    EXPECT_EQ(forced->preferredColorScheme(), ColorScheme::dark);
    fixture.settings->setAppearance(AppearancePreference::system);
    EXPECT_EQ(forced->preferredColorScheme(), ColorScheme::dark);
    EXPECT_EQ(forcedScheme.count(), 0);
}

} // namespace jg
