/*
 * Wires a model to a fake input and the fixture's clock, then drives its recorder by hand. With
 * the meter loop off, levels are seen only when a test calls meterTick(), as record() and
 * recordSilence() do. makeModel() must come before any recording, since recorder() reaches through
 * the model.
 */
#include "HomeTestBed.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QTest>

namespace jg::test {

namespace {

constexpr int patience = 10000; // ms, for a loaded machine

} // namespace

HomeTestBed::HomeTestBed()
{
    const std::shared_ptr<FakeClock> clock = fixture.clock;
    fixture.recorder = {
        .audioSource = input.factory(), .clock = [clock] { return clock->now(); }, .runsMeterLoop = false};
    StyleEnvironment::setSystemLook(&look);
}

HomeTestBed::~HomeTestBed()
{
    // An active recording is discarded while the model, the input and the look still exist.
    if (model && model->recorder().isActive()) {
        model->recorder().discard();
    }
    // The registered pointer is to a member, so it is cleared before that member is destroyed.
    StyleEnvironment::setSystemLook(nullptr);
}

AppModel& HomeTestBed::makeModel(const QStringList& arguments)
{
    model = fixture.make(arguments);
    EXPECT_TRUE(ModelFixture::waitUntilLoaded(*model));
    return *model;
}

void HomeTestBed::startRecording()
{
    recorder().start(model->store()->recoveryFolderURL());
}

void HomeTestBed::record(double seconds)
{
    input.setLevel(-10);
    input.deliver(seconds);
    recorder().meterTick();
}

void HomeTestBed::recordSilence(double seconds)
{
    input.setLevel(-std::numeric_limits<double>::infinity());
    // Rounding matters: 0.15 / 0.05 comes out just under 3 and would be cut to 2 ticks.
    const int ticks = int(std::lround(seconds / 0.05));
    for (int tick = 0; tick < ticks; ++tick) {
        input.deliver(0.05);
        recorder().meterTick();
    }
}

void HomeTestBed::sleepAndWake()
{
    recorder().prepareForSleep();
    recorder().didWake();
}

void HomeTestBed::show(QWidget& view)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, patience));
    // The window's first visibility report is queued.
    QCoreApplication::processEvents();
}

} // namespace jg::test
