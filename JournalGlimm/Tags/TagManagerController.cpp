/*
 * Holds the state behind the tag manager sheet and runs renames, merges and deletes on a worker.
 * Setters store a value and emit its signal just when it differs, so a view can write back what it
 * read without starting a loop. A committed rename or confirmed delete first clears its own
 * pending state, then goes through apply(), which hands copies to the worker and resumes to
 * publish statistics, status and report. Whenever the statistics are replaced, the ticks are cut
 * down to names they still know. start() must come first, since without a model apply() does
 * nothing.
 */
#include "JournalGlimm/Tags/TagManagerController.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/LogText.h"
#include "JournalCore/Support/Overloaded.h"
#include "JournalCore/Tags/TagOperations.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/EntryCountText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace jg {

namespace {

// What the worker hands back: the run's report, the statistics of the store
// it wrote, and how long the writing took.
struct RunOutcome {
    TagChangeReport report;
    TagStats stats;
    std::chrono::nanoseconds duration{0};
};

// Every step of a small run, else about fifty steps, and always the last.
bool isPublished(qint64 done, qint64 total)
{
    // Integer division: a total of 120 gives step 2, so 60 calls pass, and 99 still gives step 1.
    // The branch below 50 keeps the step from being 0, which the modulo could not divide by.
    const qint64 step = total < 50 ? 1 : total / 50;
    return done == total || done % step == 0;
}

QString quoted(const QString& name)
{
    return u'\'' + LogText::escapedControls(name) + u'\'';
}

// Rethrows the captured exception to sort it by type: the description of a TagOperationError is
// looked up as a translatable string, anything else gets the general text. The pointer must not be
// null, as rethrowing a null one is undefined.
QString userDescription(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TagOperationError& error) {
        return L10n::string(error.description());
    } catch (...) {
        return JournalError::userText(failure);
    }
}

// Sorts like userDescription(), but leaves the description of a tag error untranslated, so that
// part of the log does not change with the interface language.
QString logDescription(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TagOperationError& error) {
        return error.description();
    } catch (...) {
        return JournalError::userText(failure);
    }
}

} // namespace

TagManagerController::TagManagerController(QObject* parent) : SheetController(parent)
{
    connect(this, &SheetController::isPresentedChanged, this, &TagManagerController::presentedChanged);
}

void TagManagerController::start(AppModel* model)
{
    m_model = model;
}

// Closing drops an open rename and an unanswered delete, so neither comes back at the next
// opening. A change that is running is not stopped; it goes on and publishes its result as usual.
void TagManagerController::presentedChanged()
{
    if (isPresented()) {
        prepareForOpen();
    } else {
        setRenaming(std::nullopt);
        setPendingDelete(std::nullopt);
    }
}

// Clears the status line, ticks and rename of the last visit. The search text and the rename draft
// are not touched here.
void TagManagerController::prepareForOpen()
{
    refreshStats();
    setStatus(std::nullopt);
    setStatusIsError(false);
    setSelection({});
    setRenaming(std::nullopt);
}

void TagManagerController::refreshStats()
{
    // m_model is a QPointer and turns null when the model is destroyed; the statistics then become
    // empty.
    setStats(m_model ? TagStats(m_model->entries(), L10n::locale()) : TagStats());
    keepKnownSelection();
}

void TagManagerController::keepKnownSelection()
{
    // Collected in a new set, so the setter can compare it with the old one and signals just when
    // a tick went. With a and b ticked and b gone from the statistics, a remains.
    QSet<QString> known;
    for (const QString& name : std::as_const(m_selection)) {
        if (m_stats.tag(name)) {
            known.insert(name);
        }
    }
    setSelection(known);
}

void TagManagerController::cancelRename()
{
    setRenaming(std::nullopt);
}

QCoro::Task<> TagManagerController::commitRename()
{
    if (!m_renaming) {
        co_return;
    }
    // Copied before setRenaming() below, which empties the optional this comes from.
    const QString name = *m_renaming;
    const QString target = TagOperations::normalize(m_renameDraft);
    setRenaming(std::nullopt);
    // Compares the normal form, so a draft that differs from the name merely in what normalize()
    // evens out starts no run.
    if (!target.isEmpty() && target != name) {
        // Awaited from a variable: g++ 12 may destroy the temporaries of a
        // co_await expression twice.
        auto renaming = apply(TagOperation::rename(name, target));
        co_await renaming;
    }
}

QCoro::Task<> TagManagerController::confirmDelete()
{
    if (!m_pendingDelete) {
        co_return;
    }
    // Copied out, because the next line resets the optional it lives in. Clearing before the run
    // also means that a second call finds nothing pending.
    const QString name = m_pendingDelete->name;
    setPendingDelete(std::nullopt);
    auto deleting = apply(TagOperation::remove(name));
    co_await deleting;
}

void TagManagerController::showEntries(const QString& name)
{
    if (m_model) {
        m_model->filterByTag(name);
    }
    setPresented(false);
}

