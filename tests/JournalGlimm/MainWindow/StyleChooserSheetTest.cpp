// The style chooser as the main window raises it over the real model: when
// it comes up, how a preview restyles the window and the sheet, and that only
// "Continue" stores a style.
#include "JournalGlimm/MainWindow/StyleChooserSheet.h"

#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/Home/RecordButton.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Restyler.h"
#include "JournalGlimm/Style/StyleCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/StylePicker.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QWindow>

namespace jg {

namespace {

class StyleChooserSheetTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        look.setReduceMotionOverride(true);
        StyleEnvironment::setSystemLook(&look);
    }
    void TearDown() override
    {
        window.reset();
        model.reset();
        StyleEnvironment::setSystemLook(nullptr);
    }

    MainWindow& show(const QStringList& arguments = {})
    {
        model = fixture.make(arguments);
        window = std::make_unique<MainWindow>(*model);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    AppSettings& settings() { return *fixture.settings; }
    static int appearances() { return OnboardingFlow::shared().stylePickerAppearances(); }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(StyleChooserSheetTest, WithoutAChosenStyleItOpensOnInkPreviewsEverywhereAndOnlyReturnStores)
{
    settings().setOnboardingDone(true);
    const int before = appearances();
    show();
    // It comes up once the window is on screen, in front of it and active.
    ASSERT_TRUE(test::processEventsUntil([&] { return window->styleChooser() != nullptr; }));
    StyleChooserSheet* sheet = window->styleChooser();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), window.get());
    ASSERT_NE(sheet->windowHandle(), nullptr);
    EXPECT_EQ(sheet->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_TRUE(test::processEventsUntil([&] { return QApplication::activeWindow() == sheet; }));
    EXPECT_EQ(sheet->width(), StyleChooserSheet::sheetWidth);
    EXPECT_EQ(appearances(), before + 1);
    EXPECT_TRUE(sheet->picker()->card(AppStyle::ink)->isSelected());
    EXPECT_EQ(settings().styleOverride(), AppStyle::ink);
    EXPECT_EQ(window->restyler()->style(), AppStyle::ink) << "the window is already drawn in ink";
    EXPECT_EQ(sheet->contentStyle(), AppStyle::ink);

    QTest::mouseClick(sheet->picker()->card(AppStyle::paper), Qt::LeftButton);
    EXPECT_EQ(settings().styleOverride(), AppStyle::paper);
    EXPECT_EQ(window->restyler()->style(), AppStyle::paper);
    EXPECT_EQ(sheet->contentStyle(), AppStyle::paper);
    EXPECT_TRUE(sheet->picker()->card(AppStyle::paper)->isSelected()) << "the redrawn sheet keeps the choice";
    EXPECT_EQ(window->stylePickerSelection(), AppStyle::paper);
    EXPECT_FALSE(settings().styleChosen()) << "a preview stores nothing";

    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(model->showingStylePicker());

    // The redrawn content comes on screen when the event loop comes round.
    ASSERT_TRUE(test::processEventsUntil([&] { return sheet->continueButton()->isVisible(); }));
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(fixture.preferences->string(QStringLiteral("style")), QStringLiteral("paper"));
    EXPECT_TRUE(settings().styleChosen());
    EXPECT_EQ(settings().decoration(), DecorationLevel::playful);
    EXPECT_EQ(settings().companion(), GlimmCharacter::luna);
    EXPECT_EQ(settings().styleOverride(), std::nullopt);
    EXPECT_FALSE(model->showingStylePicker());
    EXPECT_EQ(window->styleChooser(), nullptr);
    EXPECT_FALSE(window->stylePickerBegun());
    EXPECT_EQ(appearances(), before + 1);

    // Back in the window, rebuilt by the previews, keys go to the record button.
    const auto focusIsOnRecordButton = [&] {
        auto* home = qobject_cast<HomeView*>(window->detail()->page());
        return home != nullptr && window->focusWidget() == home->recordArea()->button()->face();
    };
    EXPECT_TRUE(test::processEventsUntil(focusIsOnRecordButton));
}

TEST_F(StyleChooserSheetTest, AStyleOrAnotherLibraryAtLaunchKeepsTheChooserAwayUnlessItIsAskedFor)
{
    const struct {
        QStringList arguments;
        std::optional<AppStyle> opensOn;
    } cases[] = {
        {{QStringLiteral("--style"), QStringLiteral("midnight")}, std::nullopt},
        {{QStringLiteral("--library"), fixture.folder(QStringLiteral("other"))}, std::nullopt},
        {{QStringLiteral("--show-style-picker"), QStringLiteral("--style"), QStringLiteral("midnight")},
         AppStyle::midnight},
    };
    settings().setOnboardingDone(true);
    for (const auto& testCase : cases) {
        const std::string name = testCase.arguments.join(u' ').toStdString();
        show(testCase.arguments);
        if (testCase.opensOn) {
            EXPECT_TRUE(test::processEventsUntil([&] { return window->styleChooser() != nullptr; })) << name;
        }
        StyleChooserSheet* sheet = window->styleChooser();
        EXPECT_EQ(sheet != nullptr, testCase.opensOn.has_value()) << name;
        if (sheet != nullptr && testCase.opensOn) {
            EXPECT_TRUE(sheet->picker()->card(*testCase.opensOn)->isSelected()) << name;
        }
        window.reset();
        model.reset();
        settings().setStyleOverride(std::nullopt);
    }
}

TEST_F(StyleChooserSheetTest, TheChooserWaitsWhileOnboardingCoversItAndThenComesUpByItself)
{
    const int before = appearances();
    show();
    // Onboarding is due at this first launch: nothing shows, nothing is previewed.
    EXPECT_TRUE(model->showingStylePicker());
    EXPECT_EQ(window->styleChooser(), nullptr);
    EXPECT_EQ(settings().styleOverride(), std::nullopt);

    model->setShowingOnboarding(true);
    settings().setOnboardingDone(true);
    EXPECT_EQ(window->styleChooser(), nullptr) << "onboarding on screen still covers it";

    model->setShowingOnboarding(false);
    ASSERT_NE(window->styleChooser(), nullptr);
    EXPECT_TRUE(window->stylePickerBegun());
    EXPECT_EQ(settings().styleOverride(), AppStyle::ink);
    EXPECT_EQ(appearances(), before + 1);
}

} // namespace jg
