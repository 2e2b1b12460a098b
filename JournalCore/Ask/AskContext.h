#pragma once

namespace jg {

// What retrieval chose from the journal to answer one Ask question. The
// assistant contract only hands it on; its fields come with retrieval.
struct AskContext {
    bool operator==(const AskContext&) const = default;
};

} // namespace jg
