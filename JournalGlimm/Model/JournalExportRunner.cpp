#include "JournalGlimm/Model/JournalExportRunner.h"

#include "JournalCore/Support/JournalError.h"

namespace jg {

namespace {

// Stands in until the journal exporter's staged build is part of the core:
// every export fails with a clear message and writes nothing.
class UnavailableExportRunner final : public JournalExportRunner {
public:
    Outcome run(const Request&, const ProgressHandler&, std::stop_token) override
    {
        throw JournalError::storage(QStringLiteral("the journal exporter is not part of this build"));
    }
};

} // namespace

std::shared_ptr<JournalExportRunner> JournalExportRunner::standard()
{
    return std::make_shared<UnavailableExportRunner>();
}

} // namespace jg
