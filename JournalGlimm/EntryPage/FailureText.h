#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/Account/AccountNotice.h"

#include <optional>
#include <QString>

namespace jg {

// The sentences of the entry page's failure and sign-in cards, from the
// entry's stored pipeline state. Pure; GUI thread (they read the interface
// language).
namespace FailureText {

struct Failure {
    QString message;
    // A key is missing or was refused: Settings can fix it.
    bool needsSettings = false;

    bool operator==(const Failure&) const = default;
};

// What the sign-in card says and what its button does.
struct Waiting {
    PlanBlock block = PlanBlock::signedOut;
    QString message;
    QString button;
    // Always the hold itself.
    PlanBlock action = PlanBlock::signedOut;
    // The user's own keys are chosen and one is missing: the card asks for
    // the key, and its button opens Settings where keys are entered rather
    // than the account.
    bool asksForKey = false;

    bool operator==(const Waiting&) const = default;
};

// Why the failed entry did not become text. A missing key is named by its
// own sentence whichever stage failed; a lost connection (not a time-out)
// reassures that the entry is safe; anything else is the human sentence of
// the stored error, naming DeepSeek when tidying failed and ElevenLabs
// otherwise.
Failure describe(const Entry& entry);

// The card of an entry held for the account; none for any other entry (done
// and failed entries never are held). `notice` is the account notice that
// applies now (AccountNotice::applying), the one the home page shows too:
// when it asks for a key, so does the card, in the same words; otherwise
// the card asks to sign in, as the entry's hold says.
std::optional<Waiting> waiting(const std::optional<Entry>& entry,
                               std::optional<AccountNotice::Kind> notice = std::nullopt);

} // namespace FailureText

} // namespace jg
