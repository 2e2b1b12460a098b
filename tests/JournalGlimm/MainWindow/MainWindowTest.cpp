#include "JournalGlimm/MainWindow/MainWindow.h"

#include "JournalCore/Library/EntryStore.h"
#include "support/AppModelProbe.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

namespace jg {

TEST(MainWindowTest, EachShowingHandsTheModelTheWindowAndStartsIt)
{
    test::ModelFixture fixture;
    const auto model = fixture.make();
    MainWindow window(*model);
    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    EXPECT_EQ(window.size(), QSize(1040, 680));
    EXPECT_NE(window.sidebarPlace(), nullptr);
    EXPECT_NE(window.detailPlace(), nullptr);
    EXPECT_FALSE(AppModelProbe::isStarted(*model));

    window.show();
    EXPECT_EQ(model->mainWindow(), &window);
    EXPECT_TRUE(AppModelProbe::isStarted(*model));
    EXPECT_EQ(EntryStore::defaultClient(), QStringLiteral("mac"));

    // Closed, the window comes back through the action the model was given.
    window.close();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(model->openMainWindowAction());
    model->openMainWindowAction()();
    EXPECT_TRUE(window.isVisible());
}

} // namespace jg
