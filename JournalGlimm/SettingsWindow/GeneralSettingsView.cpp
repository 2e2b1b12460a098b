/*
 * Builds the tab's three sections and keeps their controls in step with the settings and the
 * model. The constructor first builds every section, then connects the change signals, then runs
 * each refresh once, because the refresh methods use controls that the builders create. A user's
 * choice goes to a setter of the settings, and the change signal leads back to code that shows the
 * stored value. Changes to the spoken language and the global shortcut also start work in the
 * model, but only while the tab is shown.
 */
#include "JournalGlimm/SettingsWindow/GeneralSettingsView.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsSection.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/SettingsWindow/AppLanguageRow.h"
#include "JournalGlimm/SettingsWindow/CompanionChoicePicker.h"
#include "JournalGlimm/SettingsWindow/ExportJournalRow.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/SettingsWindow/StyleSettingsRow.h"
#include "JournalGlimm/SettingsWindow/UpdatesSettingsRows.h"
#include "JournalGlimm/Style/MiddleElidedLabel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Style/Typography.h"

#include <map>
#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace jg {

namespace {

QString generalText(const char* key)
{
    return L10n::string(QString::fromUtf8(key));
}

// The map is created on first use, so rows can be contributed at any point of start-up, whatever
// the order in which static objects are initialised.
std::map<GeneralSettingsView::ContributedRows, GeneralSettingsView::RowsFactory>& contributed()
{
    static std::map<GeneralSettingsView::ContributedRows, GeneralSettingsView::RowsFactory> rows;
    return rows;
}

// A note that wraps over as many lines as it needs.
QLabel* note(const QString& words)
{
    QLabel* label = settingsNote(words);
    label->setWordWrap(true);
    return label;
}

// A switch whose row carries its words; the switch only names itself to
// assistive technology.
ToggleSwitch* rowSwitch(const QString& label, bool on)
{
    auto* toggle = new ToggleSwitch(QString());
    toggle->setAccessibleName(label);
    toggle->setCheckable(true);
    // Set before the caller connects toggled, so the starting state is not written back to the
    // settings.
    toggle->setChecked(on);
    return toggle;
}

// The words are untranslated keys; picker() and textOf() translate them when they run.
const std::array<std::pair<LanguagePreference, const char*>, 3> spokenLanguages{{
    {LanguagePreference::automatic, "Auto"},
    {LanguagePreference::indonesian, "Indonesian"},
    {LanguagePreference::english, "English"},
}};

const std::array<std::pair<AppearancePreference, const char*>, 3> appearances{{
    {AppearancePreference::system, "System"},
    {AppearancePreference::light, "Light"},
    {AppearancePreference::dark, "Dark"},
}};

// The order here is also the index order of decorationSegment(), so moving an entry changes which
// button an index returns.
const std::array<std::pair<DecorationLevel, const char*>, 3> decorations{{
    {DecorationLevel::playful, "Playful"},
    {DecorationLevel::calm, "Calm"},
    {DecorationLevel::minimal, "Minimal"},
}};

// Finds the words for a stored value so that a menu can show them as its label. A value missing
// from the table gives a null string.
template <typename Value, std::size_t count>
QString textOf(const std::array<std::pair<Value, const char*>, count>& options, Value value)
{
    for (const auto& [option, words] : options) {
        if (option == value) {
            return generalText(words);
        }
    }
    return {};
}

// Each option's id is its enum value as an int. The refresh methods select by the same number, and
// the chosen handlers cast it back to the enum.
template <typename Value, std::size_t count>
SettingsMenuPicker* picker(const QString& title,
                           const std::array<std::pair<Value, const char*>, count>& options)
{
    auto* menu = new SettingsMenuPicker(title);
    for (const auto& [option, words] : options) {
        menu->addOption(generalText(words), int(option));
    }
    return menu;
}

} // namespace

// A second factory for the same slot replaces the first. Each view reads the map once, while it is
// being built, so a later contribution doesn't reach views that already exist.
void GeneralSettingsView::contributeRows(ContributedRows slot, RowsFactory factory)
{
    contributed()[slot] = std::move(factory);
}

