// The tag manager sheet over the real model and controller and a temporary
// library: the header, the list with its rows, ticks and search, the
// variant notices, the footer, the merge menus, the keys of the sheet and
// its rename field, the delete confirmation and the sheet's sizes; then the
// sheet in the real main window, opened by the launch option.
#include "JournalGlimm/Tags/TagManagerView.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/SidebarFilterMenu.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "JournalGlimm/Style/LinkButton.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Tags/MergeMenu.h"
#include "JournalGlimm/Tags/TagFooterStatus.h"
#include "JournalGlimm/Tags/TagList.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "JournalGlimm/Tags/TagRenameField.h"
#include "JournalGlimm/Tags/TagRow.h"
#include "JournalGlimm/Tags/VariantNotices.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/StoreHold.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

using test::StoreHold;

// Most tests call open(), which puts the sheet's content in `view` on its own; the two tests of
// the whole path build a `window` instead. The row helpers below dereference `view`, so they work
// only after open(), and the window tests work out row positions themselves.
class TagManagerViewTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // The address names a socket that does not exist, so nothing in the test reaches the
        // desktop's session bus. It is set before the base set-up, ahead of anything that might
        // connect.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        fixture.recorder.runsMeterLoop = false;
        LoadedModelTest::SetUp();
        // The controller is reached through `model`, so it is started after the base set-up has
        // run.
        controller().start(model.get());
    }

    void TearDown() override
    {
        // Both hold widgets built over *model, so they are destroyed here while the model still
        // exists.
        view.reset();
        window.reset();
    }

    TagManagerController& controller() { return model->tagManager(); }

    // Adds one entry per tag list, a minute apart, and shows them in the
    // model; returns their ids.
    QStringList add(const QList<QStringList>& tagLists,
                    const QDateTime& first = EntryStoreFixtures::march14(9))
    {
        // `m_added` runs on across calls. After two entries the next one is dated 120 seconds
        // after `first`, so a second add() neither repeats a time nor an id.
        QStringList ids;
        for (const QStringList& tags : tagLists) {
            const QDateTime createdAt = first.addSecs(60 * m_added);
            // The id joins the UTC time to the running number, so the fourth entry's id ends in
            // "tgv3x".
            Entry entry = EntryStoreFixtures::sampleEntry(
                createdAt.toUTC().toString(QStringLiteral("yyyy-MM-dd_HHmmss_")) +
                    QStringLiteral("tgv%1x").arg(m_added),
                createdAt);
            entry.tags = tags;
            // The id kept is the one the store returns, since tagsOnDisk() later loads by it.
            ids.append(model->store()->create(entry).id);
            ++m_added;
        }
        model->reloadEntries();
        // The wait is for the total of all add() calls, not for this call's share. It holds only
        // while the library starts empty and add() is the one source of entries.
        EXPECT_TRUE(processEventsUntil([&] { return model->entries().size() == m_added; }));
        return ids;
    }

    // Opens the sheet's content on its own, shown, over the entries added.
    TagManagerView& open()
    {
        // No main window takes part here, so the presented state is set by hand before the view is
        // made.
        controller().setPresented(true);
        view = std::make_unique<TagManagerView>(*model);
        view->resize(620, 600);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        // Qt gives keyboard focus only inside an active window, and several tests send keys to the
        // list, so being exposed is not enough.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settle();
        return *view;
    }

    // Lets the views' coalesced refreshes run.
    static void settle() { test::processEventsFor(std::chrono::milliseconds(20)); }

    QListView& list() { return *view->tagList()->listView(); }

    // Takes the order of listedNames() as the row order. The name must be listed, because
    // indexOf() answers -1 otherwise and no row matches that.
    QRect rowRect(const QString& name)
    {
        const QStringList names = view->tagList()->listedNames();
        return list().visualRect(list().model()->index(names.indexOf(name), 0));
    }

    // Asks the delegate that lays out the rows where their parts are, so clicks follow any change
    // of the layout instead of relying on fixed offsets.
    TagRow::Layout rowLayout(const QString& name)
    {
        const QRect rect = rowRect(name);
        return view->tagList()->rowDelegate()->layoutFor(rect, list().indexAt(rect.center()));
    }

    void clickCheckBox(const QString& name)
    {
        // The click goes to the viewport, not the list view, because an item view takes mouse
        // events there and visualRect() is in viewport coordinates.
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, rowLayout(name).checkBox.center().toPoint());
    }

    // Loads the entry from the store rather than from the model's entries, so a comparison shows
    // what was written.
    QStringList tagsOnDisk(const QString& id) { return model->store()->load(id).tags; }

    // Separators appear in square brackets, which keeps a section title apart from an action with
    // the same text. An untitled separator gives "[]".
    static QStringList labels(const QMenu& menu)
    {
        QStringList texts;
        for (QAction* action : menu.actions()) {
            texts.append(action->isSeparator() ? QStringLiteral("[%1]").arg(action->text()) : action->text());
        }
        return texts;
    }

    std::unique_ptr<TagManagerView> view;
    std::unique_ptr<MainWindow> window;

