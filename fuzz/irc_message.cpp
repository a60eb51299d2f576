// Any byte string as a server line: the parser must take it apart without crashing.
#include "protocol/IrcMessage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    const IrcMessage message = IrcMessage::parse(line);
    (void)message.numeric();
    (void)IrcMessage::nickOf(message.prefix);
    return 0;
}
