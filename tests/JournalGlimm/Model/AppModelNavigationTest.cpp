/*
 * Checks how AppModel moves between entries, filters and windows. Most tests take a loaded model,
 * put chosen entries into it through AppModelProbe, call one navigation method and read the
 * selection, the filter or the filtered list it leaves. The filter and the search text stay on the
 * model between calls and work together, so a test clears them by hand where it needs a fresh
 * start. The window tests count calls of a stored reopen action, and the menu test needs no model,
 * as menuItem() is static.
 */
#include "JournalGlimm/Model/AppModel.h"
#include "support/AppModelProbe.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

namespace jg {

namespace {

using EntryStoreFixtures::idsOf;
using EntryStoreFixtures::march14;
using EntryStoreFixtures::sampleEntry;
using test::ModelFixture;

Entry entryAt(int hour)
{
    // Both the id and the date come from the hour: 9 gives 2025-03-14_090000_abcde. Two entries in
    // one list need different hours, or their ids would be equal.
    return sampleEntry(QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QChar(u'0')),
                       march14(hour));
}

using AppModelNavigationTest = test::LoadedModelTest<>;

} // namespace

TEST_F(AppModelNavigationTest, TheSameTagTwiceChangesTheFilterOnceAndRevealsTwice)
{
    QSignalSpy filter(model.get(), &AppModel::activeFilterChanged);
    QSignalSpy reveal(model.get(), &AppModel::sidebarRevealRequestChanged);
    model->filterByTag(QStringLiteral("Work"));
    model->filterByTag(QStringLiteral("Work"));
    EXPECT_EQ(model->activeFilter(), EntryFilter::tag(QStringLiteral("Work")));
    EXPECT_EQ(filter.count(), 1);
    // The reveal request is a counter and not a flag. The second call leaves the filter as it is
    // but still raises the counter from 1 to 2, so the sidebar can be brought back into view for
    // the same tag.
    EXPECT_EQ(reveal.count(), 2);
    EXPECT_EQ(model->sidebarRevealRequest(), 2);
}

TEST_F(AppModelNavigationTest, AMoodFilterStoresTheCanonicalMoodAndABlankOneDoesNothing)
{
    struct Case {
        QString typed;
        std::optional<QString> stored; // none: nothing happens
    };
    // A blank mood is ignored, a known synonym in either language becomes its canonical word, and
    // an unknown mood is trimmed and put in lower case, so " Rainy Day " is stored as "rainy day".
    const Case cases[] = {
        {QStringLiteral(" \n "), std::nullopt},
        {QStringLiteral("Cheerful"), QStringLiteral("happy")},
        {QStringLiteral("senang"), QStringLiteral("happy")},
        {QStringLiteral(" Rainy Day "), QStringLiteral("rainy day")},
    };
    for (const Case& c : cases) {
        // Two rows in a row end in "happy"; without the reset the second would pass on the filter
        // left by the first.
        model->setActiveFilter(std::nullopt);
        // The counter keeps growing over the rows, so each row compares with its own starting
        // value.
        const qint64 reveals = model->sidebarRevealRequest();
        model->filterByMood(c.typed);
        if (c.stored) {
            EXPECT_EQ(model->activeFilter(), EntryFilter::mood(*c.stored)) << c.typed.toStdString();
            EXPECT_EQ(model->sidebarRevealRequest(), reveals + 1) << c.typed.toStdString();
        } else {
            EXPECT_EQ(model->activeFilter(), std::nullopt) << c.typed.toStdString();
            EXPECT_EQ(model->sidebarRevealRequest(), reveals) << c.typed.toStdString();
        }
    }
}

TEST_F(AppModelNavigationTest, FilteredEntriesFollowTheSearchAndTheFilter)
{
    Entry mine = entryAt(12);
    mine.client = QStringLiteral("mac");
    mine.mood = QStringLiteral("Gembira");
    Entry web = entryAt(11);
    web.client = QStringLiteral("web");
    Entry otherMac = entryAt(10);
    otherMac.client = QStringLiteral("mac");
    Entry spoken = entryAt(9);
    spoken.source = EntrySource::voice;
    spoken.mood = QStringLiteral("happy");
    spoken.title = QStringLiteral("Kopi notes");
    AppModelProbe::applyEntries(*model, {mine, web, otherMac, spoken});
    // Two entries carry the client "mac". Only the ids listed here mark one of them as made on
    // another computer, so the origin cannot be read from the client alone.
    AppModelProbe::setRemoteFirstIDs(*model, {otherMac.id});

    model->filterByOrigin(EntryOrigin::otherMac);
    EXPECT_EQ(idsOf(model->filteredEntries()), QStringList{otherMac.id});
    model->filterByOrigin(EntryOrigin::web);
    EXPECT_EQ(idsOf(model->filteredEntries()), QStringList{web.id}) << "this computer's entries never";

    model->filterByMood(QStringLiteral("happy"));
    // The first entry's mood is "Gembira" and still matches "happy", because moods are compared in
    // canonical form.
    EXPECT_EQ(idsOf(model->filteredEntries()), (QStringList{mine.id, spoken.id})) << "a synonym matches";
    model->setSearchText(QStringLiteral("kopi"));
    // The search narrows what the mood filter left: of the two happy entries only the one titled
    // "Kopi notes" remains.
    EXPECT_EQ(idsOf(model->filteredEntries()), QStringList{spoken.id});

    // Filtering by source replaces the mood filter but keeps the search. The one entry matching
    // "kopi" is spoken, so no typed entry is left.
    model->filterBySource(EntrySource::text);
    EXPECT_TRUE(model->filteredEntries().isEmpty());
    model->setActiveFilter(std::nullopt);
    model->setSearchText(QString());
    EXPECT_EQ(model->filteredEntries().size(), 4);
}

