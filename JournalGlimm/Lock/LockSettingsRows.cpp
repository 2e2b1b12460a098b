#include "JournalGlimm/Lock/LockSettingsRows.h"

#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/GeneralSettingsView.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Style/Typography.h"

#include <QAction>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace jg {

LockSettingsRows::LockSettingsRows(AppModel& model, QWidget* parent)
    : LockSettingsRows(model.settings(), model.appLock(), parent)
{
}

LockSettingsRows::LockSettingsRows(AppSettings& settings, AppLock& lock, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_lock(lock)
{
    const QString lockText = L10n::string(QStringLiteral("Lock the journal"));
    const QString afterText = L10n::string(QStringLiteral("Lock after"));
    const QString sleepText = L10n::string(QStringLiteral("Also lock when the Mac sleeps"));
    // The switches carry no words of their own: their rows do, and the
    // switches name themselves to assistive technology with them.
    m_lockSwitch = new ToggleSwitch(QString());
    m_lockSwitch->setAccessibleName(lockText);
    m_lockSwitch->setCheckable(true);
    m_divider = new SettingsDivider;
    m_afterPicker = new SettingsMenuPicker(afterText);
    m_afterRow = new SettingsRow(afterText, m_afterPicker);
    m_sleepSwitch = new ToggleSwitch(QString());
    m_sleepSwitch->setAccessibleName(sleepText);
    m_sleepSwitch->setCheckable(true);
    m_sleepRow = new SettingsRow(sleepText, m_sleepSwitch);
    m_caption = settingsNote();
    m_caption->setWordWrap(true);
    m_refusal = new HomeText(Palette::recordText(), Typography::small());
    m_refusal->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_refusal->setMaximumLines(0);

    // On: switch, rule, delay and sleep rows 10 apart, the caption 4 under
    // the sleep row. Off: the caption 4 under the switch.
    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(rowSpacing);
    rowColumn->addWidget(new SettingsRow(lockText, m_lockSwitch));
    rowColumn->addWidget(m_divider);
    rowColumn->addWidget(m_afterRow);
    rowColumn->addWidget(m_sleepRow);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(captionSpacing);
    column->addWidget(rows);
    column->addWidget(m_refusal);
    column->addWidget(m_caption);

    // On only once the login stack is known to be able to unlock.
    connect(m_lockSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        if (on) {
            m_lock.enable(m_settings);
        } else {
            m_lock.disable(m_settings);
        }
    });
    connect(m_sleepSwitch, &QAbstractButton::toggled, &settings, &AppSettings::setLockOnSleep);
    connect(m_afterPicker, &SettingsMenuPicker::chosen, &settings,
            [&settings](const QVariant& value) { settings.setLockAfterMinutes(value.toLongLong()); });
    connect(&settings, &AppSettings::lockEnabledChanged, this, &LockSettingsRows::refresh);
    connect(&settings, &AppSettings::lockAfterMinutesChanged, this, &LockSettingsRows::refresh);
    connect(&settings, &AppSettings::lockOnSleepChanged, this, &LockSettingsRows::refresh);
    connect(&lock, &AppLock::isLockedChanged, this, &LockSettingsRows::refresh);
    connect(&lock, &AppLock::capabilitiesChanged, this, &LockSettingsRows::refresh);
    connect(&lock, &AppLock::enableStateChanged, this, &LockSettingsRows::refresh);
    refresh();
}

void LockSettingsRows::contributeToGeneralTab()
{
    GeneralSettingsView::contributeRows(GeneralSettingsView::ContributedRows::lock,
                                        [](AppModel& model) { return new LockSettingsRows(model); });
}

void LockSettingsRows::refresh()
{
    const bool enabled = m_settings.lockEnabled();
    {
        const QSignalBlocker lockBlocker(m_lockSwitch);
        const QSignalBlocker sleepBlocker(m_sleepSwitch);
        // While the login stack is checked the switch stays where the
        // user put it, and takes no second flip.
        m_lockSwitch->setChecked(enabled || m_lock.isCheckingLoginStack());
        m_lockSwitch->setEnabled(!m_lock.isCheckingLoginStack());
        m_sleepSwitch->setChecked(m_settings.lockOnSleep());
    }
    const std::optional<QString>& refusal = m_lock.enableRefusal();
    m_refusal->setText(refusal.value_or(QString()));
    m_refusal->setVisible(refusal.has_value() && !enabled);
    // Hidden rows keep their stored values.
    for (QWidget* row : {static_cast<QWidget*>(m_divider), static_cast<QWidget*>(m_afterRow),
                         static_cast<QWidget*>(m_sleepRow)}) {
        row->setVisible(enabled);
    }
    refreshChoices();
    m_caption->setText(m_lock.settingsCaption());
    setEnabled(!m_lock.isLocked());
}

// The fixed choices, with a stored value that is none of them added in its
// place, so the menu can show what is stored.
void LockSettingsRows::refreshChoices()
{
    const qint64 minutes = m_settings.lockAfterMinutes();
    const QList<qint64> choices = AppLock::afterChoices(minutes);
    QList<qint64> offered;
    for (const QAction* option : m_afterPicker->options()) {
        offered.append(option->data().toLongLong());
    }
    if (offered != choices) {
        qDeleteAll(m_afterPicker->options());
        for (const qint64 choice : choices) {
            m_afterPicker->addOption(AppLock::afterLabel(choice), choice);
        }
    }
    m_afterPicker->setLabel(AppLock::afterLabel(minutes));
    m_afterPicker->setSelection(minutes);
}

// What can unlock may have changed since the tab last showed (a password
// set, say): the caption says it as it is now.
void LockSettingsRows::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        m_lock.refreshCapabilities();
    }
}

} // namespace jg
