// Socket to view: a local fake server floods one channel; every line must reach the channel
// window. Prints lines per second, the process's peak memory and the memory per kept line.
//   QT_QPA_PLATFORM=offscreen bench_channel_flood [lines=100000]

#include "BenchClient.h"

#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/MainWindow.h"
#include "windows/RichTextView.h"
#include "windows/ChannelWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cstdio>

using Bench::PeakMegabytes;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    Bench::ClientHome home;
    if (!home.start(QStringLiteral("NICKNAME=bench\nHIGHLIGHT=bench")))
        return 1;
    QTcpServer &server = home.server();
    MainWindow frame;
    frame.resize(1000, 700);
    frame.show();
    frame.connectCommand();
    if (!server.waitForNewConnection(5000))
        return 1;
    QTcpSocket *peer = server.nextPendingConnection();
    if (!QTest::qWaitFor([&] { return frame.client()->isConnected(); }, 5000))
        return 1;
    peer->write(":bench!b@localhost JOIN :#flood\r\n");
    if (!QTest::qWaitFor([&] { return frame.client()->chanWins()->find(QStringLiteral("#flood")); }, 5000))
        return 1;
    auto *window = qobject_cast<ChannelWindow *>(frame.client()->chanWins()->find(QStringLiteral("#flood"))->windowObject());
    const int start = window->chanrtb()->lineCount();

    // The server writes the flood as fast as the socket takes it, a chunk at a time, so that
    // the process's memory is the client's and not a copy of the whole flood.
    int written = 0;
    qint64 floodBytes = 0;
    auto writeMore = [&] {
        while (written < lines && peer->bytesToWrite() < 256 * 1024) {
            QByteArray chunk;
            for (int end = std::min(lines, written + 1000); written < end; ++written)
                chunk += ":user" + QByteArray::number(written % 40) + "!u@host PRIVMSG #flood :flood line number "
                         + QByteArray::number(written) + " with a little text after it\r\n";
            floodBytes += chunk.size();
            peer->write(chunk);
        }
    };
    QObject::connect(peer, &QTcpSocket::bytesWritten, peer, writeMore);

    const double before = PeakMegabytes();
    QElapsedTimer clock;
    clock.start();
    writeMore();
    // Looks at the view only every 50 ms: looking puts the waiting lines in at once.
    bool all = false;
    while (!all && clock.elapsed() < 120000) {
        QTest::qWait(50);
        all = window->chanrtb()->lineCount() - start >= lines;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    const int got = window->chanrtb()->lineCount() - start;

    std::printf("channel lines sent: %d, shown: %d (%s)\n", lines, got, all ? "every line kept" : "LINES MISSING");
    std::printf("time: %.2f s, %.0f lines/s (aim: at least 300000)\n", seconds, got / seconds);
    const double peak = PeakMegabytes();
    std::printf("peak memory (maxrss): %.1f MB (aim: at most 60 MB for 100000 lines); %.1f MB before the flood, "
                "%.1f MB of channel text sent\n",
                peak, before, floodBytes / 1048576.0);
    std::printf("memory per kept line: %.3f kB (aim: at most 0.12 kB for lines of about 60 characters)\n",
                (peak - before) * 1024 / std::max(got, 1));
    frame.close();
    return all ? 0 : 2;
}
