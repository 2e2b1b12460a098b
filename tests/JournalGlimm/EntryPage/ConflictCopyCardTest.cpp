// The entry page's card about conflict copies kept beside its entry, and the
// sheet it opens on them.
#include "JournalGlimm/EntryPage/ConflictCopyCard.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/ConflictCopySheet.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "support/EntryPageFixture.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::EntryPageSamples::typed;

class ConflictCopyCardTest : public test::EntryPageFixture {
protected:
    void SetUp() override
    {
        EntryPageFixture::SetUp();
        entry = typed(sampleID(), createdAt());
        open(entry);
        card = page->conflictCopyCard();
        ASSERT_NE(card, nullptr);
    }

    // A version of the entry with other words, kept as sync keeps one.
    QString keepVersion(const QString& words, int minutesLater)
    {
        Entry version = stored(entry.id);
        version.title = QStringLiteral("From the laptop");
        version.transcript.tidy = words;
        version.updatedAt = version.updatedAt.addSecs(60 * minutesLater);
        const QString path =
            model->store()->writeConflictCopy(version, fixture.clock->now().addSecs(minutesLater));
        page->refresh();
        return path;
    }

    ConflictCopySheet* openSheet()
    {
        card->filledButton()->click();
        ConflictCopySheet* sheet = card->sheet();
        EXPECT_NE(sheet, nullptr);
        if (sheet != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        }
        return sheet;
    }

    Entry entry;
    ConflictCopyCard* card = nullptr;
};

} // namespace

TEST_F(ConflictCopyCardTest, AnEntryWithoutCopiesShowsNoCard)
{
    EXPECT_FALSE(card->hasCopies());
    EXPECT_FALSE(card->isVisibleTo(page.get()));
}

TEST_F(ConflictCopyCardTest, ACopyIsAnnouncedAndOpenShowsItsWords)
{
    const QString path = keepVersion(QStringLiteral("The laptop's words."), 1);
    EXPECT_TRUE(card->isVisibleTo(page.get()));
    EXPECT_EQ(card->message()->text(),
              QStringLiteral("Another version of this entry was kept as a conflict copy."));
    EXPECT_EQ(card->content().filledButton, QStringLiteral("Open"));

    ConflictCopySheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->currentPath(), path);
    EXPECT_EQ(sheet->textView()->toPlainText(), QStringLiteral("The laptop's words."));
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("From the laptop"));
    EXPECT_FALSE(sheet->chooser()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->textView()->isReadOnly());
    sheet->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("The laptop's words."));
    sheet->accept();
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->sheet() == nullptr; }));
}

TEST_F(ConflictCopyCardTest, SeveralCopiesAreCountedAndTheSheetOpensOnTheNewest)
{
    keepVersion(QStringLiteral("Older words."), 1);
    keepVersion(QStringLiteral("Newer words."), 2);
    EXPECT_EQ(card->message()->text(),
              QStringLiteral("2 other versions of this entry were kept as conflict copies."));

    ConflictCopySheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->chooser()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->chooser()->count(), 2);
    EXPECT_EQ(sheet->textView()->toPlainText(), QStringLiteral("Newer words."));
    sheet->chooser()->setCurrentIndex(1);
    EXPECT_EQ(sheet->textView()->toPlainText(), QStringLiteral("Older words."));
    EXPECT_TRUE(sheet->chooser()->currentText().startsWith(QStringLiteral("Changed ")));
}

TEST_F(ConflictCopyCardTest, ACopyThatCannotBeReadSaysSoAndOffersNothingToCopy)
{
    const QString path = keepVersion(QStringLiteral("Soon damaged."), 1);
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"id\": ");
    damaged.close();

    ConflictCopySheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->currentEntry().has_value());
    EXPECT_TRUE(sheet->textView()->toPlainText().isEmpty());
    EXPECT_FALSE(sheet->copyButton()->isEnabled());
    EXPECT_TRUE(QFile::exists(path)) << "the sheet never removes a copy";
}

} // namespace jg
