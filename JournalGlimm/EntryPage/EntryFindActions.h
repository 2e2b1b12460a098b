#pragma once

#include <functional>

class QObject;

namespace jg {

// What the in-entry find commands ask of the application model, which alone
// knows when a find can start (the lock, the pages and sheets that cover the
// entry, the selected entry's state).
struct EntryFindActions {
    // Whether a find can start in the selected entry now.
    std::function<bool()> canFind;
    // Asks the selected entry's editor to open its find bar (with `replace`,
    // the replace row too).
    std::function<void(bool replace)> find;
    // Calls `handler` while `context` lives whenever what `canFind` answers
    // may have changed.
    std::function<void(QObject* context, std::function<void()> handler)> followCanFind;
};

} // namespace jg
