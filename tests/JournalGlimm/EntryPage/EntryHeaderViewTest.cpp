// The header of the entry page: its meta line and status chip, the title
// field's commit rules through the real model, the finish star, the version
// switch and the language menu.
#include "JournalGlimm/EntryPage/EntryHeaderView.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/EntryPageState.h"
#include "JournalGlimm/EntryPage/LanguageMenuButton.h"
#include "JournalGlimm/EntryPage/RawTextPanel.h"
#include "JournalGlimm/EntryPage/Shimmer.h"
#include "JournalGlimm/EntryPage/TitleField.h"
#include "JournalGlimm/EntryPage/VersionSwitch.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "support/EntryPageFixture.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QRegularExpression>
#include <QTest>

namespace jg {

namespace {

using namespace test::EntryPageSamples;

class EntryHeaderViewTest : public test::EntryPageFixture {
protected:
    EntryHeaderView& header() { return *page->header(); }
};

Entry atStage(PipelineStage stage, const std::optional<QString>& lastError = std::nullopt)
{
    Entry entry = voiceDone(QStringLiteral("2025-03-14_080000_abcde"), QDateTime::currentDateTimeUtc());
    entry.pipeline.stage = stage;
    entry.pipeline.lastError = lastError;
    return entry;
}

} // namespace

TEST_F(EntryHeaderViewTest, TheMetaLineNamesTheTimeThenWordsOrDurationThenOrigin)
{
    Entry written = typed(sampleID(), createdAt());
    const QString time =
        EntryHeaderView::metaLine(written, 0, std::nullopt).section(QStringLiteral(" · "), 0, 0);
    EXPECT_FALSE(time.isEmpty());
    EXPECT_EQ(EntryHeaderView::metaLine(written, 1, std::nullopt),
              time + QStringLiteral(" · Written · 1 word"));
    EXPECT_EQ(EntryHeaderView::metaLine(written, 0, std::nullopt),
              time + QStringLiteral(" · Written · 0 words"));
    Entry spoken = voiceDone(sampleID(), createdAt());
    spoken.duration = 3725;
    EXPECT_EQ(EntryHeaderView::metaLine(spoken, 40, EntryOrigin::web),
              time + QStringLiteral(" · 1:02:05 · from web"));
    EXPECT_EQ(EntryHeaderView::metaLine(spoken, 40, EntryOrigin::synced),
              time + QStringLiteral(" · 1:02:05 · synced"));
}

TEST_F(EntryHeaderViewTest, TheStatusChipFollowsTheStageTheAccountHoldAndSync)
{
    using Chip = EntryHeaderView::StatusChip;
    using Tone = ChipView::Tone;
    const QString held = QStringLiteral("Waiting for the account (signed_out): Sign in");
    struct Case {
        const char* name;
        Entry entry;
        bool synced;
        std::optional<Chip> chip;
    };
    Entry typedRecorded = atStage(PipelineStage::recorded);
    typedRecorded.source = EntrySource::text;
    const Case cases[] = {
        {"transcribing", atStage(PipelineStage::transcribing), false,
         Chip{"Transcribing…", Tone::violet, true, {}}},
        {"typed, not yet tidying", typedRecorded, false, Chip{"Tidying…", Tone::violet, true, {}}},
        {"refining", atStage(PipelineStage::refining), false, Chip{"Tidying…", Tone::violet, true, {}}},
        {"held for sign-in", atStage(PipelineStage::refining, held), false,
         Chip{"Waiting", Tone::gray, false, {}}},
        {"waiting for the network", atStage(PipelineStage::transcribing, "Waiting for network: offline"),
         false, Chip{"Transcribing…", Tone::violet, true, {}}},
        {"done and synced", atStage(PipelineStage::done), true,
         Chip{"Synced", Tone::green, false, "checkmark"}},
        {"done, not synced", atStage(PipelineStage::done), false, std::nullopt},
        {"failed", atStage(PipelineStage::failed, "Network problem: offline"), true,
         Chip{"Failed", Tone::red, false, {}}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(EntryHeaderView::statusChip(each.entry, each.synced), each.chip) << each.name;
    }
}

TEST_F(EntryHeaderViewTest, ReturnStoresTheTrimmedTitleOnceAndLeavingAfterwardsStoresNothing)
{
    const Entry entry = typed(sampleID(), createdAt());
    open(entry);
    TitleField* field = header().titleField();
    field->setFocus(Qt::MouseFocusReason);
    const qint64 before = stored(entry.id).revision;

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stored(entry.id).revision, before) << "the unchanged title";
    EXPECT_EQ(model->savedFlashID(), std::nullopt);

    field->setText(QStringLiteral("  New \n"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stored(entry.id).title, QStringLiteral("New"));
    EXPECT_EQ(stored(entry.id).revision, before + 1);
    EXPECT_EQ(model->savedFlashID(), entry.id);

    page->bodyEditor()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(stored(entry.id).revision, before + 1);

    field->setFocus(Qt::MouseFocusReason);
    field->clear();
    page->bodyEditor()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(stored(entry.id).title, QStringLiteral("New")) << "a title cannot be cleared";
    settle();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("New"));
}

TEST_F(EntryHeaderViewTest, AFocusedTitleFieldLeftAsShownTakesATitleFromElsewhereAndPutsNothingBack)
{
    const Entry entry = typed(sampleID(), createdAt());
    open(entry);
    TitleField* field = header().titleField();
    field->setFocus(Qt::MouseFocusReason);
    model->store()->update(entry.id, model->clock().now(),
                           [](Entry& stored) { stored.title = QStringLiteral("From the laptop"); });
    model->reloadEntries();
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("From the laptop"));

