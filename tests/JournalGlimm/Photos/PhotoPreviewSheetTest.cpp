// The preview sheet's caption, in English and Indonesian, and moving between
// photos with the buttons and keys.
#include "JournalGlimm/Photos/PhotoPreviewSheet.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"
#include "support/EntryPageSamples.h"
#include "support/ImageFixtures.h"
#include "support/LoadedModelTest.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace jg {

namespace {

// Checks the caption text on made-up attachment records and the stepping on a real sheet over
// three stored photos. The caption cases call a static function and need no sheet. The Indonesian
// case starts the test program again as a child process, which sets its launch language, builds
// one caption and reports it back to the parent for comparison. The stepping case goes through the
// store, the model and the controller before it opens the sheet.
AttachmentInfo photo(qint64 bytes, std::optional<qint64> width, std::optional<qint64> height)
{
    AttachmentInfo info;
    info.fileName = QStringLiteral("image-1.jpg");
    info.kind = QStringLiteral("image");
    info.byteSize = bytes;
    info.width = width;
    info.height = height;
    return info;
}

// Has to match the suite and test name of the child test below, or the child process would find
// nothing to run.
const QString childTest = QStringLiteral("PhotoCaptionIndonesianChild.ReportsTheCaption");

class PhotoPreviewSheetTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        PrivateScratch::setFolderOverride(m_scratch.path());
        LoadedModelTest::SetUp();
    }
    void TearDown() override
    {
        LoadedModelTest::TearDown();
        PrivateScratch::setFolderOverride(QString());
    }

    QTemporaryDir m_scratch;
};

} // namespace

TEST(PhotoCaptionIndonesianChild, ReportsTheCaption)
{
    // In an ordinary run of the whole suite there is no child mode, so the test skips itself.
    if (test::childMode().isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the Indonesian case";
    }
    // Set in the child process, so the language of the tests in the parent is left as it is.
    ASSERT_TRUE(L10n::setLaunchLanguage(AppLanguage::id));
    test::report("caption", PhotoPreviewSheet::caption(photo(532, 4032, 3024), 2, 5));
}

TEST_F(PhotoPreviewSheetTest, TheCaptionTellsPositionPixelSizeAndFileSize)
{
    // The index counts from zero, so 2 of 5 reads "3 of 5". The pixel size appears only if both
    // sides are known, and file sizes use decimal units: 2,100,000 bytes are 2.1 MB and 1000 bytes
    // are 1 KB.
    const struct {
        const char* name;
        AttachmentInfo info;
        int index;
        int total;
        const char* caption;
    } cases[] = {
        {"third of five", photo(2'100'000, 4032, 3024), 2, 5, "3 of 5 \u00b7 4032 \u00d7 3024 \u00b7 2.1 MB"},
        {"width without height", photo(532, 4032, std::nullopt), 0, 2, "1 of 2 \u00b7 532 bytes"},
        {"neither side", photo(46'000, std::nullopt, std::nullopt), 1, 2, "2 of 2 \u00b7 46 KB"},
        {"the only photo", photo(1000, 10, 20), 0, 1, "1 of 1 \u00b7 10 \u00d7 20 \u00b7 1 KB"},
        {"an empty file", photo(0, 10, 20), 0, 3, "1 of 3 \u00b7 10 \u00d7 20 \u00b7 Zero KB"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(PhotoPreviewSheet::caption(row.info, row.index, row.total), QString::fromUtf8(row.caption))
            << row.name;
    }
}

TEST_F(PhotoPreviewSheetTest, ThePositionIsLookedUpInIndonesianAndTheSeparatorsStay)
{
    const test::ChildRun run = test::runChildTest(childTest, QStringLiteral("indonesian"));
    // Checked first, with the child's output as the message, since a child that failed may have
    // reported no caption.
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.reported.value("caption"),
              QString::fromUtf8("3 dari 5 \u00b7 4032 \u00d7 3024 \u00b7 532 bita"));
}

TEST_F(PhotoPreviewSheetTest, PreviousAndNextStopAtTheEndsAndFollowTheKeys)
{
    model->attachments().start();
    QTemporaryDir folder;
    const QString png = ImageFixtures::writeFile(
        folder.filePath("p.png"), ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(30, 20), "png"));
    Entry entry = test::EntryPageSamples::add(
        *model, test::EntryPageSamples::typed("2025-03-14_080000_abcde", QDateTime::currentDateTimeUtc()));
    // The same file is added three times and has to give three separate photos.
    for (int count = 0; count < 3; ++count) {
        model->store()->addAttachment(png, entry.id, std::nullopt, "image", QDateTime::currentDateTimeUtc());
    }
    model->reloadEntries();
    // Read from the model again, because the local entry was copied before the photos were added.
    const QList<AttachmentInfo> photos = PhotoPreviewSheet::photos(*model->entry(entry.id));
    ASSERT_EQ(photos.size(), 3);

    // Opened on the middle photo, the one position of three where both buttons are enabled.
    PhotoPreviewSheet sheet(model->attachments(), entry.id, photos.at(1).fileName);
    EXPECT_TRUE(sheet.previousButton()->isEnabled());
    EXPECT_TRUE(sheet.nextButton()->isEnabled());
    EXPECT_TRUE(sheet.captionLabel()->text().startsWith("2 of 3"));
    QTest::keyClick(&sheet, Qt::Key_Left);
    EXPECT_EQ(sheet.index(), 0);
    EXPECT_FALSE(sheet.previousButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Left);
    EXPECT_EQ(sheet.index(), 0) << "no wrap-around";
    // From 0 this would reach 5, past the last index 2; the step is dropped, not shortened to land
    // on 2.
    sheet.step(5);
    EXPECT_EQ(sheet.index(), 0) << "a step beyond the end does nothing";
    // The button goes from 0 to 1 and the key below from 1 to 2, so both ways forward are used.
    sheet.nextButton()->click();
    QTest::keyClick(&sheet, Qt::Key_Right);
    EXPECT_EQ(sheet.index(), 2);
    EXPECT_FALSE(sheet.nextButton()->isEnabled());
    // The picture arrives later through the event loop, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.picture().isNull(); }, 30'000));
}

} // namespace jg
