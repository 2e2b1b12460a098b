#pragma once

#include "JournalGlimm/Model/ModelRecords.h"

#include <optional>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVariantAnimation;

namespace jg {

class AppModel;
class ExportResultCapsule;
class Fade;
class StatusPill;

// The "Export journal" row of the settings: the "Export…" button, and below
// it a line that follows the model's journal export: its progress while it
// runs, the result with "Show in Finder" once it finished, or why it failed.
// Keeps no state of its own beyond what it shows.
class ExportJournalRow final : public QWidget {
    Q_OBJECT

public:
    // What the line below the button shows.
    enum class Line { none, running, finished, failed };

    static constexpr int spacing = 8;
    static constexpr int progressBarMaximumWidth = 160;
    // A thin bar, as a line of progress under a row should be.
    static constexpr int progressBarHeight = 6;
    static constexpr int progressSteps = 1000;
    // The least room between the result and its button.
    static constexpr int resultGap = 4;

    explicit ExportJournalRow(AppModel& model, QWidget* parent = nullptr);

    // The share of a running export the bar stands for: completed of total,
    // full while the total is below one.
    static double progressFraction(const JournalExportProgress& progress);
    static Line lineFor(const std::optional<JournalExportState>& state);

    // Re-reads the model; safe at any time.
    void refresh();

    Line shownLine() const { return m_line; }
    QPushButton* exportButton() const { return m_exportButton; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QLabel* progressText() const { return m_progressText; }
    ExportResultCapsule* resultCapsule() const { return m_resultCapsule; }
    QPushButton* showInFilesButton() const { return m_showInFiles; }
    StatusPill* failurePill() const { return m_failurePill; }

private:
    void showProgress(const JournalExportProgress& progress);
    void showLine(Line line);

    AppModel& m_model;
    QPushButton* m_exportButton;
    QWidget* m_stateLine;
    Fade* m_stateFade;
    QWidget* m_runningLine;
    QProgressBar* m_progressBar;
    QVariantAnimation* m_progressAnimation;
    QLabel* m_progressText;
    QWidget* m_finishedLine;
    ExportResultCapsule* m_resultCapsule;
    QPushButton* m_showInFiles;
    StatusPill* m_failurePill;
    QString m_finishedFolder;
    Line m_line = Line::none;
};

} // namespace jg
