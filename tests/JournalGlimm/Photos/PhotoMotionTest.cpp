// The motion of the photo strip: photos growing in and shrinking out of the
// row, the add tile fading under the pointer, and a tile's remove button
// fading in and out. Each is pictured at its start, half-way and at its end;
// under reduced motion every change is immediate.
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Photos/PhotoStripView.h"
#include "JournalGlimm/Photos/PhotoTile.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/AnimationFrames.h"
#include "support/EnglishInterface.h"
#include "support/EntryPageSamples.h"
#include "support/ImageFixtures.h"
#include "support/LoadedModelTest.h"

#include <cmath>
#include <functional>
#include <memory>
#include <QEnterEvent>
#include <QTemporaryDir>
#include <QTest>

namespace jg {

namespace {

// Pictures a strip before, during and after a change and compares the images pixel for pixel. Each
// case runs twice on a fresh strip and entry, first under reduced motion and then animated, and
// the end image of the first run is what the second must land on. Within a run the order is
// makeStrip(), the case's preparation, settle(), a picture of the resting state, the change, and
// then pictures at chosen animation times. Time is moved by test::seekAnimations() on the window,
// so the frames don't depend on how fast the machine is. The window, the strip and the entry ID
// are shared by all the helpers.
class PhotoMotionTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        PrivateScratch::setFolderOverride(m_scratch.path());
        LoadedModelTest::SetUp();
        // The style environment is handed a pointer to a member of this fixture, so TearDown()
        // puts nullptr back before the member is destroyed.
        StyleEnvironment::setSystemLook(&look);
        model->attachments().start();
        window.resize(600, 300);
        // Never mapped, so wherever the pointer stands it hovers nothing:
        // the tests hover the row and the tiles themselves.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
    }
    void TearDown() override
    {
        // As a child of the window, the strip would otherwise live until the fixture is destroyed,
        // after the model has been torn down.
        delete strip;
        StyleEnvironment::setSystemLook(nullptr);
        LoadedModelTest::TearDown();
        PrivateScratch::setFolderOverride(QString());
    }

    AttachmentsController& controller() { return model->attachments(); }

    // A strip of an entry of its own, so each run starts from nothing.
    void makeStrip(int run)
    {
        // On the first run this is a null pointer, which delete accepts.
        delete strip;
        // The run number is padded to two digits and takes the last two places of the time: run 1
        // gives 2025-03-14_080001_abcde, run 12 gives 2025-03-14_080012_abcde. Six cases run
        // twice, so the IDs stay distinct.
        entryID = test::EntryPageSamples::add(
                      *model, test::EntryPageSamples::typed(
                                  QStringLiteral("2025-03-14_0800%1_abcde").arg(run, 2, 10, QLatin1Char('0')),
                                  QDateTime::currentDateTimeUtc()))
                      .id;
        strip = new PhotoStripView(controller(), entryID, &window);
        strip->resize(600, 200);
        strip->show();
    }

