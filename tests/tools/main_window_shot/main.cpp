// Screenshots of the real main window as the window system shows it: the
// application's own model on a small journal of its own (throw-away library,
// preferences and keychain), shown on the xcb platform, grabbed from the
// screen once the window is exposed. One picture per style and appearance,
// for Home, for Home with two notices and the delete undo chip, for an
// entry with a long text, its recording and three photos, and for an open
// entry while a recording runs, at the window's default size with the
// application's menu bar in it:
//
//   main_window_shot --out DIR
//
// writes DIR/main-window-<style>-<appearance>.png,
// DIR/main-window-notices-<style>-<appearance>.png (and -notices-scrolled-,
// with Home scrolled to its foot), DIR/main-window-full-entry-<style>-<appearance>.png,
// DIR/main-window-full-entry-summary-<style>-<appearance>.png (the same entry
// with its summary), DIR/main-window-entry-<style>-<appearance>.png, and the Settings window on each
// tab, DIR/settings-<tab>-<style>-<appearance>.png. It needs a display;
// scripts/screenshot-main-window runs it on a private Xvfb server.
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/SettingsView.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "JournalGlimm/Shell/JournalGlimmApp.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EntryPageSamples.h"
#include "support/InertCommandTargets.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <cstdio>
#include <functional>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

using namespace jg;
using namespace std::chrono_literals;

const QDateTime now(QDate(2024, 5, 14), QTime(9, 45), QTimeZone::utc());

