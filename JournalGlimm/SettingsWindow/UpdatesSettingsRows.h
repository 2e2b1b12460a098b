#pragma once

#include <optional>
#include <QDateTime>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace jg {

class ToggleSwitch;
class UpdatesController;

// The settings rows of software updates: the automatic-check switch, the
// last check with a "Check now" button, and, while no updater runs, where
// new versions can be downloaded. The General tab shows them.
class UpdatesSettingsRows final : public QWidget {
    Q_OBJECT

public:
    explicit UpdatesSettingsRows(UpdatesController& updates, QWidget* parent = nullptr);

    // "Last checked <date>", "Not checked yet" while the updater runs, or
    // empty.
    static QString lastCheckText(const std::optional<QDateTime>& lastCheck, bool isRunning);
    // Why "Check now" is disabled while no updater runs, shown beside it:
    // the updater's start failure, or a build without an updater.
    static QString cannotCheckText(const std::optional<QString>& startError);

private:
    void update();

    UpdatesController& m_updates;
    ToggleSwitch* m_automatic;
    QLabel* m_lastCheck;
    QPushButton* m_checkNow;
    QLabel* m_note;
};

} // namespace jg
