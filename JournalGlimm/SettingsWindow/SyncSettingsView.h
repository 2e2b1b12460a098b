#pragma once

#include "JournalCore/Sync/SyncProvider.h"
#include "JournalGlimm/Model/SecretSource.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"

#include <array>
#include <optional>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <stop_token>

class QAbstractButton;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace jg {

class AppModel;
class CloudSyncSettingsRows;
class HomeText;
class MiddleElidedLabel;
class SpinnerView;
class ToggleSwitch;

// The second tab of the Settings window: where the library is synced (the
// managed cloud, nowhere, a folder or an S3-compatible bucket), with the
// bucket's fields and its connection test, and while a target is chosen
// "Sync now", the last sync and whether to sync when the app comes to the
// front.
//
// Every target setting is written at once; the two storage keys go to the
// keyring through the model and never into the settings. After anything
// that can change the target the tab asks the model for the sync refresh
// (the sync state loaded again, the periodic sync restarted).
class SyncSettingsView : public QWidget {
    Q_OBJECT

public:
    // The grid of the bucket's fields.
    static constexpr int gridColumnSpacing = 12;
    static constexpr int gridRowSpacing = 8;
    // The test button and its pill.
    static constexpr int testLineSpacing = 10;
    // "Last sync": the time over the outcome.
    static constexpr int lastSyncSpacing = 2;
    // A switch row over its note.
    static constexpr int noteSpacing = 4;
    // The width at which the wrapping texts reckon their lines for the size
    // hint, about that of a settings section.
    static constexpr int preferredTextWidth = 440;
    static constexpr int lastSyncMessageWidth = 300;

    explicit SyncSettingsView(AppModel& model, QWidget* parent = nullptr);
    ~SyncSettingsView() override;

    // What is on screen, for tests and the renders.
    SettingsPage* page() const { return m_page; }
    QAbstractButton* kindSegment(SyncProviderKind kind) const;
    CloudSyncSettingsRows* cloudRows() const { return m_cloudRows; }
    HomeText* offText() const { return m_offText; }
    // The folder row with its divider.
    QWidget* folderPart() const { return m_folderPart; }
    MiddleElidedLabel* folderPath() const { return m_folderPath; }
    QPushButton* chooseFolderButton() const { return m_chooseFolder; }
    // The folder chooser while it is open; null otherwise.
    QFileDialog* folderPanel() const;
    // The bucket's fields with their divider and the connection test.
    QWidget* bucketPart() const { return m_bucketPart; }
    QLineEdit* endpointField() const { return m_endpoint; }
    QLineEdit* bucketField() const { return m_bucket; }
    QLineEdit* regionField() const { return m_region; }
    QLineEdit* prefixField() const { return m_prefix; }
    QLineEdit* accessKeyField() const { return m_accessKey; }
    QLineEdit* secretKeyField() const { return m_secretKey; }
    QPushButton* testButton() const { return m_test; }
    // Shown only while a status is set.
    StatusPill* testPill() const { return m_pill; }
    const std::optional<StatusPill::Status>& testStatus() const { return m_testStatus; }
    // Whether a connection test is waiting for its answer, shown or not.
    bool isTestRunning() const { return m_runningTests > 0; }
    // The section of "Sync now", present while a target is chosen.
    SettingsSection* syncSection() const { return m_syncSection; }
    QPushButton* syncNowButton() const { return m_syncNow; }
    SpinnerView* syncSpinner() const { return m_syncSpinner; }
    // Why "Sync now" is off when the reason is not on the page already.
    HomeText* syncNowReason() const { return m_syncNowReason; }
    QLabel* lastSyncTime() const { return m_lastSyncTime; }
    // Hidden while the last sync left no message.
    HomeText* lastSyncMessage() const { return m_lastSyncMessage; }
    ToggleSwitch* syncOnActivateSwitch() const { return m_syncOnActivate; }

    // The placeholder of a storage-key field for where its key comes from.
    static QString keyPlaceholder(SecretSource source);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildTarget();
    QWidget* buildKindPicker();
    QWidget* buildFolder();
    QWidget* buildBucket();
    QWidget* buildSync();
    QLineEdit* bucketTextField(const QString& title, const QString& placeholder);
    QLineEdit* keyField(const QString& title);

    void refreshKind();
    void refreshFolder();
    void refreshBucketFields();
    void refreshButtons();
    void refreshSyncing();
    void refreshLastSync();
    void refreshSyncOnActivate();
    void kindChanged();

    void setTestStatus(const std::optional<StatusPill::Status>& status);
    void syncRefresh();
    void chooseSyncFolder();
    void focusChanged(QWidget* old, QWidget* now);
    // Makes the answers of the tests still running stale (a new kind, the
    // tab going away); `stop` also ends their requests. A pill left
    // "Checking…" by them goes.
    void dropRunningTests(bool stop);

    QCoro::Task<> readSources();
    QCoro::Task<> saveKeys();
    QCoro::Task<> testConnection();
    QCoro::Task<> syncNow();
    QCoro::Task<> leave();

    AppModel& m_model;
    SettingsPage* m_page;
    SettingsSegments* m_kinds = nullptr;
    CloudSyncSettingsRows* m_cloudRows = nullptr;
    HomeText* m_offText = nullptr;
    QWidget* m_folderPart = nullptr;
    MiddleElidedLabel* m_folderPath = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QPointer<QFileDialog> m_folderPanel;
    QWidget* m_bucketPart = nullptr;
    QLineEdit* m_endpoint = nullptr;
    QLineEdit* m_bucket = nullptr;
    QLineEdit* m_region = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_accessKey = nullptr;
    QLineEdit* m_secretKey = nullptr;
    QPushButton* m_test = nullptr;
    StatusPill* m_pill = nullptr;
    SettingsSection* m_syncSection = nullptr;
    QPushButton* m_syncNow = nullptr;
    SpinnerView* m_syncSpinner = nullptr;
    HomeText* m_syncNowReason = nullptr;
    QLabel* m_lastSyncTime = nullptr;
    HomeText* m_lastSyncMessage = nullptr;
    ToggleSwitch* m_syncOnActivate = nullptr;

    std::optional<StatusPill::Status> m_testStatus;
    // Changes of the kind count only while the tab shows, from the kind it
    // showed with.
    bool m_watching = false;
    SyncProviderKind m_seenKind = SyncProviderKind::off;
    // Reads of where the storage keys come from may answer out of order:
    // only the latest one is shown.
    quint64 m_sourceReads = 0;
    // A test's answer counts only while this is what it was when the test
    // started; `m_testStop` ends the running test's request when the tab
    // goes away.
    quint64 m_testGeneration = 0;
    int m_runningTests = 0;
    std::stop_source m_testStop;
};

} // namespace jg
