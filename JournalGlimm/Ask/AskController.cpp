/*
 * Keeps the Ask conversation and carries each question from text to answer. ask() appends a
 * thinking turn, retrieves matching entries on a worker, has the assistant answer on another
 * worker call, and writes each result back through update(). The thinking flag of the last turn
 * serves as the lock: sendDraft(), ask(), retry() and clear() all check it before they touch the
 * list. start() has to supply a model first, or ask() returns without adding a turn.
 */
#include "JournalGlimm/Ask/AskController.h"

#include "JournalCore/Ask/AskRetriever.h"
#include "JournalCore/Ask/JournalAssistant.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Model/ObservedProperty.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalServices/Refiner/MoodVocabulary.h"

#include <algorithm>
#include <QCoreApplication>

namespace jg {

// Every result is matched to its turn again by id: a clear or a retry may
// have removed it, and then the result is dropped.
template <class Change> void AskController::update(const QUuid& id, Change change)
{
    const auto found =
        std::find_if(m_turns.begin(), m_turns.end(), [&id](const AskTurn& turn) { return turn.id == id; });
    if (found == m_turns.end()) {
        return;
    }
    // The change is made on a copy, so it can be compared with the stored turn and the signal sent
    // only when something differs.
    AskTurn changed = *found;
    change(changed);
    // The flag is derived here, so callers never set it. Storing sources leaves a turn thinking;
    // storing an answer or an error ends it, which also lets the next question in.
    changed.isThinking = !changed.answer && !changed.error;
    if (!(changed == *found)) {
        *found = std::move(changed);
        emit turnsChanged();
    }
}

AskController::AskController(QObject* parent) : SheetController(parent)
{
    // Stopping at aboutToQuit reaches a running request before the controller is destroyed.
    // Without an application object there is nothing to connect to.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { m_stop.request_stop(); });
    }
}

AskController::~AskController()
{
    // Covers a controller destroyed before the application quits. A second stop request has no
    // effect.
    m_stop.request_stop();
}

void AskController::start(AppModel* model)
{
    if (m_model == model) {
        return;
    }
    // Drops the link to the previous model, so its key changes no longer count. On the first call
    // the connection is empty and this does nothing.
    disconnect(m_keyPresence);
    m_model = model;
    if (model) {
        m_keyPresence =
            connect(model, &AppModel::hasDeepSeekKeyChanged, this, &AskController::hasAssistantChanged);
    }
    emit hasAssistantChanged();
}

void AskController::open()
{
    if (m_model) {
        m_model->refreshKeyPresence();
    }
    setPresented(true);
}

void AskController::setDraft(const QString& draft)
{
    ObservedProperty::assign(*this, m_draft, draft, &AskController::draftChanged);
}

std::optional<AskTurn> AskController::turn(const QUuid& id) const
{
    const auto found =
        std::find_if(m_turns.cbegin(), m_turns.cend(), [&id](const AskTurn& turn) { return turn.id == id; });
    return found == m_turns.cend() ? std::nullopt : std::optional<AskTurn>(*found);
}

bool AskController::hasAssistant() const
{
    if (m_assistantOverride) {
        return true;
    }
    return m_model && m_model->hasDeepSeekKey();
}

void AskController::setAssistantOverride(std::shared_ptr<JournalAssistant> assistant)
{
    if (assistant == m_assistantOverride) {
        return;
    }
    m_assistantOverride = std::move(assistant);
    emit assistantOverrideChanged();
    emit hasAssistantChanged();
}

void AskController::sendDraft()
{
    const QString question = m_draft.trimmed();
    // ask() makes the same checks, but they must come first here because the next step empties the
    // draft.
    if (question.isEmpty() || lastTurnIsThinking()) {
        return;
    }
    setDraft(QString());
    // A QCoro task starts at once and keeps running when the returned object is dropped, so the
    // result need not be kept.
    ask(question);
}

