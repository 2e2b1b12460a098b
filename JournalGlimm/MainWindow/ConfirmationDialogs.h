#pragma once

#include "JournalCore/Sync/SyncProvider.h"
#include "JournalGlimm/Model/ModelRecords.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QWidget;

namespace jg {

class AppModel;

// The main window's two questions: whether to delete the entry waiting in
// pendingDeleteID, and whether to re-run the pipeline over hand edits for
// pendingRerun. Each is a window-modal message box shown while its pending
// value is set. However a box closes (its buttons, Escape, the pending value
// going away) the pending value is cleared; only the confirming button acts.
class ConfirmationDialogs final : public QObject {
    Q_OBJECT

public:
    struct Texts {
        QString title;
        QString message;
        QString confirm;

        bool operator==(const Texts&) const = default;
    };
    // The message says where the deletion goes (to the other devices only
    // while sync is on) and speaks of audio only for an entry that has some.
    static Texts deleteTexts(SyncProviderKind syncKind, bool hasAudio);
    static Texts rerunTexts(RerunMode mode);

    // The boxes belong to `host`'s window.
    ConfirmationDialogs(AppModel& model, QWidget* host);
    ~ConfirmationDialogs() override;

    // The boxes on screen; null while none is.
    QMessageBox* deleteBox() const { return m_deleteBox; }
    QMessageBox* rerunBox() const { return m_rerunBox; }
    // The box's button that confirms; null without a box.
    static QAbstractButton* confirmButton(const QMessageBox* box);

    // Shows or closes each box by its pending value, with texts for now.
    void refresh();

private:
    QMessageBox* makeBox(const Texts& texts, bool destructive);
    static void setTexts(QMessageBox& box, const Texts& texts);
    void deleteBoxFinished(QMessageBox* box);
    void rerunBoxFinished(QMessageBox* box);

    AppModel& m_model;
    QWidget* m_host;
    QPointer<QMessageBox> m_deleteBox;
    QPointer<QMessageBox> m_rerunBox;
};

} // namespace jg