    // Adds a photo with its thumbnail already decoded, so every picture of
    // the row is painted without waiting.
    void addPhoto()
    {
        const QString png =
            ImageFixtures::writeFile(m_files.filePath("p.png"),
                                     ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(40, 30), "png"));
        model->store()->addAttachment(png, entryID, std::nullopt, "image", QDateTime::currentDateTimeUtc());
        model->reloadEntries();
        const Entry entry = *model->entry(entryID);
        // Goes over all photos of the entry, earlier ones included. The key is built from the
        // tile's width, a scale of 1.0 and the content tag, and it has to equal the one the tile
        // asks for, or the tile would start a decode of its own.
        for (const AttachmentInfo& info : entry.attachments) {
            const QString path = *controller().url(entryID, info.fileName);
            const int pixels = PhotoTile::maxPixels(PhotoTile::tileWidth(info), 1.0);
            const QString key =
                ThumbnailCache::key(entryID, info.fileName, pixels, ThumbnailCache::contentTag(info, path));
            // Shared with the callback, so the flag still exists if the wait below gives up and
            // the callback comes later.
            auto decoded = std::make_shared<bool>(false);
            controller().thumbnails().request(path, key, pixels, &window,
                                              [decoded](const QPixmap&) { *decoded = true; });
            // A failed ASSERT leaves addPhoto() but not the test that called it; the strip is then
            // not refreshed.
            ASSERT_TRUE(QTest::qWaitFor([&] { return *decoded; }, 30'000));
        }
        strip->refresh();
    }

    void removeFirstPhoto()
    {
        model->store()->removeAttachment(entryID, strip->tiles().first()->info().fileName,
                                         QDateTime::currentDateTimeUtc());
        model->reloadEntries();
        strip->refresh();
    }

    void hoverRow(bool hovering)
    {
        strip->setHovering(hovering);
        strip->refresh();
    }

    void hoverFirstTile(bool hovering)
    {
        PhotoTile* tile = strip->tiles().first();
        if (hovering) {
            // sendEvent() delivers at once, so an event on the stack lives long enough. Sending it
            // straight to the tile makes the hover independent of the real pointer.
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QCoreApplication::sendEvent(tile, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(tile, &leave);
        }
    }

    // Lets queued showing happen and every motion end.
    void settle()
    {
        // Events run first so that motions begun by queued showing exist before the jump to 60,000
        // ms; the second round handles what the ending motions have queued.
        QCoreApplication::processEvents();
        test::seekAnimations(window, 60'000);
        QCoreApplication::processEvents();
    }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    QTemporaryDir m_scratch;
    QTemporaryDir m_files;
    QString entryID;
    QWidget window;
    // Owned by the window as its child, but deleted by hand in makeStrip() and TearDown().
    PhotoStripView* strip = nullptr;
};

} // namespace

TEST_F(PhotoMotionTest, EachChangeMovesThroughAMiddleFrameAndIsImmediateUnderReducedMotion)
{
    // The regions are functions, not stored pointers, because makeStrip() replaces the strip
    // between runs and a change may replace the tiles.
    const auto row = [this] {
        return strip->photoRow();
    };
    const auto firstTile = [this]() -> QWidget* {
        return strip->tiles().first();
    };
    const struct {
        const char* name;
        std::function<void()> before;
        std::function<void()> change;
        std::function<QWidget*()> region;
    } cases[] = {
        {"a photo added to a shown row grows in", [&] { addPhoto(); }, [&] { addPhoto(); }, row},
        {"a removed photo shrinks out",
         [&] {
             // Two photos, so one remains and there is still a row to picture after the removal.
             addPhoto();
             addPhoto();
         },
         [&] { removeFirstPhoto(); }, row},
        {"the compact add tile fades in under the pointer", [&] { addPhoto(); }, [&] { hoverRow(true); },
         row},
        {"the compact add tile fades out when the pointer leaves",
         [&] {
             // settle() runs after this preparation, so the fade out starts from an add tile that
             // is fully shown.
             addPhoto();
             hoverRow(true);
         },
         [&] { hoverRow(false); }, row},
        {"a tile's remove button fades in under the pointer", [&] { addPhoto(); },
         [&] { hoverFirstTile(true); }, firstTile},
        {"a tile's remove button fades out when the pointer leaves",
         [&] {
             addPhoto();
             hoverFirstTile(true);
         },
         [&] { hoverFirstTile(false); }, firstTile},
    };
    // Seconds to milliseconds; rounding keeps a product that falls just under a whole number from
    // being cut down by the cast.
    const int length = int(std::lround(Motion::quickFade * 1000));
    int run = 0;
    for (const auto& motion : cases) {
        QImage reducedEnd;
        // Reduced motion goes first because the animated run compares its last frame with
        // reducedEnd.
        for (const bool reduced : {true, false}) {
            SCOPED_TRACE(std::string(motion.name) + (reduced ? ", reduced motion" : ""));
            look.setReduceMotionOverride(reduced);
            makeStrip(++run);
            motion.before();
            settle();
            const QImage unchanged = test::grabbed(*motion.region());

            motion.change();
            // Looked up again after the change, since the widget pictured before it may no longer
            // be the one in place.
            QWidget& region = *motion.region();
            // Pins the motion to its first frame, whatever time has passed since the change.
            test::seekAnimations(window, 0);
            const QImage start = test::grabbed(region);
            test::seekAnimations(window, length / 2);
            const QImage middle = test::grabbed(region);
            test::seekAnimations(window, length);
            const QImage end = test::grabbed(region);

            // Without this, a change that did nothing would pass the reduced-motion checks, where
            // all frames are equal anyway.
            EXPECT_NE(end, unchanged) << "the change shows";
            if (reduced) {
                EXPECT_EQ(test::longestAnimation(window), 0);
                EXPECT_EQ(middle, end);
                reducedEnd = end;
            } else {
                // The middle has to differ from both ends: equal to the start would mean a late
                // jump, equal to the end an early one.
                EXPECT_NE(middle, start);
                EXPECT_NE(middle, end);
                EXPECT_EQ(end, reducedEnd) << "the motion ends where the immediate change lands";
            }
        }
    }
}

} // namespace jg
