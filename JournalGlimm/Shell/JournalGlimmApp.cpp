#include "JournalGlimm/Shell/JournalGlimmApp.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Files/UserPaths.h"
#include "JournalCore/Library/LibraryLock.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/Foundation/AfterFirstPaint.h"
#include "JournalGlimm/Import/JournalThisBridge.h"
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/Import/JournalThisSettingsRows.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/LockSettingsRows.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Mascot/ScreenWatch.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalGlimm/Onboarding/PermissionsSettingsRows.h"
#include "JournalGlimm/Panels/HostedFloatingPanels.h"
#include "JournalGlimm/Panels/ReadyToast.h"
#include "JournalGlimm/Panels/RecordingHUD.h"
#include "JournalGlimm/SelfTest/Lane2SelfTest.h"
#include "JournalGlimm/SelfTest/OnboardingSelfTest.h"
#include "JournalGlimm/SelfTest/OnboardingSideCopy.h"
#include "JournalGlimm/SelfTest/PaletteSelfTest.h"
#include "JournalGlimm/SelfTest/RecordingPanelSelfTest.h"
#include "JournalGlimm/SelfTest/ReplaceSelfTest.h"
#include "JournalGlimm/SelfTest/SelfTests.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/SettingsWindow/SettingsView.h"
#include "JournalGlimm/Shell/AppDelegate.h"
#include "JournalGlimm/Shell/AppRelaunch.h"
#include "JournalGlimm/Shell/HelpMenu.h"
#include "JournalGlimm/Shell/InboundLinks.h"
#include "JournalGlimm/Shell/KeyMonitor.h"
#include "JournalGlimm/Shell/TrayMenu.h"
#include "JournalGlimm/Shell/UpdatePrompt.h"
#include "JournalGlimm/Style/DeferredIconStyle.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "JournalGlimm/Updates/UpdatesController.h"
#include "Platform/SingleInstance/SingleInstance.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <unistd.h>

namespace jg {

namespace {

const QString linkScheme = QStringLiteral("journalglimm");

// The longest the first listing of the library waits for the window to be
// built.
constexpr std::chrono::milliseconds firstLoadHold(500);

// Standard input up to its end, at most `limit` bytes: asking for one byte
// past the longest text tells a text that is too long from one that just
// fits. A pipe hands it over in pieces.
QByteArray standardInput(qsizetype limit)
{
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() < limit) {
        const ssize_t count =
            ::read(STDIN_FILENO, buffer, size_t(std::min<qsizetype>(sizeof buffer, limit - bytes.size())));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        bytes.append(buffer, count);
    }
    return bytes;
}

// A text file ends its last line with a line break ("\n", or "\r\n" from
// another system) that is no part of the text: it is not journalled and does
// not count towards the length limit.
QByteArray withoutFinalLineBreak(QByteArray bytes)
{
    if (bytes.endsWith('\n')) {
        bytes.chop(1);
        if (bytes.endsWith('\r')) {
            bytes.chop(1);
        }
    }
    return bytes;
}

// A sentence for the user of a launch that ends before any window shows.
void tellOnTerminal(const QString& sentence)
{
    std::fputs((sentence + u'\n').toUtf8().constData(), stderr);
}

} // namespace

JournalGlimmApp::JournalGlimmApp(QStringList arguments, QObject* parent)
    : QObject(parent), m_arguments(std::move(arguments))
{
}

JournalGlimmApp::~JournalGlimmApp()
{
    m_tray.reset();
    m_delegate.reset();
    if (m_model) {
        RecordingHUDHost::install(nullptr);
        ReadyToastHost::install(nullptr);
    }
    m_settingsWindow.reset();
    m_window.reset();
    m_model.reset();
    m_settings.reset();
    if (m_look) {
        StyleEnvironment::setSystemLook(nullptr);
    }
}

void JournalGlimmApp::nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("JournalGlimm"));
    // The product's name, the same in every language.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Journal Glimm"));
    QGuiApplication::setDesktopFileName(QStringLiteral("journalglimm"));
}

void JournalGlimmApp::installStyle()
{
    QApplication::setStyle(new DeferredIconStyle);
}

namespace {

// An onboarding self-test that was killed left its side copy of the
// preferences and the account cache it had changed: they go back before
// the settings read them.
void restoreOnboardingSideCopies()
{
    try {
        OnboardingSideCopy::restoreLeftovers(*PreferencesStore::standard(), PrivateScratch::folder());
    } catch (...) {
        log(QStringLiteral(
            "onboarding self-test: the private scratch folder could not be read for side copies"));
    }
}

} // namespace