private:
    // Entries created so far in this test. It gives the next entry its minute and id, and is the
    // model size add() waits for.
    int m_added = 0;
};

// Builds statistics from names and counts alone, in the order given. Dates and variant groups are
// left unset, so code tested with them can rely only on `tags`.
TagStats statsOf(const QList<std::pair<QString, int>>& counts)
{
    TagStats stats;
    for (const auto& [name, count] : counts) {
        stats.tags.append(TagStats::Tag(name, count, QDateTime()));
    }
    return stats;
}

} // namespace

TEST_F(TagManagerViewTest, CountsStayWhileTheSearchNarrowsTheListAndTheClearButtonEmptiesIt)
{
    // The second entry has no tags, which is why the header counts one tagged entry and not two.
    add({{"Work", "homework", "garden"}, {}});
    TagManagerView& sheet = open();
    EXPECT_EQ(sheet.countsLabel()->text(), "3 tags · 1 entry tagged");
    // isVisibleTo() asks whether the button itself is hidden relative to the sheet, whatever the
    // state of the window.
    EXPECT_FALSE(sheet.clearButton()->isVisibleTo(&sheet));
    // The order ignores case: by character code "Work" would come before "garden".
    EXPECT_EQ(sheet.tagList()->listedNames(), (QStringList{"garden", "homework", "Work"}));

    // The query keeps the "#" as typed, but matching passes over it and over case and looks inside
    // words, so "#wor" finds "homework" as well as "Work".
    QTest::keyClicks(sheet.searchField(), "#wor");
    EXPECT_EQ(controller().query(), "#wor");
    settle();
    EXPECT_EQ(sheet.tagList()->listedNames(), (QStringList{"homework", "Work"}));
    EXPECT_EQ(sheet.countsLabel()->text(), "3 tags · 1 entry tagged");
    EXPECT_TRUE(sheet.clearButton()->isVisibleTo(&sheet));

    QTest::mouseClick(sheet.clearButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(controller().query(), "");
    EXPECT_EQ(sheet.searchField()->text(), "");
    EXPECT_FALSE(sheet.clearButton()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.tagList()->listedNames().size(), 3);

    // The query now comes from the controller instead of the field. With tags present but none
    // matching, the title differs from that of a library without tags, and the hint stays hidden.
    controller().setQuery("zzz");
    settle();
    EXPECT_TRUE(sheet.tagList()->showsEmptyState());
    EXPECT_EQ(sheet.tagList()->emptyTitle()->text(), "No matching tags");
    EXPECT_FALSE(sheet.tagList()->emptyHint()->isVisibleTo(&sheet));
}

TEST_F(TagManagerViewTest, WithoutTagsTheSheetSaysSoAndShowsTheHint)
{
    // One entry exists but carries no tag, so the empty state has to follow from the tags and not
    // from the number of entries.
    add({{}});
    TagManagerView& sheet = open();
    EXPECT_EQ(sheet.countsLabel()->text(), "No tags yet");
    EXPECT_TRUE(sheet.tagList()->showsEmptyState());
    EXPECT_EQ(sheet.tagList()->emptyTitle()->text(), "No tags yet");
    EXPECT_EQ(sheet.tagList()->emptyHint()->text(), "Tags the AI or you add to entries show up here.");
    EXPECT_TRUE(sheet.tagList()->emptyHint()->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.variantNotices()->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.mergeButton()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.footerStatus()->lastDrawn().kind, TagFooterStatus::Kind::hint);
    EXPECT_EQ(TagList::columnTitles(), (QStringList{"TAG", "ENTRIES", "LAST USED"}));
}

TEST_F(TagManagerViewTest, TicksAndTheListSelectionEditOneSetAndTwoTicksOfferTheMergeMenu)
{
    const QStringList ids = add({{"garden", "travel"}, {"travel"}, {"home"}});
    TagManagerView& sheet = open();
    clickCheckBox("garden");
    settle();
    EXPECT_EQ(controller().selection(), QSet<QString>{"garden"});
    EXPECT_FALSE(sheet.mergeButton()->isVisibleTo(&sheet));
    // The tick was made on the check box, yet the list's own selection model holds the row too.
    EXPECT_EQ(list().selectionModel()->selectedIndexes().size(), 1);

    clickCheckBox("travel");
    settle();
    EXPECT_EQ(controller().selection(), (QSet<QString>{"garden", "travel"}));
    ASSERT_TRUE(sheet.mergeButton()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.mergeButton()->text(), "Merge 2 selected into…");
    // An auto-default push button in a dialog can be pressed by Return. Merging must not happen
    // that way.
    EXPECT_FALSE(sheet.mergeButton()->autoDefault());

    // Ticked tags the search hides stay ticked when the list's own
    // selection changes.
    controller().setQuery("home");
    settle();
    // The search leaves "home" as the only row. ClearAndSelect replaces the list's selection, but
    // the controller's set must grow from two names to three, not shrink to one.
    list().selectionModel()->select(list().model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(controller().selection(), (QSet<QString>{"garden", "travel", "home"}));
    controller().setQuery("");
    controller().setSelection({"garden", "travel"});
    settle();

    sheet.mergeMenu()->rebuild();
    // Within a section the more used tag comes first: "travel" is in two entries, "garden" in one.
    // Index 1 is therefore "#travel", index 0 being the section title.
    EXPECT_EQ(labels(*sheet.mergeMenu()),
              (QStringList{"[Selected]", "#travel", "#garden", "[Other tags]", "#home"}));
    sheet.mergeMenu()->actions()[1]->trigger();
    // Both conditions are needed, since a merge counts as finished here only when the change is
    // applied and the ticks are cleared.
    ASSERT_TRUE(
        processEventsUntil([&] { return !controller().isApplying() && controller().selection().isEmpty(); }));
    // This entry had both tags, so the merge must leave "travel" once and not twice.
    EXPECT_EQ(tagsOnDisk(ids[0]), QStringList{"travel"});
    settle();
    EXPECT_FALSE(sheet.mergeButton()->isVisibleTo(&sheet));
}

TEST_F(TagManagerViewTest, TheFooterDrawsProgressStatusOrHintInTheirTokens)
{
    using State = TagFooterStatus::State;
    using Kind = TagFooterStatus::Kind;
    // With a total of 0 there is nothing to divide by: the text names no numbers and the bar stays
    // at 0.
    const TagFooterStatus::Drawn starting =
        TagFooterStatus::layout(State{true, {0, 0}, std::nullopt, false}, 400);
    EXPECT_EQ(starting.kind, Kind::progress);
    EXPECT_EQ(starting.text, "Updating entries…");
    EXPECT_EQ(starting.barFraction, 0);

    // Progress wins while a change is applied, even with an older status and its error flag still
    // set. The bar is 3 / 10 = 0.3.
    const TagFooterStatus::Drawn running =
        TagFooterStatus::layout(State{true, {3, 10}, "Done before", true}, 400);
    EXPECT_EQ(running.kind, Kind::progress);
    EXPECT_EQ(running.text, "Updating 3 of 10 entries…");
    EXPECT_DOUBLE_EQ(running.barFraction, 0.3);

    struct Case {
        bool error;
        const char* symbol;
        const DynamicColor* symbolColor;
        const DynamicColor* textColor;
    };
    // The error flag alone picks the symbol and both colours. Colours are compared by address, so
    // the palette has to return the same object on each call.
    for (const Case& tone :
         {Case{true, "exclamationmark.triangle", &Palette::recordText(), &Palette::recordText()},
          Case{false, "checkmark.circle", &Palette::sage(), &Palette::inkSoft()}}) {
        const TagFooterStatus::Drawn drawn =
            TagFooterStatus::layout(State{false, {10, 10}, "Renamed #a to #b in 1 entry.", tone.error}, 400);
        EXPECT_EQ(drawn.kind, Kind::status);
        EXPECT_EQ(drawn.symbol, tone.symbol);
        EXPECT_EQ(drawn.symbolColor, tone.symbolColor);
        EXPECT_EQ(drawn.textColor, tone.textColor);
        EXPECT_EQ(drawn.lines, QStringList{"Renamed #a to #b in 1 entry."});
    }

    // Thirty characters repeated twenty times make 600, far more than two lines of width 300 can
    // hold. The text is cut to two lines, the last ending in an ellipsis.
    const QString longStatus = QStringLiteral("entry-id: could not be saved. ").repeated(20);
    const TagFooterStatus::Drawn cut = TagFooterStatus::layout(State{false, {}, longStatus, true}, 300);
    ASSERT_EQ(cut.lines.size(), 2);
    EXPECT_TRUE(cut.lines.last().endsWith(QStringLiteral("…")));

    // A default state has neither progress nor status, which leaves the hint. At width 300 it
    // wraps to two lines.
    const TagFooterStatus::Drawn hint = TagFooterStatus::layout(State{}, 300);
    EXPECT_EQ(hint.kind, Kind::hint);
    EXPECT_EQ(hint.textColor, &Palette::inkSoft());
    EXPECT_EQ(hint.lines.size(), 2);

    // The painter reports what it drew for the controller's own status.
    add({{"walk"}});
    TagManagerView& sheet = open();
    // The new name " # " has nothing left once the blanks and the "#" are taken off, so the rename
    // ends in an error status.
    AwaitTask::result(controller().apply(TagOperation::rename("walk", " # ")));
    ASSERT_TRUE(processEventsUntil([&] {
        // lastDrawn() tells what the latest painting drew, so each round paints at once with
        // repaint() rather than waiting for a scheduled update.
        sheet.footerStatus()->repaint();
        return sheet.footerStatus()->lastDrawn().text == "The tag is empty";
    }));
    EXPECT_EQ(sheet.footerStatus()->lastDrawn().symbolColor, &Palette::recordText());
}

TEST_F(TagManagerViewTest, VariantNoticesShowThreeGroupsAndCountTheRest)
{
    struct Case {
        int groups;
        int rows;
        QString more;
    };
    TagManagerView& sheet = open();
    int made = 0;
    // `made` carries over between the cases, so they add 1, 2, 1 and 6 new groups. Three rows are
    // shown at most and the text counts the others: 4 - 3 = 1 and 10 - 3 = 7.
    for (const Case& size : {Case{1, 1, ""}, Case{3, 3, ""}, Case{4, 3, "1 more words have variants"},
                             Case{10, 3, "7 more words have variants"}}) {
        QList<QStringList> tags;
        for (; made < size.groups; ++made) {
            const QString word = QStringLiteral("word%1").arg(made);
            // One entry holds both spellings, such as "word0" and "WORD0", which is enough to form
            // a variant group.
            tags.append({word, word.toUpper()});
        }
        add(tags);
        // The sheet is already open when the entries arrive, so the statistics are refreshed by
        // hand before the notices are read.
        controller().refreshStats();
        settle();
        EXPECT_TRUE(sheet.variantNotices()->isVisibleTo(&sheet));
        EXPECT_EQ(sheet.variantNotices()->shownRows().size(), size.rows) << size.groups;
        EXPECT_EQ(sheet.variantNotices()->moreText(), size.more) << size.groups;
    }
}

TEST_F(TagManagerViewTest, AVariantGroupNamesItsSpellingsAndMergesThemOnDisk)
{
    // "Work" is in three entries and "work" in two, but the third entry has both. The tooltip
    // therefore says 4 entries, not 5.
    const QStringList ids =
        add({{"Work"}, {"Work"}, {"Work", "work"}, {"work"}, {"<b>x</b>", "home"}, {"<B>X</B>"}});
    TagManagerView& sheet = open();
    ASSERT_EQ(sheet.variantNotices()->shownRows().size(), 2);
    const VariantNotices::RowTexts row = sheet.variantNotices()->shownRows().first();
    // The label and the merge target use the lower-case normal form, although "Work" is the more
    // frequent spelling and comes first in the names.
    EXPECT_EQ(row.label, "2 variants of work");
    EXPECT_EQ(row.names, "#Work, #work");
    EXPECT_EQ(row.tooltip, "Merge into #work (4 entries)");
    // Names from other devices are text, never markup.
    EXPECT_EQ(sheet.variantNotices()->shownRows()[1].names, "#<B>X</B>, #<b>x</b>");
    for (const QLabel* label : sheet.variantNotices()->findChildren<QLabel*>()) {
        // A QLabel left to detect its format would take "<b>x</b>" for rich text and show a bold
        // x.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_TRUE(sheet.tagList()->listedNames().contains("<b>x</b>"));

    // "home" has no part in the merge that follows. Its tick shows that merging from a notice
    // clears the whole selection.
    controller().setSelection({"home"});
    QTest::mouseClick(sheet.variantNotices()->mergeButtons().first(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !controller().isApplying() && controller().lastReport(); }));
    // The third entry had both spellings and must end with a single "work".
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(tagsOnDisk(ids[index]), QStringList{"work"}) << index;
    }
    EXPECT_TRUE(controller().selection().isEmpty());
    settle();
    EXPECT_FALSE(sheet.tagList()->listedNames().contains("Work"));
    ASSERT_EQ(sheet.variantNotices()->shownRows().size(), 1);

    // Once the last group is merged the card goes.
    QTest::mouseClick(sheet.variantNotices()->mergeButtons().first(), Qt::LeftButton);
    // The "work" group is gone by now, so the first button belongs to the "x" group.
    ASSERT_TRUE(processEventsUntil([&] { return controller().stats().variantGroups.isEmpty(); }));
    settle();
    EXPECT_FALSE(sheet.variantNotices()->isVisibleTo(&sheet));
    // The tag already in normal form keeps its place before "home"; only the other entry's
    // upper-case spelling is rewritten.
    EXPECT_EQ(tagsOnDisk(ids[4]), (QStringList{"<b>x</b>", "home"}));
    EXPECT_EQ(tagsOnDisk(ids[5]), QStringList{"<b>x</b>"});
}

TEST_F(TagManagerViewTest, MergeTargetsLeaveOutTheSourceAndSplitSelectedFromOtherTags)
{
    const TagStats stats = statsOf({{"Work", 3}, {"work", 2}, {"home", 1}});
    struct Case {
        QStringList sources;
        MergeMenu::Targets targets;
    };
    // Targets are offered in normal form, each once. For "Work" that leaves "work" as a real
    // choice, while for "work" the spelling "Work" would lead back to the source and is left out.
    // "WORK" has no count in the statistics and still puts "work" among the selected.
    const QList<Case> cases = {
        {{"Work"}, {{}, {"work", "home"}}},
        {{"work"}, {{}, {"home"}}},
        {{"Work", "WORK"}, {{"work"}, {"home"}}},
        {{"home", "Work"}, {{"home", "work"}, {}}},
    };
    for (const Case& menu : cases) {
        EXPECT_EQ(MergeMenu::targets(menu.sources, stats), menu.targets)
            << menu.sources.join(',').toStdString();
    }
    // Empty names are dropped and the first occurrence of each name sets its position.
    EXPECT_EQ(MergeMenu::unique({"a", "", "b", "a", "c", "b"}), (QStringList{"a", "b", "c"}));

    QList<std::pair<QString, int>> many;
    for (int index = 0; index < 40; ++index) {
        // Names run from "t00" to "t39" with counts falling from 100 to 61, so name order and
        // usage order agree.
        many.append({QStringLiteral("t%1").arg(index, 2, 10, QLatin1Char('0')), 100 - index});
    }
    const MergeMenu::Targets capped = MergeMenu::targets({"t00"}, statsOf(many));
    // "t00" is the source and is left out. The list then runs from "t01" to "t30", thirty names,
    // and the nine least used are cut.
    ASSERT_EQ(capped.others.size(), MergeMenu::maximumOtherTargets);
    EXPECT_EQ(capped.others.first(), "t01");
    EXPECT_EQ(capped.others.last(), "t30");

    // The row menu of a spelling variant offers its normal form, untitled.
    add({{"Work"}, {"Work"}, {"Work"}, {"work"}, {"work"}, {"home"}});
    TagManagerView& sheet = open();
    // The caller owns the menu that makeRowMenu() returns, hence the unique_ptr.
    std::unique_ptr<QMenu> rowMenu(sheet.tagList()->makeRowMenu("Work"));
    EXPECT_EQ(labels(*rowMenu), (QStringList{"Rename…", "Merge into…", "Show entries", "[]", "Delete…"}));
    auto* merge = qobject_cast<MergeMenu*>(rowMenu->actions()[1]->menu());
    ASSERT_NE(merge, nullptr);
    // The submenu's entries are made by rebuild(), so it is called before they are read.
    merge->rebuild();
    EXPECT_EQ(labels(*merge), (QStringList{"#work", "#home"}));
}

TEST_F(TagManagerViewTest, LastUsedIsADashTodayOrTheDate)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A null date means no known use and gives an en dash.
    EXPECT_EQ(TagRow::lastUsedText(QDateTime(), now), QStringLiteral("\u2013"));
    EXPECT_EQ(TagRow::lastUsedText(now.addSecs(-1), now), "Today");
    const QDateTime older = EntryStoreFixtures::march14(9);
    EXPECT_EQ(TagRow::lastUsedText(older, now),
              DatePattern::bestFor("d MMM yyyy", L10n::localeId()).format(older));
    // The expected text above comes from the same kind of date pattern as the sheet's. Looking for
    // the year checks the result without relying on that.
    EXPECT_TRUE(TagRow::lastUsedText(older, now).contains("2025"));
}

