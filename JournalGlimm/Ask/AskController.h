#pragma once

#include "JournalCore/Ask/AskContext.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/Ask/AskTurn.h"
#include "JournalGlimm/Foundation/SheetController.h"

#include <memory>
#include <optional>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <stop_token>

namespace jg {

class AppModel;
class JournalAssistant;

// Questions answered from the journal, with citations: whether the Ask sheet
// is shown, the question being typed and the conversation so far. One per
// process, made with the model and started by AppModel::start(); GUI thread
// only. The conversation and the draft live in memory only; retrieval reads
// the sidebar's search index.
//
// One question at a time: a question, a retry or a clear is refused while the
// last turn is thinking. Nothing cancels a question but the end of the
// process; its answer lands in its turn also while the sheet is hidden.
class AskController final : public SheetController {
    Q_OBJECT
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool hasAssistant READ hasAssistant NOTIFY hasAssistantChanged)

public:
    explicit AskController(QObject* parent = nullptr);
    ~AskController() override;

    // Remembers the model (called each time the main window appears).
    void start(AppModel* model);

    // Re-reads which keys are present, then shows the sheet; an earlier
    // conversation and draft are shown again.
    void open();

    const QString& draft() const { return m_draft; }
    void setDraft(const QString& draft);
    const QList<AskTurn>& turns() const { return m_turns; }
    std::optional<AskTurn> turn(const QUuid& id) const;

    // Whether a question can go anywhere: an override is set, or the model
    // has a DeepSeek key.
    bool hasAssistant() const;
    const std::shared_ptr<JournalAssistant>& assistantOverride() const { return m_assistantOverride; }
    // Every question goes to `assistant` while set; only the self-test mode
    // sets it.
    void setAssistantOverride(std::shared_ptr<JournalAssistant> assistant);

    // What retrieval chose for the latest question; the self-test mode reads it.
    const std::optional<AskContext>& lastContext() const { return m_lastContext; }

    // Asks the draft, trimmed, and empties it; a blank draft, or one sent
    // while a question is thinking, stays as it is.
    void sendDraft();
    // Adds a thinking turn at once, then retrieves on a worker and has the
    // assistant answer; the turn ends answered or failed. Never throws.
    QCoro::Task<> ask(QString question);
    // Asks the question of this turn again, as a new turn at the end.
    void retry(const QUuid& id);
    // Removes every turn; the draft and the index stay.
    void clear();
    // Closes the sheet and shows the entry in the main window; an id the
    // model has no entry for changes nothing.
    void openEntry(const QString& id);

signals:
    void draftChanged();
    void turnsChanged();
    void assistantOverrideChanged();
    void hasAssistantChanged();

private:
    bool lastTurnIsThinking() const;
    std::shared_ptr<JournalAssistant> currentAssistant() const;
    std::optional<QString> languageHint() const;
    // Changes the turn with this id, if it is still there.
    template <class Change> void update(const QUuid& id, Change change);

    QString m_draft;
    QList<AskTurn> m_turns;
    std::shared_ptr<JournalAssistant> m_assistantOverride;
    std::optional<AskContext> m_lastContext;
    QPointer<AppModel> m_model;
    QMetaObject::Connection m_keyPresence;
    // Asked to stop only when the application quits, so a question in flight
    // never holds up the end of the process.
    std::stop_source m_stop;
};

} // namespace jg