// The model is kept by reference and used from signal handlers and events, so it must outlive the
// view.
GeneralSettingsView::GeneralSettingsView(AppModel& model, QStringList launchArguments, Relaunch relaunch,
                                         QWidget* parent)
    : QWidget(parent), m_model(model), m_page(new SettingsPage)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page was created without a parent; adding it to the layout makes this view its owner.
    layout->addWidget(m_page);

    m_page->column()->addWidget(buildJournal());
    m_page->column()->addWidget(buildApp(launchArguments, relaunch));
    m_page->column()->addWidget(buildAdvanced());

    if (m_model.launchOptions().settingsTab == QLatin1String("app")) {
        m_page->setStartAt(QStringLiteral("app"));
    }
    m_page->setScrollTarget(QStringLiteral("advanced"));
    AdvancedSettingsState& advanced = m_model.advancedSettings();
    // The signal connected below reports only later changes, so the present token is handed over
    // once by hand.
    m_page->setScrollToken(advanced.scrollToken());
    connect(&advanced, &AdvancedSettingsState::scrollTokenChanged, this,
            [this, &advanced] { m_page->setScrollToken(advanced.scrollToken()); });

    AppSettings& settings = m_model.settings();
    connect(&m_model, &AppModel::libraryURLChanged, this, &GeneralSettingsView::refreshFolder);
    // Whether the folder counts as open depends on the store as well as the path, so a change of
    // either one refreshes the row.
    connect(&m_model, &AppModel::storeChanged, this, &GeneralSettingsView::refreshFolder);
    connect(&settings, &AppSettings::libraryBookmarkChanged, this, &GeneralSettingsView::refreshUseDefault);
    connect(&settings, &AppSettings::libraryPathChanged, this, &GeneralSettingsView::refreshUseDefault);
    connect(&m_model.recorderStatus(), &RecorderStatus::stateChanged, this,
            &GeneralSettingsView::refreshRecorderState);
    // The new value is compared with the last one seen before it is remembered. Going from
    // automatic to English on a visible tab rebuilds the runner once; another signal with English
    // still set does nothing. While the tab is hidden only the remembered value moves on.
    connect(&settings, &AppSettings::languageChanged, this, [this] {
        refreshSpokenLanguage();
        const int now = int(m_model.settings().language());
        if (m_watching && now != m_seenLanguage) {
            m_model.rebuildRunner();
        }
        m_seenLanguage = now;
    });
    connect(&settings, &AppSettings::appearanceChanged, this, &GeneralSettingsView::refreshAppearance);
    connect(&settings, &AppSettings::decorationInEffectChanged, this,
            &GeneralSettingsView::refreshDecoration);
    // Follows the same pattern as the language. Whether the shortcut could be registered is read
    // separately, through hotkeyRegisteredChanged, which refreshes the warning.
    connect(&settings, &AppSettings::hotkeyEnabledChanged, this, [this] {
        refreshHotkey();
        const bool now = m_model.settings().hotkeyEnabled();
        if (m_watching && now != m_seenHotkey) {
            m_model.applyHotkey();
        }
        m_seenHotkey = now;
    });
    connect(&m_model, &AppModel::hotkeyRegisteredChanged, this, &GeneralSettingsView::refreshHotkey);

    // The signals report changes only, so the first state has to be read here. This must stay
    // after the builders: until they have run, the control pointers are null.
    refreshFolder();
    refreshUseDefault();
    refreshRecorderState();
    refreshSpokenLanguage();
    refreshAppearance();
    refreshDecoration();
    refreshHotkey();
    recolour();
}

// MARK: - Journal

