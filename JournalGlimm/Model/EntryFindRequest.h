#pragma once

#include <QString>

namespace jg {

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
