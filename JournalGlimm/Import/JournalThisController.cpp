/*
 * Takes links, texts and audio files from outside and turns them into journal entries, drafts,
 * recordings or a change of selection. The receive methods only queue a request; once start has
 * supplied a model, drain hands the requests one by one to run, which waits for the library and
 * then saves, imports or follows the parsed link. File checks and the import itself run on a
 * worker, and the model is updated after the worker has answered. The controller or the model can
 * go away during a co_await, so coroutines such as drain, handle and importAudioInto test a
 * QPointer before they use members again.
 */
#include "JournalGlimm/Import/JournalThisController.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryImport.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalCore/Support/WordCount.h"
#include "JournalGlimm/Foundation/MessageBoxSizing.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/NextSignal.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/Import/JournalThisBridge.h"
#include "JournalGlimm/Import/JournalThisRoute.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Shell/InboundLinks.h"
#include "Platform/Notifications/DoneNotifier.h"

#include <fcntl.h>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

namespace {

// How long a link waits for the library: 150 pauses of 0.1 s.
constexpr int libraryWaitPauses = 150;
constexpr double libraryWaitPause = 0.1;
// A voice-memo name may run this far ahead of the clock.
constexpr qint64 nameDateToleranceSeconds = 60;

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// A type filed outside audio/ still counts when one of its ancestors in the MIME hierarchy lies
// inside it. An invalid type is refused before its ancestors are asked for.
bool isAudioType(const QMimeType& type)
{
    if (!type.isValid()) {
        return false;
    }
    const auto audio = [](const QString& name) {
        return name.startsWith(QStringLiteral("audio/"));
    };
    const QStringList ancestors = type.allAncestors();
    return audio(type.name()) || std::any_of(ancestors.cbegin(), ancestors.cend(), audio);
}

// What the worker found and did with one audio file.
struct ImportOutcome {
    // The kind decides which fields are filled: id only for imported, error only for failed.
    enum class Kind { missing, notAudio, failed, imported };
    Kind kind = Kind::missing;
    QString id;
    QString error;
};

// Uses nothing but its arguments, since it runs off the controller's thread; the shared pointer
// keeps the store alive until it returns. The readability test stands first so that type lookup
// and decoding are reached only by a path that named a regular file.
ImportOutcome importOnWorker(const std::shared_ptr<EntryStore>& store, const QString& path,
                             const std::optional<QDateTime>& createdAt)
{
    if (!JournalThisController::isReadableFile(path)) {
        return {ImportOutcome::Kind::missing};
    }
    // A name says nothing of what the file holds: its audio must decode.
    if (!JournalThisController::isAudio(path) || !AudioExport::isReadable(path)) {
        return {ImportOutcome::Kind::notAudio};
    }
    // A date from the caller wins over one derived from the file.
    const QDateTime date = createdAt.value_or(JournalThisController::recordingDate(path));
    try {
        // An unknown duration is stored as 0 and does not stop the import.
        const double duration = AudioExport::duration(path).value_or(0);
        const Entry entry = LibraryImport::importAudio(*store, path, date, duration, /*move=*/false,
                                                       EntryStore::defaultClient());
        return {ImportOutcome::Kind::imported, entry.id};
    } catch (...) {
        // The exception becomes a value here, so the coroutine that awaits the worker gets a
        // failure the same way as the other outcomes and needs no catch.
        return {ImportOutcome::Kind::failed, {}, JournalError::userText(std::current_exception())};
    }
}

} // namespace

