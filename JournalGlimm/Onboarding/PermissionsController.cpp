/*
 * Reads the state of the microphone, the Voice Memos folder, the keychain and the notification
 * service, and turns it into rows with a state, a tone and at most one action. refresh() does the
 * reading and stores the results through setters that signal a change; rows() and summary() just
 * present what is stored. perform() carries out a row's action, and the model's activation signal,
 * connected in start(), refreshes again when the user returns. The questions to the system go
 * through replaceable function members, which is how the demo mode swaps in fixed answers.
 */
#include "JournalGlimm/Onboarding/PermissionsController.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Foundation/AfterFirstPaint.h"
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/AudioModule.h"
#include "Platform/FileManager/FileManager.h"
#include "Platform/Notifications/DoneNotifier.h"

#include <atomic>
#include <dirent.h>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent>
#include <QTimer>
#include <QUrlQuery>
#include <QWidget>

namespace jg {

namespace {

// Marks addresses that are meant for openDefault(): it picks an action from the path and does not
// hand the address itself to the desktop.
const QString paneScheme = QStringLiteral("journalglimm-settings");
const QString notificationSettingsProgram = QStringLiteral("gnome-control-center");

// The pane's name becomes the whole path, without a leading slash; openDefault() and canOpen()
// compare it exactly.
QUrl paneURL(const QString& pane)
{
    QUrl url;
    url.setScheme(paneScheme);
    url.setPath(pane);
    return url;
}

QString localized(const char* english)
{
    // Decoded as UTF-8 because some of the texts hold characters outside ASCII, such as the
    // ellipsis in "Choose Folder…".
    return L10n::string(QString::fromUtf8(english));
}

// Shared by the saved, nothing-saved and not-used rows; the two problem rows have captions of
// their own.
QString keychainCaption()
{
    return localized(
        "Your sign-in and keys stay in your Mac's Keychain. After an update, macOS may ask once whether "
        "Journal Glimm can use them: choose Always Allow.");
}

// The desktop has no notification permission: a service that answers
// allows them, one that fails has them off.
void queryNotificationService(const PermissionsController::NotificationAnswer& answer)
{
    // The callback keeps its own copy of `answer`, so the reply may come after this function has
    // returned.
    DoneNotifier::askServerInformation([answer](bool answered) {
        answer(answered ? PermissionsController::Notifications::allowed
                        : PermissionsController::Notifications::off);
    });
}

// -1 means not asked yet, 0 unsupported, 1 supported. Shared by all controllers of the process.
std::atomic<int> notificationsSupportedCache{-1};

} // namespace

// MARK: PrivacyPane

QUrl PrivacyPane::microphone()
{
    // Built on the first call and copied out afterwards.
    static const QUrl url = paneURL(QStringLiteral("microphone"));
    return url;
}

QUrl PrivacyPane::fullDiskAccess()
{
    static const QUrl url = paneURL(QStringLiteral("full-disk-access"));
    return url;
}

QUrl PrivacyPane::notifications(const QString& bundleID)
{
    QUrl url = paneURL(QStringLiteral("notifications"));
    // Without an identifier the address has no query. openDefault() looks at the path alone, so
    // both forms open the same page.
    if (!bundleID.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("id"), bundleID);
        url.setQuery(query);
    }
    return url;
}

// MARK: PermissionRow

QString PermissionRow::label(const Action& action)
{
    // std::visit needs an overload for each action, so a new kind of action does not compile until
    // it has a label here.
    struct Labels {
        QString operator()(const OpenSettings&) const { return localized("Open Settings"); }
        QString operator()(const RequestMicrophone&) const { return localized("Allow"); }
        QString operator()(const RequestNotifications&) const { return localized("Allow"); }
        QString operator()(const SignInAgain&) const { return localized("Sign In Again"); }
        QString operator()(const ChooseVoiceMemosFolder&) const { return localized("Choose Folder…"); }
    };
    return std::visit(Labels{}, action);
}

QString PermissionRow::rawValue(Kind kind)
{
    // No default case, so a compiler that checks switches can point out a new kind. The last case
    // leaves the switch, which gives every path a return value.
    switch (kind) {
    case Kind::microphone:
        return QStringLiteral("microphone");
    case Kind::voiceMemos:
        return QStringLiteral("voice-memos");
    case Kind::keychain:
        return QStringLiteral("keychain");
    case Kind::notifications:
        break;
    }
    return QStringLiteral("notifications");
}

