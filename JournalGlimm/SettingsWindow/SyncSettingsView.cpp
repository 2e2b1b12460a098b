/*
 * Builds the Sync tab, where the user picks a sync target, fills in its details, tests the bucket
 * and starts a sync. Controls write to AppSettings or the model, and the change signals bring the
 * refresh methods, which read the values back into the widgets. The two storage keys take another
 * path: they stay in their fields until focus leaves, Return is pressed, a test or sync starts or
 * the tab hides, and then saveKeys() hands them to the model. Saving and testing are coroutines
 * that can outlive the view, so they check a QPointer after waiting before they go on.
 */
#include "JournalGlimm/SettingsWindow/SyncSettingsView.h"

#include "JournalCore/Support/KnownSecrets.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/APIKeyRow.h"
#include "JournalGlimm/Style/MiddleElidedLabel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Sync/CloudSyncSettingsRows.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/S3/S3SyncProvider.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace jg {

namespace {

// The English text is itself the lookup key. It must be read as UTF-8: a key such as "Choose…"
// holds a character outside ASCII and would come out garbled as Latin-1.
QString syncText(const char* key)
{
    return L10n::string(QString::fromUtf8(key));
}

// The targets in the order of the picker's segments.
struct KindSegment {
    SyncProviderKind kind;
    const char* label;
};

// The order here is the order on screen and is free to change, because a segment's id is the
// number of its kind and not its position. A kind without an entry gets no segment.
constexpr std::array<KindSegment, 4> kindSegments{{
    {SyncProviderKind::cloud, "Journal Glimm Cloud"},
    {SyncProviderKind::off, "Off"},
    {SyncProviderKind::folder, "Folder"},
    {SyncProviderKind::s3, "Cloudflare R2 (S3)"},
}};

// The name a failed connection test gives the service; a brand, never
// translated.
const QString bucketService = QStringLiteral("Cloudflare R2");

// A soft text that wraps at about a section's width: the page stacks its
// sections at their size hints, and a hint of the whole text on one line
// would leave room for too few lines.
HomeText* wrappingText(const QString& words, const QFont& font)
{
    auto* wrapping = new HomeText(Palette::inkSoft(), font);
    wrapping->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    wrapping->setMaximumLines(0);
    wrapping->setWidest(SyncSettingsView::preferredTextWidth);
    wrapping->setText(words);
    return wrapping;
}

QPushButton* plainButton(const QString& label)
{
    auto* button = new QPushButton(label);
    // Return in the fields belongs to them, never to a button of the page.
    button->setAutoDefault(false);
    return button;
}

} // namespace

SyncSettingsView::SyncSettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_page(new SettingsPage)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // No start, no target and no token: this page never jumps.
    m_page->column()->addWidget(buildTarget());
    // Both sections must exist before the refresh calls at the end: refreshKind() alone touches
    // the picker and target parts from buildTarget() and the section made by buildSync().
    m_page->column()->addWidget(buildSync());

    AppSettings& settings = m_model.settings();
    connect(&settings, &AppSettings::syncKindChanged, this, &SyncSettingsView::kindChanged);
    connect(&settings, &AppSettings::syncFolderPathChanged, this, &SyncSettingsView::refreshFolder);
    for (const auto signal : {&AppSettings::s3EndpointChanged, &AppSettings::s3BucketChanged,
                              &AppSettings::s3RegionChanged, &AppSettings::s3PrefixChanged}) {
        connect(&settings, signal, this, &SyncSettingsView::refreshBucketFields);
    }
    connect(&settings, &AppSettings::syncConfigurationChanged, this, &SyncSettingsView::refreshButtons);
    // Needed beside kindChanged(), which reaches refreshButtons() through setTestStatus() and so
    // skips it while the tab is hidden. Qt calls slots in the order they were connected, so this
    // one runs second.
    connect(&settings, &AppSettings::syncKindChanged, this, &SyncSettingsView::refreshButtons);
    connect(&m_model.account(), &AccountController::stateChanged, this, &SyncSettingsView::refreshButtons);
    connect(&m_model, &AppModel::isSyncingChanged, this, &SyncSettingsView::refreshSyncing);
    for (const auto signal : {&AppSettings::lastSyncAtChanged, &AppSettings::lastSyncMessageChanged,
                              &AppSettings::lastSyncFailedChanged}) {
        connect(&settings, signal, this, &SyncSettingsView::refreshLastSync);
    }
    connect(&settings, &AppSettings::syncOnActivateChanged, this, &SyncSettingsView::refreshSyncOnActivate);
    // This signal covers the whole application, so the slot also hears of focus moves in other
    // windows and has to pick out the two key fields itself.
    connect(qApp, &QApplication::focusChanged, this, &SyncSettingsView::focusChanged);

    m_seenKind = settings.syncKind();
    refreshKind();
    refreshFolder();
    refreshBucketFields();
    // Also brings the buttons to their first state, as it ends in refreshButtons(); that is why no
    // separate call stands here.
    refreshSyncing();
    refreshLastSync();
    refreshSyncOnActivate();
}

