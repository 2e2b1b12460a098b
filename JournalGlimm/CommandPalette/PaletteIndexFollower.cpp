/*
 * Turns the model's change signals into index updates on a worker, one at a time. A change either
 * starts an update or, while one runs, only raises a flag; when the watcher reports the end,
 * updateEnded() runs once more if the flag is up, else it emits updateFinished().
 */
#include "JournalGlimm/CommandPalette/PaletteIndexFollower.h"

#include "JournalGlimm/CommandPalette/PaletteIndexCache.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace jg {

PaletteIndexFollower& PaletteIndexFollower::follow(AppModel& model)
{
    if (auto* follower = model.findChild<PaletteIndexFollower*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *follower;
    }
    return *new PaletteIndexFollower(model);
}

PaletteIndexFollower::PaletteIndexFollower(AppModel& model) : QObject(&model), m_model(model)
{
    connect(&model, &AppModel::entriesChanged, this, &PaletteIndexFollower::entriesChanged);
}

void PaletteIndexFollower::entriesChanged()
{
    if (m_updating) {
        m_changedWhileUpdating = true;
        return;
    }
    startUpdate();
}

void PaletteIndexFollower::startUpdate()
{
    m_updating = true;
    m_changedWhileUpdating = false;
    // The entries are a shared snapshot; the calendar and locale are read
    // here, as an opening reads them.
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before the future is set, so that even an update that ends at once is reported.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        updateEnded();
    });
    watcher->setFuture(QtConcurrent::run(
        [entries = m_model.entries(), calendar = CalendarContext::current(), localeId = L10n::localeId()] {
            PaletteIndexCache::shared().indexFor(entries, calendar, localeId);
        }));
}

void PaletteIndexFollower::updateEnded()
{
    m_updating = false;
    ++m_updatesFinished;
    // Three changes during one update lead to one more update: the count rises by two, the signal
    // comes once.
    if (m_changedWhileUpdating) {
        startUpdate();
        return;
    }
    emit updateFinished();
}

} // namespace jg
