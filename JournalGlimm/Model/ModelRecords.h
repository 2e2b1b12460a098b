#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Sync/EntryOrigin.h"
#include "JournalGlimm/Sidebar/EntryFilter.h"

#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <variant>

namespace jg {

// The small records the model publishes besides entries and settings. Each is
// a plain value compared over every field, so publishing an equal record
// again tells no observer, while any difference (one in `expiresAt` alone
// included) does. None is stored on disk.

// What a re-run repeats: a new transcription (and tidying), or only the tidying.
enum class RerunMode { transcribe, tidy };

// A re-run that waits for the user's confirmation.
struct PendingRerun {
    QString id;
    RerunMode mode = RerunMode::transcribe;
    std::optional<QString> languageHint;

    bool operator==(const PendingRerun&) const = default;
};

// An entry's texts as they were before a re-run, so the re-run can be undone.
struct RerunUndo {
    QString id;
    RerunMode mode = RerunMode::transcribe;
    QString title;
    std::optional<QString> tidy;
    QString raw;
    // Who transcribed `raw`: a re-transcription replaces both together.
    std::optional<QString> provider;
    QStringList tags;
    std::optional<QString> summary;
    std::optional<QString> mood;
    std::optional<QString> language;
    QDateTime expiresAt;

    bool operator==(const RerunUndo&) const = default;

    // The entry's fields before a re-run of `mode`. It expires in the distant
    // future until the re-run has finished and the undo is offered.
    static RerunUndo snapshot(const Entry& entry, RerunMode mode);
};

// A delete that can still be undone.
struct DeleteUndo {
    // How long a delete can be undone.
    static constexpr int undoSeconds = 10;

    QString id;
    QString title;
    QDateTime expiresAt;

    bool operator==(const DeleteUndo&) const = default;

    // The offer for `entry` deleted at `deletedAt`: its title trimmed, or its
    // fallback title when that is blank (never an empty text), expiring
    // `undoSeconds` later.
    static DeleteUndo make(const Entry& entry, const QDateTime& deletedAt);
};

// How far a whole-journal export has come: `completed` of `total` entries.
struct JournalExportProgress {
    int completed = 0;
    int total = 0;

    bool operator==(const JournalExportProgress&) const = default;
};

// Where the export of the whole journal stands: writing, finished (how many
// entries into which folder) or failed (the user-facing message).
struct JournalExportState {
    struct Running {
        JournalExportProgress progress;
        bool operator==(const Running&) const = default;
    };
    struct Finished {
        int entries = 0;
        QString folder;
        bool operator==(const Finished&) const = default;
    };
    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Running, Finished, Failed> value;

    static JournalExportState running(int completed, int total) { return {Running{{completed, total}}}; }
    static JournalExportState finished(int entries, const QString& folder)
    {
        return {Finished{entries, folder}};
    }
    static JournalExportState failed(const QString& message) { return {Failed{message}}; }

    bool operator==(const JournalExportState&) const = default;
};

// A one-off notice about one entry, shown by the entry's page.
struct ActionNotice {
    QString id;
    QString message;

    bool operator==(const ActionNotice&) const = default;
};

// What became of a save of the entry page's text, checked against the
// texts the editor started from.
struct BodySave {
    enum class Outcome {
        // Nothing written: the model is gone, the entry is missing or the
        // write failed (the model reports that).
        failed,
        // Nothing written: the stored text already reads as the draft.
        unchanged,
        saved,
        // Nothing written: the stored texts are no longer the ones the
        // editor started from (a sync or another writer replaced them).
        movedOn,
    };
    Outcome outcome = Outcome::failed;
    // The entry as stored now, except after a failure.
    std::optional<Entry> stored;

    bool operator==(const BodySave&) const = default;
};

// A find (or find-and-replace) request for one entry's body editor. The
// serial rises with every request of the run, so asking twice for the same
// entry is still a change.
struct EntryFindRequest {
    // An editor of the entry tries this many times, this far apart, to open
    // its find bar; a request nobody answered by then is dropped.
    static constexpr int answerTries = 40;
    static constexpr double answerPauseSeconds = 0.05;

    QString id;
    bool replace = false;
    int serial = 0;

    bool operator==(const EntryFindRequest&) const = default;
};

} // namespace jg
