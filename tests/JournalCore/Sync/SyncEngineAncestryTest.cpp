// The target's version of an entry judged by the ancestors its record names
// (EntryAncestry) when it carries no version vector, and by the rules
// without them for records written by versions of the application that
// kept none: targets and state files written before vectors sync as before.

#include "JournalCore/Entries/EntryAncestry.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncStateFile.h"
#include "support/EntryStoreFixtures.h"
#include "support/SyncPeers.h"

#include <gtest/gtest.h>
#include <optional>

namespace jg {

using namespace EntryStoreFixtures;
using test::SyncPeers;

namespace {

const QString ancestryEntryID = QStringLiteral("2025-05-01_080000_anc");

} // namespace

// Both libraries agreed on revision 2 of an entry; then the target's record
// is replaced by another writer's version of it, with or without a list of
// ancestors, and A runs.
TEST(SyncEngineAncestryTest, TheTargetsVersionIsJudgedByItsAncestorsOrWithoutThemAsBefore)
{
    enum class Ancestors { none, agreed, earlierOnly };
    const struct {
        const char* name;
        Ancestors ancestors;
        qint64 revision;
        qint64 secondsAfterAgreed;
        SyncReport expected;
        // Whether the other writer's text ends up live in A.
        bool remoteStands;
    } cases[] = {
        // A record written before lists were kept: the rules as they were.
        {"no list, a later revision", Ancestors::none, 4, 60, {0, 1, 0, 0, {}, 0}, true},
        {"no list, the agreed revision again", Ancestors::none, 2, 60, {0, 1, 1, 0, {}, 0}, true},
        // Made from the agreed version: taken in whatever the clocks say.
        {"made from the agreed version, clock behind", Ancestors::agreed, 3, -60, {0, 1, 0, 0, {}, 0}, true},
        // Written over the agreed version without having seen it: the agreed
        // version stands and the other is kept beside it.
        {"written over the agreed version unseen", Ancestors::earlierOnly, 3, 60, {1, 0, 1, 0, {}, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncPeers peers(SyncPeers::Target::folder);
        const Entry first = test::putEntry(*peers.b, ancestryEntryID, "Written in B", peers.tick());
        const Entry agreed = peers.b->update(ancestryEntryID, peers.tick(),
                                             [](Entry& entry) { entry.transcript.raw = "Agreed text"; });
        ASSERT_EQ(peers.sync(peers.b), (SyncReport{1, 0, 0, 0, {}, 0}));
        ASSERT_EQ(peers.sync(peers.a), (SyncReport{0, 1, 0, 0, {}, 0}));

        Entry other = agreed;
        other.transcript.raw = QStringLiteral("Written by another library, a longer text");
        other.revision = c.revision;
        other.updatedAt = agreed.updatedAt.addSecs(c.secondsAfterAgreed);
        // Written by a version of the application that keeps no vector.
        other.versionVector = {};
        other.ancestry.clear();
        if (c.ancestors == Ancestors::agreed) {
            other.ancestry = {EntryAncestry::token(agreed.revision, agreed.updatedAt)};
        } else if (c.ancestors == Ancestors::earlierOnly) {
            other.ancestry = {EntryAncestry::token(first.revision, first.updatedAt)};
        }
        const QString file =
            writeFile(peers.folder() + QStringLiteral("/other.json"), JSONCoding::encode(other));
        peers.target->upload(SyncEngine::remoteKey(ancestryEntryID, "entry.json"), file, "application/json",
                             {});

        EXPECT_EQ(peers.sync(peers.a), c.expected);
        EXPECT_EQ(peers.a->load(ancestryEntryID).transcript.raw,
                  c.remoteStands ? other.transcript.raw : "Agreed text");
        const QStringList texts = SyncPeers::texts(*peers.a);
        // Superseded only by a version made after it.
        EXPECT_EQ(texts.contains("Agreed text"), c.expected.conflicts == 1 || !c.remoteStands);
        EXPECT_TRUE(texts.contains(other.transcript.raw));

        for (int round = 1; round <= 2; ++round) {
            for (const auto& library : {peers.b, peers.a}) {
                EXPECT_EQ(peers.sync(library).errors, QStringList());
            }
        }
        EXPECT_EQ(SyncPeers::contents(*peers.b), SyncPeers::contents(*peers.a));
        EXPECT_EQ(peers.targetContents(), SyncPeers::contents(*peers.a));
        EXPECT_EQ(peers.sync(peers.a), SyncReport());
        EXPECT_EQ(peers.sync(peers.b), SyncReport());
    }
}

// A target whose records were written before vectors were kept, with the
// state files of libraries that agreed on them: the first version a library
// publishes carries a vector, and from then on every version does.
TEST(SyncEngineAncestryTest, RecordsAndStatesWrittenBeforeVectorsSyncAsBefore)
{
    for (const bool tokens : {true, false}) {
        SCOPED_TRACE(tokens ? "records with lists of ancestors" : "records with nothing");
        SyncPeers peers(SyncPeers::Target::folder);
        test::putEntry(*peers.b, ancestryEntryID, "Written in B", peers.tick());
        ASSERT_EQ(peers.sync(peers.b), (SyncReport{1, 0, 0, 0, {}, 0}));
        ASSERT_EQ(peers.sync(peers.a), (SyncReport{0, 1, 0, 0, {}, 0}));
        // As the earlier versions left them: no vector in the record, the
        // library's copy or the state files, and a list or nothing.
        const auto earlier = [&](Entry entry) {
            entry.versionVector = {};
            if (!tokens) {
                entry.ancestry.clear();
            }
            return entry;
        };
        const QString key = SyncEngine::remoteKey(ancestryEntryID, "entry.json");
        const Entry published = earlier(peers.b->load(ancestryEntryID));
        peers.target->upload(
            key, writeFile(peers.folder() + QStringLiteral("/published.json"), JSONCoding::encode(published)),
            "application/json", {});
        for (const auto& library : {peers.a, peers.b}) {
            library->change(ancestryEntryID, [&](Entry& stored) {
                stored = earlier(stored);
                return true;
            });
            const QString stateFile = library->rootURL() + u'/' + SyncEngine::stateFileName;
            SyncState state = SyncStateFile::decode(readFile(stateFile));
            for (SyncedRecord& record : state.entries) {
                ASSERT_TRUE(record.versionVector);
                record.versionVector.reset();
                // The listing of the record written over it.
                record.remoteSize.reset();
            }
            writeFile(stateFile, SyncStateFile::encode(state));
        }
        EXPECT_EQ(peers.sync(peers.a), SyncReport());
        EXPECT_EQ(peers.sync(peers.b), SyncReport());

        // A version of an earlier writer made from the agreed one comes in.
        Entry later = published;
        later.transcript.raw = QStringLiteral("Edited by an earlier version");
        later.revision += 1;
        later.updatedAt = peers.tick();
        if (tokens) {
            later.ancestry.prepend(EntryAncestry::token(published.revision, published.updatedAt));
        }
        peers.target->upload(
            key, writeFile(peers.folder() + QStringLiteral("/later.json"), JSONCoding::encode(later)),
            "application/json", {});
        EXPECT_EQ(peers.sync(peers.a), (SyncReport{0, 1, 0, 0, {}, 0}));
        EXPECT_EQ(peers.a->load(ancestryEntryID).transcript.raw, later.transcript.raw);

        EXPECT_EQ(peers.sync(peers.b), (SyncReport{0, 1, 0, 0, {}, 0}));

        // Both libraries edit it; B's goes out first and A's wins on time.
        peers.b->update(ancestryEntryID, peers.tick(),
                        [](Entry& entry) { entry.transcript.raw = "B's edit"; });
        peers.a->update(ancestryEntryID, peers.tick(),
                        [](Entry& entry) { entry.transcript.raw = "A's edit"; });
        EXPECT_EQ(peers.sync(peers.b), (SyncReport{1, 0, 0, 0, {}, 0}));
        EXPECT_EQ(peers.sync(peers.a), (SyncReport{1, 0, 1, 0, {}, 0}));
        EXPECT_FALSE(JSONCoding::decode<Entry>(*peers.targetBytes(key)).versionVector.isEmpty());
        for (int round = 1; round <= 2; ++round) {
            for (const auto& library : {peers.b, peers.a}) {
                const SyncReport report = peers.sync(library);
                EXPECT_EQ(report.errors, QStringList());
                EXPECT_EQ(report.pending, 0);
            }
        }
        const QStringList texts = SyncPeers::texts(*peers.a) + SyncPeers::texts(*peers.b);
        for (const char* text : {"A's edit", "B's edit"}) {
            EXPECT_TRUE(texts.contains(text)) << text;
        }
        EXPECT_EQ(SyncPeers::contents(*peers.b), SyncPeers::contents(*peers.a));
        EXPECT_EQ(peers.targetContents(), SyncPeers::contents(*peers.a));
        EXPECT_EQ(peers.sync(peers.a), SyncReport());
        EXPECT_EQ(peers.sync(peers.b), SyncReport());
    }
}

} // namespace jg
