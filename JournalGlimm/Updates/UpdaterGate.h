#pragma once

#include "Platform/Updates/Updater.h"

#include <optional>

namespace jg {

// The updater's delegate, asked before every check: it refuses them all
// while `blockChecks` is set (the updates self-test).
class UpdaterGate final {
public:
    bool blockChecks() const { return m_blockChecks; }
    void setBlockChecks(bool block) { m_blockChecks = block; }

    // None: the check may run. Otherwise the refusal, whatever the kind.
    std::optional<UpdateCheckRefusal> mayPerformCheck(UpdateCheckKind kind) const;

    // Domain "JournalGlimm.Updates", code 1, "Update checks are paused by a self-test.".
    static UpdateCheckRefusal refusal();

private:
    bool m_blockChecks = false;
};

} // namespace jg