std::optional<int> JournalGlimmApp::start()
{
    const std::variant<SingleInstance::Message, int> message = launchMessage();
    if (const int* status = std::get_if<int>(&message)) {
        return *status;
    }
    // Named after the library's real folder: a run on another library is a
    // process of its own, and one library is one process however a launch
    // names its folder.
    const QString library = libraryFolder();
    m_instance = std::make_unique<SingleInstance>(SingleInstance::serverName(library));
    const auto& handedOver = std::get<SingleInstance::Message>(message);
    switch (m_instance->claimOrForward(handedOver)) {
    case SingleInstance::Role::forwarded:
        return 0;
    case SingleInstance::Role::unreachable:
        log(QStringLiteral("single instance: Journal Glimm already runs on this library but did not answer"));
        tellOnTerminal(handOffFailure(handedOver.kind));
        return 1;
    case SingleInstance::Role::primary:
        break;
    }
    // A process that holds the library without serving its name (an older
    // version, or one that has since opened this library in place of
    // another) cannot be handed anything: a window here could only show
    // the library as unusable while what this launch carries is lost.
    if (LibraryLock::isHeldElsewhere(library)) {
        log(QStringLiteral("single instance: the library is held by another process that did not answer"));
        tellOnTerminal(libraryHeldFailure(handedOver.kind));
        return 1;
    }
    connect(m_instance.get(), &SingleInstance::argumentsReceived, this,
            [this](const QStringList& arguments, const QString& receipt) {
                handleLaunch(arguments);
                settleWhenDone(receipt);
            });
    // Logged by kind and size only: a text is journal text.
    connect(m_instance.get(), &SingleInstance::textReceived, this,
            [this](const QString& text, const QString& receipt) {
                log(QStringLiteral("single instance: another launch passed a text of %1 characters")
                        .arg(TextUnits::characterCount(text)));
                handleText(text);
                settleWhenDone(receipt);
            });
    connect(m_instance.get(), &SingleInstance::filesReceived, this,
            [this](const QStringList& files, const QString& receipt) {
                log(QStringLiteral("single instance: another launch passed %1 file(s)").arg(files.size()));
                handleFiles(files);
                settleWhenDone(receipt);
            });

    installStyle();
    // The look exists before the settings, whose first act is to publish the
    // style in force to the palette.
    m_look = std::make_unique<SystemLook>(SystemLook::Options{});
    StyleEnvironment::setSystemLook(m_look.get());
    restoreOnboardingSideCopies();
    m_settings = std::make_unique<AppSettings>(PreferencesStore::standard(), &Palette::setStyle);
    AppModel::Services services;
    services.firstLoadHold = firstLoadHold;
    m_model = std::make_unique<AppModel>(*m_settings, LaunchOptions::parse(m_arguments), std::move(services));
    connect(&m_model->journalThis(), &JournalThisController::becameIdle, this,
            &JournalGlimmApp::settleIfIdle);
    Lane2SelfTest::setRelauncher(
        {m_arguments, &AppRelaunch::forwardedArguments, [](const QStringList& arguments) {
             AppRelaunch::relaunch(arguments);
         }});
    // Scenarios that drive the views are registered from here, above them.
    SelfTests::addTask(QStringLiteral("self-test-replace"), qOverload<AppModel&>(&ReplaceSelfTest::run));
    SelfTests::addTask(QStringLiteral("self-test-palette"), qOverload<AppModel&>(&PaletteSelfTest::run));
    SelfTests::addTask(QStringLiteral("self-test-hud"), qOverload<AppModel&>(&RecordingPanelSelfTest::run));
    SelfTests::addTask(QStringLiteral("self-test-onboarding"),
                       qOverload<AppModel&>(&OnboardingSelfTest::run));
    followLook(*m_look, *m_model, *m_settings);
    // The panels go to the screen of the main window when no window of ours is active.
    const auto mainWindow = [model = m_model.get()] {
        return model->mainWindow();
    };
    RecordingHUDHost::install(std::make_shared<RecordingHUD>(mainWindow));
    ReadyToastHost::install(std::make_shared<ReadyToast>(m_model->clock().shared_from_this(), mainWindow));
    m_model->setFloatingPanels(std::make_shared<HostedFloatingPanels>());
    m_model->updates().setPromptFactory(
        [](Updater& updater) { return std::make_unique<UpdatePrompt>(updater); });
    contributeSettingsRows();
    openMainWindow();
    // The library is listed once the event loop runs: a listing beside the
    // window being built slows both, and the window, which the user waits
    // for, appeared a third later with a library of 10,000 entries.
    QTimer::singleShot(0, m_model.get(), &AppModel::releaseFirstLoad);
    // Lives as long as the model, whose decisions it asks.
    new KeyMonitor(*m_model);
    m_delegate = std::make_unique<AppDelegate>(m_model.get(), m_arguments);
    m_tray = std::make_unique<TrayMenu>(*m_model, TrayMenu::Targets{
                                                      [this] { openMainWindow(); },
                                                      [this] { requestQuit(); },
                                                      {},
                                                  });
    // Only while the tray offers a way back does a closed window leave the
    // process running.
    m_delegate->setTrayShown(m_tray->icon() != nullptr);
    connect(m_tray.get(), &TrayMenu::shownChanged, m_delegate.get(), &AppDelegate::setTrayShown);
    handleLinks(m_arguments);
    // This launch's own text or files wait in the controller for its start.
    if (handedOver.kind == SingleInstance::Kind::text) {
        handleText(handedOver.text);
    } else if (handedOver.kind == SingleInstance::Kind::files) {
        handleFiles(handedOver.items);
    }
    return std::nullopt;
}

