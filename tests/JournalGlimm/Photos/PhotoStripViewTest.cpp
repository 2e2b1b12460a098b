// The photo strip and its tiles: tile sizes and thumbnail keys, what the row
// holds while a drag hovers or photos are on their way, the notice row, the
// preview sheet following the controller, the tiles as screen readers meet
// them, and which tiles count as on screen.
#include "JournalGlimm/Photos/PhotoStripView.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Photos/AddPhotoTile.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Photos/PhotoPreviewSheet.h"
#include "JournalGlimm/Photos/PhotoTile.h"
#include "JournalGlimm/Photos/ProgressTile.h"
#include "support/EnglishInterface.h"
#include "support/EntryPageSamples.h"
#include "support/ImageFixtures.h"
#include "support/LoadedModelTest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

namespace jg {

namespace {

// Drives one strip in a shown window through its controller and reads back what it displays. Most
// tests follow the same path: change the store or the controller, call refresh(), then look at the
// strip's tiles, rows or sheet. In the other direction, clicks and accessibility actions on the
// tiles change the controller's preview and pending removal. The fixture gives each test an entry
// without photos, and work done on other threads, such as decoding, adding and removing, is waited
// for with a running event loop.
AttachmentInfo sized(std::optional<qint64> width, std::optional<qint64> height)
{
    AttachmentInfo info;
    info.fileName = QStringLiteral("image-1.jpg");
    info.kind = QStringLiteral("image");
    info.width = width;
    info.height = height;
    return info;
}

class PhotoStripViewTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        PrivateScratch::setFolderOverride(m_scratch.path());
        LoadedModelTest::SetUp();
        // The controller is started before the strip is built on it.
        model->attachments().start();
        entryID = test::EntryPageSamples::add(*model,
                                              test::EntryPageSamples::typed("2025-03-14_080000_abcde",
                                                                            QDateTime::currentDateTimeUtc()))
                      .id;
        window.resize(600, 300);
        strip = new PhotoStripView(model->attachments(), entryID, &window);
        strip->resize(600, 200);
        // A child counts as visible only inside a shown window, so without this the isVisible()
        // checks would be false whatever the strip did.
        window.show();
    }
    void TearDown() override
    {
        LoadedModelTest::TearDown();
        PrivateScratch::setFolderOverride(QString());
    }

    AttachmentsController& controller() { return model->attachments(); }

    void addPhotos(int count)
    {
        const QString png =
            ImageFixtures::writeFile(m_files.filePath("p.png"),
                                     ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(40, 30), "png"));
        for (int number = 0; number < count; ++number) {
            model->store()->addAttachment(png, entryID, std::nullopt, "image",
                                          QDateTime::currentDateTimeUtc());
        }
        // The store is changed directly, so the model has to read the entries again before the
        // strip refreshes from it.
        model->reloadEntries();
        strip->refresh();
    }

    // Answers the open "Remove this photo?" question.
    void answerRemoval(QMessageBox::ButtonRole role)
    {
        QMessageBox* alert = controller().removalAlert();
        // A failure here or below ends this helper only; the calling test goes on and meets its
        // own checks.
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton* button : alert->buttons()) {
            // Found by role, so the button's wording doesn't matter.
            if (alert->buttonRole(button) == role) {
                button->click();
                return;
            }
        }
        FAIL() << "no button of role " << role;
    }

    // The positions of the tiles the controller counts as on screen.
    QList<int> tilesOnScreen()
    {
        QList<int> shown;
        const QList<PhotoTile*> tiles = strip->tiles();
        for (int position = 0; position < tiles.size(); ++position) {
            // The controller keeps file names per entry; they are turned into positions in the row
            // so that a test can state them as numbers.
            if (controller().shownTiles().value(entryID).contains(tiles.at(position)->info().fileName)) {
                shown.append(position);
            }
        }
        return shown;
    }

    QTemporaryDir m_scratch;
    QTemporaryDir m_files;
    QString entryID;
    QWidget window;
    PhotoStripView* strip = nullptr;
};

} // namespace