QWidget* GeneralSettingsView::buildJournal()
{
    m_journal =
        new SettingsSection(generalText("Journal"),
                            generalText("Helps transcription. Pick Indonesian if you mix in English words."));
    QVBoxLayout* rows = m_journal->content();
    rows->addWidget(new SettingsRow(generalText("Journal folder"), folderRow()));

    m_useDefault = new QPushButton(generalText("Use default folder"));
    connect(m_useDefault, &QPushButton::clicked, &m_model, &AppModel::useDefaultLibraryFolder);
    // The button sits in a line of its own so that refreshUseDefault() can hide the whole line; a
    // hidden widget takes no room in the layout.
    m_useDefaultLine = new QWidget;
    auto* line = new QHBoxLayout(m_useDefaultLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    line->addWidget(m_useDefault);
    rows->addWidget(m_useDefaultLine);

    rows->addWidget(new SettingsDivider);
    // A null row also drops its divider, so two dividers never meet here.
    if (QWidget* export_ = exportRow()) {
        rows->addWidget(export_);
        rows->addWidget(new SettingsDivider);
    }

    const QString spokenTitle = generalText("Spoken language");
    m_spokenLanguage = picker(spokenTitle, spokenLanguages);
    // Only the setting is written here. The menu's selection and label follow from
    // languageChanged, by way of refreshSpokenLanguage().
    connect(m_spokenLanguage, &SettingsMenuPicker::chosen, this, [this](const QVariant& value) {
        m_model.settings().setLanguage(LanguagePreference(value.toInt()));
    });
    rows->addWidget(new SettingsRow(spokenTitle, m_spokenLanguage));
    rows->addWidget(new SettingsDivider);
    rows->addWidget(tidyRow());
    return m_journal;
}

QWidget* GeneralSettingsView::folderRow()
{
    m_folderPath = new MiddleElidedLabel;
    m_reveal = new QToolButton;
    m_reveal->setAutoRaise(true);
    m_reveal->setToolTip(generalText("Show in Finder"));
    m_reveal->setAccessibleName(generalText("Show in Finder"));
    m_reveal->setIconSize(QSize(16, 16));
    connect(m_reveal, &QToolButton::clicked, &m_model, &AppModel::revealLibrary);
    m_change = new QPushButton(generalText("Change…"));
    connect(m_change, &QPushButton::clicked, &m_model, &AppModel::chooseLibraryFolder);

    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The path alone has a stretch factor, so it takes all the spare width and the two buttons
    // stay at the right edge.
    line->addWidget(m_folderPath, 1, Qt::AlignVCenter);
    line->addWidget(m_reveal, 0, Qt::AlignVCenter);
    line->addWidget(m_change, 0, Qt::AlignVCenter);
    // The path gives up width before the buttons do.
    control->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return control;
}

QWidget* GeneralSettingsView::tidyRow()
{
    const QString label = generalText("Tidy typed entries");
    ToggleSwitch* toggle = rowSwitch(label, m_model.settings().tidyTypedEntries());
    connect(toggle, &QAbstractButton::toggled, &m_model.settings(), &AppSettings::setTidyTypedEntries);
    // Closes the loop between switch and setting, so a change made elsewhere shows here too. It
    // stops by itself, because setChecked() emits no toggled when the state is already the same.
    // With the switch as context object, the connection ends when the switch is destroyed.
    connect(&m_model.settings(), &AppSettings::tidyTypedEntriesChanged, toggle,
            [this, toggle] { toggle->setChecked(m_model.settings().tidyTypedEntries()); });
    return settingsStack(
        {new SettingsRow(label, toggle),
         note(generalText("Entries you type get a tidy text, title and tags, like recordings. The composer "
                          "can still switch it off for one entry."))},
        4);
}

// MARK: - App

QWidget* GeneralSettingsView::buildApp(const QStringList& launchArguments, const Relaunch& relaunch)
{
    m_app = new SettingsSection(generalText("App"), std::nullopt);
    // This id is the one the constructor passes to setStartAt() when the launch options ask for
    // the app tab; the two strings must stay equal.
    SettingsPage::setViewId(m_app, QStringLiteral("app"));
    QVBoxLayout* rows = m_app->content();
    AppSettings& settings = m_model.settings();

    if (QWidget* language = appLanguageRow(launchArguments, relaunch)) {
        rows->addWidget(language);
        rows->addWidget(new SettingsDivider);
    }

    const QString appearanceTitle = generalText("Appearance");
    m_appearance = picker(appearanceTitle, appearances);
    connect(m_appearance, &SettingsMenuPicker::chosen, this, [this](const QVariant& value) {
        m_model.settings().setAppearance(AppearancePreference(value.toInt()));
    });
    rows->addWidget(new SettingsRow(appearanceTitle, m_appearance));
    rows->addWidget(new SettingsDivider);

    if (QWidget* style = styleRow()) {
        rows->addWidget(style);
        rows->addWidget(new SettingsDivider);
    }

    m_decorationSegments = new SettingsSegments(generalText("Decoration"));
    m_decorationSegments->setToolTip(generalText("How much sparkle and motion the app shows."));
    // The segment ids are the enum values, which the chosen handler, refreshDecoration() and
    // decorationSegment() all rely on.
    for (const auto& [level, words] : decorations) {
        m_decorationSegments->addSegment(generalText(words), int(level));
    }
    // Choosing writes the stored level; the look decides what shows.
    connect(m_decorationSegments, &SettingsSegments::chosen, this,
            [this](int id) { m_model.settings().setDecoration(DecorationLevel(id)); });
    rows->addWidget(new SettingsRow(generalText("Decoration"), m_decorationSegments));
    rows->addWidget(new SettingsDivider);

    if (QWidget* companion = companionPicker()) {
        rows->addWidget(new SettingsRow(generalText("Companion"), companion));
        rows->addWidget(new SettingsDivider);
    }

    const QString trayLabel = generalText("Show in menu bar");
    ToggleSwitch* tray = rowSwitch(trayLabel, settings.menuBarEnabled());
    connect(tray, &QAbstractButton::toggled, &settings, &AppSettings::setMenuBarEnabled);
    connect(&settings, &AppSettings::menuBarEnabledChanged, tray,
            [this, tray] { tray->setChecked(m_model.settings().menuBarEnabled()); });
    rows->addWidget(new SettingsRow(trayLabel, tray));
    rows->addWidget(new SettingsDivider);
    rows->addWidget(hotkeyRows());

    // This list sets the order on screen, whatever order the features contributed in. Each view
    // calls the factories again and so gets widgets of its own.
    for (const ContributedRows slot :
         {ContributedRows::lock, ContributedRows::journalThis, ContributedRows::permissions}) {
        const auto found = contributed().find(slot);
        if (found == contributed().end() || !found->second) {
            continue;
        }
        // The divider is added only once the factory has returned a widget, so a factory that
        // returns null leaves no stray line behind.
        if (QWidget* contributedRows = found->second(m_model)) {
            rows->addWidget(new SettingsDivider);
            rows->addWidget(contributedRows);
        }
    }
    rows->addWidget(new SettingsDivider);
    rows->addWidget(new UpdatesSettingsRows(m_model.updates()));
    return m_app;
}

QWidget* GeneralSettingsView::hotkeyRows()
{
    const QString label = generalText("Global shortcut (Control-Option-J)");
    m_hotkey = rowSwitch(label, m_model.settings().hotkeyEnabled());
    connect(m_hotkey, &QAbstractButton::toggled, &m_model.settings(), &AppSettings::setHotkeyEnabled);
    // Created with its text in place; refreshHotkey() only shows or hides it, and recolour() gives
    // it its colour.
    m_hotkeyWarning = new QLabel(generalText("Shortcut unavailable (used by another app)"));
    m_hotkeyWarning->setTextFormat(Qt::PlainText);
    m_hotkeyWarning->setFont(Typography::small());
    m_hotkeyWarning->setWordWrap(true);
    return settingsStack({new SettingsRow(label, m_hotkey), m_hotkeyWarning}, 4);
}

// MARK: - Rows of their own types

QWidget* GeneralSettingsView::exportRow()
{
    return new ExportJournalRow(m_model);
}

QWidget* GeneralSettingsView::appLanguageRow(const QStringList& launchArguments, const Relaunch& relaunch)
{
    return new AppLanguageRow(m_model, launchArguments, relaunch);
}

QWidget* GeneralSettingsView::styleRow()
{
    return new StyleSettingsRow(m_model);
}

QWidget* GeneralSettingsView::companionPicker()
{
    return new CompanionChoicePicker(m_model.settings());
}

QWidget* GeneralSettingsView::buildAdvanced()
{
    m_advanced = new AdvancedSettingsSection(m_model);
    return m_advanced;
}

// MARK: - Following the model

void GeneralSettingsView::refreshFolder()
{
    // A folder that failed to open is no library: the home page's notice
    // names it and offers the way out.
    const std::optional<QString>& library = m_model.libraryURL();
    // Both conditions are needed: a path can be set while no store is open. The path is
    // dereferenced below only when this is true, which implies that it has a value.
    const bool open = library.has_value() && m_model.store() != nullptr;
    m_folderPath->setFullText(open ? QDir::toNativeSeparators(*library) : QStringLiteral("—"));
    // The label may elide a long path, so the tooltip carries the full one. Without an open folder
    // there is no tooltip rather than one that shows the dash.
    m_folderPath->setToolTip(open ? m_folderPath->fullText() : QString());
    m_reveal->setEnabled(open);
}

void GeneralSettingsView::refreshUseDefault()
{
    const AppSettings& settings = m_model.settings();
    // Either a stored bookmark or a stored path counts as a custom folder; the line disappears
    // only when both are unset.
    m_useDefaultLine->setVisible(settings.libraryBookmark().has_value() ||
                                 settings.libraryPath().has_value());
}

void GeneralSettingsView::refreshRecorderState()
{
    // Both buttons lead to a change of the library folder, so they are available only while the
    // recorder is idle. Every other state disables them.
    const bool idle = m_model.recorderStatus().state() == RecorderStatus::State::idle;
    m_change->setEnabled(idle);
    m_useDefault->setEnabled(idle);
}

void GeneralSettingsView::refreshSpokenLanguage()
{
    const LanguagePreference language = m_model.settings().language();
    // The selection marks the option in the menu, while the label is the text shown for it; they
    // are set separately and must come from the same value.
    m_spokenLanguage->setSelection(int(language));
    m_spokenLanguage->setLabel(textOf(spokenLanguages, language));
}

void GeneralSettingsView::refreshAppearance()
{
    const AppearancePreference appearance = m_model.settings().appearance();
    m_appearance->setSelection(int(appearance));
    m_appearance->setLabel(textOf(appearances, appearance));
}

QAbstractButton* GeneralSettingsView::decorationSegment(int index) const
{
    // Turns a position into an enum value before asking for the segment: index 1 gives calm. at()
    // throws for an index outside 0 to 2, and a negative one becomes a huge size_t and throws as
    // well.
    return m_decorationSegments->segment(int(decorations.at(std::size_t(index)).first));
}

void GeneralSettingsView::refreshDecoration()
{
    // Reads the level in effect, not the stored one that the segments write, which is why the
    // constructor connects this to decorationInEffectChanged.
    m_decorationSegments->setSelection(int(m_model.settings().decorationInEffect()));
}

void GeneralSettingsView::refreshHotkey()
{
    const bool on = m_model.settings().hotkeyEnabled();
    if (m_hotkey->isChecked() != on) {
        m_hotkey->setChecked(on);
    }
    // A shortcut that is switched off is not registered either, so the missing registration alone
    // would raise a false warning; the switch has to be on as well.
    m_hotkeyWarning->setVisible(on && !m_model.hotkeyRegistered());
}

// The colours painted into a symbol or a palette, taken again when the
// appearance changes.
void GeneralSettingsView::recolour()
{
    const bool dark = StyleEnvironment::isDark(this);
    // The icon is a rendered image with its colour baked in, so it doesn't follow the palette and
    // has to be drawn again, at the screen's pixel ratio.
    m_reveal->setIcon(QIcon(QPixmap::fromImage(
        Symbols::image(QStringLiteral("folder"), 16, Palette::ink().resolve(dark), devicePixelRatioF()))));
    // Starts from the label's own palette so that only the text colour changes. Setting it sends a
    // palette change to the label and not to this view, so changeEvent() doesn't call back into
    // here.
    QPalette warning = m_hotkeyWarning->palette();
    warning.setColor(QPalette::WindowText, Palette::recordText().resolve(dark));
    m_hotkeyWarning->setPalette(warning);
}

void GeneralSettingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        recolour();
    }
}

// MARK: - Shown

void GeneralSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Changes count from here: coming on screen is not one.
    m_seenLanguage = int(m_model.settings().language());
    m_seenHotkey = m_model.settings().hotkeyEnabled();
    m_watching = true;
}

// From here on, changes still refresh the controls but no longer rebuild the runner or apply the
// shortcut. The next showEvent() takes the then current values as its starting point, so nothing
// is caught up on later.
void GeneralSettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_watching = false;
}

} // namespace jg