SyncSettingsView::~SyncSettingsView()
{
    // The key fields are deleted after this body, and a focused one tells
    // the application its focus moved: no longer to this half-gone view.
    disconnect(qApp, nullptr, this, nullptr);
    // A test still waiting for its answer ends with the tab.
    m_testStop.request_stop();
}

// Looks the segment up by its id, the number of the kind, as buildKindPicker() assigned it.
QAbstractButton* SyncSettingsView::kindSegment(SyncProviderKind kind) const
{
    return m_kinds->segment(int(kind));
}

QFileDialog* SyncSettingsView::folderPanel() const
{
    return m_folderPanel;
}

QString SyncSettingsView::keyPlaceholder(SecretSource source)
{
    // Where a stored key comes from is said as the own-key rows say it.
    return source == SecretSource::none ? syncText("Not set") : APIKeyRow::placeholder(source);
}

// MARK: - Target

QWidget* SyncSettingsView::buildTarget()
{
    auto* section = new SettingsSection(std::nullopt, std::nullopt);
    QVBoxLayout* rows = section->content();
    rows->addWidget(buildKindPicker());

    // shared_from_this() requires that a shared_ptr already owns the model's clock; otherwise it
    // throws std::bad_weak_ptr.
    m_cloudRows = new CloudSyncSettingsRows(m_model.account(), m_model.cloud(), m_model.settings(),
                                            m_model.clock().shared_from_this());
    rows->addWidget(m_cloudRows);

    m_offText = wrappingText(
        syncText(
            "Entries stay on this Mac. Choose a folder (iCloud Drive, Dropbox) or an R2 bucket to sync."),
        HomeFonts::callout());
    rows->addWidget(m_offText);

    rows->addWidget(buildFolder());
    rows->addWidget(buildBucket());
    return section;
}

QWidget* SyncSettingsView::buildKindPicker()
{
    m_kinds = new SettingsSegments(syncText("Sync"), true);
    for (const KindSegment& segment : kindSegments) {
        m_kinds->addSegment(syncText(segment.label), int(segment.kind));
    }
    // The change handler does the rest, once the setting really changed.
    connect(m_kinds, &SettingsSegments::chosen, this,
            [this](int id) { m_model.settings().setSyncKind(SyncProviderKind(id)); });
    return m_kinds;
}

QWidget* SyncSettingsView::buildFolder()
{
    m_folderPath = new MiddleElidedLabel;
    m_chooseFolder = plainButton(syncText("Choose…"));
    connect(m_chooseFolder, &QPushButton::clicked, this, &SyncSettingsView::chooseSyncFolder);

    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(m_folderPath, 1, Qt::AlignVCenter);
    line->addWidget(m_chooseFolder, 0, Qt::AlignVCenter);
    // The path gives up width before the button does.
    control->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new SettingsRow(syncText("Sync folder"), control);
    // The path is what gives up width: the label keeps its one line.
    row->labelView()->setMinimumWidth(row->labelView()->sizeHint().width());
    // The divider is part of the stack, so refreshKind() hides it together with the row and no
    // stray line is left under the picker. The bucket part is built the same way.
    m_folderPart = settingsStack({new SettingsDivider, row}, SettingsSection::contentSpacing);
    return m_folderPart;
}

