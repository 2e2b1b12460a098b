// Exporting from the model: the whole journal into a folder the user picks,
// in the background with its progress and outcome in journalExportState,
// and one entry into a Markdown file.
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Export/JournalExport.h"
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/Dialogs.h"
#include "JournalGlimm/Model/ResultTexts.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/ExportPanelOptions.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimeZone>
#include <utility>

namespace jg {

namespace {

QString couldNotBeExported()
{
    return L10n::string(QStringLiteral("The journal could not be exported."));
}

// Awaits the end of a panel that reports it through a callback. The waiting
// coroutine is resumed from the event loop, never from inside the panel's
// own closing.
class PanelEnd {
public:
    std::function<void()> ender() const
    {
        return [state = m_state] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [state] {
                    state->ended = true;
                    if (const std::coroutine_handle<> waiting = std::exchange(state->waiting, {})) {
                        waiting.resume();
                    }
                },
                Qt::QueuedConnection);
        };
    }
    bool await_ready() const noexcept { return m_state->ended; }
    void await_suspend(std::coroutine_handle<> waiting) { m_state->waiting = waiting; }
    void await_resume() const noexcept {}

private:
    struct State {
        bool ended = false;
        std::coroutine_handle<> waiting;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

bool isRunning(const std::optional<JournalExportState>& state)
{
    return state && std::holds_alternative<JournalExportState::Running>(state->value);
}

} // namespace

// MARK: - The whole journal

QCoro::Task<> AppModel::chooseAndExportJournal(bool alert, const std::optional<QString>& startIn)
{
    if (!m_store || isRunning(m_journalExportState) || !m_dialogs) {
        co_return;
    }
    const QPointer<AppModel> self(this);
    // The panel edits its own copy of the choices; only a confirmed panel
    // makes them the stored ones.
    auto options =
        std::make_shared<ExportPanelOptions>(m_settings.exportLayout(), m_settings.exportIncludesAudio());
    PanelEnd ended;
    m_dialogs->chooseExportFolder(
        options, startIn,
        [self, alert, options](const QString& folder) {
            // Another export may have started while the panel was open.
            if (!self || !self->m_store || isRunning(self->m_journalExportState)) {
                return;
            }
            self->m_settings.setExportLayout(options->layout());
            self->m_settings.setExportIncludesAudio(options->includeAudio());
            self->exportAndReport(JournalExporter::destination(folder), options->layout(),
                                  options->includeAudio(), alert);
        },
        ended.ender());
    co_await ended;
}

QCoro::Task<> AppModel::exportAndReport(QString destination, ExportLayout layout, bool includeAudio,
                                        bool alert)
{
    const QPointer<AppModel> self(this);
    QCoro::Task<JournalExportRunner::Outcome> exporting = exportAll(destination, layout, includeAudio);
    std::optional<JournalExportRunner::Outcome> outcome;
    try {
        outcome = co_await exporting;
    } catch (...) {
        // The state holds the message.
    }
    if (!self || !alert || !m_dialogs) {
        co_return;
    }
    if (outcome) {
        m_dialogs->showExportFinished(outcome->entries, outcome->folder);
        co_return;
    }
    if (m_journalExportState) {
        if (const auto* failed = std::get_if<JournalExportState::Failed>(&m_journalExportState->value)) {
            m_dialogs->showExportFailed(failed->message);
        }
    }
}

QCoro::Task<JournalExportRunner::Outcome> AppModel::exportAll(QString folder, ExportLayout layout,
                                                              bool includeAudio)
{
    if (!m_store) {
        const JournalError missing = JournalError::storage(QStringLiteral("No journal folder"));
        setJournalExportState(JournalExportState::failed(
            couldNotBeExported() + u' ' + HumanError::describe(std::make_exception_ptr(missing))));
        throw missing;
    }
    setJournalExportState(JournalExportState::running(0, int(entries().size())));
    // Noted before anything is written there: a kill during the export
    // leaves this folder to the next launch to put right.
    m_settings.setLastExportFolder(folder);
    const JournalExportRunner::Request request{
        m_store,       folder, layout, includeAudio, true, L10n::localeId(), QTimeZone::systemTimeZone(),
        m_clock->now()};
    const QPointer<AppModel> self(this);
    // Reports come from the worker; each is handed to this thread and
    // dropped once the export has ended, so a late one never turns a
    // finished export back into a running one.
    JournalExportRunner::ProgressHandler progress = [self](const JournalExportProgress& reached) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, reached] {
                if (self && isRunning(self->m_journalExportState)) {
                    self->setJournalExportState(
                        JournalExportState::running(reached.completed, reached.total));
                }
            },
            Qt::QueuedConnection);
    };
    auto work = WorkerCall::run([runner = m_exportRunner, request, progress] {
        return runner->run(request, progress, std::stop_token());
    });
    std::exception_ptr failure;
    JournalExportRunner::Outcome outcome;
    try {
        outcome = co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) {
            setJournalExportState(
                JournalExportState::failed(couldNotBeExported() + u' ' + HumanError::describe(failure)));
            log(QStringLiteral("journal export failed: ") + ErrorDescription::of(failure));
        }
        std::rethrow_exception(failure);
    }
    if (self) {
        setJournalExportState(JournalExportState::finished(int(outcome.entries), outcome.folder));
        log(QStringLiteral("exported ") + QString::number(outcome.entries) + QStringLiteral(" entries (") +
            QString::number(outcome.files) + QStringLiteral(" files, ") + QString::number(outcome.bytes) +
            QStringLiteral(" bytes) to ") + outcome.folder);
    }
    co_return outcome;
}

