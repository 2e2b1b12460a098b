#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalServices/Http/AIMode.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <stop_token>

namespace jg {

class ModelClock;

// Told when the inputs of the AI routing change (sign-in and sign-out, the
// own-keys switch, a key added or removed), and when that changes the mode:
// logs the move, rebuilds the model's pipeline runner with fresh clients and
// hands the entries that waited for the account back to the pipeline, at
// most two at a time.
//
// One per model, made with the model's first transcriber and destroyed with
// the model (it is the model's child). GUI thread only. Nothing in flight is
// cancelled by a change: runs already started finish with their clients.
class AIRoutingObserver final : public QObject {
    Q_OBJECT

public:
    // Entries handed to the pipeline at one time by a resume, and how often
    // their states are looked at.
    static constexpr int resumeConcurrency = 2;
    static constexpr double resumePollInterval = 0.4;
    // An entry whose state has not moved for this long is no longer waited for.
    static constexpr double resumeGiveUpAfter = 1800;

    // What the observer reads of the model that owns it, and what it asks of it.
    struct Host {
        // The mode the routing's inputs decide now.
        std::function<AIMode()> aiMode;
        // Builds the pipeline runner anew; its transcriber records its mode
        // here through setBuiltMode().
        std::function<void()> rebuildRunner;
        // The entries held up for the account, and with `includeMissingKeys`
        // also those that failed for want of a key.
        std::function<QStringList(bool includeMissingKeys)> entriesWaitingForAccount;
        // The loaded entry with this id.
        std::function<std::optional<Entry>(const QString& id)> entry;
        // Hands the entry to the pipeline.
        std::function<void(const QString& id)> process;
    };

    // Logs the mode the model's clients were first built for.
    AIRoutingObserver(Host host, std::shared_ptr<ModelClock> clock, const AIMode& builtMode,
                      QObject* parent = nullptr);
    ~AIRoutingObserver() override;

    const AIMode& builtMode() const { return m_builtMode; }
    // Records that the runner's clients were just built for `mode`.
    void setBuiltMode(const AIMode& mode) { m_builtMode = mode; }
    quint64 resumeGeneration() const { return m_resumeGeneration; }

    // Hands `ids` back to the pipeline in order, at most two in flight,
    // looking at their states every 0.4 s; a newer resume makes an older one
    // start no further entries. `reason` ends the log line.
    void resume(const QStringList& ids, const QString& reason);

    // Whether an entry handed over at `startedAt` needs no more watching: it
    // has gone from the list; or its state, written since the hand-over
    // (within a millisecond), is done, failed or waiting again; or nothing
    // was written since and more than 1800 s have passed.
    static bool hasSettled(const std::optional<Entry>& entry, const QDateTime& startedAt,
                           const QDateTime& now);

    // The owner calls this whenever an input of the routing changes; the
    // changes of one pass of the event loop make one reaction.
    void scheduleInputsChanged();

private:
    void inputsChanged();
    QCoro::Task<> runResume(QStringList ids, quint64 generation);

    Host m_host;
    std::shared_ptr<ModelClock> m_clock;
    AIMode m_builtMode;
    quint64 m_resumeGeneration = 0;
    // Gathers the changes of one pass of the event loop into one reaction.
    QTimer m_coalesce;
    // Ends the resume waits when the observer goes.
    std::stop_source m_alive;
};

} // namespace jg
