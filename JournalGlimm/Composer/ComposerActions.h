#pragma once

#include <functional>

namespace jg {

// What the composer sheet asks of the application model. The sheet holds no
// entry data of its own: it reads and writes the composer's state and leaves
// saving, cancelling and discarding to these operations, which close the
// sheet by clearing `showingComposer`.
struct ComposerActions {
    // Saves the text as a new entry; the model decides whether to tidy it.
    std::function<void()> save;
    // Closes at once when nothing was written; otherwise keeps the draft on
    // disk and raises the discard question (`composerConfirmingDiscard`).
    std::function<void()> requestCancel;
    // Closes the sheet and drops the text and the draft.
    std::function<void()> discard;

    // Whether the model shows the composer; the sheet is open exactly while
    // it does.
    std::function<bool()> showingComposer;
    // Whether a DeepSeek key is present; without one nothing is tidied.
    std::function<bool()> hasDeepSeekKey;
};

} // namespace jg
