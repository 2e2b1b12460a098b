// Two computers whose clocks disagree edit one entry one after the other.
// The entries' times then say nothing of which edit came last, so whichever
// version the time rule makes the winner, every edit a user made lives on in
// both libraries' reach: as the live entry, or as a conflict copy in the
// library where it was made.

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/EntryStoreFixtures.h"
#include "support/QtPrinters.h"
#include "support/SyncPeers.h"

#include <gtest/gtest.h>

namespace jg {

using namespace EntryStoreFixtures;
using test::SyncPeers;

namespace {

const QString skewedEntryID = QStringLiteral("2025-03-14_081530_sk3w1");

// Both computers' clocks show one real time, B's `leadSeconds` ahead of it
// (behind when negative). Real time moves on a second at each edit, and
// stands still while a run reads it.
class SkewedClocks {
public:
    explicit SkewedClocks(qint64 leadSeconds) : m_lead(leadSeconds) {}

    QDateTime a() { return next(); }
    QDateTime b() { return next().addSecs(m_lead); }

    SyncReport sync(SyncPeers& peers, const std::shared_ptr<EntryStore>& library)
    {
        const qint64 lead = library == peers.b ? m_lead : 0;
        SyncEngine engine(
            library, peers.recorder, std::nullopt, QStringLiteral("target"),
            [this, lead] { return m_real.addSecs(lead); }, &SyncPeers::unflushedCalls());
        return engine.sync({}, {});
    }

private:
    QDateTime next()
    {
        m_real = m_real.addSecs(1);
        return m_real;
    }

    qint64 m_lead;
    QDateTime m_real = march14(12);
};

void skewedEdit(EntryStore& library, const QDateTime& now, const QString& text)
{
    library.update(skewedEntryID, now, [&](Entry& entry) { entry.transcript.raw = text; });
}

} // namespace

TEST(SyncEngineClockSkewTest, AnEditFollowingTheOtherComputersIsNeverLostWhateverTheClocksSay)
{
    struct Case {
        const char* name;
        qint64 leadOfB;
        // Whether A takes B's edit in before making its own: A's edit is then
        // the only change since the last agreement.
        bool aSyncsFirst;
        // Whose edit the entries' versions make the live one.
        bool aWins;
    };
    const Case cases[] = {
        {"B 60 s ahead, A syncs before its edit", 60, true, false},
        {"B 60 s ahead, both edit the agreed version", 60, false, false},
        {"B 60 s behind, A syncs before its edit", -60, true, true},
        {"B 60 s behind, both edit the agreed version", -60, false, true},
        {"same time, A syncs before its edit", 0, true, true},
        {"same time, both edit the agreed version", 0, false, true},
        // B's edit a second before A's in real order: both carry one instant.
        {"B 1 s ahead, A syncs before its edit", 1, true, true},
        {"B 1 s ahead, both edit the agreed version", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncPeers peers(SyncPeers::Target::folder);
        SkewedClocks clocks(c.leadOfB);
        test::putEntry(*peers.a, skewedEntryID, "First words", clocks.a());
        ASSERT_TRUE(clocks.sync(peers, peers.a).errors.isEmpty());
        ASSERT_EQ(clocks.sync(peers, peers.b).downloaded, 1);

        const QString fromB = QStringLiteral("B's edit");
        const QString fromA = QStringLiteral("A's later edit");
        skewedEdit(*peers.b, clocks.b(), fromB);
        const SyncReport fromBReport = clocks.sync(peers, peers.b);
        if (c.leadOfB >= 0) {
            EXPECT_EQ(fromBReport.uploaded, 1);
        }
        if (c.aSyncsFirst) {
            clocks.sync(peers, peers.a);
        }
        skewedEdit(*peers.a, clocks.a(), fromA);
        const SyncReport here = clocks.sync(peers, peers.a);
        EXPECT_TRUE(here.errors.isEmpty()) << qPrintable(here.errors.join(u'\n'));

        // Settled: both libraries hold one live version, and nothing is left
        // to do on either side.
        clocks.sync(peers, peers.b);
        clocks.sync(peers, peers.a);
        EXPECT_EQ(clocks.sync(peers, peers.b), SyncReport());
        EXPECT_EQ(clocks.sync(peers, peers.a), SyncReport());
        const QString live = peers.a->load(skewedEntryID).transcript.raw;
        EXPECT_EQ(live, c.aWins ? fromA : fromB);
        EXPECT_EQ(peers.b->load(skewedEntryID).transcript.raw, live);
        EXPECT_EQ(SyncPeers::contents(*peers.a), SyncPeers::contents(*peers.b));

        // Each edit is the live version, or a conflict copy where it was
        // made. An edit A made of B's version took B's text in with it.
        const QStringList inA = SyncPeers::texts(*peers.a);
        const QStringList inB = SyncPeers::texts(*peers.b);
        EXPECT_TRUE(inA.contains(fromA)) << qPrintable(inA.join(u'|'));
        if (!c.aSyncsFirst) {
            EXPECT_TRUE(inB.contains(fromB)) << qPrintable(inB.join(u'|'));
        }
        // A's edit that lost is counted: its user is told.
        if (!c.aWins) {
            EXPECT_EQ(here.conflicts, 1);
        }
    }
}

} // namespace jg
