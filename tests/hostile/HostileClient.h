#pragma once
// What the whole-client hostile cases share: the client connected to a fake server, a PING
// that shows the client still reads and answers, counting what it sent, and its memory.

#include "E2eFixture.h"
#include "tests/support/FakeIrcServer.h"
#include "tests/support/ProcessMemory.h"

#include <QString>

namespace Hostile {

// The client connected to the fake server with "/server" typed in the console; welcomed unless
// the case plays the registration itself.
inline bool connectClient(E2eFixture &fixture, FakeIrcServer &fake, bool welcome = true)
{
    if (!fake.isListening())
        return false;
    E2eFixture::type(fixture.consoleInput(), QStringLiteral("/server 127.0.0.1 %1").arg(fake.port()));
    if (!fake.waitForClient() || !fake.waitForReceived("USER "))
        return false;
    if (!welcome)
        return true;
    fake.send(":fake.server 001 tester :Welcome to the Internet Relay Network tester\r\n");
    return E2eFixture::waitForText(fixture.consoleText(), QStringLiteral("Welcome to the Internet Relay Network"));
}

// The client still reads and answers: a server PING gets its PONG.
inline bool answersPing(FakeIrcServer &fake, const QByteArray &token, int timeoutMs = 30000)
{
    fake.send("PING :" + token + "\r\n");
    return fake.waitForReceived("PONG :" + token + "\r\n", timeoutMs);
}

inline int linesStartingWith(const QByteArray &received, const QByteArray &start)
{
    int count = 0;
    for (const QByteArray &line : received.split('\n'))
        count += line.startsWith(start) ? 1 : 0;
    return count;
}

// The process's peak resident memory from start() on, above what it held then. Under
// AddressSanitizer memory is not the program's own (shadow, freed blocks kept aside): bounds
// are not meaningful there.
class MemoryWatch
{
public:
#ifdef __SANITIZE_ADDRESS__
    static constexpr bool Meaningful = false;
#else
    static constexpr bool Meaningful = true;
#endif
    void start()
    {
        ResetPeakMemory();
        m_before = ProcessStatusKb("VmRSS:");
    }
    double peakGrowthMb() const { return (ProcessStatusKb("VmHWM:") - m_before) / 1024.0; }
    double growthMb() const { return (ProcessStatusKb("VmRSS:") - m_before) / 1024.0; }

private:
    double m_before = 0;
};

} // namespace Hostile