TEST_F(TagManagerViewTest, RenameFieldKeepsReturnAndEscapeAndLosingFocusCancels)
{
    const QStringList ids = add({{"Work", "garden"}, {"work"}});
    // The whole window is needed because Return and Escape can also act on the dialog around the
    // field, which a view on its own does not have.
    window = std::make_unique<MainWindow>(*model);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    controller().setPresented(true);
    FeatureSheet* sheet = nullptr;
    // Setting the presented state is all that asks for the sheet. The window makes it later, so
    // the predicate stores the pointer as soon as there is one.
    ASSERT_TRUE(processEventsUntil(
        [&] { return (sheet = window->sheets()->sheet(FeatureSheets::Sheet::tagManager)) != nullptr; }));
    auto* content = qobject_cast<TagManagerView*>(sheet->view());
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(controller().viewAppeared);
    TagList& tags = *content->tagList();
    EXPECT_FALSE(content->doneButton()->autoDefault());

    // Double-click on the name opens the field on the exact name.
    QListView& listView = *tags.listView();
    // Does the work of rowLayout(), which cannot be used here because `view` is null in the window
    // tests.
    const auto rowOf = [&](const QString& name) {
        const QModelIndex index = listView.model()->index(tags.listedNames().indexOf(name), 0);
        return tags.rowDelegate()->layoutFor(listView.visualRect(index), index);
    };
    QTest::mouseDClick(listView.viewport(), Qt::LeftButton, {}, rowOf("garden").name.center().toPoint());
    ASSERT_TRUE(processEventsUntil([&] { return tags.renameField() && tags.renameField()->hasFocus(); }));
    EXPECT_EQ(controller().renaming(), QStringLiteral("garden"));
    EXPECT_EQ(tags.renameField()->text(), "garden");

    // The field has to use up this Escape itself; if it went on to the dialog, the sheet would
    // close as well.
    QTest::keyClick(tags.renameField(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return tags.renameField() == nullptr; }));
    EXPECT_FALSE(controller().renaming());
    EXPECT_TRUE(controller().isPresented()) << "Escape in the field leaves the sheet open";
    EXPECT_TRUE(sheet->isVisible());

    // Losing the focus cancels without writing.
    tags.startRename("garden");
    ASSERT_TRUE(processEventsUntil([&] { return tags.renameField() && tags.renameField()->hasFocus(); }));
    // The draft is changed first, so a write on losing the focus would show on disk as "garden-x".
    QTest::keyClicks(tags.renameField(), "-x");
    content->searchField()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(processEventsUntil([&] { return !controller().renaming(); }));
    EXPECT_EQ(tagsOnDisk(ids[0]), (QStringList{"Work", "garden"}));

    // Return on the unchanged draft of a variant spelling renames it to the
    // normal form, and never presses Done.
    int doneClicks = 0;
    QObject::connect(content->doneButton(), &QPushButton::clicked, [&] { ++doneClicks; });
    tags.startRename("Work");
    ASSERT_TRUE(processEventsUntil([&] { return tags.renameField() && tags.renameField()->hasFocus(); }));
    QTest::keyClick(tags.renameField(), Qt::Key_Return);
    // Nothing was typed, yet "Work" becomes "work", since the draft is brought to normal form. The
    // other entry already has "work", so the rename joins the two tags.
    ASSERT_TRUE(processEventsUntil([&] { return tagsOnDisk(ids[0]) == QStringList{"work", "garden"}; }));
    EXPECT_EQ(doneClicks, 0);
    EXPECT_TRUE(controller().isPresented());

    // With no rename open, Escape closes the sheet and writes false.
    ASSERT_TRUE(processEventsUntil([&] { return !controller().isApplying(); }));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil(
        [&] { return window->sheets()->sheet(FeatureSheets::Sheet::tagManager) == nullptr; }));
    EXPECT_FALSE(controller().isPresented());
    EXPECT_FALSE(controller().viewAppeared);
}