std::variant<SingleInstance::Message, int> JournalGlimmApp::launchMessage() const
{
    const LaunchOptions options = LaunchOptions::parse(m_arguments);
    std::optional<QString> refusal;
    SingleInstance::Message message{SingleInstance::Kind::arguments, m_arguments, {}};
    if (options.journalThisText) {
        // One byte past the limit, and room for a final "\r\n": an input
        // over the limit stays over it once its final line break is gone.
        const QByteArray bytes = withoutFinalLineBreak(standardInput(SingleInstance::maximumTextBytes + 3));
        message = {
            SingleInstance::Kind::text, {}, JournalThisController::inboundText(QString::fromUtf8(bytes))};
        refusal = bytes.size() > SingleInstance::maximumTextBytes
                      ? JournalThisBridge::tooLongRefusal()
                      : JournalThisBridge::textRefusal(message.text);
    } else if (options.journalThisRecording) {
        // Each file is read here, before anything is handed over: one that
        // cannot become an entry is named with its reason, and the command
        // fails when none can.
        QStringList importable;
        for (const QString& file : *options.journalThisRecording) {
            if (const std::optional<QString> why = JournalThisController::importRefusal(file)) {
                tellOnTerminal(*why);
            } else {
                importable.append(file);
            }
        }
        message = {SingleInstance::Kind::files, importable, {}};
        if (importable.isEmpty()) {
            refusal = JournalThisBridge::noAudioRefusal();
        }
    }
    if (refusal) {
        tellOnTerminal(*refusal);
        return 1;
    }
    return message;
}

QString JournalGlimmApp::handOffFailure(SingleInstance::Kind kind)
{
    switch (kind) {
    case SingleInstance::Kind::text:
        return L10n::string(QStringLiteral("Journal Glimm is running but did not answer. The text was not "
                                           "delivered, and nothing was saved."));
    case SingleInstance::Kind::files:
        return L10n::string(QStringLiteral("Journal Glimm is running but did not answer. The recordings were "
                                           "not delivered, and nothing was imported."));
    case SingleInstance::Kind::arguments:
        break;
    }
    return L10n::string(
        QStringLiteral("Journal Glimm is running but did not answer. Nothing was delivered."));
}

QString JournalGlimmApp::libraryHeldFailure(SingleInstance::Kind kind)
{
    switch (kind) {
    case SingleInstance::Kind::text:
        return L10n::string(
            QStringLiteral("This journal is open in another Journal Glimm process that did not "
                           "answer. The text was not delivered, and nothing was saved."));
    case SingleInstance::Kind::files:
        return L10n::string(
            QStringLiteral("This journal is open in another Journal Glimm process that did not "
                           "answer. The recordings were not delivered, and nothing was "
                           "imported."));
    case SingleInstance::Kind::arguments:
        break;
    }
    return L10n::string(QStringLiteral("This journal is open in another Journal Glimm process that did not "
                                       "answer. Nothing was delivered, and nothing was saved."));
}

QString JournalGlimmApp::libraryFolder() const
{
    if (const std::optional<QString> chosen = LaunchOptions::parse(m_arguments).libraryOverride) {
        return UserPaths::real(*chosen);
    }
    const PreferencesStore& preferences = *PreferencesStore::standard();
    return UserPaths::real(AppModel::chosenLibraryURL(preferences.data(SettingsKeys::libraryBookmark),
                                                      preferences.string(SettingsKeys::libraryPath)));
}

// A message from another launch is kept until what it asked for has run, so
// that a process that ends first acts on it at its next start.
void JournalGlimmApp::settleWhenDone(const QString& receipt)
{
    m_unsettled.append(receipt);
    settleIfIdle();
}

void JournalGlimmApp::settleIfIdle()
{
    if (!m_model || !m_model->journalThis().isIdle()) {
        return;
    }
    for (const QString& receipt : std::exchange(m_unsettled, {})) {
        m_instance->settle(receipt);
    }
}

