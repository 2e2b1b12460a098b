#pragma once

#include "JournalCore/Tags/TagChangeReport.h"
#include "JournalCore/Tags/TagOperation.h"
#include "JournalCore/Tags/TagStats.h"
#include "JournalGlimm/Foundation/SheetController.h"

#include <chrono>
#include <optional>
#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>

namespace jg {

class AppModel;

// What the tag manager sheet shows and does: the statistics of the open
// library's tags, the search text, the ticked tags, an inline rename, a delete
// waiting for confirmation, and renames, merges and deletes run off the GUI
// thread with their progress and status line. One per model, made with it;
// GUI thread only. The sheet writes isPresented, query, selection, renaming,
// renameDraft and pendingDelete; everything else only the controller writes.
class TagManagerController final : public SheetController {
    Q_OBJECT
    Q_PROPERTY(jg::TagStats stats READ stats NOTIFY statsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QSet<QString> selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(std::optional<QString> renaming READ renaming WRITE setRenaming NOTIFY renamingChanged)
    Q_PROPERTY(QString renameDraft READ renameDraft WRITE setRenameDraft NOTIFY renameDraftChanged)
    Q_PROPERTY(std::optional<jg::TagStats::Tag> pendingDelete READ pendingDelete WRITE setPendingDelete NOTIFY
                   pendingDeleteChanged)
    Q_PROPERTY(bool isApplying READ isApplying NOTIFY isApplyingChanged)
    Q_PROPERTY(jg::TagManagerController::Progress progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(std::optional<QString> status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY statusIsErrorChanged)
    Q_PROPERTY(std::optional<jg::TagChangeReport> lastReport READ lastReport NOTIFY lastReportChanged)
    Q_PROPERTY(std::chrono::nanoseconds lastDuration READ lastDuration NOTIFY lastDurationChanged)

public:
    // Entries handled so far, of those the running operation handles.
    struct Progress {
        qint64 completed = 0;
        qint64 total = 0;
        bool operator==(const Progress&) const = default;
    };

    explicit TagManagerController(QObject* parent = nullptr);

    // Keeps the model (weakly). The sidebar reads the remote-first ids from
    // the model itself, so nothing else is installed here.
    void start(AppModel* model);

    const TagStats& stats() const { return m_stats; }
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    const QSet<QString>& selection() const { return m_selection; }
    void setSelection(const QSet<QString>& selection);
    const std::optional<QString>& renaming() const { return m_renaming; }
    void setRenaming(const std::optional<QString>& renaming);
    const QString& renameDraft() const { return m_renameDraft; }
    void setRenameDraft(const QString& draft);
    const std::optional<TagStats::Tag>& pendingDelete() const { return m_pendingDelete; }
    void setPendingDelete(const std::optional<TagStats::Tag>& tag);
    bool isApplying() const { return m_isApplying; }
    const Progress& progress() const { return m_progress; }
    const std::optional<QString>& status() const { return m_status; }
    bool statusIsError() const { return m_statusIsError; }
    const std::optional<TagChangeReport>& lastReport() const { return m_lastReport; }
    std::chrono::nanoseconds lastDuration() const { return m_lastDuration; }

    // Set by the sheet while it is on screen; not observed.
    bool viewAppeared = false;

    // Statistics of the model's entries; ticked names they no longer know
    // are unticked.
    void refreshStats();
    // Leaves the inline rename; the draft keeps its text.
    void cancelRename();
    // Leaves the inline rename and renames the tag to the draft's normal
    // form, unless that is empty or the name itself.
    QCoro::Task<> commitRename();
    // Deletes the tag waiting for confirmation, if any.
    QCoro::Task<> confirmDelete();
    // Filters the sidebar by the tag and closes the sheet.
    void showEntries(const QString& name);
    // Runs the operation on a worker over the open library, publishing
    // progress, then the new statistics, status and report. Nothing (and no
    // change at all) without a model or library or while another runs;
    // nothing but the status line and a log line when the run fails.
    QCoro::Task<std::optional<TagChangeReport>> apply(TagOperation operation);

    // "1 entry" or "%d entries", in the interface language; journal-wide
    // replace counts with it too.
    static QString entriesText(qint64 count);
    // "1 entry could not be saved." or "%d entries could not be saved.".
    static QString failuresText(qsizetype count);
    // The status line of a report.
    static QString describe(const TagChangeReport& report);
    // The log line after a run: "tags: <operation> -> <touched> of <matched>
    // tagged entries written in <n> ms off the main thread", with the number
    // of failures and the first three of them when some entries failed.
    static QString summaryLogLine(const TagOperation& operation, const TagChangeReport& report,
                                  std::chrono::nanoseconds duration);

signals:
    void statsChanged();
    void queryChanged();
    void selectionChanged();
    void renamingChanged();
    void renameDraftChanged();
    void pendingDeleteChanged();
    void isApplyingChanged();
    void progressChanged();
    void statusChanged();
    void statusIsErrorChanged();
    void lastReportChanged();
    void lastDurationChanged();

private:
    // The operation as log lines name it, with control characters escaped.
    static QString logName(const TagOperation& operation);

    void presentedChanged();
    void prepareForOpen();
    void keepKnownSelection();
    void setStats(const TagStats& stats);
    void setApplying(bool applying);
    void setProgress(const Progress& progress);
    void setStatus(const std::optional<QString>& status);
    void setStatusIsError(bool isError);
    void setLastReport(const std::optional<TagChangeReport>& report);
    void setLastDuration(std::chrono::nanoseconds duration);

    QPointer<AppModel> m_model;
    TagStats m_stats;
    QString m_query;
    QSet<QString> m_selection;
    std::optional<QString> m_renaming;
    QString m_renameDraft;
    std::optional<TagStats::Tag> m_pendingDelete;
    bool m_isApplying = false;
    Progress m_progress;
    std::optional<QString> m_status;
    bool m_statusIsError = false;
    std::optional<TagChangeReport> m_lastReport;
    std::chrono::nanoseconds m_lastDuration{0};
};

} // namespace jg
