#pragma once

#include <functional>
#include <optional>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace jg {

class EntryStore;
class RecoveryNotices;

// Turns recordings left behind in the library's recovery folder (by a crash,
// a power loss, a forced quit or a failed import) into entries. One pass looks
// at every marker once: a recording with usable audio becomes exactly one new
// entry, one that may still be growing or can be tried again is left for a
// later pass, and one without usable audio is moved with its marker into
// "unrecoverable/" and reported to the home page.
//
// A pass keeps nothing between runs: the recovery folder (and the entries an
// import made) is the whole state, and every step leaves it in a form the next
// pass handles, so a pass cut off anywhere neither loses audio nor imports a
// recording twice: nothing of a recording is deleted before an entry holding
// its audio exists, and an entry an interrupted import made is found by its
// creation time and the audio's checksum instead of being made again.
namespace RecoveryService {

struct Report {
    // One recording that cannot become an entry.
    struct Unrecoverable {
        QString id;
        QDateTime createdAt;
        std::optional<double> elapsed;
        QString folder;    // the unrecoverable/ folder that received the files
        QStringList files; // their names there, in the order they were moved
        QString reason;    // "no readable audio frames" or "no audio file"

        bool operator==(const Unrecoverable&) const = default;
    };

    QStringList recovered; // ids of the entries made, in the order they were made
    QList<Unrecoverable> unrecoverable;
    QStringList retryLater; // recording ids left in place for a later pass

    bool operator==(const Report&) const = default;
};

// What a pass reads from its surroundings. The defaults are the real thing.
struct Environment {
    // The clock the age rules are measured with; empty means the current UTC time.
    std::function<QDateTime()> now;
    // Whether the recorder holds the recording with this id right now. Asked
    // before anything is done to a recording and again right before it is
    // exported and imported, so a recording the recorder picks up while the
    // pass runs is left to it. It should also answer true while a stopped
    // recording is being saved. Called on the pass's thread.
    std::function<bool(const QString& id)> isLive;
    // Receives the recordings moved to unrecoverable/; null means
    // RecoveryNotices::shared(). Delivered on the notices' own thread.
    RecoveryNotices* notices = nullptr;
};

// One pass over `store`'s recovery folder. `skipping` names the recording the
// recorder holds at the start; it is left alone like any live recording.
// Blocks while it exports (call it off the GUI thread); never throws: every
// failure stays with its recording, and an unreadable folder gives an empty
// report. Passes over one library never overlap: a pass that finds another
// one running over the same recovery folder (through any store object of this
// process) waits for it to end, and then finds only what that one left.
Report recoverWithReport(EntryStore& store, const std::optional<QString>& skipping,
                         const Environment& environment = {});

} // namespace RecoveryService

// The recordings of this run that could not become entries, for the home
// page's notice. Lives on the GUI thread; nothing is persisted.
class RecoveryNotices : public QObject {
    Q_OBJECT

public:
    explicit RecoveryNotices(QObject* parent = nullptr);

    // The one instance the home page watches, living on the application's thread.
    static RecoveryNotices& shared();

    const QList<RecoveryService::Report::Unrecoverable>& items() const { return m_items; }

    // Appends the records whose id is not listed yet; a record is never
    // replaced, and of two with one id the first is kept.
    void add(const QList<RecoveryService::Report::Unrecoverable>& records);
    // Empties the list when the user dismisses the notice.
    void clear();

signals:
    void itemsChanged();

private:
    QList<RecoveryService::Report::Unrecoverable> m_items;
};

} // namespace jg
