/*
 * Checks that the sidebar's list model turns a new set of lines into the smallest row changes
 * instead of a reset. One model is taken through successive apply() calls, each building on the
 * lines the last one left, so the order of the steps matters. The returned Changes are compared
 * with the signals a view would receive.
 */
#include "JournalGlimm/Sidebar/SidebarListModel.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTimeZone>

namespace jg {

namespace {

const QDateTime march(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc());
const QDateTime now(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());

SidebarListItem month(const QString& title)
{
    SidebarListItem item;
    item.kind = SidebarListItem::Kind::month;
    item.date = march;
    item.title = title;
    item.expanded = true;
    return item;
}

// The id identifies a line from one apply() to the next; a different title under the same id is an
// edit, not a new line.
SidebarListItem entry(const QString& id, const QString& title = QStringLiteral("Walk"))
{
    SidebarListItem item;
    item.kind = SidebarListItem::Kind::entry;
    item.date = march;
    item.row.id = id;
    item.row.title = title;
    return item;
}

} // namespace

TEST(SidebarListModelTest, LinesThatStayKeepTheirRowsSoTheViewKeepsItsSelectionAndScrollPosition)
{
    SidebarListModel model;
    const auto apply = [&](const QList<SidebarListItem>& lines) {
        return model.apply(lines, now, QTimeZone::utc());
    };
    apply({month(QStringLiteral("March 2025")), entry(QStringLiteral("b")), entry(QStringLiteral("a"))});
    // The spies are attached after the first apply(), so the initial filling is not in their
    // counts.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // A new entry on top: one row inserted below the header, nothing else.
    EXPECT_EQ(apply({month(QStringLiteral("March 2025")), entry(QStringLiteral("c")),
                     entry(QStringLiteral("b")), entry(QStringLiteral("a"))}),
              (SidebarListModel::Changes{0, 1, 0}));
    ASSERT_EQ(inserted.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row: both 1, a single row just
    // under the header. Entry "a" moves from row 2 to row 3.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 1);
    EXPECT_EQ(model.rowOf(QStringLiteral("a")), 3);

    // A title edited in place changes that row where it stands.
    EXPECT_EQ(apply({month(QStringLiteral("March 2025")), entry(QStringLiteral("c")),
                     entry(QStringLiteral("b"), QStringLiteral("Run")), entry(QStringLiteral("a"))}),
              (SidebarListModel::Changes{0, 0, 1}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(model.item(2).row.title, QStringLiteral("Run"));

    // A narrowed list replaces only what lies between the lines that stay.
    EXPECT_EQ(apply({month(QStringLiteral("March 2025")), entry(QStringLiteral("a"))}),
              (SidebarListModel::Changes{2, 0, 0}));
    // Two rows go, "c" and "b", but they are adjacent and leave under a single signal.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowOf(QStringLiteral("a")), 1);
    EXPECT_EQ(model.rowOf(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(reset.count(), 0) << "the view is never reset";

    EXPECT_EQ(model.flags(model.index(0)), Qt::ItemIsEnabled) << "headers are not selectable";
    EXPECT_EQ(model.flags(model.index(1)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

} // namespace jg