QList<PermissionRow::Kind> PermissionRow::allKinds()
{
    // The same order in which rows() adds them. rows() may leave out the Voice Memos row, so
    // positions in the two lists can differ.
    return {Kind::microphone, Kind::voiceMemos, Kind::keychain, Kind::notifications};
}

// MARK: Codes

QString PermissionsController::rawValue(Microphone value)
{
    // The codes are fixed and not translated. They must not contain spaces, because summary()
    // separates its parts with them.
    switch (value) {
    case Microphone::granted:
        return QStringLiteral("granted");
    case Microphone::denied:
        return QStringLiteral("denied");
    case Microphone::notAsked:
        break;
    }
    return QStringLiteral("not-asked");
}

QString PermissionsController::rawValue(Folder value)
{
    switch (value) {
    case Folder::readable:
        return QStringLiteral("readable");
    case Folder::noAccess:
        return QStringLiteral("no-access");
    case Folder::notFound:
        break;
    }
    return QStringLiteral("not-found");
}

QString PermissionsController::rawValue(Keychain value)
{
    switch (value) {
    case Keychain::saved:
        return QStringLiteral("saved");
    case Keychain::nothingSaved:
        return QStringLiteral("nothing-saved");
    case Keychain::notSaved:
        return QStringLiteral("not-saved");
    case Keychain::notKept:
        return QStringLiteral("not-kept");
    case Keychain::off:
        break;
    }
    return QStringLiteral("off");
}

