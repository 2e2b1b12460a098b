// The window reader follows the view it watches from window to window and
// lets go of a window that closes or is freed.
#include "JournalGlimm/MainWindow/WindowReader.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace jg {

TEST(WindowReaderTest, ReportsTheWindowThatHostsTheViewAndNoneOnceItLeavesOrTheWindowGoes)
{
    QList<QWidget*> reports;
    QPointer<QWidget> kept;
    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    auto* view = new QWidget(first.get());
    new WindowReader(view, [&](QWidget* window) {
        reports.append(window);
        kept = window;
    });
    EXPECT_TRUE(reports.isEmpty()) << "nothing is on screen yet";

    first->show();
    ASSERT_EQ(reports, QList<QWidget*>{first.get()});

    // Moved into another window: the old one is let go, the new one reported.
    second->show();
    view->setParent(second.get());
    EXPECT_EQ(reports.constLast(), nullptr);
    view->show();
    EXPECT_EQ(reports.constLast(), second.get());

    // Closing the window lets it go; showing it again brings it back, once.
    second->close();
    EXPECT_EQ(reports.constLast(), nullptr);
    second->show();
    EXPECT_EQ(reports.constLast(), second.get());
    const qsizetype count = reports.size();
    second->show();
    EXPECT_EQ(reports.size(), count) << "an unchanged window is not reported again";

    // A window that is freed, the view with it, empties what was kept of it.
    second.reset();
    EXPECT_EQ(kept, nullptr);
}

} // namespace jg
