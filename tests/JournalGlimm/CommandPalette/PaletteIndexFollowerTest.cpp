// The kept palette index follows the journal once the palette has opened:
// an entry retitled while the palette is closed is found by its new title at
// the next opening, from an index already brought up to date.
#include "JournalGlimm/CommandPalette/PaletteIndexFollower.h"

#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/CommandPalette/PaletteIndexCache.h"
#include "JournalGlimm/L10n/L10n.h"
#include "support/PaletteTestBed.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using test::processEventsUntil;

class PaletteIndexFollowerTest : public test::PaletteTestBed {};

QStringList entryRowIDs(const CommandPaletteViewModel& palette)
{
    QStringList ids;
    for (const CommandPaletteItem& item : palette.items()) {
        if (item.kind == CommandPaletteItem::Kind::entry) {
            ids.append(item.id);
        }
    }
    return ids;
}

} // namespace

TEST_F(PaletteIndexFollowerTest, AnEntryRetitledWhileThePaletteIsClosedIsFoundAtTheNextOpening)
{
    showWindow();
    ASSERT_NE(openReadyPalette(), nullptr);
    model->setShowingCommandPalette(false);
    ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));
    auto* follower = model->findChild<PaletteIndexFollower*>();
    ASSERT_NE(follower, nullptr);
    const int finished = follower->updatesFinished();

    const QString id = QStringLiteral("2026-10-19_170000_aaa");
    model->updateTitle(id, QStringLiteral("Zebra crossing"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return follower->updatesFinished() > finished && !follower->isUpdating(); }));

    // The kept index is current: the next opening folds nothing.
    const CommandPaletteIndex kept =
        PaletteIndexCache::shared().indexFor(model->entries(), CalendarContext::current(), L10n::localeId());
    EXPECT_EQ(PaletteIndexCache::shared().lastMadeCount(), 0);
    EXPECT_EQ(kept, CommandPaletteIndex(model->entries(), CalendarContext::current(), L10n::localeId()));

    CommandPaletteViewModel* palette = openReadyPalette();
    ASSERT_NE(palette, nullptr);
    palette->setQuery(QStringLiteral("zebra"));
    ASSERT_TRUE(waitForResults(*palette, QStringLiteral("zebra")));
    EXPECT_EQ(entryRowIDs(*palette), QStringList{CommandPaletteItem::entryID(id)});
}

} // namespace jg