JournalThisController::JournalThisController(std::shared_ptr<PreferencesStore> defaults, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_bridge(new JournalThisBridge(this))
{
    // Without a preferences store the watch stays off and remembers nothing.
    if (m_defaults) {
        m_voiceMemosEnabled = m_defaults->boolean(enabledKey).value_or(false);
        m_customFolder = storedFolder(*m_defaults);
    }
    // The hook captures m_bridge, which the initializer list has already built. A link that
    // arrives before start is queued, not lost.
    installLinkHook();
}

JournalThisController::~JournalThisController() = default;

// At construction, so the link that launched the process finds its way in,
// and again at every start, so a hook installed since is replaced.
void JournalThisController::installLinkHook()
{
    // The installed function can outlive this controller, so it holds the bridge weakly and does
    // nothing once the bridge is gone.
    InboundLinks::install([bridge = QPointer<JournalThisBridge>(m_bridge)](const QString& link) {
        if (bridge) {
            bridge->handleLink(link);
        }
    });
}

// May be called again: a later call replaces the model and the hook, but the watch and the first
// drain belong to the first call.
void JournalThisController::start(AppModel* model)
{
    m_model = model;
    installLinkHook();
    if (m_started) {
        return;
    }
    m_started = true;
    applyWatch();
    // Requests that came between construction and this call are still queued, because enqueue does
    // not drain before m_started is set.
    if (!m_pending.isEmpty() && !m_draining) {
        drain();
    }
}

void JournalThisController::receive(const QString& link)
{
    enqueue({Request::Kind::link, link, {}});
}

void JournalThisController::receiveText(const QString& text)
{
    enqueue({Request::Kind::text, text, {}});
}

void JournalThisController::receiveRecordings(const QStringList& files)
{
    enqueue({Request::Kind::recordings, {}, files});
}

void JournalThisController::enqueue(Request request)
{
    m_pending.append(std::move(request));
    // While a drain is running the request is only appended; the loop there looks at the queue
    // again after each request and picks it up.
    if (m_started && m_model && !m_draining) {
        drain();
    }
}

// One request at a time, in arrival order: a record link that waits for its
// confirmation holds back the links behind it rather than racing them.
QCoro::Task<> JournalThisController::drain()
{
    const QPointer<JournalThisController> self(this);
    // Set before the first suspension, so that an enqueue during a wait does not start a second
    // loop beside this one.
    m_draining = true;
    // self is tested first because the other two are members. If the model goes away, the loop
    // ends and the remaining requests stay queued.
    while (self && m_model && !m_pending.isEmpty()) {
        auto running = run(m_pending.takeFirst());
        co_await running;
        if (self) {
            emit requestFinished();
        }
    }
    if (self) {
        m_draining = false;
        // Leaving the loop for want of a model, with requests still waiting, is not reported as
        // idle.
        if (m_pending.isEmpty()) {
            emit becameIdle();
        }
    }
}

QCoro::Task<> JournalThisController::run(Request request)
{
    const QPointer<JournalThisController> self(this);
    switch (request.kind) {
    case Request::Kind::link: {
        auto handling = handle(request.text);
        co_await handling;
    } break;
    case Request::Kind::text:
        co_await waitForLibrary();
        // The wait may have outlasted the controller, and saveText is a member call.
        if (self) {
            saveText(request.text);
        }
        break;
    case Request::Kind::recordings:
        co_await waitForLibrary();
        // Files are imported one after another and only the last is selected: of three, indexes 0
        // and 1 pass false and index 2 passes true. The window therefore does not jump from entry
        // to entry, and if the last import fails none of them is selected.
        for (qsizetype index = 0; self && index < request.files.size(); ++index) {
            auto importing =
                importAudio(request.files.at(index), std::nullopt, index == request.files.size() - 1);
            co_await importing;
        }
        break;
    }
}

// Returns when the library is loaded, when the model is gone, or after 150 × 0.1 = 15 seconds of
// pauses. It does not say which, so the code behind it must check the model and the store for
// itself.
QCoro::Task<> JournalThisController::waitForLibrary()
{
    for (int pause = 0; pause < libraryWaitPauses; ++pause) {
        const QPointer<AppModel> model = m_model;
        if (!model || model->isLoaded()) {
            co_return;
        }
        // The sleep keeps the clock alive, not the model.
        const std::shared_ptr<ModelClock> clock = model->clock().shared_from_this();
        auto sleeping = clock->sleep(libraryWaitPause);
        co_await sleeping;
    }
}

// Gives the id of the entry that the link created or showed, and none for drafts, recordings,
// refusals and ignored links. The link is taken by value because the coroutine still needs it
// after the wait.
QCoro::Task<std::optional<QString>> JournalThisController::handle(QString link)
{
    const QPointer<JournalThisController> self(this);
    if (!m_model) {
        co_return std::nullopt;
    }
    co_await waitForLibrary();
    if (!self || !m_model) {
        co_return std::nullopt;
    }
    const JournalThisRoute route = JournalThisRoute::parse(link);
    switch (route.kind) {
    case JournalThisRoute::Kind::newEntry: {
        // The log gets the length of the text, not its words.
        const qsizetype characters = TextUnits::characterCount(route.text);
        if (route.draft) {
            openDraft(route.text);
            log(QStringLiteral("journal-this: url new (draft, %1 characters)").arg(characters));
            co_return std::nullopt;
        }
        log(QStringLiteral("journal-this: url new (%1 characters)").arg(characters));
        co_return saveText(route.text);
    }
    case JournalThisRoute::Kind::record: {
        auto recording = recordFromLink();
        co_await recording;
        co_return std::nullopt;
    }
    case JournalThisRoute::Kind::importFile: {
        auto importing = importLinkedFile(route.file);
        co_return co_await importing;
    }
    case JournalThisRoute::Kind::entry:
        // For this kind route.text holds the entry's id, whereas for newEntry it holds the text to
        // save.
        co_return showEntry(route.text);
    case JournalThisRoute::Kind::unknown:
        log(QStringLiteral("journal-this: ignored link (") + route.text + u')');
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<> JournalThisController::recordFromLink()
{
    const QPointer<JournalThisController> self(this);
    log(QStringLiteral("journal-this: url record"));
    auto asking =
        confirmExternalAction(L10n::string(QStringLiteral("Start a recording?")),
                              L10n::string(QStringLiteral("A link asked Journal Glimm to start recording.")));
    const bool confirmed = co_await asking;
    if (!self) {
        co_return;
    }
    if (!confirmed) {
        log(QStringLiteral("journal-this: url record declined"));
        co_return;
    }
    auto starting = startRecording();
    co_await starting;
}

// A link starts a recording only from idle: it never stops or pauses one.
QCoro::Task<> JournalThisController::startRecording()
{
    const QPointer<AppModel> model = m_model;
    // The state is read only after the user has answered, so a recording begun while the question
    // stood open is noticed here and left alone. The call below is a toggle, which is why idle has
    // to be checked first.
    if (model && model->recorderStatus().state() == RecorderStatus::State::idle) {
        auto toggling = model->toggleRecording();
        co_await toggling;
    }
}

// Works in three stages: check the file on a worker, ask the user, import. importOnWorker repeats
// the check, since the file can change or vanish while the question is open.
QCoro::Task<std::optional<QString>> JournalThisController::importLinkedFile(QString path)
{
    const QPointer<JournalThisController> self(this);
    const QString name = fileName(path);
    log(QStringLiteral("journal-this: url import ") + name);
    // Asking about a file that cannot be imported would promise what the
    // import cannot keep.
    auto checking = WorkerCall::run([path] { return importRefusal(path); });
    const std::optional<QString> refusal = co_await checking;
    if (!self) {
        co_return std::nullopt;
    }
    if (refusal) {
        log(QStringLiteral("journal-this: url import of ") + name + QStringLiteral(" refused before asking"));
        tellRefusal(*refusal);
        co_return std::nullopt;
    }
    auto asking = confirmExternalAction(
        L10n::string(QStringLiteral("Import this recording?")),
        L10n::format(QStringLiteral("A link asked Journal Glimm to import and transcribe “%@”."), name));
    const bool confirmed = co_await asking;
    if (!self) {
        co_return std::nullopt;
    }
    if (!confirmed) {
        log(QStringLiteral("journal-this: url import declined"));
        co_return std::nullopt;
    }
    auto importing = importAudio(path, std::nullopt, true);
    co_return co_await importing;
}

// Needs a live m_model, which handle has tested just before the call.
std::optional<QString> JournalThisController::showEntry(const QString& id)
{
    if (!m_model->entry(id)) {
        // Like any other link that cannot be used, it leaves the window as
        // it was.
        log(QStringLiteral("journal-this: url entry ") + id + QStringLiteral(" not found; ignored"));
        return std::nullopt;
    }
    selectAndShow(id);
    log(QStringLiteral("journal-this: url opened entry ") + id);
    return id;
}

// Needs a live m_model. Callers that have just created an entry reload the entries first, so that
// the model can know the id before it is selected.
void JournalThisController::selectAndShow(const QString& id)
{
    m_model->setShowingCalendar(false);
    m_model->setSelectedID(id);
    m_model->showMainWindow();
}

QCoro::Task<bool> JournalThisController::confirmExternalAction(QString message, QString informativeText)
{
    // With confirmation switched off the answer is yes at once, and no box is made.
    if (!m_confirmsExternalActions) {
        co_return true;
    }
    QWidget* parent = m_model ? m_model->mainWindow() : nullptr;
    // Held weakly because the main window owns the box and may be destroyed while the coroutine
    // waits for the answer.
    const QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Question);
    box->setText(message);
    box->setInformativeText(informativeText);
    QPushButton* continueButton =
        box->addButton(L10n::string(QStringLiteral("Continue")), QMessageBox::AcceptRole);
    QPushButton* cancelButton =
        box->addButton(L10n::string(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(continueButton);
    box->setEscapeButton(cancelButton);
    box->setWindowModality(Qt::WindowModal);
    MessageBoxSizing::fitTexts(*box);
    box->open();
    box->raise();
    box->activateWindow();
    NextSignal finished(box.data(), &QMessageBox::finished);
    co_await finished;
    // A box that vanished with its window counts as a refusal, so nothing starts without an
    // explicit Continue. Escape gives the same result by way of the Cancel button.
    if (!box) {
        co_return false;
    }
    // The clicked button is read while the box still exists. Deletion is deferred because the
    // coroutine may be resuming from inside the box's own finished signal.
    const bool accepted = box->clickedButton() == continueButton;
    box->deleteLater();
    co_return accepted;
}

// An alert that does not wait: the requests behind this one go on.
void JournalThisController::tellRefusal(const QString& sentence)
{
    log(QStringLiteral("journal-this: told the user: ") + sentence);
    QWidget* parent = m_model ? m_model->mainWindow() : nullptr;
    auto* box = new QMessageBox(parent);
    // Nothing keeps a pointer to the box after this method returns, so it has to delete itself on
    // closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(sentence);
    box->addButton(L10n::string(QStringLiteral("OK")), QMessageBox::AcceptRole);
    box->setWindowModality(Qt::WindowModal);
    MessageBoxSizing::fitTexts(*box);
    box->open();
}

void JournalThisController::openDraft(const QString& rawText)
{
    if (!m_model) {
        return;
    }
    const QString text = inboundText(rawText);
    const QString current = m_model->composerText();
    QString prefill;
    // What is already in the composer is kept. With "Buy milk" there and "Call home" coming in,
    // the composer opens with both, separated by an empty line; a blank text opens it unchanged,
    // and a blank composer takes the new text alone.
    if (TextUnits::isBlank(text)) {
        prefill = current;
    } else if (TextUnits::isBlank(current)) {
        prefill = text;
    } else {
        prefill = TextUnits::trimmedWhiteSpace(current).toString() + QStringLiteral("\n\n") + text;
    }
    m_model->openComposer(prefill);
}

std::optional<QString> JournalThisController::saveText(const QString& rawText)
{
    // Text from a link has not been filtered yet. Text that came through the bridge has, and a
    // second pass changes nothing in it.
    const QString text = inboundText(rawText);
    // A missing store is handled before a blank text, but the user is told only if there was
    // something to lose.
    if (!m_model || !m_model->store()) {
        log(QStringLiteral("journal-this: no journal folder; text not saved"));
        if (!TextUnits::isBlank(text)) {
            reportUnsavedText(text, L10n::string(QStringLiteral("No journal folder is open.")));
        }
        return std::nullopt;
    }
    if (TextUnits::isBlank(text)) {
        return std::nullopt;
    }
    // Refreshed first so that hasDeepSeekKey answers for the present state. Tidying needs both the
    // setting and a key; with either missing the text is saved as typed.
    m_model->refreshKeyPresence();
    const bool tidy = m_model->settings().tidyTypedEntries() && m_model->hasDeepSeekKey();
    QString id;
    try {
        id = m_model->store()
                 ->createText(text, QDateTime::currentDateTimeUtc(), tidy, EntryStore::defaultClient())
                 .id;
    } catch (...) {
        // The exception can only be read inside this handler, so its text is taken before anything
        // else is done. The unsaved text then goes to reportUnsavedText, which can put it into the
        // composer.
        const QString reason = JournalError::userText(std::current_exception());
        log(QStringLiteral("journal-this: typed entry failed: ") + reason);
        reportUnsavedText(text, reason);
        return std::nullopt;
    }
    log(QStringLiteral("journal-this: saved typed entry %1 (%2 words, tidy=%3)")
            .arg(id)
            .arg(WordCount::count(text))
            .arg(tidy ? QStringLiteral("true") : QStringLiteral("false")));
    m_model->reloadEntries();
    selectAndShow(id);
    // The same value was given to createText, so the stored entry and the step chosen here agree.
    if (tidy) {
        DoneNotifier::prepare();
        m_model->process(id);
    } else {
        m_model->requestSync(true);
    }
    return id;
}

// A text handed over from outside exists nowhere else once the sender is
// done: the user hears that it was not saved, and with a library open it
// waits in the composer.
void JournalThisController::reportUnsavedText(const QString& text, const QString& reason)
{
    DoneNotifier::post(QStringLiteral("Journal Glimm"),
                       L10n::format(QStringLiteral("The text was not saved: %@"), reason));
    if (m_model && m_model->store()) {
        openDraft(text);
    }
}

// The parameters are values because the coroutine outlives the call expression; run, for one,
// passes an element of its file list.
QCoro::Task<std::optional<QString>>
JournalThisController::importAudio(QString path, std::optional<QDateTime> createdAt, bool select)
{
    // The store of the library open now: a library switch during the copy
    // does not send the file elsewhere.
    const std::shared_ptr<EntryStore> store = m_model ? m_model->store() : nullptr;
    auto importing = importAudioInto(store, path, createdAt, select);
    co_return co_await importing;
}

QCoro::Task<std::optional<QString>> JournalThisController::importAudioInto(std::shared_ptr<EntryStore> store,
                                                                           QString path,
                                                                           std::optional<QDateTime> createdAt,
                                                                           bool select)
{
    const QPointer<JournalThisController> self(this);
    const QString name = fileName(path);
    if (!m_model || !store) {
        log(QStringLiteral("journal-this: no journal folder; ") + name + QStringLiteral(" not imported"));
        co_return std::nullopt;
    }
    // The worker gets copies and a share of the store, never this. If the controller is destroyed
    // meanwhile, the import can still finish, but the entry is neither selected nor processed from
    // here.
    auto importing =
        WorkerCall::run([store, path, createdAt] { return importOnWorker(store, path, createdAt); });
    const ImportOutcome outcome = co_await importing;
    if (!self) {
        co_return std::nullopt;
    }
    switch (outcome.kind) {
    case ImportOutcome::Kind::missing:
        log(QStringLiteral("journal-this: ") + name +
            QStringLiteral(" is missing or unreadable; not imported"));
        co_return std::nullopt;
    case ImportOutcome::Kind::notAudio:
        log(QStringLiteral("journal-this: ") + name + QStringLiteral(" is not an audio file; not imported"));
        co_return std::nullopt;
    case ImportOutcome::Kind::failed:
        log(QStringLiteral("journal-this: import of ") + name + QStringLiteral(" failed: ") + outcome.error);
        co_return std::nullopt;
    case ImportOutcome::Kind::imported:
        break;
    }
    log(QStringLiteral("journal-this: imported ") + name + QStringLiteral(" as ") + outcome.id);
    // The file is in the library by now, so its id is returned even if no model is left to show
    // it.
    if (!m_model) {
        co_return outcome.id;
    }
    m_model->reloadEntries();
    if (select) {
        selectAndShow(outcome.id);
    }
    // Every imported file is processed, including those that are not selected.
    DoneNotifier::prepare();
    m_model->process(outcome.id);
    co_return outcome.id;
}

// stat tells the kind of file, and opening it tells whether this process may read it. No content
// is read, so true says nothing about the format.
bool JournalThisController::isReadableFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    // stat follows links; only a regular file is opened at all, so a FIFO
    // or a device never holds the thread.
    if (::stat(encoded.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // Non-blocking as well, for a file swapped for a FIFO in between.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // Asks the open descriptor rather than the path, so the answer holds for the file actually
    // opened even if the name has been given to another since the first check.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular;
}

// Makes the same tests in the same order as importOnWorker, so a file accepted here is turned away
// there only if it has changed in between. The two must be kept in step.
std::optional<QString> JournalThisController::importRefusal(const QString& path)
{
    const QString name = fileName(path);
    if (!isReadableFile(path)) {
        return L10n::format(QStringLiteral("“%@” cannot be imported: the file is missing or cannot be read."),
                            name);
    }
    if (!isAudio(path) || !AudioExport::isReadable(path)) {
        return L10n::format(QStringLiteral("“%@” cannot be imported: it is not an audio recording."), name);
    }
    return std::nullopt;
}

QString JournalThisController::inboundText(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        // Only units below 0x20 can be dropped: a bell (0x07) goes, a tab (0x09) stays. Both
        // halves of a surrogate pair lie far above that bound, so characters outside the basic
        // plane remain whole.
        if (unit >= 0x20 || unit == u'\t' || TextUnits::isLineBreak(unit)) {
            kept.append(character);
        }
    }
    return kept;
}

// Content is asked first and the extension second, and either is enough. A plain text file named
// note.mp3 therefore passes by its extension; importRefusal and importOnWorker turn it away
// because they also require that the audio decodes.
bool JournalThisController::isAudio(const QString& path)
{
    const QMimeDatabase database;
    const QMimeType byContent = database.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (byContent.isValid() && !byContent.isDefault() && isAudioType(byContent)) {
        return true;
    }
    return isAudioType(database.mimeTypeForFile(path, QMimeDatabase::MatchExtension));
}

// Tries the stamp in the name, then the birth time, then the last modification, and at last the
// present moment. Some file systems report no birth time; it is then invalid and the loop moves
// on. The result is in UTC whichever source was used.
QDateTime JournalThisController::recordingDate(const QString& path)
{
    const QFileInfo info(path);
    if (const std::optional<QDateTime> named = voiceMemoNameDate(info.fileName())) {
        return *named;
    }
    for (const QDateTime& date : {info.birthTime(), info.lastModified()}) {
        if (date.isValid()) {
            return date.toUTC();
        }
    }
    return QDateTime::currentDateTimeUtc();
}

// The stamp must open the name: eight digits at indexes 0 to 7, a space at 8 and six digits at 9
// to 14, 15 characters in all. Whatever follows is ignored.
std::optional<QDateTime> JournalThisController::voiceMemoNameDate(const QString& name, const QDateTime& now)
{
    constexpr qsizetype stampLength = 15;
    constexpr qsizetype separatorIndex = 8;
    if (name.size() < stampLength) {
        return std::nullopt;
    }
    const QString stamp = name.first(stampLength);
    for (qsizetype index = 0; index < stampLength; ++index) {
        const QChar character = stamp.at(index);
        // Only the ASCII digits count, not the digits of other scripts.
        const bool fits =
            index == separatorIndex ? character == u' ' : (character >= u'0' && character <= u'9');
        if (!fits) {
            return std::nullopt;
        }
    }
    // The stamp is read as local time. Digits in the right places are not enough: 20241301 120000
    // passes the loop, but month 13 makes the result invalid.
    const QDateTime local = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd HHmmss"));
    // The allowance is 60 × 1000 = 60000 ms: a stamp 60 seconds ahead of now is accepted, one 61
    // seconds ahead is not. After a refusal recordingDate falls back to the file's own times.
    if (!local.isValid() ||
        local.toUTC().toMSecsSinceEpoch() > now.toMSecsSinceEpoch() + nameDateToleranceSeconds * 1000) {
        return std::nullopt;
    }
    return local.toUTC();
}

} // namespace jg
