// The entry page as the main window shows it at its default size, with its
// menu bar: a voice entry with a long text, its recording and three photos.
// Everything the page holds must show whole: the text clear of its scroll
// bar, the recording and the photos without a scroll bar cutting them, the
// status chip clear of the corner mascot, the card as wide as the column
// allows and the action bar 12 px under it.
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/AudioPlayerCard.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/EntryCard.h"
#include "JournalGlimm/EntryPage/EntryDetailsRegion.h"
#include "JournalGlimm/EntryPage/EntryHeaderView.h"
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Photos/PhotoStripView.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/EntryPageSamples.h"
#include "support/InertCommandTargets.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

namespace jg {

namespace {

using namespace test::EntryPageSamples;

const QDateTime createdAt(QDate(2025, 3, 14), QTime(8, 0), QTimeZone::utc());

class EntryPageGeometryTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        PrivateScratch::setFolderOverride(m_scratch.path());
        // The window's own motions (the page coming in) end at once.
        look.setReduceMotionOverride(true);
        StyleEnvironment::setSystemLook(&look);
        LoadedModelTest::SetUp();
        model->attachments().start();
    }
    void TearDown() override
    {
        window.reset();
        StyleEnvironment::setSystemLook(nullptr);
        PrivateScratch::setFolderOverride(QString());
    }

    // A voice entry of many paragraphs with its recording and three photos, in `stage`.
    QString addEntry(PipelineStage stage)
    {
        const Entry entry =
            addFullVoiceEntry(*model, QStringLiteral("2025-03-14_080000_abcde"), createdAt, m_photos.path());
        model->store()->change(entry.id, [stage](Entry& changed) {
            changed.pipeline.stage = stage;
            return true;
        });
        model->reloadEntries();
        return entry.id;
    }

    // The real main window at its default size, menu bar included, on the entry.
    EntryPageView* openInWindow(const QString& id)
    {
        window = std::make_unique<MainWindow>(*model);
        new AppCommands(*model, *window->menuBar(), test::inertCommandTargets(), window.get());
        window->resize(MainWindow::defaultSize);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        model->setSelectedID(id);
        EntryPageView* page = nullptr;
        EXPECT_TRUE(test::processEventsUntil(
            [&] {
                page = window->findChild<EntryPageView*>();
                return page != nullptr && page->isVisible() && page->width() > 0;
            },
            std::chrono::seconds(30)));
        // Let the layouts of the page and its details settle.
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        return page;
    }

    // `inner`'s rect in `outer`'s coordinates.
    static QRect rectIn(const QWidget& inner, const QWidget& outer)
    {
        return QRect(inner.mapTo(&outer, QPoint(0, 0)), inner.size());
    }

    QTemporaryDir m_scratch;
    QTemporaryDir m_photos;
    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(EntryPageGeometryTest, AtTheDefaultWindowSizeEverySectionShowsWhole)
{
    EntryPageView* shown = openInWindow(addEntry(PipelineStage::done));
    ASSERT_NE(shown, nullptr);
    EntryPageView& page = *shown;
    EntryCard& card = *page.card();

    // The card takes the column's width up to 776 px; its shadow lies
    // outside it, and the bar sits 12 px under it.
    const int column = page.width() - 2 * EntryPageView::pagePadding;
    EXPECT_EQ(card.width(), std::min(column, int(EntryCard::maximumWidth)));
    EXPECT_EQ(card.cardRect(), QRectF(card.rect()));
    EXPECT_EQ(card.width(), 703) << "the column of the default window";
    const QRect bar = rectIn(*page.actionBarSlot(), page);
    EXPECT_EQ(bar.top() - rectIn(card, page).bottom() - 1, EntryPageView::pageSpacing);
    EXPECT_EQ(bar.bottom() + 1 + EntryPageView::pageVerticalPadding, page.height());

    // The recording and the photos fit above the text: nothing scrolls them.
    EntryDetailsRegion& region = *page.detailsRegion();
    EXPECT_FALSE(region.currentLayout().overflow);
    EXPECT_FALSE(region.fades());
    QScrollArea& details = *region.detailsArea();
    EXPECT_FALSE(details.verticalScrollBar()->isVisible());
    const QRect viewport = details.viewport()->rect();
    ASSERT_NE(page.audioCard(), nullptr);
    auto* strip = page.photoStripSlot()->findChild<PhotoStripView*>();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->isVisible());
    for (const QWidget* section : {static_cast<QWidget*>(page.audioCard()), static_cast<QWidget*>(strip)}) {
        EXPECT_TRUE(viewport.contains(rectIn(*section, *details.viewport())))
            << section->metaObject()->className() << " is cut";
    }

    // The long text scrolls, and its lines end before the scroll bar.
    BodyEditor& editor = *page.bodyEditor();
    QScrollBar& scrollBar = *editor.verticalScrollBar();
    ASSERT_TRUE(scrollBar.isVisible());
    const QRect text = rectIn(*editor.viewport(), editor);
    const QRect bar2 = rectIn(scrollBar, editor);
    EXPECT_LE(text.right(), bar2.left() - 1);
    EXPECT_LE(editor.document()->textWidth(), editor.viewport()->width());
    // The editor and its scroll bar lie inside the card's padding.
    EXPECT_LE(rectIn(scrollBar, card).right(), card.width() - EntryCard::trailingPadding);
}

TEST_F(EntryPageGeometryTest, WithItsSummaryTooTheDetailsScrollUnderABarThatTakesNoRoom)
{
    const QString id = addEntry(PipelineStage::done);
    test::EntryPageSamples::addSummary(*model, id);
    EntryPageView* shown = openInWindow(id);
    ASSERT_NE(shown, nullptr);
    EntryDetailsRegion& region = *shown->detailsRegion();
    ASSERT_TRUE(region.currentLayout().overflow) << "the details no longer fit above the text";
    EXPECT_TRUE(region.fades());

    // The text's bar is the one bar beside the page; the details' lies over
    // them and shows only while they scroll.
    QScrollArea& details = *region.detailsArea();
    QScrollBar& detailsBar = *details.verticalScrollBar();
    EXPECT_GT(detailsBar.maximum(), 0);
    EXPECT_TRUE(detailsBar.style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, &detailsBar));
    EXPECT_EQ(details.viewport()->width(), details.width());
    EXPECT_TRUE(shown->bodyEditor()->verticalScrollBar()->isVisible());
}

} // namespace jg
