/*
 * Drives InputDeviceWatcher with an input list the tests control, first on its own and then
 * attached to a VoiceRecorder. A start settles which device is watched, changes of the list or the
 * default both go out as one Qt signal, and a loss comes back through a callback. No event loop
 * runs here, so the reaction has to finish inside the plug or unplug call, and the checks can
 * follow at once. The listener count shows whether the watcher is connected, separately from
 * whether it reports.
 */
#include "JournalGlimm/Recording/InputDeviceWatcher.h"

#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/FakeAudioSource.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace jg {

namespace {

using namespace std::chrono_literals;

// Inputs that a test plugs and unplugs. Like the system, it announces a
// change of the list and a change of the default separately.
class FakeInputs : public QObject, public InputDeviceWatcher::Inputs {
    Q_OBJECT

public:
    explicit FakeInputs(QList<QByteArray> devices) : m_devices(std::move(devices))
    {
        // An empty list leaves the default empty, which stands for having no input at all.
        if (!m_devices.isEmpty()) {
            m_default = m_devices.first();
        }
    }

    QByteArray defaultInput() const override { return m_default; }
    bool isAlive(const QByteArray& id) const override { return m_devices.contains(id); }
    QMetaObject::Connection addListener(QObject* context, std::function<void()> listener) override
    {
        // Qt drops the connection when the context is destroyed; the returned handle lets the
        // caller disconnect sooner.
        return connect(this, &FakeInputs::changed, context, std::move(listener));
    }

    int listenerCount() const { return receivers(SIGNAL(changed())); }

    // Leaves the default alone, even if the list was empty before.
    void plug(const QByteArray& id)
    {
        m_devices.append(id);
        emit changed();
    }
    void setDefault(const QByteArray& id)
    {
        m_default = id;
        emit changed();
    }
    // The device leaves the list; when it was the default, the system picks
    // the next one (or none) as a second change.
    void unplug(const QByteArray& id)
    {
        m_devices.removeAll(id);
        emit changed();
        // Runs after the first signal, so listeners pass through a moment when the default still
        // names a device that is gone. Unplugging "headset" from {"headset", "built-in"} emits
        // once with the default still "headset", then again with "built-in".
        if (m_default == id) {
            setDefault(m_devices.isEmpty() ? QByteArray() : m_devices.first());
        }
    }

signals:
    void changed();

private:
    QList<QByteArray> m_devices;
    QByteArray m_default;
};

class InputDeviceWatcherTest : public ::testing::Test {
protected:
    void makeWatcher(QList<QByteArray> devices)
    {
        m_inputs = std::make_shared<FakeInputs>(std::move(devices));
        m_watcher = std::make_unique<InputDeviceWatcher>(m_inputs);
        m_watcher->setOnDeviceLost([this] { ++m_losses; });
    }

    std::shared_ptr<FakeInputs> m_inputs;
    std::unique_ptr<InputDeviceWatcher> m_watcher;
    int m_losses = 0;
};

TEST_F(InputDeviceWatcherTest, SwitchingTheDefaultWhileTheRecordedDeviceStaysReportsNothing)
{
    makeWatcher({"headset", "built-in"});
    m_watcher->start();
    EXPECT_EQ(m_watcher->device(), "headset");

    // "headset" stays in the list through all three signals, so a moved default alone must not
    // count as a loss.
    m_inputs->setDefault("built-in");
    m_inputs->plug("usb-interface");
    m_inputs->setDefault("usb-interface");

    EXPECT_EQ(m_losses, 0);
}

TEST_F(InputDeviceWatcherTest, UnpluggingTheRecordedDeviceReportsOnceThoughListAndDefaultBothChange)
{
    makeWatcher({"headset", "built-in"});
    m_watcher->start();

    m_inputs->unplug("headset");
    EXPECT_EQ(m_losses, 1);

    // Later changes of any kind report nothing more until the next start.
    m_inputs->plug("headset");
    // "built-in" is the default by now, so this unplug emits one signal and the next emits two.
    m_inputs->unplug("headset");
    m_inputs->unplug("built-in");
    EXPECT_EQ(m_losses, 1);
}

TEST_F(InputDeviceWatcherTest, WithoutAnInputAtStartNothingIsEverReported)
{
    makeWatcher({});
    m_watcher->start();
    EXPECT_TRUE(m_watcher->device().isEmpty());

    // plug() does not make the device the default, and the watcher started with no device, so
    // there is nothing to lose.
    m_inputs->plug("headset");
    m_inputs->unplug("headset");

    EXPECT_EQ(m_losses, 0);
}

TEST_F(InputDeviceWatcherTest, AfterStopChangesAreNotChecked)
{
    makeWatcher({"headset"});
    m_watcher->start();
    m_watcher->stop();

    // Checked before the unplug, so that the zero losses come from a dropped connection and not
    // just a muted callback.
    EXPECT_EQ(m_inputs->listenerCount(), 0);
    m_inputs->unplug("headset");
    EXPECT_EQ(m_losses, 0);
}

TEST_F(InputDeviceWatcherTest, EachStartReplacesTheListenerAndWatchesTheThenDefaultAfresh)
{
    makeWatcher({"headset", "built-in"});
    m_watcher->start();
    m_watcher->start();
    // A second connection left over from the first start would make this 2.
    EXPECT_EQ(m_inputs->listenerCount(), 1);

    m_inputs->unplug("headset");
    EXPECT_EQ(m_losses, 1);

    // The next segment opens on the new default; its loss is a new report.
    m_watcher->start();
    EXPECT_EQ(m_watcher->device(), "built-in");
    m_inputs->unplug("built-in");
    EXPECT_EQ(m_losses, 2);
}

TEST(InputDeviceWatcherRecorderTest,
     LosingTheRecordedDevicePausesTheRecordingOnceAndTheNextSegmentWatchesAgain)
{
    test::LogRecorder log;
    QTemporaryDir library;
    FakeAudioInput input;
    VoiceRecorder::Options options;
    options.audioSource = input.factory();
    VoiceRecorder recorder(options);
    auto inputs = std::make_shared<FakeInputs>(QList<QByteArray>{"headset", "built-in"});
    InputDeviceWatcher::attach(recorder, inputs);

    recorder.start(library.filePath(QStringLiteral("recovery")));
    ASSERT_EQ(recorder.state(), VoiceRecorder::State::recording);
    EXPECT_EQ(inputs->listenerCount(), 1);

    // Both signals of this unplug fall inside the call: the first loss pauses the recorder, and
    // the change of default must not log a second one.
    inputs->unplug("headset");

    EXPECT_EQ(recorder.state(), VoiceRecorder::State::paused);
    EXPECT_EQ(recorder.pauseReason(), VoiceRecorder::PauseReason::deviceLost);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("recorder: the input device went away")).size(), 1);
    // The closed segment stopped the watcher.
    EXPECT_EQ(inputs->listenerCount(), 0);

    recorder.resume();
    ASSERT_EQ(recorder.state(), VoiceRecorder::State::recording);
    EXPECT_EQ(recorder.segments().size(), 2);
    EXPECT_EQ(inputs->listenerCount(), 1);
    // The resumed segment watches the default of that moment, "built-in", so the log total goes
    // from one line to two.
    inputs->unplug("built-in");
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("recorder: the input device went away")).size(), 2);

    recorder.discard();
    EXPECT_EQ(inputs->listenerCount(), 0);
}

} // namespace

} // namespace jg

#include "InputDeviceWatcherTest.moc"