TEST_F(PhotoStripViewTest, TileWidthsFollowThePhotosShapeWithinTheirBoundsAndAskForEnoughPixels)
{
    // A tile is 96 high and takes the photo's proportions: 4000 × 3000 gives 96 × 4 / 3 = 128.
    // 3000 × 1000 would give 288 and is held at 192, and 1000 × 1500 gives 64. A side that is
    // absent, zero or negative gives a square of 96.
    const struct {
        std::optional<qint64> width;
        std::optional<qint64> height;
        double tileWidth;
    } widths[] = {
        {4000, 3000, 128}, {1920, 1080, 96.0 * 1920 / 1080}, {3000, 1000, 192}, {1000, 1500, 64},
        {500, 500, 96},    {500, std::nullopt, 96},          {0, 100, 96},      {100, -5, 96},
    };
    for (const auto& row : widths) {
        EXPECT_DOUBLE_EQ(PhotoTile::tileWidth(sized(row.width, row.height)), row.tileWidth)
            << row.width.value_or(-1) << " x " << row.height.value_or(-1);
    }
    // The longer side of the tile times the scale, but at least 400: 128 × 2 = 256 becomes 400,
    // while 192 × 3 = 576 stays. A tile 64 wide is still 96 high, so at scale 5 it asks for 480,
    // not 320.
    EXPECT_EQ(PhotoTile::maxPixels(128, 2), 400) << "256 is raised to 400";
    EXPECT_EQ(PhotoTile::maxPixels(192, 3), 576);
    EXPECT_EQ(PhotoTile::maxPixels(64, 5), 480) << "a narrow tile still asks for its height's worth";
    EXPECT_TRUE(
        ThumbnailCache::key(entryID, "image-1.jpg", 576, "d").startsWith(entryID + "/image-1.jpg@576"));
}

TEST_F(PhotoStripViewTest, AnEntryWithNothingToShowDrawsNoStripAndADragShowsOnlyTheFullAddTile)
{
    // The window is shown, so a false here comes from the strip hiding itself.
    EXPECT_FALSE(strip->isVisible());
    controller().setDropTargetID(entryID);
    strip->refresh();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_TRUE(strip->photoRow()->isVisible());
    EXPECT_TRUE(strip->tiles().isEmpty());
    EXPECT_FALSE(strip->progressTile()->isVisible());
    EXPECT_TRUE(strip->addTile()->isVisible());
    // The full add tile is 112 wide; the compact one, shown beside photos under the pointer, is
    // 44.
    EXPECT_EQ(strip->addTile()->width(), 112);
    controller().setDropTargetID(std::nullopt);
    strip->refresh();
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(PhotoStripViewTest, PhotosShowAsTilesWithTheCompactAddTileOnlyUnderThePointer)
{
    addPhotos(2);
    ASSERT_EQ(strip->tiles().size(), 2);
    EXPECT_EQ(strip->tiles().at(1)->accessibleName(), "Photo 2 of 2");
    // The 40 × 30 test picture has a 4:3 shape, hence 96 × 4 / 3 = 128.
    EXPECT_EQ(strip->tiles().at(0)->width(), 128);
    EXPECT_FALSE(strip->addTile()->isVisible());
    strip->setHovering(true);
    strip->refresh();
    EXPECT_TRUE(strip->addTile()->isVisible());
    EXPECT_EQ(strip->addTile()->width(), 44);
    // The tiles report themselves on screen and load their pictures.
    EXPECT_EQ(controller().thumbnailCount(entryID), 2);
    // Decoding is finished through the event loop, so the picture can't be expected right after
    // the refresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strip->tiles().at(0)->picture().isNull(); }, 30'000));
}

TEST_F(PhotoStripViewTest, WhileAddingTheRowEndsWithOneProgressTileAndNoCompactAddTile)
{
    addPhotos(1);
    // Holds the adding state still: the pool has one thread, and a job waiting for this gate takes
    // it, so the add queued behind can't finish before the release. The job shares ownership of
    // the gate, which keeps it alive if the test ends early.
    auto gate = std::make_shared<QSemaphore>(0);
    controller().jobs().setMaxThreadCount(1);
    controller().jobs().start([gate] { gate->acquire(); });
    const QString file = ImageFixtures::writeFile(
        m_files.filePath("q.png"), ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(20, 20), "png"));
    // The same file twice, which has to count as two new photos beside the one already there.
    auto adding = controller().add({file, file}, entryID);
    strip->setHovering(true);
    controller().setDropTargetID(entryID);
    strip->refresh();
    EXPECT_TRUE(strip->progressTile()->isVisible());
    EXPECT_TRUE(strip->addTile()->isVisible()) << "a drag over an adding entry shows the full add tile too";
    EXPECT_FALSE(strip->addTile()->compact());
    // The pointer still counts as hovering from above, so what hides the add tile now is the add
    // in progress.
    controller().setDropTargetID(std::nullopt);
    strip->refresh();
    EXPECT_FALSE(strip->addTile()->isVisible());
    // Frees the pool's one thread, and the queued add can run.
    gate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().adding().isEmpty(); }, 30'000));
    strip->refresh();
    EXPECT_FALSE(strip->progressTile()->isVisible());
    // One photo from the start and two added.
    EXPECT_EQ(strip->tiles().size(), 3);
}

