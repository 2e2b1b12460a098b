// The real main window, menu bar included, at its default and its least
// size, on Home with two notices and the delete undo chip: every notice can
// be read whole, scrolled to where the page is too short, and none lies
// under the chip.
#include "JournalGlimm/Home/HomeNoticeCard.h"
#include "JournalGlimm/Home/HomeNotices.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/MicrophoneAccess.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/FakePanels.h"
#include "support/InertCommandTargets.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;
using namespace test::SidebarJournal;

const QDateTime now(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());

// A widget's rectangle in the coordinates of `window`.
QRect inWindow(const QWidget& widget, const QRect& rect, const QWidget& window)
{
    return QRect(widget.mapTo(&window, rect.topLeft()), rect.size());
}

class HomeInWindowTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        look.setReduceMotionOverride(true);
        StyleEnvironment::setSystemLook(&look);
        fixture.clock->setWallClock(now);
        fixture.recorder.runsMeterLoop = false;
        fixture.settings->setOnboardingDone(true);
        journal = entries({{hour, QStringLiteral("Morning pages")},
                           {2 * hour, QStringLiteral("Breakfast")},
                           {3 * hour, QStringLiteral("A walk by the river")}},
                          now);
        write(fixture.library, journal);
        LoadedModelTest::SetUp();
    }
    void TearDown() override
    {
        window.reset();
        StyleEnvironment::setSystemLook(nullptr);
    }

    // The window as the application assembles it, with its menu bar.
    MainWindow& show(QSize size)
    {
        window = std::make_unique<MainWindow>(*model);
        new AppCommands(*model, *window->menuBar(), test::inertCommandTargets(), window.get());
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    HomeView* home() const { return qobject_cast<HomeView*>(window->detail()->page()); }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    QList<Entry> journal;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(HomeInWindowTest, TwoNoticesAreReadableWholeAndNeverUnderTheUndoChip)
{
    const struct {
        const char* name;
        QSize size;
    } cases[] = {{"default size", MainWindow::defaultSize}, {"least size", MainWindow::minimumContentSize}};
    for (const auto& sized : cases) {
        SCOPED_TRACE(sized.name);
        show(sized.size);
        ASSERT_TRUE(processEventsUntil([&] { return window->size() == sized.size; }));
        ASSERT_GT(window->menuBar()->height(), 0) << "the menu bar takes its share of the window";

        // Signed out (no keys of the user's own) and no microphone: two
        // cards, as for a new user. The chip follows a delete on Home.
        model->setMicDenied(true);
        model->requestDelete(journal.at(2).id);
        model->confirmDelete();
        // The page places its rows once the cards are made.
        const auto placed = [](const HomeNotices& notices) {
            return notices.shown().size() == 2 && notices.height() == notices.heightForWidth(notices.width());
        };
        ASSERT_TRUE(processEventsUntil([&] {
            return home() != nullptr && placed(*home()->notices()) && window->detail()->undoChip() != nullptr;
        }));
        HomeView& page = *home();
        const DeletedUndoChip& chip = *window->detail()->undoChip();
        const QRect chipCard = inWindow(chip, chip.cardRect().toAlignedRect(), *window);
        QScrollArea& scroll = *page.scrollArea();
        const QWidget& viewport = *scroll.viewport();
        const QRect shown = inWindow(viewport, viewport.rect(), *window);
        EXPECT_FALSE(shown.intersects(chipCard)) << "nothing scrolls under the chip";
        EXPECT_EQ(page.scrolls(), scroll.verticalScrollBar()->maximum() > 0);

        // From the top, and scrolled to each card in turn: the card comes
        // whole into view, and no text in view lies under the chip.
        QList<HomeNoticeCard*> cards;
        for (const HomeNotices::Notice& notice : page.notices()->shown()) {
            cards.append(page.notices()->card(notice.slot));
        }
        QList<HomeNoticeCard*> stops{nullptr};
        stops.append(cards);
        for (HomeNoticeCard* stop : stops) {
            if (stop != nullptr) {
                scroll.ensureWidgetVisible(stop, 0, 0);
                const QRect card = inWindow(*stop, stop->rect(), *window);
                EXPECT_TRUE(shown.contains(card)) << stop->content().message.toStdString();
            }
            for (const HomeNoticeCard* card : cards) {
                const HomeText& text = *card->message();
                const QRect visibleText = inWindow(text, text.rect(), *window) & shown;
                EXPECT_FALSE(visibleText.intersects(chipCard)) << card->content().message.toStdString();
            }
        }
        window.reset();
        model->undoDelete();
        model->setSelectedID(std::nullopt);
        model->setMicDenied(false);
    }
}

TEST_F(HomeInWindowTest, RecordWithoutAMicrophoneBringsItsNoticeIntoViewAtTheDefaultSize)
{
    test::FakePanels panels;
    show(MainWindow::defaultSize);
    ASSERT_TRUE(processEventsUntil([&] { return window->size() == MainWindow::defaultSize; }));
    const auto inView = [&](const HomeNoticeCard& card) {
        const QWidget& viewport = *home()->scrollArea()->viewport();
        return inWindow(viewport, viewport.rect(), *window).contains(inWindow(card, card.rect(), *window));
    };
    // Signed out, as a new user: the first card shows from the start, whole.
    ASSERT_TRUE(processEventsUntil(
        [&] { return home() != nullptr && home()->notices()->card(HomeNotices::Slot::account) != nullptr; }));
    HomeView& page = *home();
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(page.scrollArea()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(inView(*page.notices()->card(HomeNotices::Slot::account)))
        << "the first notice is in view without scrolling";

    // Record, as the button or a record link does it, with no microphone.
    MicrophoneAccess::setRefusedForTesting(true);
    const QCoro::Task<> refused = model->toggleRecording();
    MicrophoneAccess::setRefusedForTesting(false);
    ASSERT_TRUE(refused.isReady());
    const HomeNoticeCard* microphone = page.notices()->card(HomeNotices::Slot::microphone);
    ASSERT_NE(microphone, nullptr);
    EXPECT_TRUE(inView(*microphone)) << "the notice the press raised comes into view";
    EXPECT_EQ(panels.announcements().spoken, QStringList{microphone->content().message});

    // Scrolled away and pressed again: it comes back into view.
    page.scrollArea()->verticalScrollBar()->setValue(0);
    MicrophoneAccess::setRefusedForTesting(true);
    const QCoro::Task<> again = model->toggleRecording();
    MicrophoneAccess::setRefusedForTesting(false);
    EXPECT_TRUE(inView(*microphone));
    EXPECT_EQ(panels.announcements().spoken.size(), 2);
    model->setMicDenied(false);
}

} // namespace jg
