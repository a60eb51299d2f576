#pragma once

#include <QtGlobal>

#include <functional>

// Limits the automatic CTCP replies, so that a flood of queries cannot get the user thrown off
// the server for flooding: a bucket of Burst replies that refills by one every RefillMs.
// A query that finds the bucket empty goes unanswered.
class CtcpReplyLimiter
{
public:
    static constexpr int Burst = 4;
    static constexpr qint64 RefillMs = 2000;

    CtcpReplyLimiter();

    // True (and one reply used up) when a reply may be sent now.
    bool tryTake();
    // Milliseconds of a monotonic clock; tests replace it.
    void setClock(std::function<qint64()> nowMs);

private:
    void refill();

    std::function<qint64()> m_now;
    qint64 m_lastRefill = 0;
    int m_tokens = Burst;
};
