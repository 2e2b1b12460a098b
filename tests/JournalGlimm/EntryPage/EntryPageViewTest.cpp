// The frame of the entry page: text sizes, the capped details area, which
// details and which body show, the summary quote, the corner mascot and its
// celebration, and a page whose entry went away.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/AudioPlayerCard.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/EntryCard.h"
#include "JournalGlimm/EntryPage/EntryDetailsRegion.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/EntryPage/EntryHeaderView.h"
#include "JournalGlimm/EntryPage/EntryPageState.h"
#include "JournalGlimm/EntryPage/SummaryQuote.h"
#include "JournalGlimm/EntryPage/TagsRow.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/ChipView.h"
#include "support/AppModelProbe.h"
#include "support/EntryPageFixture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLayout>

namespace jg {

namespace {

using namespace test::EntryPageSamples;

// Two kinds of test share this file. Those of EntryPageRulesTest call static functions with plain
// numbers and entries, so they need no page. The others open an entry through the fixture and read
// the widgets of the resulting page. To follow an entry through its life, they change it in the
// store, reload the model and let the page settle before looking again. Time is moved by the
// fixture's clock, not by waiting.
class EntryPageViewTest : public test::EntryPageFixture {
protected:
    void moveTo(const QString& id, PipelineStage stage)
    {
        model->store()->change(id, [stage](Entry& entry) {
            entry.pipeline.stage = stage;
            return true;
        });
        model->reloadEntries();
        settle();
    }
};

} // namespace

TEST(EntryPageRulesTest, TextSizesFollowTheClampedBodySize)
{
    const std::pair<double, double> bodies[] = {{10, 13}, {30, 22}, {17.5, 17.5}, {13, 13}, {22, 22}};
    for (const auto& [stored, shown] : bodies) {
        EXPECT_DOUBLE_EQ(EntryFonts::bodySize(stored), shown) << stored;
    }
    EXPECT_DOUBLE_EQ(EntryFonts::titleSize(13), 22.75);
    EXPECT_DOUBLE_EQ(EntryFonts::titleSize(22), 38.5);
    EXPECT_DOUBLE_EQ(EntryFonts::summarySize(13), 12.1875);
}

// The expected caps fit the region less 150, with a floor of 56: 500 gives 350, 206 gives exactly
// 56, and 120 stays at 56. Content shorter than the cap keeps its own height. Against a cap of
// 350, content of 350.5 is cut to 350 without scrolling, while 350.6 turns scrolling on and brings
// the fourth value, 10. The last value is 20 with details and 0 without; an empty area still keeps
// a height of 1.
TEST(EntryPageRulesTest, TheDetailsAreCappedToLeaveTheBodyRoomAndScrollOnlyBeyondHalfAPoint)
{
    using Layout = EntryDetailsRegion::Layout;
    struct Case {
        double region;
        double content;
        bool hasDetails;
        Layout expected;
    };
    const Case cases[] = {
        {206, 30, true, {56, false, 30, 0, 20}},      {120, 30, true, {56, false, 30, 0, 20}},
        {500, 200, true, {350, false, 200, 0, 20}},   {500, 350.5, true, {350, false, 350, 0, 20}},
        {500, 350.6, true, {350, true, 350, 10, 20}}, {206, 56.6, true, {56, true, 56, 10, 20}},
        {500, 0, false, {350, false, 1, 0, 0}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(EntryDetailsRegion::layout(each.region, each.content, each.hasDetails), each.expected)
            << each.region << " / " << each.content;
    }
}

TEST(EntryPageRulesTest,
     TheSummaryShowsAboveOneHundredTwentyWordsAndOffersMoreAboveOneHundredEightyCharacters)
{
    Entry entry = longEntry(QStringLiteral("2025-03-14_080000_abcde"), QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(EntryPageView::showsSummary(entry, 121));
    EXPECT_FALSE(EntryPageView::showsSummary(entry, 120));
    entry.summary = QString();
    EXPECT_FALSE(EntryPageView::showsSummary(entry, 500));
    // A real summary is put back before the stage changes, so that the stage is the only reason
    // left for hiding it.
    entry.summary = QStringLiteral("Short.");
    entry.pipeline.stage = PipelineStage::refining;
    EXPECT_FALSE(EntryPageView::showsSummary(entry, 500)) << "not while being processed";

    // The limit is inclusive: 180 characters offer nothing more, 181 do. The last string below has
    // 90 plus 2 × 90 = 270 code units but only 180 characters, so counting with QString::size()
    // would wrongly offer more.
    EXPECT_FALSE(SummaryQuote::offersMore(QString(180, u'x')));
    EXPECT_TRUE(SummaryQuote::offersMore(QString(181, u'x')));
    // Characters as a reader counts them: an accented letter in two code
    // units is one.
    EXPECT_FALSE(SummaryQuote::offersMore(QString(90, u'x') + QStringLiteral("e\u0301").repeated(90)));
}

TEST_F(EntryPageViewTest, ALongEntryQuotesItsSummaryAsPlainTextWithMore)
{
    Entry entry = longEntry(sampleID(), createdAt());
    // Twice the sample's summary: more than three lines at any card width.
    entry.summary =
        QStringLiteral("<b>Bold</b> claims ") + entry.summary.value() + u' ' + entry.summary.value();
    open(entry);
    SummaryQuote* quote = page->summaryQuote();
    ASSERT_TRUE(quote->isVisible());
    // The tags must come out as typed. QLabel guesses the format by default and would take this
    // text for rich text, so the label needs its format set to plain explicitly.
    EXPECT_TRUE(quote->shownText().startsWith(QStringLiteral("<b>Bold</b>")));
    EXPECT_EQ(quote->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    ASSERT_TRUE(quote->moreButton()->isVisible());
    EXPECT_TRUE(quote->shownText().endsWith(QStringLiteral("…")));
    // Expanding swaps the shortened text for the whole summary and takes the button away, so the
    // page offers no way back through it.
    quote->moreButton()->click();
    EXPECT_TRUE(quote->expanded());
    EXPECT_FALSE(quote->moreButton()->isVisible());
    EXPECT_EQ(quote->shownText(), entry.summary);
}

TEST_F(EntryPageViewTest, ATypedEntryBeingProcessedShowsNoDetailsAndNoEditor)
{
    Entry entry = typed(sampleID(), createdAt());
    // The tags are cleared so that the second half can tell two cases apart: no row at all while
    // processing, and a row without capsules once done.
    entry.tags.clear();
    entry.pipeline.stage = PipelineStage::refining;
    open(entry);
    EXPECT_FALSE(page->tagsRow()->isVisible());
    // These are the values the layout rule gives for an entry without details: a height of 1 and
    // no gap, so the body moves up into the room.
    const EntryDetailsRegion::Layout& layout = page->detailsRegion()->currentLayout();
    EXPECT_EQ(layout.detailsHeight, 1);
    EXPECT_EQ(layout.gap, 0);
    EXPECT_EQ(page->bodyEditor(), nullptr);
    // isVisibleTo asks whether the slot would show if the page did, so the answer depends on the
    // slot's own hidden state and not on the window.
    EXPECT_TRUE(page->processingSlot()->isVisibleTo(page.get()));

    // Finished without tags, it shows just the "Add tag" capsule, and the editor.
    moveTo(entry.id, PipelineStage::done);
    EXPECT_TRUE(page->tagsRow()->isVisible());
    EXPECT_TRUE(page->tagsRow()->capsules().isEmpty());
    EXPECT_NE(page->bodyEditor(), nullptr);
    EXPECT_FALSE(page->processingSlot()->isVisibleTo(page.get()));
}

// A voice entry always shows the card, unavailable while its recording is not
// on disk; a typed entry has none. The page on screen loads the one player,
// again when the recording arrives later (from sync).
TEST_F(EntryPageViewTest, OnlyAVoiceEntryShowsTheAudioCard)
{
    open(typed(sampleID(1), createdAt()));
    EXPECT_FALSE(page->audioCardSlot()->isVisible());
    EXPECT_EQ(page->audioCard(), nullptr);

    // The entry names an audio file, but nothing has been written for it yet. The card must
    // therefore exist without being available, and the player must have no file loaded.
    Entry voice = voiceDone(sampleID(), createdAt());
    voice.audio = AudioInfo{QStringLiteral("audio.m4a"), 3, std::nullopt};
    open(voice);
    ASSERT_NE(page->audioCard(), nullptr);
    EXPECT_TRUE(page->audioCardSlot()->isVisible());
    EXPECT_FALSE(page->audioCard()->isAvailable());
    EXPECT_EQ(model->player().loadedURL(), std::nullopt);

    // The path comes from the store and the stored entry, so the file lands exactly where the page
    // will look for it. Three bytes of text are enough: the card is expected to go by the file
    // being there, not by whether it can be played.
    const QString path = model->store()->audioURL(stored(voice.id));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    // The entry itself has not changed, only the disk, so the page is told to look again.
    page->refresh();
    EXPECT_TRUE(page->audioCard()->isAvailable());
    EXPECT_EQ(model->player().loadedURL(), path);
}

// At every page width the window allows, the status chip of an entry being
// written stays clear of the corner mascot and shows its whole text.
TEST_F(EntryPageViewTest, WhileTheEntryIsWrittenTheMascotLeavesTheStatusChipClear)
{
    Entry entry = processing(sampleID(), createdAt());
    entry.pipeline.stage = PipelineStage::transcribing;
    open(entry);
    for (const int width : {560, 760, 1100}) {
        SCOPED_TRACE(width);
        page->resize(width, 640);
        settle();
        ASSERT_NE(page->cornerMascot(), nullptr);
        ChipView& chip = *page->header()->statusChipView();
        ASSERT_TRUE(chip.isVisible());
        const QRect mascot = page->cornerMascot()->geometry();
        // A widget's geometry is relative to its parent, and the chip sits deeper in the header.
        // Its origin is mapped into the card's coordinates so that the two rectangles can be
        // compared.
        const QRect chipRect(chip.mapTo(page->card(), QPoint()), chip.size());
        EXPECT_FALSE(mascot.intersects(chipRect))
            << "chip ends at " << chipRect.right() << ", mascot starts at " << mascot.left();
        EXPECT_GE(chip.width(), chip.sizeHint().width());
    }
}

TEST_F(EntryPageViewTest, AnEntryFinishingOnItsPageCelebratesForTwoPointSixSeconds)
{
    const Entry entry = processing(sampleID(), createdAt());
    open(entry);
    ASSERT_NE(page->cornerMascot(), nullptr);
    EXPECT_EQ(page->cornerMascot()->inputs().state, GlimmState::writing);
    // The mascot is 80 by 150 and sits 6 in from the card's top and right edges. With a right edge
    // at 700, its x would be 700 - 80 - 6 = 614. QRectF::right() is the true edge, unlike
    // QRect::right(), which is one less.
    const QRectF card = page->card()->cardRect();
    EXPECT_EQ(page->cornerMascot()->geometry(),
              QRect(int(card.right()) - 80 - 6, int(card.top()) + 6, 80, 150));

    moveTo(entry.id, PipelineStage::done);
    EXPECT_TRUE(page->state().celebrating());
    ASSERT_NE(page->cornerMascot(), nullptr);
    EXPECT_EQ(page->cornerMascot()->inputs().state, GlimmState::done);
    // The two steps bracket the end: at 2.5 seconds the celebration still runs, and the further
    // 0.1 reaches 2.6 and ends it.
    fixture.clock->advance(2.5);
    EXPECT_TRUE(page->state().celebrating());
    fixture.clock->advance(0.1);
    EXPECT_FALSE(page->state().celebrating());
    // The state ends at once with the clock, but the widget may go only after further events, so
    // its removal is waited for.
    EXPECT_TRUE(test::processEventsUntil([&] { return page->cornerMascot() == nullptr; }));
}

TEST_F(EntryPageViewTest, AnEntryAlreadyDoneOrAHiddenCompanionShowsNoMascot)
{
    open(voiceDone(sampleID(), createdAt()));
    EXPECT_EQ(page->cornerMascot(), nullptr);
    EXPECT_FALSE(page->state().celebrating());

    // The setting is changed before the second entry opens, and that entry is still being
    // processed. It would otherwise have a mascot, so its absence can only come from the setting.
    model->settings().setCompanionHiddenOverride(true);
    open(processing(sampleID(1), createdAt()));
    EXPECT_EQ(page->cornerMascot(), nullptr);
    EXPECT_EQ(page->header()->statusArea()->minimumWidth(), 0) << "no room is kept for it";
}

TEST_F(EntryPageViewTest, AFailedEntryWithACardShowsTheFailureMascotInTheMargin)
{
    open(voiceDone(sampleID(), createdAt()));
    EXPECT_EQ(page->failureMascot(), nullptr) << "nothing failed";
    // The same kind of entry as the one before, under another id, with only the stage changed: the
    // failure alone brings the mascot.
    Entry entry = voiceDone(sampleID(1), createdAt());
    entry.pipeline.stage = PipelineStage::failed;
    open(entry);
    ASSERT_NE(page->failureMascot(), nullptr);
    EXPECT_EQ(page->failureMascot()->inputs().state, GlimmState::error);
    EXPECT_EQ(page->failureMascot()->x(), int(page->card()->cardRect().left()));
}

TEST_F(EntryPageViewTest, AFindRequestForThisEntryReturnsToTheTidiedText)
{
    const Entry entry = voiceDone(sampleID(), createdAt());
    open(entry);
    // The original text is switched on first, so that a return to the tidied text can be seen. A
    // request for another entry must leave it on; only the one with this entry's id switches it
    // off.
    page->state().setShowOriginal(true);
    model->setEntryFindRequest(EntryFindRequest{QStringLiteral("2025-03-14_090000_other"), false, 1});
    EXPECT_TRUE(page->state().showOriginal());
    model->setEntryFindRequest(EntryFindRequest{entry.id, false, 2});
    EXPECT_FALSE(page->state().showOriginal());
    EXPECT_NE(page->bodyEditor(), nullptr);
}

TEST_F(EntryPageViewTest, ADeletedEntryLeavesAnEmptyPage)
{
    const Entry entry = voiceDone(sampleID(), createdAt());
    open(entry);
    model->store()->markDeleted(entry.id, fixture.clock->now());
    model->reloadEntries();
    settle();
    EXPECT_TRUE(page->isEmpty());
    // The page is destroyed here, while it is empty, so that its destructor also runs without an
    // entry behind it.
    page.reset();
}

} // namespace jg