void JournalGlimmApp::handleText(const QString& text)
{
    QMimeData data;
    data.setText(text);
    if (const std::optional<QString> refusal = m_model->journalThis().bridge().journalThisText(data)) {
        log(QStringLiteral("journal-this: service text refused: ") + *refusal);
    }
}

void JournalGlimmApp::handleFiles(const QStringList& files)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) {
        urls.append(QUrl::fromLocalFile(file));
    }
    data.setUrls(urls);
    if (const std::optional<QString> refusal = m_model->journalThis().bridge().journalThisRecording(data)) {
        log(QStringLiteral("journal-this: service recording refused: ") + *refusal);
    }
}

void JournalGlimmApp::contributeSettingsRows()
{
    LockSettingsRows::contributeToGeneralTab();
    JournalThisSettingsRows::contributeToGeneralTab();
    PermissionsSettingsRows::contributeToGeneralTab();
}

void JournalGlimmApp::followLook(SystemLook& look, const AppModel& model, const AppSettings& settings)
{
    look.setPreferredColorScheme(model.preferredColorScheme());
    connect(&model, &AppModel::preferredColorSchemeChanged, &look,
            [&look, &model] { look.setPreferredColorScheme(model.preferredColorScheme()); });
    connect(&settings, &AppSettings::activeStyleChanged, &look, [&look] { look.applyApplicationPalette(); });
}

void JournalGlimmApp::openMainWindow()
{
    if (m_window && m_window->isVisible()) {
        m_window->bringToFront();
        return;
    }
    if (m_window) {
        // Released, not deleted: the call may come from inside the old window.
        m_window.release()->deleteLater();
    }
    m_window = std::make_unique<MainWindow>(*m_model, m_arguments,
                                            MainWindow::Actions{[this] { openSettingsWindow(); },
                                                                [this] {
                                                                    openMainWindow();
                                                                }});
    new AppCommands(*m_model, *m_window->menuBar(), commandTargets(*m_window), m_window.get());
    m_window->show();
    // Whether the screen is locked or blanked matters only to what is
    // drawn; the buses are asked once the first frame is up.
    if (!ScreenWatch::instance().isWatching()) {
        AfterFirstPaint::runWithin(*m_window, std::chrono::seconds(2), *this, [] {
            if (!ScreenWatch::instance().isWatching()) {
                ScreenWatch::instance().watch();
            }
        });
    }
}

void JournalGlimmApp::openSettingsWindow()
{
    SettingsView::present(m_settingsWindow, *m_model, m_arguments, &AppRelaunch::relaunch);
}

AppCommands::Targets JournalGlimmApp::commandTargets(MainWindow& window)
{
    AppModel& model = *m_model;
    AppCommands::Targets targets;
    targets.toggleSidebar = [&window] {
        window.toggleSidebar();
    };
    targets.sidebarShown = [&window] {
        return window.columns() == MainWindow::Columns::all;
    };
    targets.openSettings = [&model] {
        model.raiseSettingsOpenRequest();
    };
    targets.requestQuit = [this] {
        requestQuit();
    };
    targets.focusSearch = [&model] {
        model.focusSearch();
    };
    targets.addHelpItems = [&model](QMenu& help) {
        HelpMenu::fill(help, model);
    };
    return targets;
}

void JournalGlimmApp::requestQuit()
{
    if (m_delegate) {
        m_delegate->quitController().requestQuit();
    }
}

QString JournalGlimmApp::describe(const QStringList& arguments)
{
    QStringList shown;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const bool isDraftText = index > 1 && arguments.at(index - 1) == QLatin1String("--draft-text");
        const QString& argument = arguments.at(index);
        if (isDraftText) {
            shown.append(QStringLiteral("<text>"));
        } else if (argument.startsWith(linkScheme + u':', Qt::CaseInsensitive)) {
            shown.append(QStringLiteral("<link>"));
        } else if (argument.isEmpty() || argument.contains(QRegularExpression(QStringLiteral("\\s")))) {
            shown.append(u'"' + argument + u'"');
        } else {
            shown.append(argument);
        }
    }
    return shown.join(u' ');
}

void JournalGlimmApp::handleLaunch(const QStringList& arguments)
{
    log(QStringLiteral("single instance: another launch passed: ") + describe(arguments));
    openMainWindow();
    handleLinks(arguments);
}

void JournalGlimmApp::handleLinks(const QStringList& arguments)
{
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        // Tolerant, as a desktop hands links over: the route reads the text
        // itself.
        const QUrl link(arguments.at(index), QUrl::TolerantMode);
        if (link.scheme() != linkScheme) {
            continue;
        }
        if (!InboundLinks::deliver(arguments.at(index))) {
            log(QStringLiteral("inbound: a journalglimm: link arrived with nobody to take it"));
        }
    }
}

} // namespace jg
