#pragma once

#include <QtGlobal>

#include <functional>

// A bucket of `burst` uses that refills by one every `refillMs`: what a flood may get at once,
// and then at what rate. A use that finds the bucket empty is refused.
class RateLimiter
{
public:
    RateLimiter(int burst, qint64 refillMs);

    // True (and one use taken) when the bucket is not empty.
    bool tryTake();
    // Milliseconds of a monotonic clock; tests replace it. Refills the bucket.
    void setClock(std::function<qint64()> nowMs);

private:
    void refill();

    int m_burst;
    qint64 m_refillMs;
    std::function<qint64()> m_now;
    qint64 m_lastRefill = 0;
    int m_tokens;
};
