// Lines per second through IrcMessage::parse on one core.
#include "bench/protocol/IrcLineMix.h"
#include "protocol/IrcMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<QByteArray> lines = ircLineMix(100000);
    qint64 bytesPerRound = 0;
    for (const QByteArray &line : lines)
        bytesPerRound += line.size();

    qsizetype checksum = 0;   // keeps the work observable
    for (const QByteArray &line : lines)   // warm-up
        checksum += IrcMessage::parse(line).params.size();

    const int rounds = 30;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        for (const QByteArray &line : lines) {
            const IrcMessage message = IrcMessage::parse(line);
            checksum += message.params.size() + message.command.size();
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double total = double(lines.size()) * rounds;
    std::printf("IrcMessage::parse: %.0f lines/s, %.1f MB/s (%d lines of the mix, %.2f s, checksum %lld)\n",
                total / seconds, bytesPerRound * rounds / seconds / 1e6, int(total), seconds,
                static_cast<long long>(checksum));
    return 0;
}
