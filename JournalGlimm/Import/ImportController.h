#pragma once

#include "JournalCore/Import/ImportModel.h"
#include "JournalCore/Import/ImportRun.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/SheetController.h"
#include "JournalGlimm/Import/ProgressThrottle.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <stop_token>
#include <variant>

namespace jg {

class AppModel;
class EntryStore;
class PreparedImport;

// The import sheet and its runs: the user picks a Day One or Apple Journal
// export, it is read and planned on a worker, imported on a worker with
// throttled progress, and afterwards the journal is reloaded, a sync is
// requested and the entries left for tidying are fed to the pipeline two at
// a time. It also words what the sheet shows of errors, problems and counts.
// One per process, made with the model and given it by start(); GUI thread
// only. Operations never throw: a failed read ends as the `failed` phase.
class ImportController final : public SheetController {
    Q_OBJECT
    Q_PROPERTY(bool tidy READ tidy WRITE setTidy NOTIFY tidyChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY sourceNameChanged)

public:
    // Nothing read or shown; also the state after the sheet closed.
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    // The chosen export is being read and planned.
    struct Reading {
        bool operator==(const Reading&) const = default;
    };
    // Read; the plan says what an import would write.
    struct Ready {
        ImportPlan plan;
        bool operator==(const Ready&) const = default;
    };
    // Reading failed; the sentence the user reads.
    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };
    // Entries are being created; the last progress published.
    struct Importing {
        ImportProgress progress;
        bool operator==(const Importing&) const = default;
    };
    // The run ended, completely or stopped early.
    struct Finished {
        ImportReport report;
        bool operator==(const Finished&) const = default;
    };
    using Phase = std::variant<Idle, Reading, Ready, Failed, Importing, Finished>;

    // Asks the user for an export of `kind`: its path, or none when the user
    // backed out.
    using Chooser = std::function<QCoro::Task<std::optional<QString>>(ImportFormat kind)>;
    // Hands one entry to the processing pipeline.
    using Processor = std::function<void(const QString& id)>;

    static constexpr qint64 indexSaveInterval = 20;
    static constexpr int tidyConcurrency = 2;
    static constexpr double tidyPollSeconds = 1;
    // An entry fed for tidying that never finishes stops holding one of the
    // two places after this long.
    static constexpr double tidyTimeoutSeconds = 300;

    explicit ImportController(QObject* parent = nullptr);
    ~ImportController() override;

    // Remembers the model; called each time the main window appears.
    void start(AppModel* model);

    // The file dialog unless replaced (tests, self-tests).
    void setChooser(Chooser chooser);
    // AppModel::process unless replaced (tests).
    void setProcessor(Processor processor);
    // The steady clock the runs' progress throttles read (tests).
    void setThrottleClock(ProgressThrottle::Clock clock);

    // The user's choice to have imported entries tidied; kept for the life
    // of the process.
    bool tidy() const { return m_tidy; }
    void setTidy(bool tidy);
    // The kind of the current or last import.
    ImportFormat kind() const { return m_kind; }
    const Phase& phase() const { return m_phase; }
    // The last path component of the chosen export.
    const QString& sourceName() const { return m_sourceName; }
    // Whether queued entries are being fed to the pipeline.
    bool isTidying() const { return m_tidyStop.has_value(); }

    // The import menu commands: while an export is read or imported only
    // shows the sheet; otherwise asks for an export and, once one is
    // chosen, shows the sheet and reads it.
    void request(ImportFormat kind);
    // Reads and plans the export at `path`, releasing the one held before.
    QCoro::Task<> open(ImportFormat kind, QString path);
    // The sheet's "Choose Another File…": another export of the same kind.
    void chooseAgain();
    // The sheet's Import: runs the prepared import. Does nothing without a
    // plan, a model or an open library.
    void startImport();
    // Stops a running import (its report says so); otherwise hides the sheet.
    void cancel();
    // The sheet disappeared: a read or run goes on, anything else is
    // released and the phase returns to idle.
    void sheetClosed();
    // Selects the newest imported entry in the full sidebar and hides the sheet.
    void showInSidebar();
    // Opens and imports without the dialog or the user (the import
    // self-test): the report, or none when the export could not be read.
    QCoro::Task<std::optional<ImportReport>> run(ImportFormat kind, QString path, bool tidy);

    // The sentence shown when an export cannot be read.
    static QString describe(const std::exception_ptr& error);
    // One line of the sheet's problem list: its item, the kind's text and,
    // in brackets, the reason or what it concerns.
    static QString describe(const ImportProblem& problem);
    // "3 entries: 2 written, 1 voice".
    static QString countsLine(qint64 entries, qint64 text, qint64 voice);
    // "2 photos · 3 already imported · 1 failed".
    static QString detailLine(qint64 photos, qint64 alreadyImported, qint64 failed);
    // "1 entry", "0 entries".
    static QString entriesText(qint64 count);
    // The plural of a media noun the import left out ("videos").
    static QString nounText(const QString& noun);
    // How log lines name a kind ("Day One").
    static QString logName(ImportFormat kind);

signals:
    void tidyChanged();
    void kindChanged();
    void phaseChanged();
    void sourceNameChanged();

private:
    friend struct ImportControllerProbe;

    // An entry being tidied and when it was handed over.
    using Started = QPair<QString, ModelClock::Instant>;

    QCoro::Task<> choose(ImportFormat kind, bool present);
    QCoro::Task<> runImport(std::shared_ptr<PreparedImport> prepared, std::shared_ptr<EntryStore> store,
                            ImportOptions options, std::stop_token stop);
    ImportOptions importOptions(bool tidy) const;
    void publishProgress(const ImportProgress& progress);
    void finish(const ImportReport& report);
    void tidyLater(const QStringList& ids);
    QCoro::Task<> feed(std::stop_token stop);
    void dropSettled();
    void startWaiting();
    bool isBusy() const;
    void releasePrepared();
    void setPhase(const Phase& phase);
    void setKind(ImportFormat kind);
    void setSourceName(const QString& name);

    bool m_tidy = false;
    ImportFormat m_kind = ImportFormat::dayOne;
    Phase m_phase;
    QString m_sourceName;
    QPointer<AppModel> m_model;
    Chooser m_chooser;
    Processor m_processor;
    ProgressThrottle::Clock m_throttleClock;
    bool m_choosing = false;
    // The export read by the last successful open, until its run finishes,
    // another is opened or the sheet closes.
    std::shared_ptr<PreparedImport> m_prepared;
    // Stops the running import; none while none runs.
    std::optional<std::stop_source> m_work;
    // The feeding of tidy work: its stop, the ids not started yet and those
    // in flight. Kept here, not in the feeding task, so that the feeder of a
    // later import takes over what an earlier one had not finished.
    std::optional<std::stop_source> m_tidyStop;
    QStringList m_tidyWaiting;
    QList<Started> m_tidyInFlight;
};

} // namespace jg