QLineEdit* SyncSettingsView::bucketTextField(const QString& title, const QString& placeholder)
{
    auto* field = new QLineEdit;
    field->setAccessibleName(title);
    field->setPlaceholderText(placeholder);
    // Every keystroke is stored; only Return takes the target into use.
    connect(field, &QLineEdit::returnPressed, this, &SyncSettingsView::syncRefresh);
    return field;
}

QLineEdit* SyncSettingsView::keyField(const QString& title)
{
    auto* field = new QLineEdit;
    field->setAccessibleName(title);
    field->setEchoMode(QLineEdit::Password);
    // Stands until readSources() has its answer, and again says where the key comes from after
    // each save.
    field->setPlaceholderText(keyPlaceholder(SecretSource::none));
    // Saves both key fields, whichever one has the focus. Unlike Return in the other bucket
    // fields, it does not call syncRefresh().
    connect(field, &QLineEdit::returnPressed, this, [this] { saveKeys(); });
    return field;
}

QWidget* SyncSettingsView::buildBucket()
{
    AppSettings& settings = m_model.settings();
    m_endpoint = bucketTextField(syncText("Endpoint"),
                                 QStringLiteral("https://<account-id>.r2.cloudflarestorage.com"));
    connect(m_endpoint, &QLineEdit::textEdited, &settings, &AppSettings::setS3Endpoint);
    m_bucket = bucketTextField(syncText("Bucket"), QString());
    connect(m_bucket, &QLineEdit::textEdited, &settings, &AppSettings::setS3Bucket);
    // Examples, not values: an empty field stores an empty text.
    m_region = bucketTextField(syncText("Region"), QStringLiteral("auto"));
    connect(m_region, &QLineEdit::textEdited, &settings, &AppSettings::setS3Region);
    m_prefix = bucketTextField(syncText("Prefix (optional)"), QStringLiteral("journal"));
    connect(m_prefix, &QLineEdit::textEdited, &settings, &AppSettings::setS3Prefix);
    m_accessKey = keyField(syncText("Access key"));
    m_secretKey = keyField(syncText("Secret key"));

    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(gridColumnSpacing);
    cells->setVerticalSpacing(gridRowSpacing);
    int row = 0;
    for (QLineEdit* field : {m_endpoint, m_bucket, m_region, m_prefix, m_accessKey, m_secretKey}) {
        auto* label = new TokenLabel(Palette::ink(), QFont());
        // The name given for assistive technology doubles as the visible label, so the two cannot
        // drift apart. The list order gives the rows: Endpoint is row 0 and Secret key row 5.
        label->setText(field->accessibleName());
        cells->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        cells->addWidget(field, row, 1);
        ++row;
    }
    cells->setColumnStretch(1, 1);

    m_test = plainButton(syncText("Test connection"));
    connect(m_test, &QPushButton::clicked, this, [this] { testConnection(); });
    m_pill = new StatusPill;
    // Hidden explicitly, since Qt shows a child along with its parent unless the child itself was
    // hidden. setTestStatus() brings it out with the first status.
    m_pill->hide();
    auto* testLine = new QWidget;
    auto* line = new QHBoxLayout(testLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(testLineSpacing);
    line->addWidget(m_test, 0, Qt::AlignVCenter);
    line->addWidget(m_pill, 1, Qt::AlignVCenter);
    line->addStretch(0);

    m_bucketPart = settingsStack({new SettingsDivider, grid, testLine}, SettingsSection::contentSpacing);
    return m_bucketPart;
}

// MARK: - Sync now, last sync, on activation

QWidget* SyncSettingsView::buildSync()
{
    m_syncSection = new SettingsSection(
        std::nullopt,
        syncText(
            "Syncs automatically every 10 minutes while the app is open and after each entry is written."));
    QVBoxLayout* rows = m_syncSection->content();

    m_syncNow = plainButton(syncText("Sync now"));
    connect(m_syncNow, &QPushButton::clicked, this, [this] { syncNow(); });
    m_syncSpinner = new SpinnerView;
    m_syncNowReason = new HomeText(Palette::inkSoft(), Typography::small());
    m_syncNowReason->setMaximumLines(1);
    // The words are fixed; refreshButtons() merely shows or hides them.
    m_syncNowReason->setText(syncText("Sign in to Journal Glimm Cloud first."));
    auto* syncLine = new QWidget;
    auto* line = new QHBoxLayout(syncLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(m_syncNow, 0, Qt::AlignVCenter);
    line->addWidget(m_syncSpinner, 0, Qt::AlignVCenter);
    line->addWidget(m_syncNowReason, 0, Qt::AlignVCenter);
    line->addStretch(1);
    rows->addWidget(syncLine);
    rows->addWidget(new SettingsDivider);

    auto* lastSyncTime = new TokenLabel(Palette::inkSoft(), QFont());
    lastSyncTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lastSyncTime = lastSyncTime;
    m_lastSyncMessage = new HomeText(Palette::inkSoft(), Typography::small());
    m_lastSyncMessage->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_lastSyncMessage->setMaximumLines(0);
    m_lastSyncMessage->setWidest(lastSyncMessageWidth);
    auto* lastSync = new QWidget;
    auto* lastSyncColumn = new QVBoxLayout(lastSync);
    lastSyncColumn->setContentsMargins(0, 0, 0, 0);
    lastSyncColumn->setSpacing(lastSyncSpacing);
    lastSyncColumn->addWidget(m_lastSyncTime, 0, Qt::AlignRight);
    lastSyncColumn->addWidget(m_lastSyncMessage);
    rows->addWidget(new SettingsRow(syncText("Last sync"), lastSync));
    rows->addWidget(new SettingsDivider);

    const QString activateLabel = syncText("Sync when the app comes to the front");
    m_syncOnActivate = new ToggleSwitch(QString());
    // The row carries the words; the switch names itself to assistive
    // technology only.
    m_syncOnActivate->setAccessibleName(activateLabel);
    m_syncOnActivate->setCheckable(true);
    connect(m_syncOnActivate, &QAbstractButton::toggled, &m_model.settings(),
            &AppSettings::setSyncOnActivate);
    HomeText* note =
        wrappingText(syncText("Also after the Mac wakes. Entries made on the web or from Telegram "
                              "show up without waiting for the 10-minute sync."),
                     Typography::small());
    rows->addWidget(settingsStack({new SettingsRow(activateLabel, m_syncOnActivate), note}, noteSpacing));
    return m_syncSection;
}

// MARK: - Following the settings

void SyncSettingsView::refreshKind()
{
    // Every part stays built and just its visibility changes, so text typed into a hidden part
    // survives a change of target. With Folder chosen, the folder part and the sync section show
    // and the rest hide; with Off, the explanation alone remains.
    const SyncProviderKind kind = m_model.settings().syncKind();
    m_kinds->setSelection(int(kind));
    m_cloudRows->setVisible(kind == SyncProviderKind::cloud);
    m_offText->setVisible(kind == SyncProviderKind::off);
    m_folderPart->setVisible(kind == SyncProviderKind::folder);
    m_bucketPart->setVisible(kind == SyncProviderKind::s3);
    m_syncSection->setVisible(kind != SyncProviderKind::off);
}

void SyncSettingsView::kindChanged()
{
    refreshKind();
    const SyncProviderKind now = m_model.settings().syncKind();
    // Coming on screen is no change: only a new kind while the tab shows
    // clears the pill and takes the target into use.
    if (m_watching && now != m_seenKind) {
        // Passing false lets the running check finish its work, but its answer no longer counts.
        // The line after it is still needed, because dropRunningTests() clears a "testing" pill
        // and leaves a finished result standing.
        dropRunningTests(false);
        setTestStatus(std::nullopt);
        syncRefresh();
    }
    m_seenKind = now;
}

void SyncSettingsView::refreshFolder()
{
    const std::optional<QString> folder = m_model.settings().syncFolderPath();
    m_folderPath->setFullText(folder ? QDir::toNativeSeparators(*folder) : syncText("Not chosen"));
    // The label may cut the path in the middle, so the tooltip carries it whole. "Not chosen"
    // needs no tooltip, and setting an empty one removes that of an earlier folder.
    m_folderPath->setToolTip(folder ? m_folderPath->fullText() : QString());
}

void SyncSettingsView::refreshBucketFields()
{
    const AppSettings& settings = m_model.settings();
    // Typing in Bucket runs textEdited, setS3Bucket and s3BucketChanged, and ends up here with the
    // field already equal to the setting. A value from elsewhere is written with setText(), which
    // emits textChanged but not textEdited, so it does not travel back into the settings.
    const std::array<std::pair<QLineEdit*, QString>, 4> fields{{
        {m_endpoint, settings.s3Endpoint()},
        {m_bucket, settings.s3Bucket()},
        {m_region, settings.s3Region()},
        {m_prefix, settings.s3Prefix()},
    }};
    for (const auto& [field, value] : fields) {
        // What the user just typed is already there: leave the cursor be.
        if (field->text() != value) {
            field->setText(value);
        }
    }
}

void SyncSettingsView::refreshButtons()
{
    const AppSettings& settings = m_model.settings();
    // The button stays off while the pill says "testing", so a second test can start beside a
    // running one after dropRunningTests() has cleared the pill, for instance when the user
    // switches the target away and back.
    const bool testing = m_testStatus && m_testStatus->kind == StatusPill::Kind::testing;
    m_test->setEnabled(!testing && settings.s3Config().has_value());
    // The managed cloud is "configured" by being chosen, but it syncs only
    // for a signed-in account: a button that would do nothing says why.
    const bool awaitsSignIn =
        settings.syncKind() == SyncProviderKind::cloud && !m_model.account().accountID().has_value();
    // Signed out with the cloud chosen, the button is off and the reason shows. With a folder
    // chosen the account plays no part, and the button depends on the folder being configured and
    // no sync running.
    m_syncNow->setEnabled(!m_model.isSyncing() && settings.isSyncConfigured() && !awaitsSignIn);
    m_syncNowReason->setVisible(awaitsSignIn);
}

void SyncSettingsView::refreshSyncing()
{
    m_syncSpinner->setVisible(m_model.isSyncing());
    refreshButtons();
}

void SyncSettingsView::refreshLastSync()
{
    // Time, message and failure flag each have their own signal, and each one rereads all three,
    // so the row ends up consistent whichever arrives last. Without a time it reads "Never";
    // without a message that line is hidden.
    const AppSettings& settings = m_model.settings();
    const std::optional<QDateTime> at = settings.lastSyncAt();
    m_lastSyncTime->setText(at ? TimeText::dateAndTime(*at) : syncText("Never"));
    const std::optional<QString> message = settings.lastSyncMessage();
    m_lastSyncMessage->setText(message.value_or(QString()));
    m_lastSyncMessage->setColor(settings.lastSyncFailed() ? Palette::recordText() : Palette::inkSoft());
    m_lastSyncMessage->setVisible(message.has_value());
}

void SyncSettingsView::refreshSyncOnActivate()
{
    const bool on = m_model.settings().syncOnActivate();
    // setChecked() emits toggled, which calls setSyncOnActivate() with the value just read from
    // it. Should that come back here, the switch already matches and the round ends.
    if (m_syncOnActivate->isChecked() != on) {
        m_syncOnActivate->setChecked(on);
    }
}

void SyncSettingsView::setTestStatus(const std::optional<StatusPill::Status>& status)
{
    // Stored before refreshButtons() runs, because that method reads it to decide whether the test
    // button is on. Without a status the pill keeps its old content and is simply hidden.
    m_testStatus = status;
    if (status) {
        m_pill->setStatus(*status);
    }
    m_pill->setVisible(status.has_value());
    refreshButtons();
}

void SyncSettingsView::syncRefresh()
{
    m_model.loadSyncState();
    m_model.restartSyncTimer();
}

// MARK: - Folder

void SyncSettingsView::chooseSyncFolder()
{
    // A panel that is still open is brought forward, so a second click does not stack another on
    // top of it.
    if (m_folderPanel) {
        m_folderPanel->raise();
        m_folderPanel->activateWindow();
        return;
    }
    const QString message = syncText("Choose a folder that your cloud drive keeps in sync.");
    auto* panel = new QFileDialog(window(), message);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, syncText("Use Folder"));
    const std::optional<QString> stored = m_model.settings().syncFolderPath();
    panel->setDirectory(stored ? *stored : QDir::homePath());
    // Only a confirmed choice is a choice; the model stores it and does the
    // sync refresh itself.
    connect(panel, &QDialog::finished, this, [this, panel](int result) {
        // The signal also comes on Cancel, when a folder may still be highlighted in the panel, so
        // the result is checked as well as the list. The selection is read now because the panel
        // deletes itself after closing.
        const QStringList picked = panel->selectedFiles();
        if (result == QDialog::Accepted && !picked.isEmpty()) {
            m_model.chooseSyncFolder(picked.first());
        }
    });
    m_folderPanel = panel;
    panel->open();
}

// MARK: - Storage keys

void SyncSettingsView::focusChanged(QWidget* old, QWidget* now)
{
    // Moving from one key field to the other counts as leaving too. saveKeys() looks at both
    // fields and skips an empty one, so it need not be told which was left.
    if (old != now && (old == m_accessKey || old == m_secretKey)) {
        saveKeys();
    }
}

QCoro::Task<> SyncSettingsView::readSources()
{
    const QPointer<SyncSettingsView> self(this);
    // Numbers this read so that the latest one wins. If read 1, begun on show, is still waiting
    // when a save starts read 2, it finds the counter at 2 and leaves the placeholders alone.
    const quint64 read = ++m_sourceReads;
    // A QCoro task starts running when it is created, so both reads are under way before the first
    // is awaited.
    QCoro::Task<SecretSource> accessRead = m_model.secretSource(SecretKey::s3AccessKey);
    QCoro::Task<SecretSource> secretRead = m_model.secretSource(SecretKey::s3SecretKey);
    const SecretSource access = co_await accessRead;
    const SecretSource secret = co_await secretRead;
    // The view is checked first, because the counter is a member and must not be read once the
    // view is gone.
    if (!self || read != m_sourceReads) {
        co_return;
    }
    m_accessKey->setPlaceholderText(keyPlaceholder(access));
    m_secretKey->setPlaceholderText(keyPlaceholder(secret));
}

QCoro::Task<> SyncSettingsView::saveKeys()
{
    const QPointer<SyncSettingsView> self(this);
    const std::array<std::pair<QLineEdit*, SecretKey>, 2> fields{{
        {m_accessKey, SecretKey::s3AccessKey},
        {m_secretKey, SecretKey::s3SecretKey},
    }};
    bool saved = false;
    for (const auto& [field, key] : fields) {
        const QString typed = field->text();
        const QString trimmed = typed.trimmed();
        // An empty field means "leave the stored key as it is", not "remove it". Text of spaces
        // alone counts as empty.
        if (trimmed.isEmpty()) {
            continue;
        }
        QCoro::Task<std::optional<QString>> saving = m_model.saveSecret(trimmed, key);
        const std::optional<QString> failure = co_await saving;
        if (!self) {
            co_return;
        }
        // Set after a failed save as well, so the placeholders are read again after any attempt.
        saved = true;
        if (failure) {
            // The typed key stays, so the user can try again.
            setTestStatus(StatusPill::Status::failed(*failure));
        } else if (field->text() == typed) {
            // Cleared when the field still holds exactly what was saved. If "abc" was sent and the
            // user has typed on to "abcd" meanwhile, the longer text stays for the next save.
            field->clear();
        }
    }
    if (saved) {
        readSources();
    }
}

// MARK: - Connection test

void SyncSettingsView::dropRunningTests(bool stop)
{
    // A test compares this number with the one it took at its start, so raising it makes every
    // answer still on its way stale.
    ++m_testGeneration;
    if (stop) {
        m_testStop.request_stop();
    }
    if (m_testStatus && m_testStatus->kind == StatusPill::Kind::testing) {
        setTestStatus(std::nullopt);
    }
}

QCoro::Task<> SyncSettingsView::testConnection()
{
    const QPointer<SyncSettingsView> self(this);
    // The keys come first, so that the test uses what stands in the fields even if the click on
    // the button moved no focus.
    QCoro::Task<> saving = saveKeys();
    co_await saving;
    if (!self) {
        co_return;
    }
    // Read after the wait, since the settings can change while the keys are being saved. The value
    // is kept and compared again when the answer arrives.
    const std::optional<S3Config> config = m_model.settings().s3Config();
    if (!config) {
        co_return;
    }
    // The answer is shown only for what was tested: a later test, a new
    // kind, the tab going away or other bucket settings make it stale.
    const quint64 generation = ++m_testGeneration;
    // Each test needs a fresh source: once a stop has been requested it cannot be taken back, and
    // a test begun after the tab was hidden and shown again would find itself stopped at once.
    m_testStop = std::stop_source();
    const std::stop_token stop = m_testStop.get_token();
    // Counts the checks still waiting, stale ones included, so the last to return knows that
    // nothing else will clear a "testing" pill.
    ++m_runningTests;
    setTestStatus(StatusPill::Status::testing());

    const auto provider =
        std::make_shared<S3SyncProvider>(*config, m_model.sharedSecrets(), ProviderSession::shared());
    // The closure shares ownership of the provider and holds its own stop token. It does not refer
    // to the view, so the check can go on after the tab is deleted.
    auto checking = WorkerCall::run([provider, stop] { provider->healthCheck(stop); });
    std::exception_ptr failure;
    try {
        co_await checking;
    } catch (...) {
        // Kept instead of handled on the spot, so that success and failure both pass through the
        // same checks and both lower the count.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    --m_runningTests;
    // Say test 1 runs, a change of target raises the number to 2 and a new test takes 3. When test
    // 1 answers, 1 is not 3 and one check is still running, so the pill keeps showing test 3. Had
    // the user edited the endpoint during a single test, the numbers would match but the settings
    // would not, and the branch below would clear the pill.
    if (generation == m_testGeneration && m_model.settings().s3Config() == config) {
        setTestStatus(failure ? StatusPill::Status::failed(HumanError::describe(failure, bucketService, stop))
                              : StatusPill::Status::works(syncText("Connected.")));
    } else if (m_runningTests == 0 && m_testStatus && m_testStatus->kind == StatusPill::Kind::testing) {
        setTestStatus(std::nullopt);
    }
    // Runs whatever the outcome, even for a stale answer.
    syncRefresh();
}

// MARK: - Sync now and leaving

QCoro::Task<> SyncSettingsView::syncNow()
{
    const QPointer<SyncSettingsView> self(this);
    QCoro::Task<> saving = saveKeys();
    co_await saving;
    if (!self) {
        co_return;
    }
    // Keys, then state and timer, then the request: the sync asked for last starts from what the
    // user has just entered.
    syncRefresh();
    m_model.requestSync(false);
}

QCoro::Task<> SyncSettingsView::leave()
{
    // The model outlives the window, but the refresh must follow the save
    // even when the tab is gone by then.
    const QPointer<AppModel> model(&m_model);
    QCoro::Task<> saving = saveKeys();
    co_await saving;
    // From here on only the local pointer is used and no member of the view, which may have been
    // deleted during the wait.
    if (model) {
        model->loadSyncState();
        model->restartSyncTimer();
    }
}

// MARK: - Shown

void SyncSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    // Noted before watching begins, so a kind chosen while the tab was hidden counts as seen and
    // does not set off a refresh. Events from the window system, such as restoring a minimised
    // window, return above and change nothing.
    m_seenKind = m_model.settings().syncKind();
    m_watching = true;
    readSources();
}

void SyncSettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous()) {
        return;
    }
    m_watching = false;
    // Asks the check to stop and removes a "testing" pill, while a finished result is still there
    // when the tab comes back. leave() then saves the keys without holding up the hiding.
    dropRunningTests(true);
    leave();
}

} // namespace jg
