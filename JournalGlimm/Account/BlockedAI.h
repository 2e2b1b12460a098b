#pragma once

#include "JournalCore/Ask/JournalAssistant.h"
#include "JournalCore/Pipeline/ServiceContracts.h"
#include "JournalCore/Support/JournalError.h"

namespace jg {

// The AI client of a user who is neither signed in nor using own keys: every
// operation fails at once with JournalError::plan(block) and nothing leaves
// the computer. The pipeline keeps such an entry waiting for the account
// without counting a try.
class BlockedAI final : public Transcriber, public TextRefiner, public JournalAssistant {
public:
    explicit BlockedAI(PlanBlock block) : m_block(block) {}

    PlanBlock block() const { return m_block; }

    TranscriptionResult transcribe(const QString& audioURL, const std::optional<QString>& languageHint,
                                   std::stop_token stop) override;
    Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                      const QDateTime& recordedAt, std::stop_token stop) override;
    Refinement refine(const RefineRequest& request, std::stop_token stop) override;
    AskAnswer answer(const QString& question, const AskContext& context,
                     const std::optional<QString>& language, std::stop_token stop) override;
    Reflection reflect(const ReflectionInput& input, std::stop_token stop) override;

private:
    PlanBlock m_block;
};

} // namespace jg
