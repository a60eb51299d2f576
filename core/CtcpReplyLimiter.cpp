#include "core/CtcpReplyLimiter.h"

#include <QElapsedTimer>

#include <memory>

CtcpReplyLimiter::CtcpReplyLimiter()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    setClock([timer] { return timer->elapsed(); });
}

void CtcpReplyLimiter::setClock(std::function<qint64()> nowMs)
{
    m_now = std::move(nowMs);
    m_lastRefill = m_now();
    m_tokens = Burst;
}

bool CtcpReplyLimiter::tryTake()
{
    refill();
    if (m_tokens == 0)
        return false;
    --m_tokens;
    return true;
}

void CtcpReplyLimiter::refill()
{
    const qint64 now = m_now();
    const qint64 earned = (now - m_lastRefill) / RefillMs;
    if (earned <= 0)
        return;
    m_tokens = int(qMin<qint64>(Burst, m_tokens + earned));
    m_lastRefill += earned * RefillMs;
    if (m_tokens == Burst)
        m_lastRefill = now;   // a full bucket saves nothing up
}
