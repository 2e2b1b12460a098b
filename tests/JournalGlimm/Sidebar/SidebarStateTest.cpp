/*
 * Drives the sidebar's state through a list the test owns, a fake clock and a probe, to check when
 * results are published. A test sets the list, changes the search or filter, and then reads the
 * published count, ids or refresh generation. An unfiltered list shows at once, whereas search
 * results need the clock moved on and their answers delivered first.
 */
#include "JournalGlimm/Sidebar/SidebarState.h"

#include "JournalGlimm/L10n/L10n.h"
#include "support/SidebarStateProbe.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimeZone>

namespace jg {
namespace {

// A larger number of hours makes an older entry, so a list given in rising hours is already newest
// first.
Entry entry(const QString& id, const QString& raw, int hoursAgo)
{
    Entry made;
    made.id = id;
    made.transcript.raw = raw;
    made.createdAt = test::FakeClock::defaultStart().addSecs(-3600 * hoursAgo);
    made.updatedAt = made.createdAt;
    made.revision = 1;
    made.pipeline.stage = PipelineStage::done;
    return made;
}

// The state alone, reading a list the test holds as the model would.
struct Sidebar {
    // The clock and listing stand before the state because members are made in that order and the
    // state is given both. Its callback holds this object's address, so the object must stay where
    // it was made.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    SidebarState::Listing listing;
    SidebarState state{clock, false, [this] {
                           return listing;
                       }};

    // As the model publishes a listing: the rows first, then the refresh.
    void list(const QList<Entry>& entries)
    {
        listing = {entries, listing.generation + 1, true};
        state.setInfos(SidebarEntryInfo::build(entries, {}, QTimeZone::systemTimeZone(), L10n::localeId()));
        state.refresh(false);
    }

    // Lets the search pause pass and delivers every answer asked for so far.
    void answerSearches()
    {
        // The order matters: passing the pause starts the search, waiting lets it finish, and
        // processing events hands its answer to the state.
        clock->advance(1);
        SidebarStateProbe::waitForSearches(state);
        QCoreApplication::processEvents();
    }
};

const QList<Entry> threeEntries = {entry("c", "pears and plums", 1), entry("b", "apples only", 2),
                                   entry("a", "more pears", 3)};

TEST(SidebarStateTest, TheWholeListIsPublishedAtOnceAndOnlyOnceLoaded)
{
    Sidebar sidebar;
    // The entries are there but the listing isn't marked as loaded, so a refresh publishes
    // nothing.
    sidebar.listing.entries = threeEntries;
    sidebar.state.refresh(false);
    EXPECT_EQ(sidebar.state.sidebarResultCount(), 0);

    sidebar.list(threeEntries);
    EXPECT_EQ(sidebar.state.sidebarResultCount(), 3);
    EXPECT_FALSE(sidebar.state.sidebarIsFiltered());
    EXPECT_EQ(sidebar.state.orderedIDs(), (QStringList{"c", "b", "a"}));
}

TEST(SidebarStateTest, ASearchWaitsForThePauseAndClearingItShowsTheWholeListAtOnce)
{
    Sidebar sidebar;
    sidebar.list(threeEntries);

    sidebar.state.setSearchText("pears");
    EXPECT_EQ(sidebar.state.sidebarResultCount(), 3) << "published before the pause after typing";
    sidebar.answerSearches();
    EXPECT_TRUE(sidebar.state.sidebarIsFiltered());
    EXPECT_EQ(sidebar.state.sidebarResultCount(), 2);
    EXPECT_FALSE(sidebar.state.orderedIDs().contains("b"));
    EXPECT_EQ(sidebar.state.filteredEntries().size(), 2);

    sidebar.state.setSearchText("");
    EXPECT_FALSE(sidebar.state.sidebarIsFiltered());
    EXPECT_EQ(sidebar.state.sidebarResultCount(), 3);
}

TEST(SidebarStateTest, NewRemoteFirstIDsRefreshTheSidebarOnlyUnderAnOriginFilter)
{
    Sidebar sidebar;
    sidebar.list(threeEntries);

    sidebar.state.setActiveFilter(EntryFilter::tag("work"));
    // The generation rises by one with a refresh, so an equal number before and after shows that
    // none took place.
    const qint64 underTag = SidebarStateProbe::generation(sidebar.state);
    sidebar.state.setRemoteFirstIDs({"a"});
    EXPECT_EQ(SidebarStateProbe::generation(sidebar.state), underTag);

    sidebar.state.setActiveFilter(EntryFilter::origin(EntryOrigin::synced));
    const qint64 underOrigin = SidebarStateProbe::generation(sidebar.state);
    sidebar.state.setRemoteFirstIDs({"a"});
    EXPECT_EQ(SidebarStateProbe::generation(sidebar.state), underOrigin) << "the same ids refreshed";
    sidebar.state.setRemoteFirstIDs({"a", "b"});
    EXPECT_EQ(SidebarStateProbe::generation(sidebar.state), underOrigin + 1);
}

} // namespace
} // namespace jg