    page->bodyEditor()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(stored(entry.id).title, QStringLiteral("From the laptop"));
}

TEST_F(EntryHeaderViewTest, AnEntryStillBeingWrittenPulsesItsPlaceholderAndShowsNoMoodOrStar)
{
    open(processing(sampleID(), createdAt()));
    ASSERT_NE(header().titlePlaceholder(), nullptr);
    EXPECT_TRUE(header().titlePlaceholder()->isVisible());
    EXPECT_EQ(header().titlePlaceholder()->accessibleName(), QStringLiteral("Title: Writing your entry…"));
    EXPECT_FALSE(header().titleField()->isVisible());
    EXPECT_FALSE(header().moodButton()->isVisible());
    EXPECT_FALSE(header().finishStarRect().has_value());
    EXPECT_TRUE(header().statusChipView()->spinner());
    // The corner mascot needs room beside the chip.
    EXPECT_GE(header().statusArea()->width(), EntryHeaderView::mascotRoom);

    // A title that arrives while processing shows in a disabled field.
    model->store()->update(page->entryID(), fixture.clock->now(),
                           [](Entry& e) { e.title = QStringLiteral("Fog"); });
    model->reloadEntries();
    settle();
    EXPECT_FALSE(header().titlePlaceholder()->isVisible());
    EXPECT_TRUE(header().titleField()->isVisible());
    EXPECT_FALSE(header().titleField()->isEnabled());
    EXPECT_EQ(header().titleField()->text(), QStringLiteral("Fog"));
}

TEST_F(EntryHeaderViewTest, AnUntitledRecordingHeldForSignInOffersItsFallbackTitleToEdit)
{
    // As an imported recording waits while nobody is signed in: not being
    // written, so its title can be given, over its creation time.
    Entry imported = voiceDone(sampleID(), createdAt());
    imported.title.clear();
    imported.transcript = Transcript{};
    imported.pipeline.stage = PipelineStage::recorded;
    imported.pipeline.lastError = QStringLiteral("Waiting for the account (signed_out): Sign in");
    open(imported);
    EXPECT_TRUE(header().titlePlaceholder() == nullptr || !header().titlePlaceholder()->isVisible());
    ASSERT_TRUE(header().titleField()->isVisible());
    EXPECT_TRUE(header().titleField()->isEnabled());
    EXPECT_EQ(header().titleField()->placeholderText(), EntryID::fallbackTitle(imported, L10n::localeId()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}[:.]\\d\\d"))
                    .match(header().titleField()->placeholderText())
                    .hasMatch())
        << header().titleField()->placeholderText().toStdString();
}

TEST_F(EntryHeaderViewTest, TheFinishStarShowsOnDoneEntriesUnlessDecorationIsMinimal)
{
    open(voiceDone(sampleID(), createdAt()));
    const std::optional<QRectF> star = header().finishStarRect();
    ASSERT_TRUE(star.has_value());
    EXPECT_EQ(star->size(), QSizeF(12, 12));
    EXPECT_DOUBLE_EQ(star->left(), header().titleField()->mapTo(&header(), QPoint()).x() - 50);

    model->settings().setDecoration(DecorationLevel::minimal);
    settle();
    EXPECT_FALSE(header().finishStarRect().has_value());
}

