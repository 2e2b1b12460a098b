#pragma once

#include <optional>
#include <QString>

namespace jg {

// Which of the account's notices applies, for every place that tells the
// user why recordings do not become text: the home page's card and the page
// of an entry held for the account. One rule, so the two never ask for
// different things in the same state.
namespace AccountNotice {

enum class Kind { signIn, elevenLabsKey, deepSeekKey };

// What the rule reads.
struct Inputs {
    // The user chose their own service keys over the account.
    bool useOwnKeys = false;
    bool hasElevenLabsKey = false;
    bool hasDeepSeekKey = false;
    bool isSignedIn = false;

    bool operator==(const Inputs&) const = default;
};

// With the user's own keys chosen, the first missing key, speech before
// text; with the account, sign-in while not signed in (a code sent but not
// yet verified included). None when nothing is missing.
std::optional<Kind> applying(const Inputs& inputs);

// The notice's sentence in the interface language.
QString message(Kind kind);

} // namespace AccountNotice

} // namespace jg
