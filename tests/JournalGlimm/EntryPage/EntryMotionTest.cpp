// The motions of the entry page's feedback: "Copy" turning into "Copied",
// the notice card and the re-run undo chip coming and going. Each is seeked
// to its start, middle and end: the middle differs from both ends; with
// reduce motion the change is immediate, so the middle is the end.
#include "JournalGlimm/EntryPage/ActionBarButton.h"
#include "JournalGlimm/EntryPage/EntryActionBar.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/AnimationFrames.h"
#include "support/EntryPageFixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace jg {

namespace {

using namespace test::EntryPageSamples;

class EntryMotionTest : public test::EntryPageFixture {
protected:
    void SetUp() override
    {
        StyleEnvironment::setSystemLook(&look);
        EntryPageFixture::SetUp();
    }
    void TearDown() override
    {
        page.reset();
        StyleEnvironment::setSystemLook(nullptr);
    }

    // Lets every motion under way end.
    void finishMotion()
    {
        settle();
        test::seekAnimations(*page, 60'000);
        settle();
    }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
};

struct Motion {
    const char* name;
    // What is there before the change; run on a page whose motions then end.
    std::function<void(AppModel&, const Entry&)> before;
    std::function<void(AppModel&, const Entry&)> change;
    // The part of the page that moves.
    std::function<QWidget&(EntryPageView&)> region;
};

void offerUndo(AppModel& model, const Entry& entry)
{
    RerunUndo undo = RerunUndo::snapshot(entry, RerunMode::tidy);
    undo.expiresAt = model.clock().now().addSecs(27);
    model.setRerunUndo(undo);
}

void notify(AppModel& model, const Entry& entry)
{
    model.setActionNotice(ActionNotice{entry.id, QStringLiteral("The entry could not be exported.")});
}

QWidget& wholePage(EntryPageView& page)
{
    return page;
}

const Motion motions[] = {
    {"Copy turns into Copied",
     {},
     [](AppModel& model, const Entry& entry) { model.setCopiedFlashID(entry.id); },
     [](EntryPageView& page) -> QWidget& {
         return *page.actionBar()->copyButton();
     }},
    {"Copied turns back into Copy",
     [](AppModel& model, const Entry& entry) { model.setCopiedFlashID(entry.id); },
     [](AppModel& model, const Entry&) { model.setCopiedFlashID(std::nullopt); },
     [](EntryPageView& page) -> QWidget& {
         return *page.actionBar()->copyButton();
     }},
    {"the notice card fades in", {}, notify, wholePage},
    {"the notice card fades out", notify,
     [](AppModel& model, const Entry&) { model.setActionNotice(std::nullopt); }, wholePage},
    {"the undo chip fades in", {}, offerUndo, wholePage},
    {"the undo chip fades out", offerUndo,
     [](AppModel& model, const Entry&) { model.setRerunUndo(std::nullopt); }, wholePage},
};

} // namespace

TEST_F(EntryMotionTest, EachChangeMovesThroughItsMiddleAndIsImmediateWithReduceMotion)
{
    const Entry entry = voiceDone(sampleID(), createdAt());
    open(entry);
    for (const bool reduced : {false, true}) {
        look.setReduceMotionOverride(reduced);
        for (const Motion& motion : motions) {
            SCOPED_TRACE(std::string(motion.name) + (reduced ? ", reduced" : ""));
            model->setCopiedFlashID(std::nullopt);
            model->setActionNotice(std::nullopt);
            model->setRerunUndo(std::nullopt);
            if (motion.before) {
                motion.before(*model, entry);
            }
            finishMotion();

            motion.change(*model, entry);
            settle();
            const int length = test::longestAnimation(*page);
            if (reduced) {
                EXPECT_EQ(length, 0) << "nothing moves";
            } else {
                EXPECT_GT(length, 0);
            }
            QWidget& region = motion.region(*page);
            test::seekAnimations(*page, 0);
            const QImage start = test::grabbed(region);
            test::seekAnimations(*page, length / 2);
            const QImage middle = test::grabbed(region);
            test::seekAnimations(*page, length);
            settle();
            const QImage end = test::grabbed(region);
            if (reduced) {
                EXPECT_EQ(middle, end);
            } else {
                EXPECT_NE(middle, start);
                EXPECT_NE(middle, end);
            }
        }
    }
}

} // namespace jg
