/*
 * Feeds a PermissionsController made-up system states and checks the rows it derives from them.
 * PermissionsRun waits a moment, then drive() swaps the controller's hooks for its own, calls the
 * case methods and puts the hooks back, all without suspending. The order of those calls matters:
 * folderCases() leaves the Voice Memos import switched on for the four-row check, the rows read
 * there go to keychainAndNotifications(), and paneLinks() needs the denied states the earlier
 * steps left behind. Links the controller opens meanwhile land in a shared list instead of the
 * desktop.
 */
#include "JournalGlimm/SelfTest/PermissionsSelfTest.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "JournalGlimm/Recording/MicrophoneAccess.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"

#include <memory>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QUuid>

namespace jg {

namespace {

using Action = PermissionRow::Action;
using Kind = PermissionRow::Kind;
using Folder = PermissionsController::Folder;

const QString permissionsPrefix = QStringLiteral("self-test-permissions: ");
// Stands for any application id in the notification link check.
const QString placeholderBundle = QStringLiteral("org.example.placeholder");

// The status the system reports now; never asks anything.
int realMicrophoneStatus()
{
    // The same codes microphoneCases() injects for granted and denied. Everything short of granted
    // reads as 2 here; 0 and 1 come only from the injected cases.
    return MicrophoneAccess::granted() ? 3 : 2;
}

// Used in the log line and in the expected notifications link, so it must be the same id the
// controller puts into its own link. It may be empty; the log then says "none".
QString bundleIdentifier()
{
    return QGuiApplication::desktopFileName();
}

// Returns a copy, so a row found here stays valid when the controller builds its rows anew.
// nullopt means there is no row of that kind, which the checks count as a failure of their own.
std::optional<PermissionRow> firstRow(const QList<PermissionRow>& rows, Kind kind)
{
    for (const PermissionRow& row : rows) {
        if (row.kind == kind)
            return row;
    }
    return std::nullopt;
}

// Keeps the order of the rows, so comparing the result with a list checks their order as well as
// their presence.
QList<Kind> kinds(const QList<PermissionRow>& rows)
{
    QList<Kind> result;
    for (const PermissionRow& row : rows)
        result.append(row.kind);
    return result;
}

QString actionLabel(const std::optional<Action>& action)
{
    return action ? PermissionRow::label(*action) : QStringLiteral("none");
}

QString keychainCode(PermissionsController::Keychain state)
{
    return PermissionsController::rawValue(state);
}

// The expected caption goes through the L10n lookup too, so the comparison is with what the lookup
// returns and not with the English text itself.
QString alwaysAllowCaption()
{
    return L10n::string(QStringLiteral(
        "Your sign-in and keys stay in your Mac's Keychain. After an update, macOS may ask once whether "
        "Journal Glimm can use them: choose Always Allow."));
}

// One injected status and what must come of it: the controller's state, the row's code and its
// button. No action means the row must not offer a button.
struct MicrophoneCase {
    int status;
    PermissionsController::Microphone state;
    QString code;
    std::optional<Action> action;
};

// The name appears only in the check's text; the path to probe is paired with the case in
// folderCases().
struct FolderCase {
    QString name;
    QString code;
    std::optional<Action> action;
};

// One run of the scenario. The model is held weakly because run() suspends once at the start, and
// the model may be gone when it resumes.
class PermissionsRun {
public:
    PermissionsRun(AppModel& model, std::function<void()> quit)
        : m_model(&model), m_run({permissionsPrefix, model.clock().shared_from_this(), std::move(quit)})
    {
    }

    QCoro::Task<> run();

private:
    void drive(PermissionsController& controller);
    void microphoneCases(PermissionsController& controller);
    void folderCases(PermissionsController& controller);
    void keychainAndNotifications(PermissionsController& controller, const QList<PermissionRow>& fourRows);
    void paneLinks(PermissionsController& controller);

