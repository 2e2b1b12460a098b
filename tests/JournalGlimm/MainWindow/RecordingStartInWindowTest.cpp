// A recording started in the real main window as a user starts the next one:
// from the entry the last recording made, still being transcribed under its
// shimmer. The window draws every change the start brings (Home coming in,
// the recording panel fading in) without a complaint from Qt.
// Runs inside scripts/with-pulseaudio, whose private audio server gives the
// model an input device to allow; the recorder records a fake input.
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/Home/IdlePanel.h"
#include "JournalGlimm/Home/RecordingPanel.h"
#include "JournalGlimm/MainWindow/DetailColumn.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/MainWindow/RecordToolbarButton.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/InertCommandTargets.h"
#include "support/LogRecorder.h"
#include "support/PrivatePulse.h"
#include "support/RecordingModelTest.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QGraphicsEffect>
#include <QMenuBar>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// Collects the warnings Qt writes while it is installed, and passes every
// message on to the handler before it.
class QtWarningCollector {
public:
    QtWarningCollector()
    {
        s_collected = &m_warnings;
        s_previous = qInstallMessageHandler(&QtWarningCollector::handle);
    }
    ~QtWarningCollector()
    {
        qInstallMessageHandler(s_previous);
        s_collected = nullptr;
    }

    const QStringList& warnings() const { return m_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && s_collected != nullptr) {
            s_collected->append(message);
        }
        if (s_previous != nullptr) {
            s_previous(type, context, message);
        }
    }

    static inline QStringList* s_collected = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_warnings;
};

class RecordingStartInWindowTest : public test::RecordingModelTest {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privatePulseUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        fixture.settings->setOnboardingDone(true);
        // A journal in the sidebar, where the new recording's row comes in.
        test::SidebarJournal::write(
            fixture.library,
            test::SidebarJournal::entries(test::SidebarJournal::sample(), fixture.clock->now()));
        // The fades run, as on a desktop with animations on.
        look.setReduceMotionOverride(false);
        StyleEnvironment::setSystemLook(&look);
        RecordingModelTest::SetUp();
    }
    void TearDown() override
    {
        window.reset();
        StyleEnvironment::setSystemLook(nullptr);
    }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(RecordingStartInWindowTest, StartingARecordingFromAnEntryBeingTranscribedDrawsWithoutAQtWarning)
{
    window = std::make_unique<MainWindow>(*model);
    new AppCommands(*model, *window->menuBar(), test::inertCommandTargets(), window.get());
    window->resize(MainWindow::defaultSize);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    model->setMainWindow(window.get());

    // The journal's newest entry is still being transcribed: its page
    // shimmers. The toolbar's button starts the recording.
    ASSERT_EQ(model->entries().first().pipeline.stage, PipelineStage::transcribing);
    model->setSelectedID(model->entries().first().id);
    ASSERT_TRUE(processEventsUntil(
        [&] { return qobject_cast<EntryPageView*>(window->detail()->page()) != nullptr; }));
    QtWarningCollector collector;
    auto* recordButton = window->findChild<RecordToolbarButton*>();
    ASSERT_NE(recordButton, nullptr);
    QTest::mouseClick(recordButton, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] {
        return model->recorder().state() == VoiceRecorder::State::recording;
    })) << model->recordingError().value_or(QString()).toStdString();
    record(1.0);
    // Every change the start brings is drawn, to its end: Home comes, the
    // idle panel fades out and the recording panel in.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto* home = qobject_cast<HomeView*>(window->detail()->page());
        const RecordingPanel* panel = home ? home->recordingPanel() : nullptr;
        return panel != nullptr && panel->isVisible() && window->findChildren<IdlePanel*>().isEmpty() &&
               (panel->graphicsEffect() == nullptr || !panel->graphicsEffect()->isEnabled());
    }));
    EXPECT_EQ(collector.warnings(), QStringList());
    finish(model->toggleRecording());
}

} // namespace jg
