// The photo strip and its tiles: tile sizes and thumbnail keys, what the row
// holds while a drag hovers or photos are on their way, the notice row, and
// the preview sheet following the controller.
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
#include <QLabel>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

namespace jg {

namespace {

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
        model->attachments().start();
        entryID = test::EntryPageSamples::add(*model,
                                              test::EntryPageSamples::typed("2025-03-14_080000_abcde",
                                                                            QDateTime::currentDateTimeUtc()))
                      .id;
        window.resize(600, 300);
        strip = new PhotoStripView(model->attachments(), entryID, &window);
        strip->resize(600, 200);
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
        model->reloadEntries();
        strip->refresh();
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
    EXPECT_EQ(PhotoTile::maxPixels(128, 2), 400) << "256 is raised to 400";
    EXPECT_EQ(PhotoTile::maxPixels(192, 3), 576);
    EXPECT_EQ(PhotoTile::maxPixels(64, 5), 480) << "a narrow tile still asks for its height's worth";
    EXPECT_TRUE(
        ThumbnailCache::key(entryID, "image-1.jpg", 576, "d").startsWith(entryID + "/image-1.jpg@576"));
}

TEST_F(PhotoStripViewTest, AnEntryWithNothingToShowDrawsNoStripAndADragShowsOnlyTheFullAddTile)
{
    EXPECT_FALSE(strip->isVisible());
    controller().setDropTargetID(entryID);
    strip->refresh();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_TRUE(strip->photoRow()->isVisible());
    EXPECT_TRUE(strip->tiles().isEmpty());
    EXPECT_FALSE(strip->progressTile()->isVisible());
    EXPECT_TRUE(strip->addTile()->isVisible());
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
    EXPECT_EQ(strip->tiles().at(0)->width(), 128);
    EXPECT_FALSE(strip->addTile()->isVisible());
    strip->setHovering(true);
    strip->refresh();
    EXPECT_TRUE(strip->addTile()->isVisible());
    EXPECT_EQ(strip->addTile()->width(), 44);
    // The tiles report themselves on screen and load their pictures.
    EXPECT_EQ(controller().thumbnailCount(entryID), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strip->tiles().at(0)->picture().isNull(); }, 30'000));
}

TEST_F(PhotoStripViewTest, WhileAddingTheRowEndsWithOneProgressTileAndNoCompactAddTile)
{
    addPhotos(1);
    auto gate = std::make_shared<QSemaphore>(0);
    controller().jobs().setMaxThreadCount(1);
    controller().jobs().start([gate] { gate->acquire(); });
    const QString file = ImageFixtures::writeFile(
        m_files.filePath("q.png"), ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(20, 20), "png"));
    auto adding = controller().add({file, file}, entryID);
    strip->setHovering(true);
    controller().setDropTargetID(entryID);
    strip->refresh();
    EXPECT_TRUE(strip->progressTile()->isVisible());
    EXPECT_TRUE(strip->addTile()->isVisible()) << "a drag over an adding entry shows the full add tile too";
    EXPECT_FALSE(strip->addTile()->compact());
    controller().setDropTargetID(std::nullopt);
    strip->refresh();
    EXPECT_FALSE(strip->addTile()->isVisible());
    gate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().adding().isEmpty(); }, 30'000));
    strip->refresh();
    EXPECT_FALSE(strip->progressTile()->isVisible());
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
    const auto buttons = strip->noticeRow()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    buttons.first()->click();
    EXPECT_FALSE(controller().notice().has_value());
    strip->refresh();
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(PhotoStripViewTest, ThePreviewSheetFollowsThePreviewOfItsOwnEntry)
{
    addPhotos(2);
    controller().setPreview(PhotoPreviewItem{"2025-01-01_080000_zzzzz", "image-1.png"});
    strip->refresh();
    EXPECT_EQ(strip->previewSheet(), nullptr) << "another entry's preview opens nothing here";

    strip->tiles().at(1)->click();
    strip->refresh();
    ASSERT_NE(strip->previewSheet(), nullptr);
    EXPECT_EQ(strip->previewSheet()->index(), 1);
    strip->previewSheet()->reject();
    EXPECT_FALSE(controller().preview().has_value()) << "closing the sheet clears the preview";
}

} // namespace jg
