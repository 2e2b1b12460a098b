#pragma once

#include "JournalGlimm/MainWindow/ToolbarSymbolButton.h"

#include <functional>
#include <QTimer>

namespace jg {

class AppModel;
class AppSettings;

// The toolbar's sync button: a spinner while a sync runs, a checked cloud
// for the moments after a success, a warning cloud in the record colour
// after a failure, else a plain cloud. A press asks for a sync at once;
// disabled while one runs or while the sync target is not fully set up.
class SyncToolbarButton final : public ToolbarSymbolButton {
    Q_OBJECT

public:
    enum class Face { spinner, succeeded, failed, idle };

    // The first that applies: syncing, just succeeded, last sync failed.
    static Face faceFor(bool isSyncing, bool justSucceeded, bool lastFailed);
    // The symbol of a face; none for the spinner.
    static QString symbolFor(Face face);
    // The toolbar carries the button while sync is not off.
    static bool isPresent(const AppSettings& settings);

    explicit SyncToolbarButton(AppModel& model, QWidget* parent = nullptr);

    Face face() const { return m_face; }

    // The help text: the time and message of the last sync, as the model
    // words it. Read again at every refresh; none leaves no help text.
    void setHelpSource(std::function<QString()> source);

    // Re-reads the model and the settings.
    void refresh();

protected:
    QString symbol() const override { return symbolFor(m_face); }
    QColor symbolColor() const override;
    void paintContent(QPainter& painter, const QRectF& box) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Turns while the spinner shows, the button is visible and motion is
    // allowed.
    void updateTurning();

    AppModel& m_model;
    std::function<QString()> m_helpSource;
    Face m_face = Face::idle;
    QTimer m_turn;
};

} // namespace jg
