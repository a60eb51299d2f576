// Lines per second through IrcMessage::parse on one core: each line on its own, and as a session
// parses them (through one IrcLineCache, each line's parameter list handed back when handled).
#include "bench/protocol/IrcLineMix.h"
#include "protocol/IrcMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

template <typename Parse>
void measure(const char *name, const QList<QByteArray> &lines, qint64 bytesPerRound, Parse parse)
{
    qsizetype checksum = 0;   // keeps the work observable
    for (const QByteArray &line : lines)   // warm-up
        checksum += parse(line);
    const int rounds = 30;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        for (const QByteArray &line : lines)
            checksum += parse(line);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double total = double(lines.size()) * rounds;
    std::printf("IrcMessage::parse, %s: %.0f lines/s, %.1f MB/s (%d lines of the mix, %.2f s, checksum %lld)\n", name,
                total / seconds, bytesPerRound * rounds / seconds / 1e6, int(total), seconds,
                static_cast<long long>(checksum));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<QByteArray> lines = ircLineMix(100000);
    qint64 bytesPerRound = 0;
    for (const QByteArray &line : lines)
        bytesPerRound += line.size();

    measure("each line alone", lines, bytesPerRound, [](const QByteArray &line) {
        const IrcMessage message = IrcMessage::parse(line);
        return message.params.size() + message.command.size() + message.nick.size();
    });
    IrcLineCache cache;
    measure("as a session", lines, bytesPerRound, [&cache](const QByteArray &line) {
        IrcMessage message = IrcMessage::parse(line, cache);
        const qsizetype sum = message.params.size() + message.command.size() + message.nick.size();
        cache.recycle(message);
        return sum;
    });
    return 0;
}