TEST_F(TagManagerViewTest, NothingStartsARenameWhileAChangeIsApplied)
{
    const QStringList ids = add({{"held"}, {"garden"}});
    TagManagerView& sheet = open();
    // The task is kept outside the block so that it outlives the hold and can be awaited
    // afterwards.
    std::optional<QCoro::Task<std::optional<TagChangeReport>>> running;
    {
        // While the hold on this entry lasts, removing its tag cannot finish, which keeps the
        // controller applying for as long as the block needs.
        StoreHold hold(model->store(), ids[0]);
        running.emplace(controller().apply(TagOperation::remove("held")));
        settle();
        ASSERT_TRUE(controller().isApplying());
        EXPECT_FALSE(sheet.tagList()->isEnabled());
        EXPECT_EQ(sheet.footerStatus()->state().applying, true);
        // Three ways to a rename are tried in turn: the direct call, the first action of the row
        // menu and a double-click on the name. None may take effect.
        sheet.tagList()->startRename("garden");
        std::unique_ptr<QMenu> menu(sheet.tagList()->makeRowMenu("garden"));
        menu->actions().first()->trigger();
        QTest::mouseDClick(list().viewport(), Qt::LeftButton, {},
                           rowLayout("garden").name.center().toPoint());
        settle();
        EXPECT_FALSE(controller().renaming());
        EXPECT_TRUE(sheet.doneButton()->isEnabled());
    }
    // Awaited only once the hold is gone, because the change cannot complete before that.
    AwaitTask::result(std::move(*running));
    settle();
    EXPECT_TRUE(sheet.tagList()->isEnabled());
}

