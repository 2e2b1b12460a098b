// The room between the lines of an entry's words in the editor, the raw
// text and the words so far while the entry is processed: measured on the
// drawn pixels at one and two device pixels per point, and kept through
// typing, pasting and outside changes without becoming an edit.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/EntryHeaderView.h"
#include "JournalGlimm/EntryPage/EntryPageState.h"
#include "JournalGlimm/EntryPage/PipelineProgressView.h"
#include "JournalGlimm/EntryPage/RawTextPanel.h"
#include "JournalGlimm/EntryPage/SpacedLines.h"
#include "JournalGlimm/EntryPage/SpacedTextView.h"
#include "JournalGlimm/EntryPage/TitleField.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "support/AnimationFrames.h"
#include "support/EntryPageFixture.h"
#include "support/LogRecorder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

namespace jg {

namespace {

using namespace test::EntryPageSamples;

// Words whose every line starts with the same capital, so that the first
// inked row of each line sits at the same height within it.
QString wrappingWords()
{
    return QStringLiteral("HHHH ").repeated(90).trimmed();
}

// The first inked row of each line of `image` (white where nothing is drawn).
QList<int> lineTops(const QImage& image)
{
    QList<int> tops;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < image.width() && !inked; ++x) {
            inked = qGray(image.pixel(x, y)) < 230;
        }
        if (inked && !inLine) {
            tops.append(y);
        }
        inLine = inked;
    }
    return tops;
}

bool isSpaced(const QTextBlock& block)
{
    return block.blockFormat().lineHeightType() == QTextBlockFormat::LineDistanceHeight &&
           block.blockFormat().lineHeight() == SpacedLines::spacing;
}

bool everyLineIsSpaced(const QTextDocument& document)
{
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        if (!isSpaced(block)) {
            return false;
        }
    }
    return true;
}

class EntryTextSpacingTest : public test::EntryPageFixture {
protected:
    // The text view showing `words` in the given part of the page.
    QTextEdit* textOf(const char* part, const QString& words, int minute = 0)
    {
        const QString id = sampleID(minute);
        if (qstrcmp(part, "editor") == 0) {
            Entry entry = typed(id, createdAt());
            entry.transcript.raw = words;
            open(entry);
            return page->bodyEditor();
        }
        if (qstrcmp(part, "raw text") == 0) {
            Entry entry = voiceDone(id, createdAt());
            entry.transcript.raw = words;
            open(entry);
            page->state().setShowOriginal(true);
            settle();
            return page->rawTextPanel()->isVisible() ? page->rawTextPanel()->textView() : nullptr;
        }
        Entry entry = processing(id, createdAt());
        entry.pipeline.stage = PipelineStage::refining;
        entry.transcript.raw = words;
        open(entry);
        return page->progressView()->isVisible() ? page->progressView()->textView() : nullptr;
    }
};

} // namespace

TEST_F(EntryTextSpacingTest, WrappedLinesOfEveryEntryTextAreTheFontsLineSpacingPlusSixApart)
{
    int minute = 0;
    for (const char* part : {"editor", "raw text", "words so far"}) {
        QTextEdit* view = textOf(part, wrappingWords(), minute++);
        ASSERT_NE(view, nullptr) << part;
        view->clearFocus();
        settle();
        const double expected = QFontMetricsF(view->font()).lineSpacing() + SpacedLines::spacing;
        EXPECT_EQ(view->document()->blockCount(), 1) << part << ": one paragraph, wrapped";
        if (view->isReadOnly()) {
            // Nothing is cut off: the scroll view around it scrolls, the words never do.
            EXPECT_EQ(view->verticalScrollBar()->maximum(), 0) << part;
        }
        for (const int ratio : {1, 2}) {
            const QList<int> tops = lineTops(test::grabbed(*view, ratio, Qt::white));
            ASSERT_GE(tops.size(), 3) << part << " at " << ratio << "x";
            for (qsizetype line = 1; line < tops.size(); ++line) {
                EXPECT_NEAR(double(tops[line] - tops[line - 1]) / ratio, expected, 1.0 / ratio)
                    << part << " at " << ratio << "x, line " << line;
            }
        }
    }
}

TEST_F(EntryTextSpacingTest, TheEditorsSpacingIsNoEditAndTypedPastedAndReplacedLinesKeepIt)
{
    const Entry entry = typed(sampleID(), createdAt());
    open(entry);
    BodyEditor* editor = page->bodyEditor();
    ASSERT_NE(editor, nullptr);
    const qint64 revision = stored(entry.id).revision;
    EXPECT_TRUE(everyLineIsSpaced(*editor->document()));
    EXPECT_FALSE(editor->document()->isUndoAvailable());
    EXPECT_FALSE(editor->isSavePending());

    editor->setFocus(Qt::MouseFocusReason);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("typed"));
    auto pasted = std::make_unique<QMimeData>();
    // Markdown offered first, as some editors copy it: the words arrive as written.
    pasted->setData(QStringLiteral("text/markdown"), "**pasted**\n\n# lines");
    pasted->setText(QStringLiteral("\n**pasted**\n# lines"));
    QApplication::clipboard()->setMimeData(pasted.release());
    editor->paste();
    EXPECT_EQ(editor->draft(), entry.transcript.raw + QStringLiteral("\ntyped\n**pasted**\n# lines"));
    EXPECT_EQ(editor->document()->blockCount(), 4);
    EXPECT_TRUE(everyLineIsSpaced(*editor->document()));
    editor->undo();
    EXPECT_EQ(editor->draft(), entry.transcript.raw + QStringLiteral("\ntyped")) << "a paste is one step";
    EXPECT_EQ(stored(entry.id).revision, revision);

    // Leaving saves the typing; a later change from elsewhere replaces the
    // text with its lines spaced, as no step to undo and no edit to save.
    page->header()->titleField()->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(stored(entry.id).revision, revision + 1);
    model->store()->update(entry.id, fixture.clock->now(), [](Entry& changed) {
        changed.transcript.tidy = QStringLiteral("From another device.\nWith a second line.");
    });
    model->reloadEntries();
    settle();
    ASSERT_EQ(editor->draft(), "From another device.\nWith a second line.");
    EXPECT_TRUE(everyLineIsSpaced(*editor->document()));
    EXPECT_FALSE(editor->document()->isUndoAvailable());
    EXPECT_FALSE(editor->isSavePending());
    fixture.clock->advance(2);
    EXPECT_EQ(stored(entry.id).revision, revision + 2);
}

TEST_F(EntryTextSpacingTest, TheWordsSoFarGrowWithoutBeingCutOffAndTakeTheSoftInkOfTheAppearance)
{
    QTextEdit* view = textOf("words so far", QStringLiteral("The first words."));
    ASSERT_NE(view, nullptr);
    const int oneLine = view->height();
    EXPECT_EQ(oneLine, int(std::ceil(view->document()->size().height())));
    model->store()->change(page->entryID(), [](Entry& changed) {
        changed.transcript.raw = wrappingWords();
        return true;
    });
    model->reloadEntries();
    // The layout may take more than one pass to settle on the new height.
    EXPECT_TRUE(test::processEventsUntil([&] {
        return view->height() > 2 * oneLine &&
               view->height() == int(std::ceil(view->document()->size().height()));
    }));
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);

    // The words take the style's soft ink of the appearance they are drawn in.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        StyleEnvironment::setColorScheme(page.get(), scheme);
        test::grabbed(*view);
        EXPECT_EQ(view->palette().color(QPalette::Text),
                  Palette::inkSoft().resolve(scheme == ColorScheme::dark));
    }
}

} // namespace jg
