#pragma once

#include "JournalCore/Ask/AskAnswer.h"
#include "JournalCore/Ask/AskContext.h"
#include "JournalCore/Reflections/Reflection.h"
#include "JournalCore/Reflections/ReflectionInput.h"

#include <optional>
#include <QString>
#include <stop_token>

namespace jg {

// The language-model assistant: answers a question from the entries
// retrieval chose, and writes the reflection on one week. Which assistant
// serves (own key, the product's proxy, or one that refuses while the
// account is needed) is the AI routing's choice.
//
// Blocking calls for worker threads, like the pipeline's service contracts:
// a stop request on the token cancels the call (JournalError::cancelled).
// Implementations may be called from several threads at once.
class JournalAssistant {
public:
    virtual ~JournalAssistant() = default;

    // `language` is the author's usual language code, when known.
    virtual AskAnswer answer(const QString& question, const AskContext& context,
                             const std::optional<QString>& language, std::stop_token stop) = 0;
    virtual Reflection reflect(const ReflectionInput& input, std::stop_token stop) = 0;
};

} // namespace jg