QCoro::Task<std::optional<TagChangeReport>> TagManagerController::apply(TagOperation operation)
{
    // Nothing is awaited between this test and setApplying(true), so two calls on the GUI thread
    // cannot both get through.
    if (!m_model || !m_model->store() || m_isApplying) {
        co_return std::nullopt;
    }
    setApplying(true);
    setProgress({0, 0});
    setStatus(std::nullopt);
    setStatusIsError(false);

    // What the worker uses is gathered here on the GUI thread. The shared pointer keeps the store
    // alive through the run, even if the model opens another library or goes away meanwhile.
    const std::shared_ptr<EntryStore> store = m_model->store();
    const QDateTime now = m_model->clock().now();
    const QLocale locale = L10n::locale();
    const QPointer<TagManagerController> self(this);
    // Progress reaches the GUI thread through the application object, which
    // outlives every run; the controller is looked for only there.
    const TagOperations::Progress publish = [self](qint64 done, qint64 total) {
        // Runs on the worker. Thinning out before posting keeps the GUI thread's event queue
        // short: 1000 entries lead to about 50 events.
        if (isPublished(done, total)) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, done, total] {
                    if (self) {
                        self->setProgress({done, total});
                    }
                },
                Qt::QueuedConnection);
        }
    };
    auto running = WorkerCall::run([store, operation, now, locale, publish] {
        const auto started = std::chrono::steady_clock::now();
        TagChangeReport report = TagOperations::run(operation, *store, false, now, publish);
        // Taken before the store is listed again, so the duration covers the change alone and not
        // the statistics.
        const auto duration = std::chrono::steady_clock::now() - started;
        return RunOutcome{std::move(report), TagStats(store->listAll(false), locale),
                          std::chrono::duration_cast<std::chrono::nanoseconds>(duration)};
    });
    std::optional<RunOutcome> outcome;
    std::exception_ptr failure;
    // The exception is kept rather than handled in the catch block, so the check for a vanished
    // controller comes first for success and failure alike.
    try {
        outcome = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may have been destroyed during the await; no member may be touched before
    // this check.
    if (!self) {
        co_return std::nullopt;
    }

    if (failure) {
        setStatus(userDescription(failure));
        setStatusIsError(true);
        log(QStringLiteral("tags: ") + logName(operation) + QStringLiteral(" failed: ") +
            LogText::escapedControls(logDescription(failure)));
        // Each way out that still has a controller must reset this flag, or apply() would refuse
        // every later operation.
        setApplying(false);
        co_return std::nullopt;
    }

    const TagChangeReport& report = outcome->report;
    setLastReport(report);
    setLastDuration(outcome->duration);
    // A run that touched nothing needs no reload. The model is tested again because it may have
    // gone during the await.
    if (report.touched() > 0 && m_model) {
        m_model->reloadEntries();
    }
    // A library opened while the run wrote keeps its own statistics: the
    // run's would describe the library it started on.
    if (m_model && m_model->store() == store) {
        setStats(outcome->stats);
    } else {
        setStats(m_model ? TagStats(m_model->entries(), L10n::locale()) : TagStats());
    }
    keepKnownSelection();
    setStatus(describe(report));
    // A run with single failures shows as an error, yet its report is still stored and returned.
    setStatusIsError(!report.failures.isEmpty());
    log(summaryLogLine(operation, report, outcome->duration));
    // Reset last, so whoever listens to isApplyingChanged finds the statistics, status and report
    // of the finished run in place.
    setApplying(false);
    co_return report;
}

QString TagManagerController::entriesText(qint64 count)
{
    return EntryCountText::entries(count);
}

QString TagManagerController::failuresText(qsizetype count)
{
    if (count == 1) {
        return L10n::string(QStringLiteral("1 entry could not be saved."));
    }
    return L10n::format(QStringLiteral("%d entries could not be saved."), count);
}

QString TagManagerController::describe(const TagChangeReport& report)
{
    // Failures win over the success text: with 7 entries touched and 3 failed, the line speaks of
    // the 3 alone.
    if (!report.failures.isEmpty()) {
        return failuresText(report.failures.size());
    }
    if (report.touched() < 1) {
        return L10n::string(QStringLiteral("No entries needed a change."));
    }
    const QString entries = entriesText(report.touched());
    // Each kind of operation needs its own lambda here; a kind without one does not compile.
    return std::visit(
        Overloaded{
            [&](const TagOperation::Rename& rename) {
                return L10n::format(QStringLiteral("Renamed #%@ to #%@ in %@."), rename.from,
                                    TagOperations::normalize(rename.to), entries);
            },
            [&](const TagOperation::Merge& merge) {
                // A single source is named; for two or more just their number is given, which
                // keeps the line short.
                if (merge.tags.size() == 1) {
                    return L10n::format(QStringLiteral("Merged #%@ into #%@ in %@."), merge.tags.first(),
                                        TagOperations::normalize(merge.into), entries);
                }
                return L10n::format(QStringLiteral("Merged %d tags into #%@ in %@."), merge.tags.size(),
                                    TagOperations::normalize(merge.into), entries);
            },
            [&](const TagOperation::Delete& remove) {
                return L10n::format(QStringLiteral("Removed #%@ from %@."), remove.tag, entries);
            },
        },
        report.operation.change);
}

