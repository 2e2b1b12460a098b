/*
 * Each operation ignores its arguments and the stop token and throws the plan error built from the
 * block given at construction, so callers handle an exception and never receive a partial or empty
 * result.
 */
#include "JournalGlimm/Account/BlockedAI.h"

namespace jg {

TranscriptionResult BlockedAI::transcribe(const QString&, const std::optional<QString>&, std::stop_token)
{
    throw JournalError::plan(m_block);
}

Refinement BlockedAI::refine(const QString&, const std::optional<QString>&, const QDateTime&, std::stop_token)
{
    throw JournalError::plan(m_block);
}

Refinement BlockedAI::refine(const RefineRequest&, std::stop_token)
{
    throw JournalError::plan(m_block);
}

AskAnswer BlockedAI::answer(const QString&, const AskContext&, const std::optional<QString>&, std::stop_token)
{
    throw JournalError::plan(m_block);
}

Reflection BlockedAI::reflect(const ReflectionInput&, std::stop_token)
{
    throw JournalError::plan(m_block);
}

} // namespace jg
