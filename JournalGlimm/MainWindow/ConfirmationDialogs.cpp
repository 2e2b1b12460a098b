/*
 * Keeps up to two message boxes in step with the model's pending values. Changes to those values
 * or to the sync setting lead to refresh(), which opens a box, renews its texts or closes it. A
 * closing box reports through its finished signal, where the answer is read, the box let go and
 * the pending value cleared. That clearing can lead back into refresh(), so the handlers drop
 * their box pointer before they touch the model.
 */
#include "JournalGlimm/MainWindow/ConfirmationDialogs.h"

#include "JournalGlimm/Foundation/MessageBoxSizing.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace jg {

namespace {

// Not shown to the user: makeBox() gives this object name to the confirming button so that
// confirmButton() can find it again.
const QString confirmName = QStringLiteral("confirm");

} // namespace

ConfirmationDialogs::Texts ConfirmationDialogs::deleteTexts(SyncProviderKind syncKind, bool hasAudio)
{
    const bool syncs = syncKind != SyncProviderKind::off;
    QString message;
    if (hasAudio) {
        message = syncs ? QStringLiteral("The audio is removed and the deletion syncs to your other devices.")
                        : QStringLiteral("The entry and its audio are removed from this Mac.");
    } else {
        message = syncs ? QStringLiteral("The entry is removed and the deletion syncs to your other devices.")
                        : QStringLiteral("The entry is removed from this Mac.");
    }
    return {
        L10n::string(QStringLiteral("Delete this entry?")),
        L10n::string(message),
        L10n::string(QStringLiteral("Delete")),
    };
}

ConfirmationDialogs::Texts ConfirmationDialogs::rerunTexts(RerunMode mode)
{
    const QString message = L10n::string(QStringLiteral("You can undo it for 30 seconds afterwards."));
    if (mode == RerunMode::transcribe) {
        return {
            L10n::string(QStringLiteral("Re-transcribe replaces your edits to the title, text and tags.")),
            message, L10n::string(QStringLiteral("Re-transcribe"))};
    }
    return {L10n::string(QStringLiteral("Re-tidy replaces your edits to the title, text and tags.")), message,
            L10n::string(QStringLiteral("Re-tidy"))};
}

ConfirmationDialogs::ConfirmationDialogs(AppModel& model, QWidget* host)
    : QObject(host), m_model(model), m_host(host)
{
    connect(&model, &AppModel::pendingDeleteIDChanged, this, &ConfirmationDialogs::refresh);
    connect(&model, &AppModel::pendingRerunChanged, this, &ConfirmationDialogs::refresh);
    connect(&model.settings(), &AppSettings::syncKindChanged, this, &ConfirmationDialogs::refresh);
}

// The boxes go with their host without answering: the pending values stay,
// and the next host asks again.
ConfirmationDialogs::~ConfirmationDialogs()
{
    for (QMessageBox* box : {m_deleteBox.data(), m_rerunBox.data()}) {
        if (box != nullptr) {
            // Cut first, so that no finished signal from a box being destroyed can reach the
            // handlers and clear the pending value.
            box->disconnect(this);
            delete box;
        }
    }
}

QAbstractButton* ConfirmationDialogs::confirmButton(const QMessageBox* box)
{
    return box != nullptr ? box->findChild<QAbstractButton*>(confirmName) : nullptr;
}

void ConfirmationDialogs::refresh()
{
    if (m_model.pendingDeleteID()) {
        const std::optional<Entry> entry = m_model.entry(*m_model.pendingDeleteID());
        // An entry that can't be found counts as one without audio.
        const Texts texts = deleteTexts(m_model.settings().syncKind(), entry && entry->audio);
        if (m_deleteBox) {
            // A box already open is updated in place, for example when sync is switched on while
            // the question is showing.
            setTexts(*m_deleteBox, texts);
        } else {
            QMessageBox* box = makeBox(texts, true);
            // Stored before open(), so a refresh() that comes while the box is opening finds it
            // and doesn't make a second one.
            m_deleteBox = box;
            connect(box, &QDialog::finished, this, [this, box] { deleteBoxFinished(box); });
            // open() returns at once; the answer arrives later through finished.
            box->open();
        }
    } else if (m_deleteBox) {
        // Closing this way also ends in deleteBoxFinished(), but the confirming button wasn't
        // clicked, so nothing is deleted.
        m_deleteBox->done(QMessageBox::Cancel);
    }

    if (const std::optional<PendingRerun>& pending = m_model.pendingRerun()) {
        const Texts texts = rerunTexts(pending->mode);
        if (m_rerunBox) {
            setTexts(*m_rerunBox, texts);
        } else {
            QMessageBox* box = makeBox(texts, false);
            m_rerunBox = box;
            connect(box, &QDialog::finished, this, [this, box] { rerunBoxFinished(box); });
            box->open();
        }
    } else if (m_rerunBox) {
        m_rerunBox->done(QMessageBox::Cancel);
    }
}

QMessageBox* ConfirmationDialogs::makeBox(const Texts& texts, bool destructive)
{
    auto* box = new QMessageBox(m_host);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    QPushButton* confirm =
        box->addButton(texts.confirm, destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    confirm->setObjectName(confirmName);
    // Return and Escape both keep the entry as it is: replacing or deleting
    // takes a deliberate click.
    QPushButton* cancel = box->addButton(L10n::string(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    setTexts(*box, texts);
    return box;
}

// The title is the box's main text too, since a window manager may not show
// a dialog's title bar.
void ConfirmationDialogs::setTexts(QMessageBox& box, const Texts& texts)
{
    box.setWindowTitle(texts.title);
    box.setText(texts.title);
    box.setInformativeText(texts.message);
    // Needs the confirming button to exist under its name already, which is why makeBox() adds and
    // names it before it calls this.
    confirmButton(&box)->setText(texts.confirm);
    MessageBoxSizing::fitTexts(box);
}

void ConfirmationDialogs::deleteBoxFinished(QMessageBox* box)
{
    // Buttons added with their own text have no standard result code to compare, so the clicked
    // button itself tells the answer.
    const bool confirmed = box->clickedButton() == confirmButton(box);
    if (m_deleteBox == box) {
        // Forgotten before the model changes: otherwise the refresh() that follows would find this
        // box and call done() on it a second time.
        m_deleteBox = nullptr;
    }
    // The box is still sending finished here, so it must outlive this call; the event loop deletes
    // it afterwards.
    box->deleteLater();
    if (confirmed) {
        // confirmDelete() is given no id, so the pending id has to stay set until it returns.
        m_model.confirmDelete();
    }
    m_model.setPendingDeleteID(std::nullopt);
}

void ConfirmationDialogs::rerunBoxFinished(QMessageBox* box)
{
    const bool confirmed = box->clickedButton() == confirmButton(box);
    if (m_rerunBox == box) {
        m_rerunBox = nullptr;
    }
    box->deleteLater();
    // Cleared before the re-run starts, so nothing the re-run sets off can
    // ask about the same request again.
    const std::optional<PendingRerun> pending = m_model.pendingRerun();
    m_model.setPendingRerun(std::nullopt);
    // `pending` is a copy, so id, mode and language hint outlast the clearing above. It is empty
    // when the box closed because the request had gone away.
    if (confirmed && pending) {
        m_model.rerun(pending->id, pending->mode, pending->languageHint);
    }
}

} // namespace jg
