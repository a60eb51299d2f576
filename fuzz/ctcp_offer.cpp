// Any CTCP queries and DCC offers as the session reports them: the automatic answers, the
// offer parser, the name checks and the questions (answered Yes or No by the input) must
// never crash. Input: the first byte's bits answer the questions in turn; then one query per
// line as "nick<TAB>command<TAB>extras".
#include "FuzzClient.h"

#include "core/DccOffer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzClient fuzz;
    if (size == 0)
        return 0;
    ClientFixture &fixture = fuzz.next();
    int answers = data[0];
    bool loopbackOffer = false;
    // Yes only to offers on loopback: fuzzed addresses must not make connections elsewhere.
    fixture.windows.answer = [&](const QString &) {
        const bool yes = (answers & 1) && loopbackOffer;
        answers >>= 1;
        return yes;
    };
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        const QString nick = parts.value(0), command = parts.value(1), extras = parts.mid(2).join(QLatin1Char('\t'));
        const std::optional<DccOffer> offer = DccOffer::parse(nick, extras);
        loopbackOffer = offer && offer->address.startsWith(QLatin1String("127."));
        if (offer && offer->kind == DccOffer::Kind::Send)
            (void)SafeReceivedFileName(offer->fileName);
        fixture.client->handleCtcp(nick, command, extras);
    }
    fixture.windows.answer = nullptr;
    fuzz.cleanUp();
    return 0;
}
