// The photo sections placed on an entry page: the strip's slot follows what
// the strip has to show, and a drag over the card shows the highlight.
#include "JournalGlimm/Photos/EntryPagePhotos.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Photos/PhotoDropTarget.h"
#include "JournalGlimm/Photos/PhotoStripView.h"
#include "support/EntryPageFixture.h"

#include <QTemporaryDir>
#include <QTest>

namespace jg {

namespace {

// Places the photo sections on a real entry page, then sets and clears the controller's drop
// target ID to see the slot, the strip and the highlight respond. Each change goes through
// setDropTargetID() and then settle(), and the slot is checked right after that, while the
// highlight is polled because it takes time to reach its end state.
class EntryPagePhotosTest : public test::EntryPageFixture {
protected:
    void SetUp() override
    {
        // Set before the base fixture's SetUp() and lifted after its TearDown(), so the override
        // covers everything the base fixture does in between.
        PrivateScratch::setFolderOverride(m_scratch.path());
        EntryPageFixture::SetUp();
    }
    void TearDown() override
    {
        EntryPageFixture::TearDown();
        PrivateScratch::setFolderOverride(QString());
    }

    QTemporaryDir m_scratch;
};

} // namespace

TEST_F(EntryPagePhotosTest, TheStripsSlotShowsOnlyWhileTheStripHasSomethingToShow)
{
    EntryPageView& shown = open(test::EntryPageSamples::typed(sampleID(), createdAt()));
    const EntryPagePhotos::Placed placed = EntryPagePhotos::place(shown, model->attachments());
    EXPECT_FALSE(shown.photoStripSlot()->isVisible());
    EXPECT_FALSE(placed.dropTarget->highlight()->isVisible());

    model->attachments().setDropTargetID(shown.entryID());
    settle();
    EXPECT_TRUE(shown.photoStripSlot()->isVisible());
    EXPECT_TRUE(placed.strip->isVisible());
    EXPECT_TRUE(placed.dropTarget->isTargeted());
    // isTargeted() already holds while the highlight is still fading in, so full opacity is waited
    // for separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return placed.dropTarget->highlightOpacity() == 1.0; }, 30'000));
    EXPECT_TRUE(placed.dropTarget->highlight()->isVisible());

    model->attachments().setDropTargetID(std::nullopt);
    settle();
    EXPECT_FALSE(shown.photoStripSlot()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !placed.dropTarget->highlight()->isVisible(); }, 30'000));
}

} // namespace jg
