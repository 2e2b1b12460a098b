/*
 * Starts a journal export and shows its state beneath the button as progress, a result or a
 * failure. The model owns the export: the button only asks for it, and the model's signals bring
 * refresh() round to read the state afresh. refresh() fills in the texts first and then lets
 * showLine() swap the visible line, so a line never appears with old words. One fade around all
 * three lines serves every change of kind.
 */
#include "JournalGlimm/SettingsWindow/ExportJournalRow.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/ResultTexts.h"
#include "JournalGlimm/SettingsWindow/ExportResultCapsule.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Typography.h"
#include "Platform/FileManager/FileManager.h"

#include <algorithm>
#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace jg {

namespace {

const QEasingCurve easeOut(QEasingCurve::OutCubic);

QHBoxLayout* lineLayout(QWidget* line)
{
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ExportJournalRow::spacing);
    return layout;
}

} // namespace

ExportJournalRow::ExportJournalRow(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model),
      m_exportButton(new QPushButton(L10n::string(QStringLiteral("Export…")))), m_stateLine(new QWidget),
      m_runningLine(new QWidget), m_progressBar(new QProgressBar), m_progressText(new QLabel),
      m_finishedLine(new QWidget), m_resultCapsule(new ExportResultCapsule),
      m_showInFiles(new QPushButton(L10n::string(QStringLiteral("Show in Finder")))),
      m_failurePill(new StatusPill)
{
    // The bar and its count are read out as one: the line carries the words.
    AccessibleDecoration::hide(m_progressBar);
    AccessibleDecoration::hide(m_progressText);

    m_exportButton->setToolTip(
        L10n::string(QStringLiteral("Save every entry as Markdown files, with or without the audio (⇧⌘E).")));
    connect(m_exportButton, &QPushButton::clicked, this,
            [this] { m_model.chooseAndExportJournal(false, std::nullopt); });

    // The bar counts in fine steps of its own rather than in entries, so it can glide between two
    // entry counts.
    m_progressBar->setRange(0, progressSteps);
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximumWidth(progressBarMaximumWidth);
    m_progressBar->setFixedHeight(progressBarHeight);
    m_progressAnimation = new QVariantAnimation(this);
    m_progressAnimation->setDuration(int(std::lround(Motion::quickFade * 1000)));
    m_progressAnimation->setEasingCurve(easeOut);
    // The bar is the connection's context object, so the lambda is no longer called once the bar
    // is destroyed.
    connect(m_progressAnimation, &QVariantAnimation::valueChanged, m_progressBar,
            [this](const QVariant& value) { m_progressBar->setValue(value.toInt()); });
    // DejaVu Sans, the small font's face, draws every digit equally wide, so
    // the count does not jiggle as it rises.
    m_progressText->setTextFormat(Qt::PlainText);
    m_progressText->setFont(Typography::small());
    // The palette's placeholder colour is the soft ink in every style.
    m_progressText->setForegroundRole(QPalette::PlaceholderText);
    // The bar takes up to its widest, the count follows it, the rest of the
    // line stays empty.
    QHBoxLayout* running = lineLayout(m_runningLine);
    running->addWidget(m_progressBar, 1, Qt::AlignVCenter);
    running->addWidget(m_progressText, 0, Qt::AlignVCenter);
    running->addStretch(1);

    m_showInFiles->setAttribute(Qt::WA_MacSmallSize);
    connect(m_showInFiles, &QPushButton::clicked, this, [this] {
        // refresh() empties the folder for every state but a finished one, so there is a path here
        // only while a result stands.
        if (!m_finishedFolder.isEmpty()) {
            FileManager::showItems({m_finishedFolder});
        }
    });
    QHBoxLayout* finished = lineLayout(m_finishedLine);
    // The result gives up width first: the gap keeps its least room and the
    // button its whole face when the row is narrow.
    finished->addWidget(m_resultCapsule, 0, Qt::AlignVCenter);
    finished->addSpacerItem(
        new QSpacerItem(resultGap, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    finished->addWidget(m_showInFiles, 0, Qt::AlignVCenter);

    auto* state = new QVBoxLayout(m_stateLine);
    state->setContentsMargins(0, 0, 0, 0);
    state->setSpacing(0);
    state->addWidget(m_runningLine);
    state->addWidget(m_finishedLine);
    state->addWidget(m_failurePill);
    // The three lines start hidden one by one, since showLine() returns early for an unchanged
    // kind and would not hide them then.
    m_runningLine->hide();
    m_finishedLine->hide();
    m_failurePill->hide();
    m_stateLine->hide();
    m_stateFade = new Fade(m_stateLine, Motion::quickFade, easeOut);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    column->addWidget(new SettingsRow(L10n::string(QStringLiteral("Export journal")), m_exportButton));
    column->addWidget(m_stateLine);

    connect(&model, &AppModel::storeChanged, this, &ExportJournalRow::refresh);
    connect(&model, &AppModel::journalExportStateChanged, this, &ExportJournalRow::refresh);
    // Picks up an export that was already under way or finished before this row was built.
    refresh();
}

double ExportJournalRow::progressFraction(const JournalExportProgress& progress)
{
    // An export with nothing to do counts as complete, which also avoids dividing by zero.
    if (progress.total < 1) {
        return 1;
    }
    // With 3 of 8 done this gives 0.375; the cast keeps the division from being a whole-number
    // one. A count past the total, such as 9 of 8, is held at 1.
    return std::clamp(double(progress.completed) / progress.total, 0.0, 1.0);
}

ExportJournalRow::Line ExportJournalRow::lineFor(const std::optional<JournalExportState>& state)
{
    if (!state) {
        return Line::none;
    }
    if (std::holds_alternative<JournalExportState::Running>(state->value)) {
        return Line::running;
    }
    if (std::holds_alternative<JournalExportState::Finished>(state->value)) {
        return Line::finished;
    }
    // Whatever is neither running nor finished counts as failed, so a new kind of state needs its
    // own case here as well as in refresh().
    return Line::failed;
}

void ExportJournalRow::refresh()
{
    const std::optional<JournalExportState>& state = m_model.journalExportState();
    const Line line = lineFor(state);
    // An export needs an open store, and a second one cannot be started from here while the first
    // runs.
    m_exportButton->setEnabled(m_model.store() != nullptr && line != Line::running);
    // Cleared before the state is read, so a folder from an earlier export cannot outlive its
    // result.
    m_finishedFolder.clear();
    if (state) {
        if (const auto* running = std::get_if<JournalExportState::Running>(&state->value)) {
            // Must run before showLine(): m_line still holds the previous kind here, which is how
            // showProgress() tells a bar just coming into view from one already there.
            showProgress(running->progress);
        } else if (const auto* done = std::get_if<JournalExportState::Finished>(&state->value)) {
            m_finishedFolder = done->folder;
            m_resultCapsule->setText(ResultTexts::exportFinishedText(done->entries, done->folder));
            m_resultCapsule->setToolTip(done->folder);
        } else if (const auto* failed = std::get_if<JournalExportState::Failed>(&state->value)) {
            m_failurePill->setStatus(StatusPill::Status::failed(failed->message));
        }
    }
    showLine(line);
}

void ExportJournalRow::showProgress(const JournalExportProgress& progress)
{
    const QString text =
        L10n::format(QStringLiteral("Exporting… %d of %d"), progress.completed, progress.total);
    m_progressText->setText(text);
    // The bar and the count are hidden from screen readers, so the line's name has to be renewed
    // with every step.
    m_runningLine->setAccessibleName(text);
    const int target = int(std::lround(progressFraction(progress) * progressSteps));
    // A glide still under way would otherwise go on writing its own values over the new target.
    m_progressAnimation->stop();
    // A bar that comes into view starts where the export stands; one in view
    // glides there.
    if (m_line != Line::running || Motion::reduced() || !m_progressBar->isVisible()) {
        m_progressBar->setValue(target);
        return;
    }
    // Starts from the value the bar shows now, not from the previous target, so updates that
    // arrive during a glide do not make the bar jump.
    m_progressAnimation->setStartValue(m_progressBar->value());
    m_progressAnimation->setEndValue(target);
    m_progressAnimation->start();
}

void ExportJournalRow::showLine(Line line)
{
    // Progress updates arrive as the same kind of line again; returning here keeps each of them
    // from restarting the fade.
    if (line == m_line) {
        return;
    }
    // Recorded before the widgets change; at most one of the three lines below is visible, and for
    // none all are hidden.
    m_line = line;
    m_runningLine->setVisible(line == Line::running);
    m_finishedLine->setVisible(line == Line::finished);
    m_failurePill->setVisible(line == Line::failed);
    // Each new kind of line eases in from nothing.
    m_stateFade->setShown(false, false);
    // With nothing to show, the state line is left hidden by the call above.
    if (line != Line::none) {
        m_stateFade->setShown(true);
    }
}

} // namespace jg