    QPointer<AppModel> m_model;
    SelfTestRun m_run;
    // Read once before any hook is replaced, then compared after the microphone cases to show that
    // the system's own answer did not change.
    int m_realStatus = 0;
    bool m_supported = false;
    // Shared with the replacement openURL hook, which holds its own reference and so does not
    // depend on this object.
    std::shared_ptr<QList<QUrl>> m_opened = std::make_shared<QList<QUrl>>();
};

QCoro::Task<> PermissionsRun::run()
{
    co_await m_run.pause(1.0);
    // A model that went away or a run that was stopped during the pause ends here, before any hook
    // has been touched.
    if (!m_model || m_run.isStopped())
        co_return;
    // From here on nothing suspends: the states set directly below are read
    // back before anything else on the GUI thread can recompute them.
    drive(m_model->permissions());
    m_run.finish();
}

void PermissionsRun::drive(PermissionsController& controller)
{
    m_realStatus = realMicrophoneStatus();
    m_supported = PermissionsController::notificationsSupported();
    const QString bundle = bundleIdentifier();
    log(permissionsPrefix +
        QStringLiteral("start real microphone status=%1 notificationsSupported=%2 bundle=%3")
            .arg(m_realStatus)
            .arg(SelfTestRun::boolean(m_supported), bundle.isEmpty() ? QStringLiteral("none") : bundle));

    // Copies of the hooks that are replaced below and assigned back at the end. The Voice Memos
    // override is not among them: it is reset to nothing instead.
    const auto savedStatus = controller.microphoneStatus;
    const auto savedProbe = controller.folderProbe;
    const auto savedOpen = controller.openURL;
    const bool savedAvailable = controller.notificationsAvailable;

    const std::shared_ptr<QList<QUrl>> opened = m_opened;
    controller.openURL = [opened](const QUrl& url) {
        opened->append(url);
    };
    // Import off and no folder, so that no Voice Memos row is expected until folderCases() turns
    // the import on.
    controller.voiceMemosOverride = PermissionsController::VoiceMemosOverride{false, std::nullopt};

    microphoneCases(controller);

    // Held at denied from here to the end of the run: the microphone row then carries an Open
    // Settings button, which paneLinks() presses.
    controller.microphoneStatus = [] {
        return 2;
    };
    controller.refresh();
    m_run.check(kinds(controller.rows()) ==
                    QList<Kind>{Kind::microphone, Kind::keychain, Kind::notifications},
                QStringLiteral("three rows while Voice Memos import is off"));

    folderCases(controller);

    // Answers "no access" for whatever path is asked. folderCases() has deleted its folders by
    // now, so the probe of the real disk would not give the Full Disk Access button that
    // paneLinks() needs.
    controller.folderProbe = [](const QString&) {
        return Folder::noAccess;
    };
    controller.refresh();
    // A snapshot taken before the keychain and notification states are set by hand;
    // keychainAndNotifications() checks it against the states of this launch.
    const QList<PermissionRow> fourRows = controller.rows();
    QStringList listed;
    for (const Kind kind : kinds(fourRows))
        listed.append(PermissionRow::rawValue(kind));
    m_run.check(
        kinds(fourRows) == PermissionRow::allKinds(),
        QStringLiteral("four rows with Voice Memos import on (%1)").arg(listed.join(QStringLiteral(", "))));
    bool complete = true;
    for (const PermissionRow& row : fourRows)
        complete = complete && !row.title.isEmpty() && !row.state.isEmpty();
    m_run.check(complete, QStringLiteral("every row has a title and a state word"));

    keychainAndNotifications(controller, fourRows);
    paneLinks(controller);

    // Hooks first, then refresh(), so that the rows and the summary logged below come from the
    // real sources again.
    controller.microphoneStatus = savedStatus;
    controller.folderProbe = savedProbe;
    controller.openURL = savedOpen;
    controller.notificationsAvailable = savedAvailable;
    controller.voiceMemosOverride.reset();
    controller.refresh();
    log(permissionsPrefix + QStringLiteral("real states: ") + controller.summary());
}

void PermissionsRun::microphoneCases(PermissionsController& controller)
{
    using Microphone = PermissionsController::Microphone;
    // Statuses 1 and 2 must both read as denied and lead to the settings pane. Only 0 may offer to
    // ask: its row has the code "not-asked" and the RequestMicrophone action.
    const Action openMicrophone = PermissionRow::OpenSettings{PrivacyPane::microphone()};
    const QList<MicrophoneCase> cases{
        {3, Microphone::granted, QStringLiteral("granted"), std::nullopt},
        {2, Microphone::denied, QStringLiteral("denied"), openMicrophone},
        {1, Microphone::denied, QStringLiteral("denied"), openMicrophone},
        {0, Microphone::notAsked, QStringLiteral("not-asked"), Action{PermissionRow::RequestMicrophone{}}},
    };
    for (const MicrophoneCase& item : cases) {
        const int status = item.status;
        // The hook captures the number by value, as it stays installed after the loop variable is
        // gone.
        controller.microphoneStatus = [status] {
            return status;
        };
        controller.refresh();
        const std::optional<PermissionRow> row = firstRow(controller.rows(), Kind::microphone);
        m_run.check(controller.microphone() == item.state && row && row->code == item.code &&
                        row->action == item.action,
                    QStringLiteral("microphone status %1 → %2, action %3")
                        .arg(QString::number(status), item.code, actionLabel(item.action)));
    }
    // Goes to the system past the injected hook; a prompt answered during the refreshes could show
    // up as a different status.
    m_run.check(realMicrophoneStatus() == m_realStatus,
                QStringLiteral("no microphone prompt (real status unchanged)"));
}

void PermissionsRun::folderCases(PermissionsController& controller)
{
    // In the user's private scratch folder, not the shared temporary one.
    QString scratch;
    try {
        scratch = PrivateScratch::folder();
    } catch (...) {
        // Only when the private folder cannot be provided. The random part of the name below keeps
        // runs apart there.
        scratch = QDir::tempPath();
    }
    const QString base =
        scratch + QStringLiteral("/gl-permissions-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString readable = base + QStringLiteral("/Recordings");
    const QString locked = base + QStringLiteral("/Locked");
    const QString missing = base + QStringLiteral("/Missing");
    // Two of the three folders are created; "Missing" is left out on purpose, as its case needs a
    // path that does not exist.
    QDir().mkpath(readable);
    QDir().mkpath(locked);
    // No permission bits at all, so that an ordinary user cannot list the folder. On Unix root
    // reads past them, so this case counts on a run without root rights.
    QFile::setPermissions(locked, QFileDevice::Permissions{});

    // The real probe for these cases: the codes come from what is on the disk, not from an
    // injected answer.
    controller.folderProbe = &PermissionsController::probe;
    const QList<std::pair<QString, FolderCase>> cases{
        {readable, {QStringLiteral("Recordings"), QStringLiteral("readable"), std::nullopt}},
        {locked,
         {QStringLiteral("Locked"), QStringLiteral("no-access"),
          Action{PermissionRow::OpenSettings{PrivacyPane::fullDiskAccess()}}}},
        {missing,
         {QStringLiteral("Missing"), QStringLiteral("not-found"),
          Action{PermissionRow::ChooseVoiceMemosFolder{}}}},
    };
    for (const auto& [path, item] : cases) {
        controller.voiceMemosOverride = PermissionsController::VoiceMemosOverride{true, path};
        controller.refresh();
        const std::optional<PermissionRow> row = firstRow(controller.rows(), Kind::voiceMemos);
        m_run.check(row && row->code == item.code && row->action == item.action,
                    QStringLiteral("Voice Memos folder %1 → %2").arg(item.name, item.code));
    }

    // Back to rwxr-xr-x before the removal, which has to be able to open the folder it deletes.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther);
    QDir(base).removeRecursively();
    // The Voice Memos import stays on with a folder that is gone now.
    controller.voiceMemosOverride = PermissionsController::VoiceMemosOverride{true, readable};
}

void PermissionsRun::keychainAndNotifications(PermissionsController& controller,
                                              const QList<PermissionRow>& fourRows)
{
    using Keychain = PermissionsController::Keychain;
    using Notifications = PermissionsController::Notifications;
    // With the keychain switched off at launch the row must say so. Otherwise the expected code is
    // the controller's own current state, so the check is that row and state agree.
    const Keychain expected = m_model->launchOptions().noKeychain ? Keychain::off : controller.keychain();
    const std::optional<PermissionRow> keychain = firstRow(fourRows, Kind::keychain);
    m_run.check(keychain && keychain->code == keychainCode(expected) &&
                    keychain->caption == alwaysAllowCaption() && !keychain->action,
                QStringLiteral("keychain row %1 with the Always Allow caption, no action")
                    .arg(keychain ? keychain->code : QStringLiteral("missing")));

    // Set directly and read back at once. A refresh() in between could replace the state with the
    // real one.
    controller.setKeychain(Keychain::notSaved);
    const std::optional<PermissionRow> notSaved = firstRow(controller.rows(), Kind::keychain);
    m_run.check(notSaved && notSaved->action == Action{PermissionRow::SignInAgain{}},
                QStringLiteral("keychain not saved → Sign In Again"));

    const std::optional<PermissionRow> notifications = firstRow(fourRows, Kind::notifications);
    // Without support the row must be there, say "unavailable", explain itself in a caption and
    // have no button. With support a missing row passes too; only "unavailable" is ruled out.
    if (!m_supported) {
        m_run.check(
            notifications && notifications->code == QStringLiteral("unavailable") && !notifications->action &&
                notifications->caption && !notifications->caption->isEmpty(),
            QStringLiteral("notifications: Not available in this build, Coming with the signed version, no "
                           "button"));
    } else {
        m_run.check(!notifications || notifications->code != QStringLiteral("unavailable"),
                    QStringLiteral("notifications available in a signed build"));
    }

    // Forced on so that the two states below can be tried in a build without notifications;
    // drive() restores the value.
    controller.notificationsAvailable = true;
    controller.setNotifications(Notifications::notAsked);
    const std::optional<PermissionRow> notAsked = firstRow(controller.rows(), Kind::notifications);
    m_run.check(notAsked && notAsked->action == Action{PermissionRow::RequestNotifications{}},
                QStringLiteral("notifications not asked → Allow"));

    // Also the state paneLinks() meets, so this row's settings link is opened and recorded there
    // as well.
    controller.setNotifications(Notifications::off);
    const std::optional<PermissionRow> off = firstRow(controller.rows(), Kind::notifications);
    const Action openNotifications =
        PermissionRow::OpenSettings{PrivacyPane::notifications(bundleIdentifier())};
    m_run.check(off && off->action == openNotifications, QStringLiteral("notifications off → Open Settings"));

    // The mapping of the service's answers is not driven here, so it is a
    // line of its own and no check.
    m_run.say(QStringLiteral("authorized / provisional → Allowed (mapping not driven here)"));
}

void PermissionsRun::paneLinks(PermissionsController& controller)
{
    // Presses only the buttons that open settings. The others, such as signing in again, would
    // start something real, while these end in the recording openURL hook.
    for (const PermissionRow& row : controller.rows()) {
        if (row.action && std::holds_alternative<PermissionRow::OpenSettings>(*row.action))
            controller.perform(*row.action);
    }
    // Performed once more by hand, so the list may hold the microphone link twice; the check asks
    // only whether it is contained.
    controller.perform(PermissionRow::OpenSettings{PrivacyPane::microphone()});
    QStringList links;
    for (const QUrl& url : *m_opened)
        links.append(url.toString(QUrl::FullyEncoded));
    m_run.check(links.contains(PrivacyPane::microphone().toString(QUrl::FullyEncoded)) &&
                    links.contains(PrivacyPane::fullDiskAccess().toString(QUrl::FullyEncoded)),
                QStringLiteral("open-pane URLs: ") + links.join(QStringLiteral(" | ")));

    // Without an id the link has no query part; with one it must be the bare link followed by
    // "?id=org.example.placeholder".
    const QString bare = PrivacyPane::notifications(QString()).toString(QUrl::FullyEncoded);
    m_run.check(PrivacyPane::notifications(placeholderBundle).toString(QUrl::FullyEncoded) ==
                        bare + QStringLiteral("?id=") + placeholderBundle &&
                    bare == PrivacyPane::notifications(QString()).toString(QUrl::FullyEncoded) &&
                    !bare.contains(QLatin1Char('?')),
                QStringLiteral("notifications pane URL"));
}

} // namespace

namespace PermissionsSelfTest {

QCoro::Task<> run(AppModel& model)
{
    return run(model, {});
}

QCoro::Task<> run(AppModel& model, std::function<void()> quit)
{
    // Lives in this coroutine's frame, and awaiting the run below keeps it there across the pause.
    PermissionsRun scenario(model, std::move(quit));
    co_await scenario.run();
}

} // namespace PermissionsSelfTest

} // namespace jg
