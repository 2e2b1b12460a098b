/*
 * Carries out the language, export, export panel and relaunch scenarios the launch options ask
 * for, and reports them as log lines without judging them as passed or failed. The language line
 * is written at once; the others are separate coroutines that start together, wait the same delay
 * and go on after the entry point has returned. After each wait they test a weak pointer to the
 * model before using it again. The relaunch also needs functions installed beforehand, which are
 * shared by the whole process.
 */
#include "JournalGlimm/SelfTest/Lane2SelfTest.h"

#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalGlimm/Model/ResultTexts.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/SelfTest/SelfTests.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace jg {

namespace {

constexpr double taskDelay = 2.0;
// A relaunch waits for a scenario run beside it to end, so that the first
// process finishes its checks on a loaded machine too; never for longer.
constexpr double scenarioWaitInterval = 0.1;
constexpr double scenarioWaitSeconds = 60;
const QString lane2Prefix = QStringLiteral("self-test-lane2: ");

// Built at its first use, so it does not depend on the order in which static objects are set up.
// Until setRelauncher() is called it holds a default Relauncher, and relaunchTask() therefore
// tests its functions first.
Lane2SelfTest::Relauncher& installedRelauncher()
{
    static Lane2SelfTest::Relauncher relauncher;
    return relauncher;
}

// Takes out every ampersand: "&File" becomes "File", and a doubled one that stands for a real
// ampersand goes as well.
QString withoutMnemonic(QString title)
{
    return title.remove(QLatin1Char('&'));
}

// No platform language list exists here, so the persistent domain's
// language list always reads "none".
void logLanguage(AppModel& model, const LaunchOptions& options)
{
    QString line = QStringLiteral("language launch=") + AppLanguages::rawValue(L10n::launchAppLanguage()) +
                   QStringLiteral(" table=") + L10n::language();
    if (const std::optional<AppLanguage> language = options.selfTestLanguage) {
        AppSettings& settings = model.settings();
        settings.setAppLanguage(*language);
        // Read back from the stored settings, so that the line shows what was really kept and not
        // just what was asked for. The new language stays stored; nothing here puts the old one
        // back.
        const std::optional<QString> stored = settings.defaults()->string(SettingsKeys::appLanguage);
        line += QStringLiteral(" set=") + AppLanguages::rawValue(*language) + QStringLiteral(" stored=") +
                stored.value_or(QStringLiteral("none")) + QStringLiteral(" AppleLanguages(domain)=none") +
                QStringLiteral(" needsRelaunch=") + SelfTestRun::boolean(L10n::needsRelaunch(*language)) +
                QStringLiteral(" locale=") + L10n::localeId();
    } else {
        line += QStringLiteral(" locale=") + L10n::localeId() + QStringLiteral(" sample=") +
                L10n::string(QStringLiteral("Settings"));
    }
    log(lane2Prefix + line);
}

QString menuLine(const AppModel& model)
{
    const QWidget* window = model.mainWindow();
    const QMenuBar* bar = window == nullptr ? nullptr : window->findChild<QMenuBar*>();
    // Looked up by its shortcut and not by its title, which can change with the language. Without
    // such an item the line says "none" twice and enabled=false.
    const QAction* item = AppModel::menuItem(bar, QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    QString menuTitle = QStringLiteral("none");
    if (item != nullptr) {
        // An action can belong to several widgets, such as a menu and a toolbar; the first one
        // that is a menu gives the title.
        for (QObject* holder : item->associatedObjects()) {
            if (const auto* menu = qobject_cast<QMenu*>(holder)) {
                menuTitle = withoutMnemonic(menu->title());
                break;
            }
        }
    }
    return QStringLiteral("menu shift-cmd-e=") +
           (item == nullptr ? QStringLiteral("none") : withoutMnemonic(item->text())) +
           QStringLiteral(" in ") + menuTitle + QStringLiteral(" enabled=") +
           SelfTestRun::boolean(item != nullptr && item->isEnabled());
}

// `chosen` is taken by value because the task goes on after its caller has returned; the copy
// lives in the coroutine itself.
QCoro::Task<> exportTask(AppModel& model, QString chosen)
{
    QPointer<AppModel> alive(&model);
    SelfTestRun run({lane2Prefix, model.clock().shared_from_this(), {}});
    co_await run.pause(taskDelay);
    // `model` is a plain reference and may be gone after a suspension, so the weak pointer has to
    // be asked before it is used.
    if (!alive || run.isStopped()) {
        co_return;
    }
    run.say(menuLine(model));
    const QString destination = JournalExporter::destination(chosen);
    std::exception_ptr failure;
    JournalExportRunner::Outcome outcome;
    try {
        outcome = co_await model.exportAll(destination, ExportLayout::perMonth, true);
    } catch (...) {
        // Kept for later, so that the test for a stopped run comes first for a failed export just
        // as for a finished one.
        failure = std::current_exception();
    }
    if (!alive || run.isStopped()) {
        co_return;
    }
    if (failure) {
        run.say(QStringLiteral("export failed: ") + HumanError::describe(failure));
        co_return;
    }
    run.say(QStringLiteral("export entries=") + QString::number(outcome.entries) + QStringLiteral(" files=") +
            QString::number(outcome.files) + QStringLiteral(" audio=") + QString::number(outcome.audioFiles) +
            QStringLiteral(" bytes=") + QString::number(outcome.bytes) + QStringLiteral(" folder=") +
            outcome.folder + QStringLiteral(" status='") +
            ResultTexts::exportFinishedText(outcome.entries, outcome.folder) + QStringLiteral("'"));
}

// `startIn` is empty when the panel was asked for without an export path.
QCoro::Task<> panelTask(AppModel& model, std::optional<QString> startIn)
{
    QPointer<AppModel> alive(&model);
    SelfTestRun run({lane2Prefix, model.clock().shared_from_this(), {}});
    co_await run.pause(taskDelay);
    if (!alive || run.isStopped()) {
        co_return;
    }
    // The normal interactive export: the panel waits for the person.
    model.chooseAndExportJournal(true, startIn);
}

QCoro::Task<> relaunchTask(AppModel& model)
{
    QPointer<AppModel> alive(&model);
    SelfTestRun run({lane2Prefix, model.clock().shared_from_this(), {}});
    co_await run.pause(taskDelay);
    if (!alive || run.isStopped()) {
        co_return;
    }
    auto scenarioEnded =
        run.waitUntil([] { return !SelfTests::isRunning(); }, scenarioWaitInterval, scenarioWaitSeconds);
    co_await scenarioEnded;
    // Tested again, since up to 60 s may have passed since the last test. The task goes on even if
    // the scenario has not ended by then.
    if (!alive || run.isStopped()) {
        co_return;
    }
    const Lane2SelfTest::Relauncher& relauncher = installedRelauncher();
    if (!relauncher.forwardedArguments || !relauncher.relaunch) {
        run.say(QStringLiteral("relaunch failed: this build of the application cannot relaunch itself"));
        co_return;
    }
    const QStringList arguments = Lane2SelfTest::processArguments();
    // Logged before the relaunch, as this process may not get to write anything after it. The line
    // shows the list that forwardedArguments() gives, while relaunch() receives the unchanged
    // arguments.
    run.say(QStringLiteral("relaunching pid=") + QString::number(QCoreApplication::applicationPid()) +
            QStringLiteral(" args=") + SelfTestRun::list(relauncher.forwardedArguments(arguments)));
    relauncher.relaunch(arguments);
}

} // namespace

void Lane2SelfTest::setRelauncher(Relauncher relauncher)
{
    installedRelauncher() = std::move(relauncher);
}

QStringList Lane2SelfTest::processArguments()
{
    // Arguments installed with the relauncher come first; an empty list means that none were
    // given, and Qt's own list is used.
    const QStringList& taken = installedRelauncher().arguments;
    return taken.isEmpty() ? QCoreApplication::arguments() : taken;
}

void Lane2SelfTest::run(AppModel& model)
{
    const LaunchOptions& options = model.launchOptions();
    if (!options.selfTestLanguage && !options.selfTestExport && !options.selfTestRelaunch &&
        !options.selfTestExportPanel) {
        return;
    }
    // Comes before the tasks are started, so that a relaunched process already finds the new
    // language stored.
    logLanguage(model, options);
    // With the panel asked for as well, the export path becomes the panel's starting folder, so at
    // most one of the two export tasks runs.
    if (options.selfTestExport && !options.selfTestExportPanel) {
        // The returned task is dropped here and in the calls below: a QCoro coroutine starts at
        // once and runs on without an owner.
        exportTask(model, *options.selfTestExport);
    }
    if (options.selfTestExportPanel) {
        panelTask(model, options.selfTestExport);
    }
    if (options.selfTestRelaunch) {
        relaunchTask(model);
    }
}

} // namespace jg