TEST_F(TagManagerViewTest, TheDeleteKeyAsksForOneTagAndOnlyTheConfirmingButtonDeletes)
{
    const QStringList ids = add({{"walk", "garden"}, {"garden"}});
    TagManagerView& sheet = open();
    list().setFocus();

    // The Delete key acts only on exactly one selected tag; with two, and then with none, no
    // question is asked.
    controller().setSelection({"walk", "garden"});
    settle();
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_FALSE(controller().pendingDelete());
    controller().setSelection({});
    settle();
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_FALSE(controller().pendingDelete());

    controller().setSelection({"walk"});
    settle();
    QTest::keyClick(&list(), Qt::Key_Delete);
    ASSERT_TRUE(controller().pendingDelete());
    // The box exists as soon as the key has been handled and the test goes on running, so it is
    // shown without blocking the caller.
    ASSERT_NE(sheet.deleteBox(), nullptr);
    EXPECT_EQ(sheet.deleteBox()->text(), "Delete #walk from 1 entry?");
    EXPECT_EQ(sheet.deleteBox()->informativeText(),
              "The entries stay; only the tag is removed from them. This can't be undone.");
    QAbstractButton* cancel = sheet.deleteBox()->button(QMessageBox::Cancel);
    // The button is looked for by its standard role first and then by its text, which the English
    // interface keeps fixed.
    if (cancel == nullptr) {
        for (QAbstractButton* button : sheet.deleteBox()->buttons()) {
            if (button->text() == "Cancel") {
                cancel = button;
            }
        }
    }
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(processEventsUntil([&] { return sheet.deleteBox() == nullptr; }));
    EXPECT_FALSE(controller().pendingDelete());
    EXPECT_EQ(tagsOnDisk(ids[0]), (QStringList{"walk", "garden"}));

    // The focus comes back to the list once the box has gone.
    ASSERT_TRUE(processEventsUntil([&] {
        sheet.activateWindow();
        list().setFocus();
        return list().hasFocus();
    }));
    // "walk" is still selected after the cancel, so the key asks again without a new selection.
    QTest::keyClick(&list(), Qt::Key_Delete);
    ASSERT_NE(sheet.deleteBox(), nullptr);
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : sheet.deleteBox()->buttons()) {
        if (button->text() == "Delete Tag") {
            remove = button;
        }
    }
    ASSERT_NE(remove, nullptr);
    // The destructive role marks the button as one that removes data, apart from an ordinary
    // accepting button.
    EXPECT_EQ(sheet.deleteBox()->buttonRole(remove), QMessageBox::DestructiveRole);
    remove->click();
    ASSERT_TRUE(processEventsUntil([&] { return tagsOnDisk(ids[0]) == QStringList{"garden"}; }));
    EXPECT_EQ(tagsOnDisk(ids[1]), QStringList{"garden"});
    EXPECT_FALSE(controller().pendingDelete());
}

