#pragma once

#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace jg {

class AppModel;
class JournalThisBridge;
class PreferencesStore;

// Inbound capture: "journalglimm:" links, text and audio files handed over
// by the desktop, each turned into an entry, a draft, a recording or a shown
// entry. One for the process, made with the model over the standard
// preferences; AppModel::start() hands it the model. Requests that arrive
// before the first start wait for it; after it they run one at a time in
// arrival order. GUI thread only.
class JournalThisController final : public QObject {
    Q_OBJECT

public:
    explicit JournalThisController(std::shared_ptr<PreferencesStore> defaults, QObject* parent = nullptr);
    ~JournalThisController() override;

    // Called by every AppModel::start(); only the first replays what waited.
    void start(AppModel* model);

    JournalThisBridge& bridge() const { return *m_bridge; }

    // Whether record and import links ask first. Only the self-test clears it.
    bool confirmsExternalActions() const { return m_confirmsExternalActions; }
    void setConfirmsExternalActions(bool value) { m_confirmsExternalActions = value; }

    // A link arrived: handled in turn once started, else kept until then.
    void receive(const QString& link);
    // Shared text and audio files from the desktop, in turn like links.
    void receiveText(const QString& text);
    void receiveRecordings(const QStringList& files);

    // Parses one link and acts on it; the id of the entry written, imported
    // or shown, else none.
    QCoro::Task<std::optional<QString>> handle(QString link);
    // Asks the user whether a link may go ahead (window-modal, "Continue"
    // the default, Escape cancels); yes without asking when confirmations
    // are off.
    QCoro::Task<bool> confirmExternalAction(QString message, QString informativeText);
    // Opens the composer with the text added to what it holds.
    void openDraft(const QString& text);
    // Writes a typed entry; its id, or none when none was written. A text
    // that could not be written is never dropped silently: the user is told,
    // and with a library open it waits in the composer.
    std::optional<QString> saveText(const QString& text);
    // Copies an audio file into the library as a new voice entry (the file
    // stays where it is) and starts its processing. Dated `createdAt`, else
    // recordingDate(); with `select` the entry is selected and shown.
    QCoro::Task<std::optional<QString>> importAudio(QString path, std::optional<QDateTime> createdAt,
                                                    bool select);

    // The date a recording was made: its voice-memo name's, else the file's
    // birth time, else its modification time, else now.
    static QDateTime recordingDate(const QString& path);
    // The local time a voice-memo name ("20240501 101530 Walk.m4a") carries;
    // none for another name or a time more than a minute after `now`.
    static std::optional<QDateTime> voiceMemoNameDate(const QString& name,
                                                      const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Whether the file is audio, by its content, else by its name.
    static bool isAudio(const QString& path);
    // Whether the path names a regular file (links followed) that opens for
    // reading. Never blocks on a FIFO or a device; call it off the GUI thread.
    static bool isReadableFile(const QString& path);

    // Nothing waits and nothing runs.
    bool isIdle() const { return m_pending.isEmpty() && !m_draining; }

signals:
    // A queued request finished (tests and the self-test wait on it).
    void requestFinished();

private:
    struct Request {
        enum class Kind { link, text, recordings };
        Kind kind;
        QString text;
        QStringList files;
    };

    void installLinkHook();
    void enqueue(Request request);
    QCoro::Task<> drain();
    QCoro::Task<> run(Request request);
    QCoro::Task<> waitForLibrary();
    QCoro::Task<> recordFromLink();
    QCoro::Task<> startRecording();
    QCoro::Task<std::optional<QString>> importLinkedFile(QString path);
    std::optional<QString> showEntry(const QString& id);
    void selectAndShow(const QString& id);
    void reportUnsavedText(const QString& text, const QString& reason);

    bool m_confirmsExternalActions = true;
    QPointer<AppModel> m_model;
    std::shared_ptr<PreferencesStore> m_defaults;
    JournalThisBridge* m_bridge;
    bool m_started = false;
    bool m_draining = false;
    QList<Request> m_pending;
};

} // namespace jg
