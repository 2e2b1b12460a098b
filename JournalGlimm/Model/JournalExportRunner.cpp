#include "JournalGlimm/Model/JournalExportRunner.h"

#include "JournalCore/Export/JournalExport.h"
#include "JournalCore/Library/EntryStore.h"

namespace jg {

namespace {

class ExporterRunner final : public JournalExportRunner {
public:
    Outcome run(const Request& request, const ProgressHandler& progress, std::stop_token stop) override
    {
        const JournalExport::Report report = JournalExport::exportJournal(
            *request.store, request.destination, request.layout, request.includeAudio,
            request.includeAttachments, request.localeId, request.timeZone, request.now,
            [&progress](const JournalExport::Progress& reached) {
                if (progress) {
                    progress({int(reached.completed), int(reached.total)});
                }
            },
            std::move(stop));
        return {report.folder, report.entries, report.files, report.bytes, report.audioFiles};
    }
};

} // namespace

std::shared_ptr<JournalExportRunner> JournalExportRunner::standard()
{
    return std::make_shared<ExporterRunner>();
}

} // namespace jg
