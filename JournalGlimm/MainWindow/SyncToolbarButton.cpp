/*
 * Draws the sync state as one face, chosen in refresh from the model and the settings; the symbol,
 * the colour and the painting follow from it. Signals from both lead to refresh, which starts or
 * stops the timer through updateTurning; showing, hiding and a change of the reduce-motion setting
 * do that too. The timer keeps no frame of its own: each tick asks for a repaint, and paintContent
 * asks ActivitySpinner for the spoke that leads at that moment.
 */
#include "JournalGlimm/MainWindow/SyncToolbarButton.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/ActivitySpinner.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>

namespace jg {

namespace {

constexpr double spinnerSide = 16;

} // namespace

// The order decides when several hold: a sync begun after a failure shows the spinner, and a fresh
// success hides a failure flag still set.
SyncToolbarButton::Face SyncToolbarButton::faceFor(bool isSyncing, bool justSucceeded, bool lastFailed)
{
    if (isSyncing) {
        return Face::spinner;
    }
    if (justSucceeded) {
        return Face::succeeded;
    }
    return lastFailed ? Face::failed : Face::idle;
}

QString SyncToolbarButton::symbolFor(Face face)
{
    switch (face) {
    case Face::spinner:
        break;
    case Face::succeeded:
        return QStringLiteral("checkmark.icloud");
    case Face::failed:
        return QStringLiteral("exclamationmark.icloud");
    case Face::idle:
        return QStringLiteral("icloud");
    }
    // Reached for the spinner, which paintContent draws itself without a symbol.
    return {};
}

bool SyncToolbarButton::isPresent(const AppSettings& settings)
{
    return settings.syncKind() != SyncProviderKind::off;
}

SyncToolbarButton::SyncToolbarButton(AppModel& model, QWidget* parent)
    : ToolbarSymbolButton(parent), m_model(model)
{
    setAccessibleName(L10n::string(QStringLiteral("Sync now")));
    m_turn.setInterval(ActivitySpinner::stepMilliseconds);
    connect(&m_turn, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::reducesMotionChanged, this, &SyncToolbarButton::updateTurning);
    }
    const AppSettings& settings = model.settings();
    for (const auto changed : {&AppModel::isSyncingChanged, &AppModel::syncJustSucceededChanged}) {
        connect(&model, changed, this, &SyncToolbarButton::refresh);
    }
    for (const auto changed : {&AppSettings::lastSyncFailedChanged, &AppSettings::syncConfigurationChanged,
                               &AppSettings::lastSyncAtChanged, &AppSettings::lastSyncMessageChanged}) {
        connect(&settings, changed, this, &SyncToolbarButton::refresh);
    }
    // Pressing sync is no reason to leave the text being typed: the button
    // never takes the focus (it turns itself off while the sync runs, which
    // would pass a focus it held on to a neighbour), and a focus the sync's
    // start moved goes back to where the user was.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A guarded pointer, because the widget could be deleted during the sync request; it then
        // reads as null and no focus is moved.
        const QPointer<QWidget> typing = QApplication::focusWidget();
        m_model.requestSync(false);
        if (typing != nullptr && typing->isVisible() && QApplication::focusWidget() != typing) {
            typing->setFocus(Qt::OtherFocusReason);
        }
    });
    refresh();
}

void SyncToolbarButton::setHelpSource(std::function<QString()> source)
{
    m_helpSource = std::move(source);
    refresh();
}

void SyncToolbarButton::refresh()
{
    const AppSettings& settings = m_model.settings();
    // The face comes first, since updateTurning decides by it.
    m_face = faceFor(m_model.isSyncing(), m_model.syncJustSucceeded(), settings.lastSyncFailed());
    setEnabled(!m_model.isSyncing() && settings.isSyncConfigured());
    setToolTip(m_helpSource ? m_helpSource() : QString());
    updateTurning();
    update();
}

QColor SyncToolbarButton::symbolColor() const
{
    const bool dark = StyleEnvironment::isDark(this);
    return (m_face == Face::failed ? Palette::recordText() : Palette::ink()).resolve(dark);
}

void SyncToolbarButton::paintContent(QPainter& painter, const QRectF& box)
{
    if (m_face != Face::spinner) {
        ToolbarSymbolButton::paintContent(painter, box);
        return;
    }
    // Centred in the box: around a centre of (18, 18) the 16 px square begins at (10, 10).
    const QRectF square(box.center() - QPointF(spinnerSide / 2, spinnerSide / 2),
                        QSizeF(spinnerSide, spinnerSide));
    // Under reduce motion the spinner stays at spoke 0, so repaints for other reasons do not move
    // it.
    const bool turning = !StyleEnvironment::reducesMotion();
    ActivitySpinner::paint(painter, square, symbolColor(), turning ? ActivitySpinner::leadingSpokeNow() : 0);
}

void SyncToolbarButton::showEvent(QShowEvent* event)
{
    ToolbarSymbolButton::showEvent(event);
    updateTurning();
}

void SyncToolbarButton::hideEvent(QHideEvent* event)
{
    ToolbarSymbolButton::hideEvent(event);
    // The widget no longer counts as visible when the hide event arrives, so this stops the timer.
    updateTurning();
}

void SyncToolbarButton::updateTurning()
{
    const bool turning = m_face == Face::spinner && isVisible() && !StyleEnvironment::reducesMotion();
    // Starting an active timer would begin its interval afresh, and refreshes in quick succession
    // could hold back the ticks.
    if (turning && !m_turn.isActive()) {
        m_turn.start();
    } else if (!turning) {
        m_turn.stop();
    }
}

} // namespace jg
