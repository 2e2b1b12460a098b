#pragma once

#include "JournalCore/Export/ExportLayout.h"
#include "JournalGlimm/Model/ModelRecords.h"

#include <functional>
#include <memory>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <stop_token>

namespace jg {

class EntryStore;

// How the model runs a whole-journal export: the journal exporter on the
// calling worker thread. A seam of its own, so a test can hold an export
// and report progress when it chooses.
class JournalExportRunner {
public:
    // One export as the model asks for it.
    struct Request {
        std::shared_ptr<EntryStore> store;
        QString destination;
        ExportLayout layout = ExportLayout::perEntry;
        bool includeAudio = false;
        bool includeAttachments = true;
        QString localeId;
        QTimeZone timeZone;
        QDateTime now;
    };

    // What a finished export wrote, as far as the model reports it.
    struct Outcome {
        QString folder;
        qint64 entries = 0;
        qint64 files = 0;
        qint64 bytes = 0;
        // The audio copies among `files`.
        qint64 audioFiles = 0;

        bool operator==(const Outcome&) const = default;
    };

    using ProgressHandler = std::function<void(const JournalExportProgress&)>;

    virtual ~JournalExportRunner() = default;

    // Blocking: writes the export and returns what it wrote, or throws.
    // `progress` may be called on any thread.
    virtual Outcome run(const Request& request, const ProgressHandler& progress, std::stop_token stop) = 0;

    // The journal exporter itself.
    static std::shared_ptr<JournalExportRunner> standard();
};

} // namespace jg
