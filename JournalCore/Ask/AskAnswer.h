#pragma once

namespace jg {

// The assistant's answer to one Ask question with the entries it cites. Its
// fields come with the answer's parsing.
struct AskAnswer {
    bool operator==(const AskAnswer&) const = default;
};

} // namespace jg
