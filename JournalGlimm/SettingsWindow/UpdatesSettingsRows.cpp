#include "JournalGlimm/SettingsWindow/UpdatesSettingsRows.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Updates/UpdatesConfig.h"
#include "JournalGlimm/Updates/UpdatesController.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// What the last-check text may take of a settings row beside its label and
// the button.
constexpr int widestCaption = 260;

} // namespace

UpdatesSettingsRows::UpdatesSettingsRows(UpdatesController& updates, QWidget* parent)
    : QWidget(parent), m_updates(updates)
{
    const QString automaticText = L10n::string(QStringLiteral("Check for updates automatically"));
    m_automatic = new ToggleSwitch(QString());
    m_automatic->setAccessibleName(automaticText);
    m_automatic->setCheckable(true);
    connect(m_automatic, &QAbstractButton::toggled, &updates, &UpdatesController::setAutomaticallyChecks);

    m_lastCheck = settingsNote();
    // A start failure's description may be long: it wraps rather than
    // widening the window.
    m_lastCheck->setWordWrap(true);
    m_lastCheck->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_checkNow = new QPushButton(L10n::string(QStringLiteral("Check now")));
    m_checkNow->setAttribute(Qt::WA_MacSmallSize);
    connect(m_checkNow, &QPushButton::clicked, &updates, &UpdatesController::checkForUpdates);
    auto* checkRow = new QWidget;
    auto* checkLayout = new QHBoxLayout(checkRow);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    checkLayout->setSpacing(8);
    checkLayout->addWidget(m_lastCheck, 0, Qt::AlignVCenter);
    checkLayout->addWidget(m_checkNow, 0, Qt::AlignVCenter);

    m_note = settingsNote();
    m_note->setWordWrap(true);
    m_note->setText(
        L10n::format(QStringLiteral("Automatic updates arrive with the signed version of the app. For "
                                    "now, download new versions from %@."),
                     UpdatesConfig::downloadPage()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    layout->addWidget(new SettingsRow(automaticText, m_automatic));
    layout->addWidget(new SettingsRow(L10n::string(QStringLiteral("Updates")), checkRow));
    layout->addWidget(m_note);

    connect(&updates, &UpdatesController::automaticallyChecksChanged, this, &UpdatesSettingsRows::update);
    connect(&updates, &UpdatesController::canCheckForUpdatesChanged, this, &UpdatesSettingsRows::update);
    connect(&updates, &UpdatesController::lastCheckDateChanged, this, &UpdatesSettingsRows::update);
    connect(&updates, &UpdatesController::isRunningChanged, this, &UpdatesSettingsRows::update);
    connect(&updates, &UpdatesController::startErrorChanged, this, &UpdatesSettingsRows::update);
    update();
}

QString UpdatesSettingsRows::lastCheckText(const std::optional<QDateTime>& lastCheck, bool isRunning)
{
    if (!lastCheck) {
        return isRunning ? L10n::string(QStringLiteral("Not checked yet")) : QString();
    }
    const QString when =
        DatePattern::bestFor(QStringLiteral("yMMMdjmm"), L10n::localeId()).format(*lastCheck);
    return L10n::format(QStringLiteral("Last checked %@"), when);
}

QString UpdatesSettingsRows::cannotCheckText(const std::optional<QString>& startError)
{
    return startError ? L10n::format(QStringLiteral("Updates could not start: %@"), *startError)
                      : L10n::string(QStringLiteral("This build does not check for updates."));
}

void UpdatesSettingsRows::update()
{
    const UpdatesController& updates = m_updates;
    const QSignalBlocker blocker(m_automatic);
    m_automatic->setChecked(updates.automaticallyChecks());
    m_automatic->setEnabled(updates.isRunning());
    // Without an updater the last check has no text, and its place beside
    // the disabled button says why it is disabled.
    m_lastCheck->setText(updates.isRunning() ? lastCheckText(updates.lastCheckDate(), true)
                                             : cannotCheckText(updates.startError()));
    // A wrapping label asks for a fraction of its line's width: a short text
    // keeps to one line, a long one wraps at the room the row has for it.
    const int line = m_lastCheck->fontMetrics().horizontalAdvance(m_lastCheck->text());
    m_lastCheck->setMinimumWidth(std::min(line, widestCaption));
    // Disabled too while a check is under way.
    m_checkNow->setEnabled(updates.canCheckForUpdates());
    m_note->setVisible(!updates.isRunning());
}

} // namespace jg
