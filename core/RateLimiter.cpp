#include "core/RateLimiter.h"

#include <QElapsedTimer>

#include <memory>

RateLimiter::RateLimiter(int burst, qint64 refillMs) : m_burst(qMax(1, burst)), m_refillMs(qMax<qint64>(1, refillMs)), m_tokens(m_burst)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    setClock([timer] { return timer->elapsed(); });
}

void RateLimiter::setClock(std::function<qint64()> nowMs)
{
    m_now = std::move(nowMs);
    m_lastRefill = m_now();
    m_tokens = m_burst;
}

bool RateLimiter::tryTake()
{
    refill();
    if (m_tokens == 0)
        return false;
    --m_tokens;
    return true;
}

void RateLimiter::refill()
{
    const qint64 now = m_now();
    const qint64 earned = (now - m_lastRefill) / m_refillMs;
    if (earned <= 0)
        return;
    m_tokens = int(qMin<qint64>(m_burst, m_tokens + earned));
    m_lastRefill += earned * m_refillMs;
    if (m_tokens == m_burst)
        m_lastRefill = now;   // a full bucket saves nothing up
}
