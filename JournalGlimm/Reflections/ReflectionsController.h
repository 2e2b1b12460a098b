#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Reflections/Reflection.h"
#include "JournalCore/Reflections/ReflectionStore.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/SheetController.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <stop_token>
#include <variant>

namespace jg {

class AppModel;
class JournalAssistant;
class JournalSettingsService;
class PreferencesStore;
struct JournalSettings;

// Weekly reflections written by the language model: the stored history of
// the open library, the automatic write of a finished week, writes on
// request, what the Home page's card shows, the sheet's state, and the
// automatic-reflections switch kept in step with the account's journal
// settings. One per process, made with the model; GUI thread only.
//
// Operations never throw: a failed write ends as `lastError`, a false result
// and a log line; a failed settings check only as a log line.
class ReflectionsController final : public SheetController {
    Q_OBJECT
    Q_PROPERTY(QList<Reflection> history READ history NOTIFY historyChanged)
    Q_PROPERTY(std::optional<QString> shownID READ shownID WRITE setShownID NOTIFY shownIDChanged)
    Q_PROPERTY(std::optional<QString> generatingWeek READ generatingWeek NOTIFY generatingWeekChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(std::optional<QString> freshID READ freshID NOTIFY freshIDChanged)
    Q_PROPERTY(bool autoEnabled READ autoEnabled WRITE setAutoEnabled NOTIFY autoEnabledChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(bool pendingUpload READ pendingUpload NOTIFY pendingUploadChanged)

public:
    static constexpr QLatin1StringView autoKey{"weeklyReflectionAuto"};
    static constexpr QLatin1StringView unsentKey{"weeklyReflectionAutoUnsent"};
    static constexpr double loopSeconds = 1800;
    static constexpr double syncDeadlineSeconds = 5;
    static constexpr double serverCheckSpacingSeconds = 600;
    static constexpr int maximumSyncPasses = 4;
    // Automatic writes of a week that keeps failing wait this many loop ticks
    // at most (a day).
    static constexpr int maximumBackoffTicks = 48;

    // What the Home page's reflection card shows.
    struct StoredCard {
        Reflection reflection;
        // Written automatically and not opened yet.
        bool isNew = false;
        bool operator==(const StoredCard&) const = default;
    };
    struct Offer {
        QString week;
        qsizetype entries = 0;
        bool operator==(const Offer&) const = default;
    };
    struct Writing {
        bool operator==(const Writing&) const = default;
    };
    using HomeCard = std::variant<StoredCard, Offer, Writing>;

    // Where the current session token comes from; none when signed out.
    using TokenSource = std::function<std::optional<QString>()>;

    explicit ReflectionsController(std::shared_ptr<PreferencesStore> defaults, QObject* parent = nullptr);
    ~ReflectionsController() override;

    // Remembers the model; the first call also starts the launch check, the
    // half-hourly loop and the activation checks.
    void start(AppModel* model);

    // Reloads the history and presents the sheet on `week` (none: the
    // current reflection, else the newest).
    QCoro::Task<> open(std::optional<QString> week);
    // Lists and decodes the stored reflections on a worker; publishes them
    // only while the library is still the one read.
    QCoro::Task<> reload();
    // Writes the week's reflection; false when it was refused or failed.
    QCoro::Task<bool> generate(QString week);
    // Writes the due week, if any.
    QCoro::Task<> autoGenerateIfDue();

    const QList<Reflection>& history() const { return m_history; }
    const std::optional<QString>& shownID() const { return m_shownID; }
    void setShownID(const std::optional<QString>& id);
    const std::optional<QString>& generatingWeek() const { return m_generatingWeek; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    const std::optional<QString>& freshID() const { return m_freshID; }
    bool autoEnabled() const { return m_autoEnabled; }
    // Stored at once, also when the value does not change.
    void setAutoEnabled(bool on);
    bool signedIn() const { return m_signedIn; }
    bool pendingUpload() const { return m_pendingUpload; }
    // Stored at once under unsentKey, also when the value does not change.
    void setPendingUpload(bool on);
    // The unsent mark as the preferences hold it; none when never stored.
    std::optional<bool> storedPendingUpload() const;

    const std::optional<HomeCard>& homeCard() const { return m_homeCard; }
    // The reflection of the running week, else of the last complete one.
    std::optional<Reflection> current() const;
    // What the sheet shows.
    std::optional<Reflection> shown() const;
    // Whether a reflection can be written at all.
    bool hasAssistant() const;
    qsizetype entryCount(const QString& week) const;
    // The id of the last complete week before now, in the user's calendar.
    std::optional<QString> lastCompleteWeek() const;

    // MARK: Switch sync

    // Reconciles the switch with the account's journal settings (a forced
    // call ignores the spacing between checks; `deadline` in seconds).
    QCoro::Task<> syncWithServer(bool force, std::optional<double> deadline);
    // A flip of the switch by the user; sends it when signed in. The task
    // may be ignored.
    std::optional<QCoro::Task<>> setAutoEnabledByUser(bool on);
    std::optional<QString> sessionToken() const;
    // When the last check with the server started, on the continuous clock.
    const std::optional<ModelClock::Instant>& lastServerCheck() const { return m_lastServerCheck; }
    // Forgets the last check, so the next unforced one calls the server.
    void clearLastServerCheck() { m_lastServerCheck.reset(); }

    // MARK: Injection points of the self-test mode and tests

    void setAssistantOverride(std::shared_ptr<JournalAssistant> assistant);
    void setSettingsOverride(std::shared_ptr<JournalSettingsService> service);
    void setTokenOverride(TokenSource source);
    // The clock of the due rules, the loop and the deadlines; the model's by
    // default.
    void setClockOverride(std::shared_ptr<ModelClock> clock);

signals:
    void historyChanged();
    void shownIDChanged();
    void generatingWeekChanged();
    void lastErrorChanged();
    void freshIDChanged();
    void autoEnabledChanged();
    void signedInChanged();
    void pendingUploadChanged();
    void assistantOverrideChanged();
    void homeCardChanged();

private:
    enum class WriteOutcome { refused, failed, written };
    enum class Trigger { launch, loopTick, activation };
    struct Backoff {
        QString week;
        int failures = 0;
        int ticksLeft = 0;
    };

    QCoro::Task<> launch();
    QCoro::Task<> loop();
    QCoro::Task<> activated();
    QCoro::Task<WriteOutcome> write(QString week);
    QCoro::Task<> autoGenerate(Trigger trigger);
    QCoro::Task<> syncPass(QString token, std::optional<double> deadline);
    QCoro::Task<std::optional<QString>> readSessionToken() const;
    QCoro::Task<JournalSettings> within(std::optional<double> deadline,
                                        std::function<JournalSettings(std::stop_token)> operation);

    std::optional<ReflectionStore> store() const;
    std::shared_ptr<JournalAssistant> currentAssistant() const;
    std::shared_ptr<JournalSettingsService> settingsService() const;
    ModelClock& clock() const;
    CalendarContext calendar() const;
    void followModel();
    void scheduleHomeCard();
    void updateHomeCard();
    std::optional<HomeCard> computeHomeCard() const;
    bool backedOff(const QString& week, Trigger trigger);
    void recordFailure(const QString& week);

    void setHistory(const QList<Reflection>& history);
    void setGeneratingWeek(const std::optional<QString>& week);
    void setLastError(const std::optional<QString>& error);
    void setFreshID(const std::optional<QString>& id);
    void setSignedIn(bool on);

    std::shared_ptr<PreferencesStore> m_defaults;
    QList<Reflection> m_history;
    std::optional<QString> m_shownID;
    std::optional<QString> m_generatingWeek;
    std::optional<QString> m_lastError;
    std::optional<QString> m_freshID;
    bool m_autoEnabled = true;
    std::shared_ptr<JournalAssistant> m_assistantOverride;
    std::shared_ptr<JournalSettingsService> m_settingsOverride;
    TokenSource m_tokenOverride;
    bool m_signedIn = false;
    bool m_pendingUpload = false;
    std::optional<ModelClock::Instant> m_lastServerCheck;
    std::shared_ptr<ModelClock> m_clockOverride;
    QPointer<AppModel> m_model;
    QPointer<AppModel> m_followed;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_started = false;
    std::optional<QString> m_loadedRoot;
    // Counts readings of the history, and names the newest one installed:
    // an older reading never replaces a newer one's list.
    quint64 m_readingGeneration = 0;
    quint64 m_installedGeneration = 0;
    bool m_syncInFlight = false;
    bool m_rerunSync = false;
    qint64 m_localGeneration = 0;
    std::optional<Backoff> m_backoff;
    std::optional<HomeCard> m_homeCard;
    QTimer m_homeCardInputs;
    // Asked to stop when the controller goes: ends the loop's sleep and the
    // assistant's request.
    std::stop_source m_stop;
};

} // namespace jg
