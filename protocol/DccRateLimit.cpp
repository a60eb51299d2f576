#include "protocol/DccRateLimit.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 LargestQuantum = 16 * 1024;
constexpr qint64 SmallestCapacity = 512;
} // namespace

DccRateLimit::DccRateLimit()
{
    m_clock.start();
}

void DccRateLimit::setBytesPerSecond(qint64 rate)
{
    rate = std::max<qint64>(rate, 0);
    if (rate == m_rate)
        return;
    m_rate = rate;
    m_tokens = double(capacity());
    m_lastMs = m_clock.elapsed();
}

qint64 DccRateLimit::capacity() const
{
    return std::max(m_rate / 10, SmallestCapacity);
}

qint64 DccRateLimit::quantum() const
{
    return std::min(capacity(), LargestQuantum);
}

void DccRateLimit::refill()
{
    const qint64 now = m_clock.elapsed();
    m_tokens = std::min(double(capacity()), m_tokens + double(now - m_lastMs) * double(m_rate) / 1000.0);
    m_lastMs = now;
}

qint64 DccRateLimit::take(qint64 wanted)
{
    if (!isLimited() || wanted <= 0)
        return std::max<qint64>(wanted, 0);
    refill();
    if (m_tokens < double(std::min(wanted, quantum())))
        return 0;
    const qint64 granted = std::min(wanted, qint64(m_tokens));
    m_tokens -= double(granted);
    return granted;
}

int DccRateLimit::msUntilAvailable(qint64 wanted)
{
    if (!isLimited())
        return 1;
    refill();
    const double missing = double(std::min(std::max<qint64>(wanted, 1), quantum())) - m_tokens;
    return std::max(1, int(std::ceil(missing * 1000.0 / double(m_rate))));
}