// A merge of a and b into c reads: merge 'a', 'b' -> 'c'. The quotes show where each name starts
// and ends.
QString TagManagerController::logName(const TagOperation& operation)
{
    return std::visit(
        Overloaded{
            [](const TagOperation::Rename& rename) {
                return QStringLiteral("rename ") + quoted(rename.from) + QStringLiteral(" -> ") +
                       quoted(TagOperations::normalize(rename.to));
            },
            [](const TagOperation::Merge& merge) {
                QStringList names;
                for (const QString& tag : merge.tags) {
                    names.append(quoted(tag));
                }
                return QStringLiteral("merge ") + names.join(QStringLiteral(", ")) + QStringLiteral(" -> ") +
                       quoted(TagOperations::normalize(merge.into));
            },
            [](const TagOperation::Delete& remove) { return QStringLiteral("delete ") + quoted(remove.tag); },
        },
        operation.change);
}

QString TagManagerController::summaryLogLine(const TagOperation& operation, const TagChangeReport& report,
                                             std::chrono::nanoseconds duration)
{
    QString suffix;
    if (!report.failures.isEmpty()) {
        QStringList shown;
        // first() must not be asked for more than the list holds, hence the minimum.
        for (const QString& failure : report.failures.first(std::min<qsizetype>(3, report.failures.size()))) {
            shown.append(LogText::escapedControls(failure));
        }
        // The count goes in first and the failure texts last, so a percent sign followed by a
        // digit in a text is not taken for a place marker.
        suffix = QStringLiteral(" (%1 failed: %2)")
                     .arg(report.failures.size())
                     .arg(shown.join(QStringLiteral("; ")));
    }
    // Kept as a fraction and rounded when printed: 1,600,000 ns are 1.6 and appear as 2.
    const double milliseconds = std::chrono::duration<double, std::milli>(duration).count();
    return QStringLiteral("tags: ") + logName(operation) + QStringLiteral(" -> ") +
           QString::number(report.touched()) + QStringLiteral(" of ") + QString::number(report.matched) +
           QStringLiteral(" tagged entries written in ") + QString::number(milliseconds, 'f', 0) +
           QStringLiteral(" ms off the main thread") + suffix;
}

// Does not check the ticks; callers follow it with keepKnownSelection(). Until then, listeners to
// statsChanged may see ticked names that the new statistics lack.
void TagManagerController::setStats(const TagStats& stats)
{
    if (!(stats == m_stats)) {
        m_stats = stats;
        emit statsChanged();
    }
}

void TagManagerController::setQuery(const QString& query)
{
    if (query != m_query) {
        m_query = query;
        emit queryChanged();
    }
}

void TagManagerController::setSelection(const QSet<QString>& selection)
{
    if (selection != m_selection) {
        m_selection = selection;
        emit selectionChanged();
    }
}

// Leaves the draft alone, so whoever opens a rename sets the draft separately or the old text
// stays.
void TagManagerController::setRenaming(const std::optional<QString>& renaming)
{
    if (renaming != m_renaming) {
        m_renaming = renaming;
        emit renamingChanged();
    }
}

void TagManagerController::setRenameDraft(const QString& draft)
{
    if (draft != m_renameDraft) {
        m_renameDraft = draft;
        emit renameDraftChanged();
    }
}

// Holds a copy of the tag with its count, so later statistics do not alter what is pending.
void TagManagerController::setPendingDelete(const std::optional<TagStats::Tag>& tag)
{
    if (tag != m_pendingDelete) {
        m_pendingDelete = tag;
        emit pendingDeleteChanged();
    }
}

void TagManagerController::setApplying(bool applying)
{
    if (applying != m_isApplying) {
        m_isApplying = applying;
        emit isApplyingChanged();
    }
}

void TagManagerController::setProgress(const Progress& progress)
{
    if (!(progress == m_progress)) {
        m_progress = progress;
        emit progressChanged();
    }
}

void TagManagerController::setStatus(const std::optional<QString>& status)
{
    if (status != m_status) {
        m_status = status;
        emit statusChanged();
    }
}

void TagManagerController::setStatusIsError(bool isError)
{
    if (isError != m_statusIsError) {
        m_statusIsError = isError;
        emit statusIsErrorChanged();
    }
}

// A report equal to the last one emits nothing, so this signal cannot be used to count runs.
void TagManagerController::setLastReport(const std::optional<TagChangeReport>& report)
{
    if (report != m_lastReport) {
        m_lastReport = report;
        emit lastReportChanged();
    }
}

void TagManagerController::setLastDuration(std::chrono::nanoseconds duration)
{
    if (duration != m_lastDuration) {
        m_lastDuration = duration;
        emit lastDurationChanged();
    }
}

} // namespace jg