// The question is taken by value so that it lives in the coroutine's own frame. A reference could
// be dead after the first co_await.
QCoro::Task<> AskController::ask(QString question)
{
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty() || lastTurnIsThinking() || !m_model) {
        co_return;
    }
    // Appended before the first pause, so a second quick call finds it
    // thinking and stops.
    const QUuid id = QUuid::createUuid();
    m_turns.append({id, trimmed, std::nullopt, {}, std::nullopt, true});
    emit turnsChanged();

    // The assistant is chosen once per question. A key or override changed later affects only the
    // next one.
    const std::shared_ptr<JournalAssistant> assistant = currentAssistant();
    if (!assistant) {
        update(id, [](AskTurn& turn) {
            turn.error = L10n::string(QStringLiteral("Add your DeepSeek API key in Settings."));
        });
        co_return;
    }

    // The controller may be destroyed while a worker runs. This pointer then turns null, and it is
    // checked after each co_await before any member is used.
    const QPointer<AskController> self(this);
    // Everything the worker needs is read from the model here, on the GUI thread, and captured by
    // value, so the worker never touches the controller or the model.
    const QList<Entry> entries = m_model->entries();
    // The sidebar's search index folds every change of the journal as it
    // happens; retrieval reads the same folded texts instead of its own.
    const SidebarState::Listing listing = m_model->sidebar().listing();
    const std::shared_ptr<SidebarSearchService> search = m_model->sidebar().searchService();
    const QDateTime now = m_model->clock().now();
    const CalendarContext calendar = m_model->dayClock().calendar();
    // Folding and scoring never run on the GUI thread.
    auto retrieving = WorkerCall::run([entries, listing, search, trimmed, now, calendar]() {
        // The shared pointer keeps the index alive while retrieve() uses the raw pointer taken
        // from it.
        const std::shared_ptr<const EntrySearch::Index> index =
            search->indexFor(listing.entries, listing.generation);
        const AskRetriever retriever{now, calendar, [](const std::optional<QString>& mood) {
                                         return MoodVocabulary::normalize(mood);
                                     }};
        return retriever.retrieve(trimmed, entries, index.get());
    });
    const AskContext context = co_await retrieving;
    if (!self) {
        co_return;
    }
    m_lastContext = context;
    // Sources are stored before the answer exists, so they can be shown while the turn is still
    // thinking.
    update(id, [&context](AskTurn& turn) { turn.sources = context.sources; });

    const std::optional<QString> language = languageHint();
    const std::stop_token stop = m_stop.get_token();
    std::optional<AskAnswer> answer;
    // The exception is carried out of the catch block so that one check of the controller covers
    // both success and failure.
    std::exception_ptr failure;
    try {
        auto answering = WorkerCall::run([assistant, trimmed, context, language, stop] {
            return assistant->answer(trimmed, context, language, stop);
        });
        answer = co_await answering;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        const QString message = HumanError::describe(failure, QStringLiteral("DeepSeek"));
        update(id, [&message](AskTurn& turn) { turn.error = message; });
        co_return;
    }
    update(id, [&answer](AskTurn& turn) { turn.answer = answer; });
}

void AskController::retry(const QUuid& id)
{
    if (lastTurnIsThinking()) {
        return;
    }
    // turn() returns a copy, which is needed because the question is read after the turn has been
    // removed from the list.
    const std::optional<AskTurn> failed = turn(id);
    if (!failed) {
        return;
    }
    m_turns.removeIf([&id](const AskTurn& turn) { return turn.id == id; });
    emit turnsChanged();
    ask(failed->question);
}

void AskController::clear()
{
    if (lastTurnIsThinking() || m_turns.isEmpty()) {
        return;
    }
    m_turns.clear();
    emit turnsChanged();
}

void AskController::openEntry(const QString& id)
{
    // A turn keeps the sources found when it was asked, so a citation can point to an entry that
    // has since gone. The check comes before the sheet is closed.
    if (!m_model || !m_model->entry(id)) {
        return;
    }
    setPresented(false);
    m_model->setShowingCalendar(false);
    m_model->setSelectedID(id);
}

// Looking at the last turn is enough: ask() adds none while it is thinking, so an earlier turn is
// always finished.
bool AskController::lastTurnIsThinking() const
{
    return !m_turns.isEmpty() && m_turns.constLast().isThinking;
}

// An override wins over the key, in the same order as hasAssistant(). A null result is what ask()
// turns into the message about the missing key.
std::shared_ptr<JournalAssistant> AskController::currentAssistant() const
{
    if (m_assistantOverride) {
        return m_assistantOverride;
    }
    if (m_model && m_model->hasDeepSeekKey()) {
        return m_model->makeAssistant();
    }
    return nullptr;
}

std::optional<QString> AskController::languageHint() const
{
    if (!m_model) {
        return std::nullopt;
    }
    // The automatic setting gives no hint at all. The switch has no default, so a compiler can
    // warn when a new language is not handled.
    switch (m_model->settings().language()) {
    case LanguagePreference::automatic:
        break;
    case LanguagePreference::indonesian:
        return QStringLiteral("id");
    case LanguagePreference::english:
        return QStringLiteral("en");
    }
    return std::nullopt;
}

} // namespace jg
