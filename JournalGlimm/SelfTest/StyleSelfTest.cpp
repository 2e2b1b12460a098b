/*
 * Steps the style override through ink, midnight and paper, logging the palette after each step,
 * then puts the earlier override back. Each step waits first and then checks that the model still
 * exists and the run was not stopped before it touches the settings. It writes "complete" itself
 * and does not call finish(), so it neither quits the application nor stops other runs.
 */
#include "JournalGlimm/SelfTest/StyleSelfTest.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Palette.h"

#include <QPointer>

namespace jg {

namespace {

constexpr double switchDelay = 0.3;

// An override wins over the stored style.
AppStyle activeStyle(const AppSettings& settings)
{
    return settings.styleOverride().value_or(settings.style());
}

QString paperLine()
{
    return QStringLiteral(" paper=") + AppModel::resolvedPaperHex();
}

} // namespace

QCoro::Task<> StyleSelfTest::run(AppModel& model)
{
    QPointer<AppModel> alive(&model);
    SelfTestRun run({QStringLiteral("self-test-style: "), model.clock().shared_from_this(), {}});
    AppSettings& settings = model.settings();
    // Empty when no override was set; writing it back at the end then clears the override instead
    // of pinning a style.
    const std::optional<AppStyle> remembered = settings.styleOverride();
    run.say(QStringLiteral("start style=") + AppStyles::rawValue(activeStyle(settings)) + paperLine() +
            QStringLiteral(" generation=") + QString::number(Palette::generation()));
    for (const AppStyle style : {AppStyle::ink, AppStyle::midnight, AppStyle::paper}) {
        co_await run.pause(switchDelay);
        if (!alive || run.isStopped()) {
            co_return;
        }
        settings.setStyleOverride(style);
        run.say(QStringLiteral("switched to ") + AppStyles::rawValue(style) + QStringLiteral(" palette=") +
                AppStyles::rawValue(Palette::style()) + paperLine() + QStringLiteral(" generation=") +
                QString::number(Palette::generation()));
    }
    co_await run.pause(switchDelay);
    if (!alive || run.isStopped()) {
        co_return;
    }
    settings.setStyleOverride(remembered);
    run.say(QStringLiteral("restored style=") + AppStyles::rawValue(activeStyle(settings)) + paperLine());
    // The application stays open: the watchdog, or the person watching,
    // ends the run.
    run.say(QStringLiteral("complete"));
}

} // namespace jg