TEST_F(PhotoStripViewTest, TheNoticeShowsInItsEntrysStripUntilDismissed)
{
    controller().setNotice(AttachmentNotice{entryID, "Couldn't remove the photo."});
    strip->refresh();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_FALSE(strip->photoRow()->isVisible()) << "no photos, no drag, no add";
    EXPECT_TRUE(strip->noticeRow()->isVisible());
    EXPECT_EQ(strip->noticeLabel()->text(), "Couldn't remove the photo.");
    // Dismissing is the notice row's one button; the count is asserted before first() is used.
    const auto buttons = strip->noticeRow()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    // The click clears the notice in the controller, and the strip disappears at the next refresh.
    buttons.first()->click();
    EXPECT_FALSE(controller().notice().has_value());
    strip->refresh();
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(PhotoStripViewTest, ThePreviewSheetFollowsThePreviewOfItsOwnEntry)
{
    addPhotos(2);
    // The ID belongs to no entry of this strip, so the preview is set in the controller but must
    // not open a sheet here.
    controller().setPreview(PhotoPreviewItem{"2025-01-01_080000_zzzzz", "image-1.png"});
    strip->refresh();
    EXPECT_EQ(strip->previewSheet(), nullptr) << "another entry's preview opens nothing here";

    // The click sets the controller's preview, and the refresh after it opens the sheet at the
    // clicked photo.
    strip->tiles().at(1)->click();
    strip->refresh();
    ASSERT_NE(strip->previewSheet(), nullptr);
    EXPECT_EQ(strip->previewSheet()->index(), 1);
    strip->previewSheet()->reject();
    EXPECT_FALSE(controller().preview().has_value()) << "closing the sheet clears the preview";
}

TEST_F(PhotoStripViewTest, ATileIsOneButtonThatOpensOrRemovesItsPhotoAndAMissingFileOnlyRemoves)
{
    addPhotos(2);
    // Names are noted now because positions shift once a photo is removed.
    const QString missing = strip->tiles().at(0)->info().fileName;
    const QString present = strip->tiles().at(1)->info().fileName;
    // Takes away the file but not its record, so the entry still has two photos and the row two
    // tiles.
    ASSERT_TRUE(QFile::remove(*controller().url(entryID, missing)));
    strip->refresh();

    // Qt's own name for the press action, unlike the removal, which is named by the tile.
    const QString press = QAccessibleActionInterface::pressAction();
    const QString remove = QStringLiteral("Remove photo");
    // The tile without its file is reported as disabled and offers no press, yet keeps the
    // removal; its cursor is the plain arrow to match.
    const struct {
        int position;
        QString name;
        bool disabled;
        QStringList actions;
        Qt::CursorShape cursor;
    } tiles[] = {
        {0, "Photo 1 of 2", true, {remove}, Qt::ArrowCursor},
        {1, "Photo 2 of 2", false, {press, remove}, Qt::PointingHandCursor},
    };
    for (const auto& row : tiles) {
        SCOPED_TRACE(row.position);
        PhotoTile* tile = strip->tiles().at(row.position);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(tile);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::Button);
        EXPECT_EQ(element->text(QAccessible::Name), row.name);
        EXPECT_EQ(element->childCount(), 0) << "the cross is the named action";
        EXPECT_EQ(bool(element->state().disabled), row.disabled);
        ASSERT_NE(element->actionInterface(), nullptr);
        EXPECT_EQ(element->actionInterface()->actionNames(), row.actions);
        EXPECT_EQ(tile->cursor().shape(), row.cursor);
    }

    // The missing photo neither opens by a click nor by a screen reader's
    // press, but is removed like any other.
    PhotoTile* missingTile = strip->tiles().at(0);
    // The mouse and the screen reader reach the tile by different routes, so each is tried before
    // the preview is checked.
    QTest::mouseClick(missingTile, Qt::LeftButton, {}, missingTile->rect().center());
    QAccessible::queryAccessibleInterface(missingTile)->actionInterface()->doAction(press);
    EXPECT_FALSE(controller().preview().has_value());
    QAccessible::queryAccessibleInterface(missingTile)->actionInterface()->doAction(remove);
    EXPECT_EQ(controller().pendingRemoval(), (PendingPhotoRemoval{entryID, missing}));
    // Turning the question down clears the pending removal and keeps the photo, which the last
    // check of this test relies on.
    answerRemoval(QMessageBox::RejectRole);
    EXPECT_FALSE(controller().pendingRemoval().has_value());

    // The present one opens the preview, and "Remove photo" removes it once
    // the question is answered.
    QAccessibleInterface* presentElement = QAccessible::queryAccessibleInterface(strip->tiles().at(1));
    presentElement->actionInterface()->doAction(press);
    EXPECT_EQ(controller().preview(), (PhotoPreviewItem{entryID, present}));
    // Cleared so that the removal below starts with no preview set.
    controller().setPreview(std::nullopt);
    presentElement->actionInterface()->doAction(remove);
    EXPECT_EQ(controller().pendingRemoval(), (PendingPhotoRemoval{entryID, present}));
    answerRemoval(QMessageBox::DestructiveRole);
    // The removal finishes later, so the model is polled until one photo is left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->entry(entryID)->attachments.size() == 1; }, 30'000));
    // The one left is the photo whose removal was refused, so the answer applied to the right
    // tile.
    EXPECT_EQ(model->entry(entryID)->attachments.first().fileName, missing);
}

