#pragma once

#include "core/RateLimiter.h"

// Limits the automatic CTCP replies, so that a flood of queries cannot get the user thrown off
// the server for flooding: a bucket of Burst replies that refills by one every RefillMs.
// A query that finds the bucket empty goes unanswered.
class CtcpReplyLimiter : public RateLimiter
{
public:
    static constexpr int Burst = 4;
    static constexpr qint64 RefillMs = 2000;

    CtcpReplyLimiter() : RateLimiter(Burst, RefillMs) {}
};
