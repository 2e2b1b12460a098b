#pragma once

#include <QObject>

namespace jg {

class AppModel;

// Keeps the palette's kept index (PaletteIndexCache::shared) up to the
// model's entries once the palette has been opened, so that an opening after
// a change of the journal finds the index current instead of folding then.
// Each change of the entries starts an update on a worker; while one runs,
// further changes are taken up by a single update after it.
//
// GUI thread; a child of the model, so it goes with it. An update already
// running then ends on its own, over the entries it was given.
class PaletteIndexFollower final : public QObject {
    Q_OBJECT

public:
    // Makes the model's follower, unless it has one.
    static PaletteIndexFollower& follow(AppModel& model);

    bool isUpdating() const { return m_updating; }
    // Updates finished so far.
    int updatesFinished() const { return m_updatesFinished; }

signals:
    void updateFinished();

private:
    explicit PaletteIndexFollower(AppModel& model);

    void entriesChanged();
    void startUpdate();
    void updateEnded();

    AppModel& m_model;
    bool m_updating = false;
    bool m_changedWhileUpdating = false;
    int m_updatesFinished = 0;
};

} // namespace jg