TEST_F(TagManagerViewTest, TheSheetTakesItsSizeFromTheMainWindowAndNeverShrinksBelowTheMinimum)
{
    SheetWindowKeeper keeper(TagManagerView::minimumSheetSize, TagManagerView::preferredSheetSize,
                             TagManagerView::sheetSizeWithoutParent);
    struct Case {
        std::optional<QSize> parent;
        QSize first;
    };
    // The second size is 60 narrower and 40 lower than its parent. The same taken from 560 by 500
    // would give 500 by 460, which the minimum raises to 520 by 480. A large parent gives the
    // preferred size.
    for (const Case& size : {Case{QSize(1000, 800), QSize(620, 600)}, Case{QSize(600, 560), QSize(540, 520)},
                             Case{QSize(560, 500), QSize(520, 480)}, Case{std::nullopt, QSize(560, 560)}}) {
        EXPECT_EQ(keeper.firstSize(size.parent), size.first);
    }

    // Without a parent the sheet opens at the size meant for that case, and the later resize to
    // 400 by 300 stops at the minimum.
    FeatureSheet sheet(new TagManagerView(*model), true, nullptr);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.size(), QSize(560, 560));
    sheet.resize(400, 300);
    EXPECT_EQ(sheet.size(), QSize(520, 480));
}