TEST_F(AppModelNavigationTest, SelectingAdjacentRowsStaysInsideTheList)
{
    const QList<Entry> list{entryAt(12), entryAt(11), entryAt(10)};
    const QString first = list[0].id, middle = list[1].id, last = list[2].id;
    AppModelProbe::applyEntries(*model, list);
    // The expected neighbours below rest on this order, so the test stops here if the sidebar
    // shows another.
    ASSERT_EQ(AppModelProbe::sidebarOrderedIDs(*model), idsOf(list));

    struct Case {
        std::optional<QString> selected;
        int offset;
        QString expected;
    };
    // A move past an end stops there: from the last row, index 2, an offset of 1 would be 3 and
    // stays at 2. Without a selection, or with one not in the list, a positive offset begins at
    // the first row and zero or a negative one at the last.
    const Case cases[] = {
        {last, 1, last},
        {first, -1, first},
        {middle, -1, first},
        {first, 2, last},
        {std::nullopt, -1, last},
        {std::nullopt, 1, first},
        {std::nullopt, 0, last},
        {QStringLiteral("filtered out"), 1, first},
        {QStringLiteral("filtered out"), -1, last},
    };
    for (const Case& c : cases) {
        model->setSelectedID(c.selected);
        model->selectAdjacent(c.offset);
        EXPECT_EQ(model->selectedID(), c.expected)
            << c.selected.value_or(QStringLiteral("none")).toStdString() << " " << c.offset;
    }

    // With no rows shown, nothing changes.
    AppModelProbe::applyEntries(*model, {});
    // The id belongs to no entry, yet it can be selected, and the empty list gives the move
    // nowhere to go, so it stays.
    model->setSelectedID(QStringLiteral("kept"));
    model->selectAdjacent(1);
    EXPECT_EQ(model->selectedID(), QStringLiteral("kept"));
}

TEST_F(AppModelNavigationTest, ShowingTheMainWindowRestoresReopensOrUnhidesIt)
{
    QMainWindow window;
    model->setMainWindow(&window);
    int reopened = 0;
    model->setOpenMainWindowAction([&] { ++reopened; });

    // Minimised: restored and brought forward.
    window.showMinimized();
    // Without this check the one after showMainWindow() could pass on a window that was never
    // minimised.
    ASSERT_TRUE(window.isMinimized());
    model->showMainWindow();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(reopened, 0);

    // Closed while another window of the application is shown: reopened
    // through the stored action.
    QWidget other;
    other.show();
    window.close();
    model->showMainWindow();
    EXPECT_EQ(reopened, 1);
    // The action here only counts, so a window still hidden shows that the model left the
    // reopening to the action.
    EXPECT_FALSE(window.isVisible());

    // No window shown at all: the application was hidden, so its main
    // window comes back by itself.
    other.close();
    model->showMainWindow();
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(AppModelNavigationTest, WithoutAMainWindowTheActionOpensOne)
{
    int reopened = 0;
    model->setOpenMainWindowAction([&] { ++reopened; });
    model->showMainWindow();
    EXPECT_EQ(reopened, 1);
}

TEST(AppModelMenuItemTest, FindsAShortcutInASubmenuAndNeverOneWithMoreModifiers)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("File"));
    QAction* shifted = file->addAction(QStringLiteral("New Window"));
    // The item with Shift is added first, so a search that overlooked extra modifiers would meet
    // it before the right one in the submenu.
    shifted->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    QMenu* more = file->addMenu(QStringLiteral("More"));
    more->addAction(QStringLiteral("Other"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* record = more->addAction(QStringLiteral("New Recording"));
    record->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));

    EXPECT_EQ(AppModel::menuItem(&bar, QKeySequence(Qt::CTRL | Qt::Key_N)), record);
    EXPECT_EQ(AppModel::menuItem(&bar, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)), shifted);
    // The search accepts a single menu as well as a whole menu bar.
    EXPECT_EQ(AppModel::menuItem(file, QKeySequence(Qt::CTRL | Qt::Key_N)), record);
    EXPECT_EQ(AppModel::menuItem(&bar, QKeySequence(Qt::CTRL | Qt::Key_M)), nullptr);
}

} // namespace jg