TEST_F(EntryHeaderViewTest, TheVersionSwitchShowsTheRawTextReadOnlyAndAReRunTurnsItBack)
{
    const Entry entry = voiceDone(sampleID(), createdAt());
    open(entry);
    VersionSwitch* versions = header().versionSwitch();
    ASSERT_TRUE(versions->isVisible());
    EXPECT_EQ(versions->originalSegment()->text(), QStringLiteral("Original"));
    EXPECT_EQ(versions->toolTip(), QStringLiteral("Show the tidied text or the original transcript"));

    versions->originalSegment()->click();
    settle();
    EXPECT_TRUE(page->state().showOriginal());
    ASSERT_TRUE(page->rawTextPanel()->isVisible());
    EXPECT_EQ(page->rawTextPanel()->shownText(), entry.transcript.raw);
    EXPECT_EQ(page->rawTextPanel()->accessibleName(), QStringLiteral("Original transcript"));
    EXPECT_EQ(page->bodyEditor(), nullptr);

    // A re-run starts: back to the tidied text, and the editor once done again.
    model->store()->change(entry.id, [](Entry& e) {
        e.pipeline.stage = PipelineStage::refining;
        return true;
    });
    model->reloadEntries();
    settle();
    EXPECT_FALSE(page->state().showOriginal());
    EXPECT_FALSE(versions->isVisible());
    model->store()->change(entry.id, [](Entry& e) {
        e.pipeline.stage = PipelineStage::done;
        return true;
    });
    model->reloadEntries();
    settle();
    EXPECT_NE(page->bodyEditor(), nullptr);
    EXPECT_FALSE(page->rawTextPanel()->isVisible());
}

TEST_F(EntryHeaderViewTest, ATypedEntryOffersAsTypedOnceItsEditedTextReadsDifferently)
{
    const Entry entry = typed(sampleID(), createdAt());
    open(entry);
    EXPECT_FALSE(header().versionSwitch()->isVisible());
    model->updateBody(entry.id, QStringLiteral("Rewritten."));
    settle();
    ASSERT_TRUE(header().versionSwitch()->isVisible());
    EXPECT_EQ(header().versionSwitch()->originalSegment()->text(), QStringLiteral("As typed"));
    header().versionSwitch()->originalSegment()->click();
    settle();
    EXPECT_EQ(page->rawTextPanel()->accessibleName(), QStringLiteral("Text as typed"));
}

TEST_F(EntryHeaderViewTest, TheLanguageMenuNamesTheLanguageAndChoosingOtherClearsIt)
{
    EXPECT_EQ(LanguageMenuButton::label(std::nullopt), QStringLiteral("Language"));
    EXPECT_EQ(LanguageMenuButton::selection(std::nullopt), QStringLiteral("other"));
    EXPECT_EQ(LanguageMenuButton::label(QStringLiteral("en")), QStringLiteral("English"));
    EXPECT_EQ(LanguageMenuButton::selection(QStringLiteral("en-GB")), QStringLiteral("en"));
    EXPECT_EQ(LanguageMenuButton::label(QStringLiteral("fr")), QStringLiteral("French"));
    EXPECT_EQ(LanguageMenuButton::selection(QStringLiteral("fr")), QStringLiteral("other"));

    const Entry entry = voiceDone(sampleID(), createdAt());
    open(entry);
    LanguageMenuButton* menu = header().languageMenu();
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("Language: English"));
    EXPECT_EQ(menu->toolTip(), QStringLiteral("Spoken language of this entry"));
    ASSERT_NE(menu->retranscribeAction(), nullptr);
    EXPECT_TRUE(menu->retranscribeAction()->isVisible());
    EXPECT_FALSE(menu->retranscribeAction()->isEnabled()) << "no audio file on disk";

    menu->languageActions().at(2)->trigger();
    EXPECT_EQ(stored(entry.id).language, std::nullopt);
    EXPECT_EQ(model->savedFlashID(), entry.id);
    settle();
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("Language: Language"));
}

} // namespace jg
