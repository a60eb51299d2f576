#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// A limit of bytes per second shared by the transfers of one direction (a token bucket): a
// transfer takes what it may move now and, when that is nothing, waits on a timer of its own
// for the time the limit names, so that the event loop never stalls. The bucket holds a tenth
// of a second's bytes, so that no burst goes much beyond the rate.
class DccRateLimit
{
public:
    DccRateLimit();

    // 0 or less: no limit.
    void setBytesPerSecond(qint64 rate);
    qint64 bytesPerSecond() const { return m_rate; }
    bool isLimited() const { return m_rate > 0; }

    // Up to `wanted` bytes that may move now, taken from the allowance; all of them without a
    // limit. Nothing until a worthwhile piece (a quantum, or all that is wanted) is allowed.
    qint64 take(qint64 wanted);
    // Milliseconds until take(wanted) gives something (at least 1).
    int msUntilAvailable(qint64 wanted);

private:
    void refill();
    qint64 capacity() const;
    qint64 quantum() const;

    qint64 m_rate = 0;
    double m_tokens = 0;
    qint64 m_lastMs = 0;
    QElapsedTimer m_clock;
};
