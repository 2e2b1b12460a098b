// The palette scenario in process, over the real main window and an empty
// library: with another window active its keyboard steps go through the
// palette's view model; and the synthetic key and click drivers.
#include "JournalGlimm/SelfTest/PaletteSelfTest.h"

#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/FakeClock.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

namespace jg {

namespace {

using test::LogRecorder;

class PaletteSelfTestTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        fixture.recorder.runsMeterLoop = false;
        test::LoadedModelTest<test::EnglishInterfaceTest>::SetUp();
        // No onboarding or style sheet over the window: either keeps the
        // palette shut.
        fixture.settings->setOnboardingDone(true);
        model->setShowingStylePicker(false);
        window = std::make_unique<MainWindow>(*model);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return model->mainWindow() == window.get(); }, 30'000));
    }
    void TearDown() override { window.reset(); }

    // The scenario's lines, without their prefix, once it asked to quit.
    QStringList run(PaletteSelfTest::Options options)
    {
        bool quit = false;
        options.quit = [&quit] {
            quit = true;
        };
        QCoro::Task<> task = PaletteSelfTest::run(*model, std::move(options));
        // The scenario's pauses run on the model's clock: move it in small
        // steps while the real work (searches, the benchmark) catches up.
        EXPECT_TRUE(test::advanceUntil(
            *fixture.clock, [&] { return quit; }, std::chrono::seconds(180)));
        const QString prefix = QStringLiteral("self-test-palette: ");
        return test::linesAfterPrefix(logs.lines(), prefix);
    }

    LogRecorder logs;
    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(PaletteSelfTestTest, WithAnotherWindowActiveTheKeysGoThroughTheViewModel)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&other] { return QApplication::activeWindow() == &other; }, 30'000));
    AppLock& lock = model->appLock();
    const bool autoPrompt = lock.autoPromptEnabled();
    // An authenticator of the test's own, to see that it comes back and that
    // the scenario's unlock never asked it.
    int asked = 0;
    lock.setAuthenticator([&asked](const QString&) -> QCoro::Task<AuthResult> {
        ++asked;
        co_return AuthResult{true};
    });

    const QStringList lines = run({{}, false});

    const QString joined = lines.join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("window not key: keyboard paths through the view model")))
        << qPrintable(joined);
    for (const char* passed :
         {"ok move(1) selects the second row", "ok move(-1) goes back to the first row",
          "ok close() (the Esc path) closes the palette",
          "ok cmd-K while open closes the palette (handleKey)",
          "ok empty query shows Recent and Actions (actions[14])", "ok Recent is the 0 newest entries",
          "results(for:) cases: all passed", "complete"}) {
        EXPECT_TRUE(lines.contains(QString::fromUtf8(passed))) << passed << "\n" << qPrintable(joined);
    }
    // Steps that need a key window or an entry leave no line.
    EXPECT_TRUE(lines.filter(QStringLiteral("down arrow")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("outside the panel")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("Return on the empty query")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("puts the newest entry first")).isEmpty());
    // What it changed is back.
    EXPECT_FALSE(model->showingCommandPalette());
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(lock.autoPromptEnabled(), autoPrompt);
    EXPECT_EQ(asked, 0);
    QCoro::Task<AuthResult> asking = lock.authenticator()(QStringLiteral("unlock your journal"));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(model->activeFilter().has_value());
    EXPECT_TRUE(model->searchText().isEmpty());
}

TEST_F(PaletteSelfTestTest, SyntheticKeysKnowFiveCodes)
{
    for (int code : {125, 126, 53, 40, 36}) {
        EXPECT_TRUE(PaletteSelfTest::sendKey(code, window.get())) << code;
    }
    EXPECT_FALSE(PaletteSelfTest::sendKey(49, window.get()));
    EXPECT_FALSE(PaletteSelfTest::sendKey(125, nullptr));
}

TEST_F(PaletteSelfTestTest, AClickIsPlacedFromTheBottomLeftCorner)
{
    // A receiver filling the window notes where it was pressed.
    struct Target : QWidget {
        using QWidget::QWidget;
        QPoint pressedAt{-1, -1};
        int releases = 0;
        void mousePressEvent(QMouseEvent* event) override { pressedAt = event->position().toPoint(); }
        void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    };
    QWidget top;
    top.resize(300, 200);
    auto* target = new Target(&top);
    target->setGeometry(0, 0, 300, 200);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));

    EXPECT_TRUE(PaletteSelfTest::click(QPointF(260, 40), &top));
    EXPECT_EQ(target->pressedAt, QPoint(260, 160));
    EXPECT_EQ(target->releases, 1);
    EXPECT_FALSE(PaletteSelfTest::click(QPointF(1, 1), nullptr));
}

} // namespace jg
