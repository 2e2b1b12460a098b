#pragma once

#include "JournalCore/Ask/JournalAssistant.h"
#include "JournalCore/Support/JournalError.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <QList>
#include <QString>

namespace jg::test {

// An assistant that holds every answer until the test releases it; then it
// answers "Answered: <question>" citing the first source, or throws
// `failure` when one is set.
class LatchedAssistant : public JournalAssistant {
public:
    struct Call {
        QString question;
        AskContext context;
        std::optional<QString> language;
    };

    AskAnswer answer(const QString& question, const AskContext& context,
                     const std::optional<QString>& language, std::stop_token stop) override
    {
        std::unique_lock lock(m_mutex);
        m_calls.append({question, context, language});
        m_changed.notify_all();
        m_changed.wait(lock, stop, [this] { return m_open > 0; });
        if (stop.stop_requested()) {
            throw JournalError::cancelled();
        }
        --m_open;
        if (failure) {
            throw *failure;
        }
        return {QStringLiteral("Answered: ") + question, context.entryIDs().mid(0, 1), context.entryIDs()};
    }

    Reflection reflect(const ReflectionInput&, std::stop_token) override
    {
        throw JournalError::invalidResponse(QStringLiteral("not used"));
    }

    // Lets one waiting (or the next) answer through.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        ++m_open;
        m_changed.notify_all();
    }
    // Lets every answer through from now on.
    void releaseAll()
    {
        const std::lock_guard lock(m_mutex);
        m_open = 1'000'000;
        m_changed.notify_all();
    }
    QList<Call> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

    std::optional<JournalError> failure;

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    QList<Call> m_calls;
    int m_open = 0;
};

} // namespace jg::test