TEST_F(PhotoStripViewTest, OnlyTilesInTheVisiblePartOfTheScrolledRowCountAsOnScreen)
{
    // Six 128 pt tiles 8 pt apart make a row 808 pt wide; 300 pt of it show.
    strip->resize(300, 200);
    addPhotos(6);
    ASSERT_EQ(strip->tiles().size(), 6);
    auto* scroll = qobject_cast<QScrollArea*>(strip->photoRow());
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->horizontalScrollBar();
    // Six tiles and five gaps are 6 × 128 + 5 × 8 = 808, so the bar ends at 508. The layout
    // settles while events run, hence the wait before scrolling.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() == 808 - 300; }, 30'000)) << bar->maximum();

    // Tile n covers 136n to 136n + 128. Scrolled to 200, the view covers 200 to 500: tile 0 ends
    // at 128 and is out, tile 1 ends at 264 and tile 3 starts at 408. At 508, tile 2 ends at 400
    // and is out, while tile 3 reaches 536. The last case scrolls back to check that tiles can
    // leave and return.
    const struct {
        int scrolled;
        QList<int> shown;
    } cases[] = {
        {0, {0, 1, 2}},
        {200, {1, 2, 3}}, // the second and the fourth only in part
        {508, {3, 4, 5}},
        {0, {0, 1, 2}},
    };
    for (const auto& row : cases) {
        // No events run between this and the checks, so the controller has to be told within the
        // scroll itself.
        bar->setValue(row.scrolled);
        EXPECT_EQ(tilesOnScreen(), row.shown) << "scrolled " << row.scrolled;
        EXPECT_EQ(controller().thumbnailCount(entryID), 3);
    }

    // Hidden, no tile is on screen; shown again, the visible ones are.
    strip->hide();
    // Hiding has to withdraw the tiles from the controller at once, not merely stop new reports.
    EXPECT_EQ(controller().thumbnailCount(entryID), 0);
    strip->show();
    EXPECT_EQ(tilesOnScreen(), QList<int>({0, 1, 2}));
}

} // namespace jg
