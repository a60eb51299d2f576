// The memory budget of scripts: what the values of this thread's engines hold (strings, array
// elements, dictionary entries, class instances), counted as they are made and let go, and checked
// against the budget of the engine running before anything large is made.
#pragma once

#include <QtGlobal>

namespace vbs::memory {

// Bytes held now by the values of this thread's engines.
inline constinit thread_local qint64 t_used = 0;
// The budget of the engine running on this thread, 0 when none runs or it has none.
inline constinit thread_local qint64 t_limit = 0;

// What the allocator adds to each block it hands out, and the header of a string's block.
constexpr qint64 BlockOverhead = 16;
constexpr qint64 StringOverhead = BlockOverhead + 16;

inline void add(qint64 bytes) noexcept { t_used += bytes; }
inline void sub(qint64 bytes) noexcept { t_used -= bytes; }

// Throws ScriptStopped with "Out of memory" (7).
[[noreturn]] void overBudget();

// Stops the running script with "Out of memory" when `more` bytes would take it past its budget.
inline void reserve(qint64 more)
{
    if (t_limit > 0 && t_used + more > t_limit) [[unlikely]]
        overBudget();
}

// An amount an object holds for as long as it lives.
class Charge {
public:
    Charge() = default;
    Charge(const Charge &) = delete;
    Charge &operator=(const Charge &) = delete;
    ~Charge() { sub(m_bytes); }
    void set(qint64 bytes) noexcept
    {
        add(bytes - m_bytes);
        m_bytes = bytes;
    }

private:
    qint64 m_bytes = 0;
};

} // namespace vbs::memory
