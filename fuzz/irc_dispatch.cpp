// Any bytes as what a server sends: every line goes through the session's parser and event
// dispatch into the client manager's handlers and its windows. Nothing may crash.
#include "FuzzClient.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzClient fuzz;
    ClientFixture &fixture = fuzz.next();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        IrcEngine *session = fixture.client->irc();
        if (!session || !session->dispatchLine(line))
            break;
    }
    fuzz.cleanUp();
    return 0;
}
