#include "JournalGlimm/MainWindow/RecordingBar.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/MainWindow/BarCapsule.h"
#include "JournalGlimm/MainWindow/DetailColumn.h"
#include "JournalGlimm/MainWindow/MainWindowDialogs.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/LogRecorder.h"
#include "support/RecordingModelTest.h"
#include "support/TopLevelWidgets.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

class RecordingBarTest : public test::RecordingModelTest {
protected:
    void SetUp() override
    {
        RecordingModelTest::SetUp();
        bar = new RecordingBar(model->recording(), model->recordingActions(),
                               DetailColumn::backToRecording(*model), &host);
        QObject::connect(model.get(), &AppModel::showingCalendarChanged, &host,
                         [this] { calendarLeftWith.append(model->selectedID().value_or(QString())); });
        host.resize(720, 40);
        // The bar's window is the main window, in view: the model keeps the
        // floating panel away and asks its questions there.
        model->setMainWindow(&host);
        model->setDialogs(std::make_shared<MainWindowDialogs>(*model));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    VoiceRecorder::State state() const { return model->recorder().state(); }

    // The question the model raised, once it shows.
    static QMessageBox* shownQuestion()
    {
        QMessageBox* shown = nullptr;
        processEventsUntil([&] { return (shown = test::visibleTopLevelWidget<QMessageBox>()) != nullptr; });
        return shown;
    }

    static void answer(QMessageBox* question, const QString& title)
    {
        for (QAbstractButton* button : question->buttons()) {
            if (button->text() == title) {
                const QPointer<QMessageBox> closing(question);
                QTest::mouseClick(button, Qt::LeftButton);
                ASSERT_TRUE(processEventsUntil([&] { return closing.isNull() || !closing->isVisible(); }));
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    QWidget host;
    RecordingBar* bar = nullptr;
    // The selection each time the calendar opened or closed.
    QStringList calendarLeftWith;
};

} // namespace

TEST_F(RecordingBarTest, TheBarFollowsTheRecorderAndAPauseHalvesTheDotAndOffersResume)
{
    runDemo(65);
    EXPECT_EQ(bar->back(), (RecordingBar::Back{1, "01:05", "Recording"}));
    EXPECT_EQ(bar->pauseCapsule()->title(), "Pause");
    EXPECT_EQ(bar->pauseCapsule()->systemImage(), "pause.fill");
    EXPECT_EQ(bar->discardCapsule()->title(), "Discard");
    EXPECT_EQ(bar->stopCapsule()->title(), "Stop & Save");
    EXPECT_TRUE(bar->stopCapsule()->emphasized());
    EXPECT_FALSE(bar->pauseCapsule()->emphasized());
    EXPECT_EQ(bar->backButton()->toolTip(), "Back to the recording");
    EXPECT_EQ(bar->accessibleName(), "Recording");

    QTest::mouseClick(bar->pauseCapsule(), Qt::LeftButton);
    ASSERT_EQ(state(), VoiceRecorder::State::paused);
    EXPECT_EQ(bar->back(), (RecordingBar::Back{0.5, "01:05", "Paused"}));
    EXPECT_EQ(bar->pauseCapsule()->title(), "Resume");
    EXPECT_EQ(bar->pauseCapsule()->systemImage(), "play.fill");

    QTest::mouseClick(bar->pauseCapsule(), Qt::LeftButton);
    ASSERT_EQ(state(), VoiceRecorder::State::recording);
    tickDemoTo(3725);
    EXPECT_EQ(bar->back(), (RecordingBar::Back{1, "1:02:05", "Recording"}));
}

TEST_F(RecordingBarTest, TheStripIsPaddedAroundCapsulesOfTwentyTwoPixels)
{
    const QMargins margins = bar->layout()->contentsMargins();
    EXPECT_EQ(margins, QMargins(14, 5, 10, 5));
    EXPECT_EQ(bar->layout()->spacing(), 6);
    EXPECT_EQ(bar->sizeHint().height(), 5 + 22 + 5);
    const BarCapsule::Layout stop = BarCapsule::layout(QStringLiteral("Stop & Save"), true);
    EXPECT_EQ(stop.capsule.height(), 22);
    EXPECT_EQ(stop.symbol.left(), 9);
    EXPECT_EQ(stop.capsule.right() - stop.title.right(), 9);
    EXPECT_EQ(bar->stopCapsule()->sizeHint(), stop.capsule.size().toSize());
}

TEST_F(RecordingBarTest, BackToRecordingLeavesTheCalendarThenClearsTheSelection)
{
    runDemo(3);
    model->setShowingCalendar(true);
    model->setSelectedID(QStringLiteral("20250314-090000-abcd"));
    calendarLeftWith.clear();
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    EXPECT_EQ(calendarLeftWith, QStringList({"20250314-090000-abcd"})) << "the calendar closes first";
    EXPECT_FALSE(model->showingCalendar());
    EXPECT_EQ(model->selectedID(), std::nullopt);
    EXPECT_EQ(state(), VoiceRecorder::State::recording) << "only the page changes";
}

TEST_F(RecordingBarTest, StopAndSaveNeverStartsARecordingThatEndedOnItsOwn)
{
    runDemo(3);
    const QCoro::Task<> stopping = model->stopRecording(AppModel::StopReason::lengthLimit);
    ASSERT_TRUE(stopping.isReady());
    ASSERT_EQ(state(), VoiceRecorder::State::idle);
    QTest::mouseClick(bar->stopCapsule(), Qt::LeftButton);
    EXPECT_EQ(state(), VoiceRecorder::State::idle);
    EXPECT_FALSE(model->micDenied()) << "no start was even tried";

    runDemo(2);
    QTest::mouseClick(bar->stopCapsule(), Qt::LeftButton);
    EXPECT_EQ(state(), VoiceRecorder::State::idle) << "a running recording stops";
}

TEST_F(RecordingBarTest, DiscardAsksOnlyAfterTenSecondsAndCancelKeepsRecording)
{
    if (!realRecordingAvailable()) {
        GTEST_SKIP() << "a real recording runs only inside scripts/with-pulseaudio";
    }
    const auto start = [&](double seconds) {
        finish(model->startRecording());
        ASSERT_EQ(state(), VoiceRecorder::State::recording)
            << model->recordingError().value_or(QString()).toStdString();
        record(seconds);
    };

    start(10.0);
    QTest::mouseClick(bar->discardCapsule(), Qt::LeftButton);
    EXPECT_EQ(state(), VoiceRecorder::State::idle) << "10 s or less goes without asking";

    start(10.1);
    QTest::mouseClick(bar->discardCapsule(), Qt::LeftButton);
    QMessageBox* question = shownQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Discard this recording?");
    EXPECT_EQ(question->informativeText(), "Nothing is saved.");
    EXPECT_EQ(question->parentWidget(), &host);
    answer(question, QStringLiteral("Cancel"));
    EXPECT_EQ(state(), VoiceRecorder::State::recording) << "Cancel leaves the recording running";

    QTest::mouseClick(bar->discardCapsule(), Qt::LeftButton);
    question = shownQuestion();
    ASSERT_NE(question, nullptr);
    answer(question, QStringLiteral("Discard"));
    EXPECT_EQ(state(), VoiceRecorder::State::idle);
    EXPECT_TRUE(model->store()->listAll(true).isEmpty());
}

TEST_F(RecordingBarTest, StopAndSaveSavesAndCannotBePressedWhileSaving)
{
    if (!realRecordingAvailable()) {
        GTEST_SKIP() << "a real recording runs only inside scripts/with-pulseaudio";
    }
    finish(model->startRecording());
    ASSERT_EQ(state(), VoiceRecorder::State::recording);
    record(2.0);
    QTest::mouseClick(bar->stopCapsule(), Qt::LeftButton);
    ASSERT_EQ(state(), VoiceRecorder::State::finishing);
    EXPECT_FALSE(bar->stopCapsule()->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return model->selectedID().has_value(); }));
    EXPECT_EQ(model->store()->listAll(true).size(), 1);
}

} // namespace jg
