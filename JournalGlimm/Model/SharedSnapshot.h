#pragma once

#include <mutex>
#include <utility>

namespace jg {

// A value one thread keeps up to date and others read while it may change:
// every read gives a whole copy of the latest value.
template <class Value> class SharedSnapshot {
public:
    void set(Value value)
    {
        const std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

    Value get() const
    {
        const std::lock_guard lock(m_mutex);
        return m_value;
    }

private:
    mutable std::mutex m_mutex;
    Value m_value{};
};

} // namespace jg