void AppModel::recoverInterruptedExport()
{
    const std::optional<QString> folder = m_settings.lastExportFolder();
    if (!folder || folder->isEmpty()) {
        return;
    }
    QThreadPool::globalInstance()->start([folder = *folder] {
        try {
            JournalExport::recoverInterrupted(folder);
        } catch (...) {
            log(QStringLiteral("export: an interrupted export was not put right: ") +
                ErrorDescription::of(std::current_exception()));
        }
    });
}

// MARK: - One entry

void AppModel::exportEntry(const std::optional<QString>& id)
{
    const std::optional<QString> target = id ? id : selectedID();
    const std::optional<Entry> current = target ? entry(*target) : std::nullopt;
    if (!current || !m_dialogs) {
        return;
    }
    const QPointer<AppModel> self(this);
    const QString entryID = current->id;
    m_dialogs->chooseMarkdownFile(
        JournalExporter::fileBaseName(*current, L10n::localeId(), QTimeZone::systemTimeZone()) +
            QStringLiteral(".md"),
        [self, entryID](const QString& path) {
            // The entry as it is when the user confirms, not as it was asked for.
            if (self) {
                if (const std::optional<Entry> chosen = self->entry(entryID)) {
                    self->performExport(*chosen, path);
                }
            }
        });
}

bool AppModel::performExport(const Entry& entry, const QString& path)
{
    try {
        // The file goes into a folder the user chose; one that is missing
        // (removed since, or a path from elsewhere) is not made here, or an
        // entry's text could land anywhere, even at the root.
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            throw JournalError::storage(QStringLiteral("the folder ") + folder +
                                        QStringLiteral(" does not exist"));
        }
        DurableFile::write(MarkdownRenderer::render(entry, EntryStore::attachmentsFolderName).toUtf8(), path,
                           false);
    } catch (...) {
        reportEntryFailure(entry.id, QStringLiteral("export failed: "),
                           L10n::string(QStringLiteral("The entry could not be exported.")),
                           std::current_exception());
        return false;
    }
    if (actionNotice() && actionNotice()->id == entry.id) {
        setActionNotice(std::nullopt);
    }
    return true;
}

} // namespace jg