QString PermissionsController::rawValue(Notifications value)
{
    switch (value) {
    case Notifications::allowed:
        return QStringLiteral("allowed");
    case Notifications::off:
        return QStringLiteral("off");
    case Notifications::notAsked:
        return QStringLiteral("not-asked");
    case Notifications::unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

// MARK: Controller

PermissionsController::PermissionsController(QObject* parent)
    : QObject(parent), microphoneStatus([] { return AppModel::microphoneAccess() ? 3 : 2; }),
      folderProbe(&PermissionsController::probe), openURL([this](const QUrl& url) { openDefault(url); }),
      notificationSettings(&queryNotificationService),
      requestNotificationAuthorization([](const std::function<void(QString)>& done) { done(QString()); }),
      notificationsAvailable(notificationsSupported())
{
}

// Like the setters below, signals a real change only, so repeated refreshes stay silent. The value
// is stored first, so a slot that reads it back gets the new one.
void PermissionsController::setMicrophone(Microphone value)
{
    if (value == m_microphone)
        return;
    m_microphone = value;
    emit microphoneChanged();
}

void PermissionsController::setVoiceMemosEnabled(bool value)
{
    if (value == m_voiceMemosEnabled)
        return;
    m_voiceMemosEnabled = value;
    emit voiceMemosEnabledChanged();
}

void PermissionsController::setVoiceMemosFolder(Folder value)
{
    if (value == m_voiceMemosFolder)
        return;
    m_voiceMemosFolder = value;
    emit voiceMemosFolderChanged();
}

void PermissionsController::setKeychain(Keychain value)
{
    if (value == m_keychain)
        return;
    m_keychain = value;
    emit keychainChanged();
}

void PermissionsController::setNotifications(Notifications value)
{
    if (value == m_notifications)
        return;
    m_notifications = value;
    emit notificationsChanged();
}

// May be called again, and with a null model. The connections are made once, on the first call
// that brings a model.
void PermissionsController::start(AppModel* model)
{
    m_model = model;
    // Must come before the first reading, or the real state would show before the demo answers.
    applyDemoMode();
    if (!m_followsActivation && model != nullptr) {
        m_followsActivation = true;
        // Permissions are changed outside the application, so coming back to it is the moment to
        // read everything again.
        connect(model, &AppModel::didBecomeActive, this, &PermissionsController::refresh);
        // The keychain row reads what the model knows of the keyring, which
        // comes in from the background after start.
        const auto rereadKeychain = [this] {
            setKeychain(readKeychain());
        };
        connect(model, &AppModel::hasElevenLabsKeyChanged, this, rereadKeychain);
        connect(model, &AppModel::hasDeepSeekKeyChanged, this, rereadKeychain);
        connect(model, &AppModel::keysKeptForThisRunChanged, this, rereadKeychain);
        // With no main window, or a minimized one, there is no first paint to wait for, and
        // refresh() below reads the microphone at once.
        if (QWidget* window = model->mainWindow(); window != nullptr && !window->isMinimized()) {
            readMicrophoneAfterFirstPaint(*window);
        }
    }
    // Runs after the wait for the first paint is set up, because refresh() then leaves the
    // microphone out.
    refresh();
}

// Asking for the input devices loads the audio module and connects to the
// audio server: tens of milliseconds that the first frame does not need, as
// nothing on it shows the microphone's state. After that frame the module
// loads on a worker, and only the question itself runs here. Should the
// window never be drawn, the same load starts a little later all the same:
// never on this thread, which would otherwise load the module itself or wait
// on the loader while the worker holds it.
void PermissionsController::readMicrophoneAfterFirstPaint(QWidget& window)
{
    constexpr std::chrono::milliseconds latest(2000);
    // While this is set refresh() skips the microphone and its row shows the value it had before.
    m_microphoneAwaitsFirstPaint = true;
    const QPointer<PermissionsController> self(this);
    const auto read = [self] {
        // The controller may be gone by now. The flag is cleared before the read, so from here on
        // refresh() includes the microphone.
        if (self && self->m_microphoneAwaitsFirstPaint) {
            self->m_microphoneAwaitsFirstPaint = false;
            self->readMicrophone();
        }
    };
    AfterFirstPaint::runWithin(window, latest, *this, [self, read] {
        if (self) {
            // The preload runs on a worker. Naming the controller as context brings `read` back to
            // its thread, where the setter may signal.
            QtConcurrent::run(&AudioModule::preload).then(self.data(), read);
        }
    });
}

void PermissionsController::applyDemoMode()
{
    // Exactly "1" turns the demo on. An override that is already set wins, so one put in
    // beforehand stays and a second start() does not apply the demo again.
    if (qEnvironmentVariable("GL_PERMISSIONS_DEMO") != QStringLiteral("1") || voiceMemosOverride)
        return;
    // readMicrophone() turns 2 into denied, so the demo shows the microphone as a problem.
    microphoneStatus = [] {
        return 2;
    };
    // The import counts as on, which makes the folder's row appear; the probe below then reports
    // no access whatever the path is.
    voiceMemosOverride = VoiceMemosOverride{true, QStringLiteral("/nonexistent-demo")};
    folderProbe = [](const QString&) {
        return Folder::noAccess;
    };
}

void PermissionsController::readMicrophone()
{
    // 0 is not asked and 3 is granted. The default question set in the constructor answers 3 or 2,
    // so "not asked" needs a replaced microphoneStatus.
    switch (microphoneStatus()) {
    case 0:
        setMicrophone(Microphone::notAsked);
        break;
    case 3:
        setMicrophone(Microphone::granted);
        break;
    default:
        // Restricted, denied and anything unknown all keep recording off.
        setMicrophone(Microphone::denied);
        break;
    }
}

void PermissionsController::refresh()
{
    if (!m_microphoneAwaitsFirstPaint) {
        readMicrophone();
    }

    bool enabled = false;
    // Stays empty when no folder is known. With the import on, that gives "not found" without
    // calling the probe.
    std::optional<QString> folder;
    // The override stands in for the model completely. With neither of them the import counts as
    // off.
    if (voiceMemosOverride) {
        enabled = voiceMemosOverride->enabled;
        folder = voiceMemosOverride->folder;
    } else if (m_model) {
        enabled = m_model->journalThis().voiceMemosEnabled();
        folder = m_model->journalThis().voiceMemosFolder();
    }
    setVoiceMemosEnabled(enabled);
    // While the import is off the folder keeps its last state.
    if (enabled)
        setVoiceMemosFolder(folder ? folderProbe(*folder) : Folder::notFound);

    setKeychain(readKeychain());
    // The answer comes through a callback, so the notifications value may still be the old one
    // when refresh() returns.
    refreshNotifications();
}

// The checks run from the strongest reason to the weakest and the first match decides, so their
// order matters.
PermissionsController::Keychain PermissionsController::readKeychain() const
{
    if (!m_model)
        return Keychain::nothingSaved;
    // Comes before any secret is read: a launch without the keychain reports "off" even if keys
    // are known.
    if (m_model->launchOptions().noKeychain)
        return Keychain::off;
    // Keys that last for this run only are a problem to report, so this is tested before their
    // mere presence could count as saved.
    if (m_model->keysKeptForThisRun())
        return Keychain::notKept;
    // Signed in without a stored token means the sign-in was not kept. This is asked before the
    // other keys: with a service key stored but no token, the result is "not saved" rather than
    // "saved".
    const bool hasToken = m_model->secrets().secret(SecretKey::sessionToken).has_value();
    if (!hasToken && m_model->account().isSignedIn())
        return Keychain::notSaved;
    if (m_model->hasElevenLabsKey() || m_model->hasDeepSeekKey())
        return Keychain::saved;
    if (m_model->secrets().secret(SecretKey::s3AccessKey))
        return Keychain::saved;
    // Reached without any of the keys above, so the token alone decides.
    return hasToken ? Keychain::saved : Keychain::nothingSaved;
}

void PermissionsController::refreshNotifications()
{
    // No service means no query, and this state offers no action in rows().
    if (!notificationsAvailable) {
        setNotifications(Notifications::unavailable);
        return;
    }
    // Each query takes the next number. If query 5 answers after query 6 has started, it finds 6
    // here and is dropped.
    const quint64 generation = ++m_notificationGeneration;
    QPointer<PermissionsController> self(this);
    notificationSettings([self, generation](Notifications state) {
        // Only the latest query counts: an earlier answer that arrives late
        // would otherwise overwrite a newer state.
        if (!self || self->m_notificationGeneration != generation)
            return;
        self->setNotifications(state);
    });
}

QString PermissionsController::microphoneDeniedState()
{
    return localized("Denied");
}

QString PermissionsController::microphoneDeniedCaption()
{
    return localized(
        "Recording needs the microphone. Turn on Journal Glimm in Privacy & Security ▸ Microphone.");
}

QList<PermissionRow> PermissionsController::rows() const
{
    using Kind = PermissionRow::Kind;
    using Tone = PermissionRow::Tone;
    QList<PermissionRow> rows;
    // Translates the title and the state but takes the caption as it is, so callers must pass a
    // caption that is already localized.
    const auto add = [&rows](Kind kind, const char* title, const QString& code, const char* state, Tone tone,
                             std::optional<PermissionRow::Action> action, std::optional<QString> caption) {
        rows << PermissionRow{kind, localized(title),  localized(state),  code,
                              tone, std::move(action), std::move(caption)};
    };

    const QString microphoneCode = rawValue(m_microphone);
    switch (m_microphone) {
    case Microphone::granted:
        add(Kind::microphone, "Microphone", microphoneCode, "Granted", Tone::good, std::nullopt,
            std::nullopt);
        break;
    case Microphone::denied:
        // Built without add(), which would translate the state a second time: the two
        // microphoneDenied functions return localized text.
        rows << PermissionRow{Kind::microphone,
                              localized("Microphone"),
                              microphoneDeniedState(),
                              microphoneCode,
                              Tone::problem,
                              PermissionRow::OpenSettings{PrivacyPane::microphone()},
                              microphoneDeniedCaption()};
        break;
    // Not having asked is no fault yet, so the tone is neutral and the row offers to ask.
    case Microphone::notAsked:
        add(Kind::microphone, "Microphone", microphoneCode, "Not asked", Tone::neutral,
            PermissionRow::RequestMicrophone{}, std::nullopt);
        break;
    }

    // With the import off the row is left out altogether, although the folder's last state is
    // still stored.
    if (m_voiceMemosEnabled) {
        const QString folderCode = rawValue(m_voiceMemosFolder);
        switch (m_voiceMemosFolder) {
        case Folder::readable:
            add(Kind::voiceMemos, "Voice Memos folder", folderCode, "Readable", Tone::good, std::nullopt,
                std::nullopt);
            break;
        case Folder::noAccess:
            // The folder exists but cannot be listed, so another choice of folder would not help;
            // the row leads to the access page instead.
            add(Kind::voiceMemos, "Voice Memos folder", folderCode, "No access", Tone::problem,
                PermissionRow::OpenSettings{PrivacyPane::fullDiskAccess()},
                localized("Allow Full Disk Access for Journal Glimm, then come back here."));
            break;
        case Folder::notFound:
            // Here the path itself is missing or unknown, so the row offers to choose a folder.
            add(Kind::voiceMemos, "Voice Memos folder", folderCode, "Not found", Tone::problem,
                PermissionRow::ChooseVoiceMemosFolder{}, std::nullopt);
            break;
        }
    }

    const QString keychainCode = rawValue(m_keychain);
    switch (m_keychain) {
    case Keychain::saved:
        add(Kind::keychain, "Keychain", keychainCode, "Saved", Tone::good, std::nullopt, keychainCaption());
        break;
    case Keychain::nothingSaved:
        add(Kind::keychain, "Keychain", keychainCode, "Nothing saved yet", Tone::neutral, std::nullopt,
            keychainCaption());
        break;
    case Keychain::notSaved:
        // Signing in again is the one remedy the keychain rows offer; the other four have no
        // action.
        add(Kind::keychain, "Keychain", keychainCode, "Not saved", Tone::problem,
            PermissionRow::SignInAgain{},
            localized(
                "Your sign-in could not be saved to the Keychain, so you would be signed out after quitting. "
                "Sign in again and choose Always Allow if macOS asks."));
        break;
    case Keychain::off:
        // Neutral, because leaving the keychain out was an option of this launch and not a
        // failure.
        add(Kind::keychain, "Keychain", keychainCode, "Not used in this launch", Tone::neutral, std::nullopt,
            keychainCaption());
        break;
    case Keychain::notKept:
        // The caption comes from the model, so it is not passed through localized() here.
        add(Kind::keychain, "Keychain", keychainCode, "Not available", Tone::problem, std::nullopt,
            AppModel::keysNotKeptText());
        break;
    }

    const QString notificationsCode = rawValue(m_notifications);
    switch (m_notifications) {
    case Notifications::allowed:
        add(Kind::notifications, "Notifications", notificationsCode, "Allowed", Tone::good, std::nullopt,
            std::nullopt);
        break;
    case Notifications::off:
        // The desktop file name serves as the application's identifier in the address. If it is
        // empty, the address simply has none.
        add(Kind::notifications, "Notifications", notificationsCode, "Off", Tone::neutral,
            PermissionRow::OpenSettings{PrivacyPane::notifications(QGuiApplication::desktopFileName())},
            std::nullopt);
        break;
    case Notifications::notAsked:
        add(Kind::notifications, "Notifications", notificationsCode, "Not asked", Tone::neutral,
            PermissionRow::RequestNotifications{}, std::nullopt);
        break;
    case Notifications::unavailable:
        // There is no page to open and nothing to ask for, so the caption has to explain the state
        // by itself.
        add(Kind::notifications, "Notifications", notificationsCode, "Not available in this build",
            Tone::neutral, std::nullopt,
            localized("Coming with the signed version. Until then, a small card tells you when an entry is "
                      "ready."));
        break;
    }
    return rows;
}

QString PermissionsController::summary() const
{
    // One line of codes, for example "microphone=granted voice-memos=import-off keychain=saved
    // notifications=allowed". With the import off, "import-off" replaces the folder's stored
    // state, which may be out of date.
    return QStringList{QStringLiteral("microphone=") + rawValue(m_microphone),
                       QStringLiteral("voice-memos=") + (m_voiceMemosEnabled ? rawValue(m_voiceMemosFolder)
                                                                             : QStringLiteral("import-off")),
                       QStringLiteral("keychain=") + rawValue(m_keychain),
                       QStringLiteral("notifications=") + rawValue(m_notifications)}
        .join(u' ');
}

void PermissionsController::perform(const PermissionRow::Action& action)
{
    // The kinds of action are tested one after another, and each branch returns.
    if (const auto* open = std::get_if<PermissionRow::OpenSettings>(&action)) {
        // No refresh: the activation hook refreshes when the user comes back.
        openURL(open->url);
        return;
    }
    if (std::holds_alternative<PermissionRow::RequestMicrophone>(action)) {
        // Nothing decides the microphone per application here: the refresh
        // reads whether an input device exists.
        refresh();
        return;
    }
    if (std::holds_alternative<PermissionRow::RequestNotifications>(action)) {
        // The reply may come after the controller is gone. An error is still logged then, but
        // nothing is refreshed.
        QPointer<PermissionsController> self(this);
        requestNotificationAuthorization([self](const QString& error) {
            if (!error.isEmpty())
                log(QStringLiteral("permissions: notification request failed: ") + error);
            if (self)
                self->refresh();
        });
        return;
    }
    if (std::holds_alternative<PermissionRow::SignInAgain>(action)) {
        // Opens the account settings and does not refresh here; the new state is picked up by the
        // next refresh.
        if (m_model)
            m_model->account().openSettings();
        return;
    }
    // The one action left is choosing the folder. A new kind of action needs a branch above, or it
    // would end up here.
    if (m_model)
        m_model->journalThis().chooseFolder();
    // Reads the folder again once the call returns, so a choice made by then shows at once.
    refresh();
}

std::optional<QString> PermissionsController::currentVoiceMemosFolder() const
{
    // The same precedence as in refresh(), so the folder opened is the one the row speaks about.
    if (voiceMemosOverride)
        return voiceMemosOverride->folder;
    return m_model ? m_model->journalThis().voiceMemosFolder() : std::nullopt;
}

void PermissionsController::openDefault(const QUrl& url)
{
    // Addresses with another scheme are ignored, not passed on to the desktop.
    if (url.scheme() != paneScheme)
        return;
    if (url.path() == PrivacyPane::microphone().path()) {
        if (m_model)
            m_model->openMicrophoneSettings();
    } else if (url.path() == PrivacyPane::fullDiskAccess().path()) {
        // There is no access page to open here, so the file manager shows the folder itself, where
        // its permissions can be changed. With no folder known nothing happens.
        if (const auto folder = currentVoiceMemosFolder())
            FileManager::showItems({*folder});
    } else if (url.path() == QStringLiteral("notifications")) {
        // Started detached, so the settings program keeps running when this application quits.
        QProcess::startDetached(notificationSettingsProgram, {QStringLiteral("notifications")});
    }
}

// Answers for the same three pages that openDefault() handles; a page added to one must be added
// to the other.
bool PermissionsController::canOpen(const QUrl& url)
{
    if (url.scheme() != paneScheme)
        return false;
    if (url.path() == PrivacyPane::microphone().path())
        return AppModel::canOpenMicrophoneSettings();
    // The program is searched for on each call, so installing or removing it shows without a
    // restart.
    if (url.path() == QStringLiteral("notifications"))
        return !QStandardPaths::findExecutable(notificationSettingsProgram).isEmpty();
    // True for the folder page whether or not a folder is known, and false for any unknown path.
    return url.path() == PrivacyPane::fullDiskAccess().path();
}

bool PermissionsController::notificationsSupported()
{
    int known = notificationsSupportedCache.load();
    // Negative means that nobody has asked yet. A stored 0 counts as an answer, so a missing
    // service is not asked for again.
    if (known < 0) {
        // Asked once per process: whether a notification service runs is a
        // property of the session, and every model of the process shares it.
        known = DoneNotifier::isAvailable() ? 1 : 0;
        notificationsSupportedCache.store(known);
    }
    return known == 1;
}

void PermissionsController::forgetNotificationsSupportedForTesting()
{
    // The next call asks again. Controllers that already exist keep the value they copied when
    // they were constructed.
    notificationsSupportedCache.store(-1);
}

PermissionsController::Folder PermissionsController::probe(const QString& folder)
{
    // Opening the directory is the test itself: it shows whether the folder can be listed, which
    // its mere existence does not. The path is first converted to the encoding of the file system.
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (listing != nullptr) {
        ::closedir(listing);
        // An empty folder counts as readable too, as its entries are not looked at.
        return Folder::readable;
    }
    // A path that exists but could not be opened counts as "no access", and a missing one as "not
    // found". A plain file cannot be opened as a directory either, so it gives "no access".
    return QFileInfo::exists(folder) ? Folder::noAccess : Folder::notFound;
}

} // namespace jg
