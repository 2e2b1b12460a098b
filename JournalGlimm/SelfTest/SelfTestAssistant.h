#pragma once

#include "JournalCore/Ask/JournalAssistant.h"
#include "JournalGlimm/Foundation/ModelClock.h"

#include <memory>

namespace jg {

// A canned assistant for the self-test mode: Ask and the weekly reflections
// run end to end with no network, no key and no account. Every reply is
// made from its arguments alone, in fixed sentences, after `delay` seconds
// that stand for the time a real service takes. The Ask answer cites the
// first two sources as "[#1]" and "[#2]" and goes through the real reply
// parser, so the application's citation mapping is what a test sees; it is
// Indonesian when the question is.
//
// Holds no state beyond its delay; any thread, several requests at once.
class SelfTestAssistant final : public JournalAssistant {
public:
    explicit SelfTestAssistant(double delay, std::shared_ptr<ModelClock> clock = ModelClock::system());

    double delay() const { return m_delay; }

    // Throws JournalError::cancelled, and answers nothing, when `stop` is
    // requested during the wait.
    AskAnswer answer(const QString& question, const AskContext& context,
                     const std::optional<QString>& language, std::stop_token stop) override;
    Reflection reflect(const ReflectionInput& input, std::stop_token stop) override;

    // The raw reply before parsing: the language follows the question.
    static QString replyText(const QString& question, const AskContext& context);
    // The reflection of `input`, written at `now`.
    static Reflection reflection(const ReflectionInput& input, const QDateTime& now);

private:
    double m_delay;
    std::shared_ptr<ModelClock> m_clock;
};

} // namespace jg
