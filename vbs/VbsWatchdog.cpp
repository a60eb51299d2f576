#include "vbs/VbsWatchdog.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vbs::watchdog {

namespace {

struct Armed {
    std::atomic<bool> *flag;
    Clock::time_point deadline;
};

// Started on first use and never destroyed: engines may still disarm while the process exits.
class Watchdog {
public:
    Watchdog() { std::thread([this] { run(); }).detach(); }

    void arm(std::atomic<bool> *flag, Clock::time_point deadline)
    {
        {
            std::lock_guard lock(m_mutex);
            removeLocked(flag);
            m_armed.push_back({flag, deadline});
        }
        m_wake.notify_one();
    }

    void disarm(std::atomic<bool> *flag)
    {
        std::lock_guard lock(m_mutex);
        removeLocked(flag);
    }

private:
    void removeLocked(std::atomic<bool> *flag)
    {
        std::erase_if(m_armed, [flag](const Armed &a) { return a.flag == flag; });
    }

    [[noreturn]] void run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            if (m_armed.empty()) {
                m_wake.wait(lock);
                continue;
            }
            Clock::time_point earliest = Clock::time_point::max();
            for (const Armed &a : m_armed)
                earliest = std::min(earliest, a.deadline);
            m_wake.wait_until(lock, earliest);
            const Clock::time_point now = Clock::now();
            std::erase_if(m_armed, [now](const Armed &a) {
                if (a.deadline > now)
                    return false;
                a.flag->store(true, std::memory_order_relaxed);
                return true;
            });
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Armed> m_armed;
};

Watchdog &instance()
{
    static Watchdog *const dog = new Watchdog;
    return *dog;
}

} // namespace

void arm(std::atomic<bool> *flag, Clock::time_point deadline) { instance().arm(flag, deadline); }

void disarm(std::atomic<bool> *flag) { instance().disarm(flag); }

} // namespace vbs::watchdog
