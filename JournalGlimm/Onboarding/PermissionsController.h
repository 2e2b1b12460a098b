#pragma once

#include <functional>
#include <optional>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <variant>

class QWidget;

namespace jg {

class AppModel;

// The desktop places that fix a missing permission. They are links of our
// own: the controller's default opener turns each into a fixed program with
// fixed arguments, so nothing outside ever chooses what runs.
namespace PrivacyPane {

// The desktop's sound settings, where the input device is chosen.
QUrl microphone();
// There is no Full Disk Access here: the link shows the unreadable folder in
// the file manager, where its permissions can be changed.
QUrl fullDiskAccess();
// The desktop's notification settings; "?id=" and `bundleID` are appended
// when it is not empty.
QUrl notifications(const QString& bundleID);

} // namespace PrivacyPane

// One line of the permissions block: which permission, its state in words
// and as a machine code, how it is shown and what the user can do about it.
struct PermissionRow {
    enum class Kind { microphone, voiceMemos, keychain, notifications };
    enum class Tone { good, neutral, problem };

    struct OpenSettings {
        QUrl url;
        bool operator==(const OpenSettings&) const = default;
    };
    struct RequestMicrophone {
        bool operator==(const RequestMicrophone&) const = default;
    };
    struct RequestNotifications {
        bool operator==(const RequestNotifications&) const = default;
    };
    struct SignInAgain {
        bool operator==(const SignInAgain&) const = default;
    };
    struct ChooseVoiceMemosFolder {
        bool operator==(const ChooseVoiceMemosFolder&) const = default;
    };
    using Action = std::variant<OpenSettings, RequestMicrophone, RequestNotifications, SignInAgain,
                                ChooseVoiceMemosFolder>;

    // The button title of an action, localised.
    static QString label(const Action& action);
    // "microphone", "voice-memos", "keychain", "notifications".
    static QString rawValue(Kind kind);
    static QList<Kind> allKinds();

    Kind kind = Kind::microphone;
    QString title;
    QString state;
    QString code;
    Tone tone = Tone::neutral;
    std::optional<Action> action;
    std::optional<QString> caption;

    bool operator==(const PermissionRow&) const = default;
};

// Tells the user in one place what the application may use (microphone, the
// Voice Memos folder, the keyring, notifications) and helps to fix what is
// missing. Stores nothing: every state is read from the system and from the
// model's other controllers by refresh().
class PermissionsController final : public QObject {
    Q_OBJECT

public:
    enum class Microphone { granted, denied, notAsked };
    enum class Folder { readable, noAccess, notFound };
    enum class Keychain { saved, nothingSaved, notSaved, off, notKept };
    enum class Notifications { allowed, off, notAsked, unavailable };

    static QString rawValue(Microphone value);
    static QString rawValue(Folder value);
    static QString rawValue(Keychain value);
    static QString rawValue(Notifications value);

    // The Voice Memos settings that replace the model's.
    struct VoiceMemosOverride {
        bool enabled = false;
        std::optional<QString> folder;
    };
    // How a notification-settings query reports: the state it found.
    using NotificationAnswer = std::function<void(Notifications)>;

    explicit PermissionsController(QObject* parent = nullptr);

    // MARK: Observed

    Microphone microphone() const { return m_microphone; }
    void setMicrophone(Microphone value);
    bool voiceMemosEnabled() const { return m_voiceMemosEnabled; }
    void setVoiceMemosEnabled(bool value);
    Folder voiceMemosFolder() const { return m_voiceMemosFolder; }
    void setVoiceMemosFolder(Folder value);
    Keychain keychain() const { return m_keychain; }
    void setKeychain(Keychain value);
    Notifications notifications() const { return m_notifications; }
    void setNotifications(Notifications value);

    // MARK: Replaceable (tests and the self-test mode)

    // The microphone's authorisation status: 0 not determined, 1 restricted,
    // 2 denied, 3 authorised. By default authorised while an input device
    // exists, denied otherwise (nothing here is ever asked).
    std::function<int()> microphoneStatus;
    std::function<Folder(const QString& folder)> folderProbe;
    std::function<void(const QUrl&)> openURL;
    // Starts the notification-settings query; the answer may come later and
    // is delivered on the GUI thread. By default a GetServerInformation call
    // to the desktop's notification service: an answer means allowed, an
    // error off.
    std::function<void(NotificationAnswer)> notificationSettings;
    // Asks for notification permission; the text is the failure, empty on
    // success. By default nothing is asked (the desktop has nothing to ask).
    std::function<void(std::function<void(QString error)>)> requestNotificationAuthorization;
    bool notificationsAvailable = false;
    std::optional<VoiceMemosOverride> voiceMemosOverride;

    // MARK: Operations

    // Binds to the model, applies the demo mode, follows the model's
    // activation (once) and refreshes. May run several times. The first
    // start with the main window on its way to the screen reads the
    // microphone only once that window is drawn (or two seconds later).
    void start(AppModel* model);
    // Re-reads every state; the notification state arrives later, and the
    // microphone's after the main window's first frame.
    void refresh();
    QList<PermissionRow> rows() const;
    // One line of machine codes for logs.
    QString summary() const;
    void perform(const PermissionRow::Action& action);

    // What the microphone row says while recording has no microphone: its
    // state and the caption under it. Onboarding's microphone step says the
    // same.
    static QString microphoneDeniedState();
    static QString microphoneDeniedCaption();

    // Whether the desktop's notification service can be reached; asked once
    // per process, on a worker thread.
    static bool notificationsSupported();
    static void forgetNotificationsSupportedForTesting();
    // A folder can be listed → readable; it cannot but something is there →
    // no access; else not found.
    static Folder probe(const QString& folder);
    // Whether the default opener has a program for `url`: a row's button is
    // hidden when it has none.
    static bool canOpen(const QUrl& url);

signals:
    void microphoneChanged();
    void voiceMemosEnabledChanged();
    void voiceMemosFolderChanged();
    void keychainChanged();
    void notificationsChanged();

private:
    void applyDemoMode();
    void readMicrophone();
    void readMicrophoneAfterFirstPaint(QWidget& window);
    Keychain readKeychain() const;
    void refreshNotifications();
    void openDefault(const QUrl& url);
    std::optional<QString> currentVoiceMemosFolder() const;

    Microphone m_microphone = Microphone::notAsked;
    bool m_voiceMemosEnabled = false;
    Folder m_voiceMemosFolder = Folder::notFound;
    Keychain m_keychain = Keychain::nothingSaved;
    Notifications m_notifications = Notifications::unavailable;
    QPointer<AppModel> m_model;
    bool m_followsActivation = false;
    bool m_microphoneAwaitsFirstPaint = false;
    quint64 m_notificationGeneration = 0;
};

} // namespace jg