TEST_F(TagManagerViewTest, TheLaunchOptionOpensTheSheetAndARenameReachesDiskAndTheSidebar)
{
    const QStringList ids = add({{"Garden"}, {"Garden", "home"}});
    // The model from the set-up was made without the launch option. It is released before a second
    // one is made, which finds the entries already stored.
    model.reset();
    model = fixture.make({QStringLiteral("--open-tags")});
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    // The set-up started the first model's controller only, so the new one needs its own start.
    model->tagManager().start(model.get());
    window = std::make_unique<MainWindow>(*model);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TagManagerView* content = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        // Each round also moves the fixture's clock on by a quarter of a second, so that work
        // timed by it can come due.
        fixture.clock->advance(0.25);
        FeatureSheet* sheet = window->sheets()->sheet(FeatureSheets::Sheet::tagManager);
        content = sheet ? qobject_cast<TagManagerView*>(sheet->view()) : nullptr;
        return content != nullptr && content->tagList()->listedNames().contains("Garden");
    }));

    TagList& tags = *content->tagList();
    QListView& listView = *tags.listView();
    const QModelIndex index = listView.model()->index(tags.listedNames().indexOf("Garden"), 0);
    const QPoint name =
        tags.rowDelegate()->layoutFor(listView.visualRect(index), index).name.center().toPoint();
    QTest::mouseDClick(listView.viewport(), Qt::LeftButton, {}, name);
    ASSERT_TRUE(processEventsUntil([&] { return tags.renameField() && tags.renameField()->hasFocus(); }));
    // The whole name is selected so that typing replaces it instead of adding to it.
    tags.renameField()->selectAll();
    // The typed name loses its outer blanks and the "#", the double space becomes one and the
    // letters become lower case, which gives "flower beds".
    QTest::keyClicks(tags.renameField(), "  #Flower  Beds ");
    QTest::keyClick(tags.renameField(), Qt::Key_Return);
    // The rename writes one entry after the other, in no promised order.
    ASSERT_TRUE(processEventsUntil([&] {
        return tagsOnDisk(ids[1]) == QStringList{"flower beds", "home"} &&
               tagsOnDisk(ids[0]) == QStringList{"flower beds"};
    }));

    // The menu is filled afresh each round, because the sidebar learns of the new tag some time
    // after the disk does. The count of 2 covers both entries.
    ASSERT_TRUE(processEventsUntil([&] {
        QMenu menu;
        SidebarFilterMenu::fill(menu, model->sidebar(), model->tagManager());
        return labels(menu).contains(SidebarFilterMenu::itemTitle("#flower beds", 2));
    }));
}

} // namespace jg