bool shoot(QWidget& window, const QString& path, const std::function<void()>& arrange)
{
    // The content is built again for a new style and repainted for a new
    // appearance: let both land before the grab.
    test::processEventsFor(400ms);
    if (arrange) {
        arrange();
        test::processEventsFor(100ms);
    }
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "main_window_shot: could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Where the PNGs go."),
                                       QStringLiteral("folder"));
    parser.addOption(outOption);
    parser.process(application);
    if (!parser.isSet(outOption)) {
        std::fprintf(stderr, "main_window_shot: give --out FOLDER\n");
        return 2;
    }
    const QDir out(parser.value(outOption));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "main_window_shot: cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    L10n::setLaunchLanguage(AppLanguage::en);
    JournalGlimmApp::installStyle();

    // Never the desktop's settings: each picture forces its appearance.
    SystemLook look({.followsDesktop = false, .setsApplicationPalette = true});
    look.setReduceMotionOverride(true);
    StyleEnvironment::setSystemLook(&look);

    int failures = 0;
    {
        test::ModelFixture fixture;
        // As in the application: the settings publish the style in force to the palette.
        fixture.settings = std::make_unique<AppSettings>(fixture.preferences, &Palette::setStyle);
        fixture.settings->adopt(AppStyle::paper);
        fixture.settings->setOnboardingDone(true);
        fixture.settings->setSyncKind(SyncProviderKind::folder);
        fixture.clock = std::make_shared<test::FakeClock>(now);
        fixture.recorder.runsMeterLoop = false;
        test::SidebarJournal::write(fixture.library,
                                    test::SidebarJournal::entries(test::SidebarJournal::sample(), now));
        const std::unique_ptr<AppModel> model = fixture.make();
        test::ModelFixture::waitUntilLoaded(*model);
        JournalGlimmApp::followLook(look, *model, *fixture.settings);
        model->attachments().start();

        MainWindow window(*model);
        // The menu bar takes its height from the window's, as in the application.
        new AppCommands(*model, *window.menuBar(), test::inertCommandTargets(), &window);
        window.resize(MainWindow::defaultSize);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "main_window_shot: the window never came on screen\n");
            return 1;
        }
        // Home as a new user finds it, the calendar page, then Home (signed
        // out, no microphone) just after
        // a delete, then an entry with all its parts, and then an entry open
        // while a recording runs.
        const auto calendar = [&] {
            model->setShowingCalendar(true);
        };
        const auto homeWithNotices = [&] {
            model->setShowingCalendar(false);
            model->setMicDenied(true);
            model->requestDelete(model->entries().at(2).id);
            model->confirmDelete();
        };
        const auto fullEntry = [&] {
            model->undoDelete();
            model->setMicDenied(false);
            model->setSelectedID(test::EntryPageSamples::addFullVoiceEntry(
                                     *model, QStringLiteral("2024-05-14_081500_fulle"), now.addSecs(-5400),
                                     fixture.folder(QStringLiteral("photos")))
                                     .id);
        };
        // The same entry with its summary: more details than the card's
        // space above the text holds.
        const auto fullEntryWithSummary = [&] {
            test::EntryPageSamples::addSummary(*model, *model->selectedID());
        };
        const auto entryWhileRecording = [&] {
            model->setSelectedID(model->entries().at(1).id);
            VoiceRecorder& recorder = model->recorder();
            recorder.startDemo();
            while (recorder.elapsedSeconds() < 65) {
                recorder.meterTick();
            }
        };
        // Locked while that recording runs: the lock screen with its recording line.
        const auto lockedWhileRecording = [&] {
            AppLock& lock = model->appLock();
            lock.setAutoPromptEnabled(false);
            lock.setCapabilitiesProvider([] { return AppLock::Capabilities{true, AppLock::Biometry::none}; });
            lock.lock(AppLock::Trigger::manual);
        };
        // Home's rows scrolled to their foot, where the notices are.
        const auto scrollHomeDown = [&window] {
            if (auto* home = qobject_cast<HomeView*>(window.detail()->page())) {
                QScrollBar* bar = home->scrollArea()->verticalScrollBar();
                bar->setValue(bar->maximum());
            }
        };
        const struct {
            const char* stem;
            std::function<void()> enter;
            // Done to the content built for each style, before its picture.
            std::function<void()> arrange;
        } scenes[] = {{"main-window", {}, {}},
                      {"main-window-calendar", calendar, {}},
                      {"main-window-notices", homeWithNotices, {}},
                      {"main-window-notices-scrolled", {}, scrollHomeDown},
                      {"main-window-full-entry", fullEntry, {}},
                      {"main-window-full-entry-summary", fullEntryWithSummary, {}},
                      {"main-window-entry", entryWhileRecording, {}},
                      {"main-window-locked", lockedWhileRecording, {}}};
        for (const auto& scene : scenes) {
            if (scene.enter) {
                scene.enter();
            }
            for (const AppStyle style : AppStyles::allCases) {
                fixture.settings->adopt(style);
                for (const AppearancePreference appearance :
                     {AppearancePreference::light, AppearancePreference::dark}) {
                    fixture.settings->setAppearance(appearance);
                    const QString name = QStringLiteral("%1-%2-%3.png")
                                             .arg(QString::fromLatin1(scene.stem), AppStyles::rawValue(style),
                                                  AppearancePreferences::rawValue(appearance));
                    failures += shoot(window, out.filePath(name), scene.arrange) ? 0 : 1;
                }
            }
        }
        model->recorder().stopDemo();
        model->appLock().setLocked(false);

        // The Settings window over it, on each tab.
        std::unique_ptr<SettingsView> settings;
        SettingsView::present(settings, *model, {QStringLiteral("journalglimm")});
        if (!QTest::qWaitForWindowExposed(settings.get())) {
            std::fprintf(stderr, "main_window_shot: the settings window never came on screen\n");
            return 1;
        }
        for (const QString& tab :
             {QStringLiteral("General"), QStringLiteral("Sync"), QStringLiteral("Account")}) {
            AppModel::selectSettingsTab(tab);
            for (const AppStyle style : AppStyles::allCases) {
                fixture.settings->adopt(style);
                for (const AppearancePreference appearance :
                     {AppearancePreference::light, AppearancePreference::dark}) {
                    fixture.settings->setAppearance(appearance);
                    const QString name = QStringLiteral("settings-%1-%2-%3.png")
                                             .arg(tab.toLower(), AppStyles::rawValue(style),
                                                  AppearancePreferences::rawValue(appearance));
                    failures += shoot(*settings, out.filePath(name), {}) ? 0 : 1;
                }
            }
        }
    }
    StyleEnvironment::setSystemLook(nullptr);
    return failures == 0 ? 0 : 1;
}
