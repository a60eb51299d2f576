// Large loads from a local fake server against the whole client (main window offscreen).
// Prints the time each takes and the process's peak memory; one load per run:
//   QT_QPA_PLATFORM=offscreen bench_hostile_loads burst      200 channels x 100 nicks joined at once,
//                                                            then how long a CTCP reply waits
//   ... bench_hostile_loads senders [2000]                   private messages from N new nicks
//   ... bench_hostile_loads joins [5000]                     self joins to N channels, no names
//   ... bench_hostile_loads nick433 [2000]                   a 433 for every NICK, then N more
//   ... bench_hostile_loads joinkick [3000]                  N join/kick cycles: memory held

#include "BenchClient.h"

#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/MainWindow.h"
#include "windows/RichTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

using Bench::PeakMegabytes;
using Bench::ResidentMegabytes;

// The fake server's side: a connection that buffers what the client sends.
struct Link {
    QTcpSocket *socket = nullptr;
    QByteArray received;
    int count(const QByteArray &start) const
    {
        int n = 0;
        for (const QByteArray &line : received.split('\n'))
            n += line.startsWith(start) ? 1 : 0;
        return n;
    }
    void send(const QByteArray &bytes) { socket->write(bytes); }
    // Sends a PING and waits for its PONG: the client has handled everything sent before.
    bool sync(int timeoutMs = 600000)
    {
        static int tokens = 0;
        const QByteArray token = "sync" + QByteArray::number(++tokens);
        send("PING :" + token + "\r\n");
        return QTest::qWaitFor([&] { return received.contains("PONG :" + token); }, timeoutMs);
    }
};

void Report(const char *load, double seconds, const QString &more)
{
    std::printf("%s: %.2f s, peak memory %.1f MB%s%s\n", load, seconds, PeakMegabytes(), more.isEmpty() ? "" : "; ",
                qPrintable(more));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray load = argc > 1 ? QByteArray(argv[1]) : QByteArray("burst");
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    Bench::ClientHome home;
    if (!home.start(QStringLiteral("NICKNAME=bench\nALTNICKNAME=bench_")))
        return 1;
    QTcpServer &server = home.server();
    MainWindow frame;
    frame.resize(1000, 700);
    frame.show();
    frame.connectCommand();
    if (!server.waitForNewConnection(5000))
        return 1;
    Link link;
    link.socket = server.nextPendingConnection();
    QObject::connect(link.socket, &QTcpSocket::readyRead, link.socket, [&] { link.received += link.socket->readAll(); });
    if (!QTest::qWaitFor([&] { return link.received.contains("USER "); }, 5000))
        return 1;
    ClientManager &client = *frame.client();
    QElapsedTimer clock;

    if (load == "nick433") {
        const int storm = n > 0 ? n : 2000;
        clock.start();
        int answered = 0;
        for (int round = 0; round < 20; ++round) {   // every NICK answered, for two seconds
            for (const int nicks = link.count("NICK "); answered < nicks; ++answered)
                link.send(":fake 433 * x :Nickname is already in use\r\n");
            QTest::qWait(100);
        }
        QByteArray more;
        for (int i = 0; i < storm; ++i)
            more += ":fake 433 * x :Nickname is already in use\r\n";
        link.send(more);
        const bool synced = link.sync();
        Report("433 for every NICK", clock.nsecsElapsed() / 1e9,
               QStringLiteral("NICK lines sent: %1 (%2)").arg(link.count("NICK ")).arg(synced ? "answering" : "NOT ANSWERING"));
        return synced ? 0 : 2;
    }

    link.send(":fake 001 bench :Welcome\r\n:fake 376 bench :End of MOTD\r\n");
    if (!link.sync(5000))
        return 1;
    const double startMemory = PeakMegabytes();

    if (load == "burst") {
        constexpr int Channels = 200, Nicks = 100;
        QByteArray burst;
        for (int c = 0; c < Channels; ++c) {
            const QByteArray channel = "#burst" + QByteArray::number(c);
            QByteArray names = "bench";
            for (int i = 0; i < Nicks; ++i)
                names += " n" + QByteArray::number(c) + "x" + QByteArray::number(i);
            burst += ":bench!u@h JOIN :" + channel + "\r\n:fake 353 bench = " + channel + " :" + names + "\r\n:fake 366 bench "
                     + channel + " :End of NAMES list\r\n";
        }
        clock.start();
        link.send(burst);
        link.send(":asker!u@h PRIVMSG bench :\x01VERSION\x01\r\n");
        const bool synced = link.sync();
        const double burstEnd = clock.nsecsElapsed() / 1e9;
        const bool replied = QTest::qWaitFor([&] { return link.received.contains("NOTICE asker :\x01VERSION"); }, 600000);
        const double replyAt = clock.nsecsElapsed() / 1e9;
        Report("200 channels x 100 nicks joined at once", burstEnd,
               QStringLiteral("CTCP reply %1 %.2f s after the burst was handled (aim: under 1 s); NAMES sent: %2; windows: %3")
                   .arg(replied ? "left" : "NEVER LEFT").arg(link.count("NAMES ")).arg(client.chanWins()->size())
                   .replace(QStringLiteral("%.2f"), QString::number(replyAt - burstEnd, 'f', 2)));
        return synced && replied ? 0 : 2;
    }
    if (load == "senders") {
        const int senders = n > 0 ? n : 2000;
        QByteArray flood;
        for (int i = 0; i < senders; ++i)
            flood += ":sender" + QByteArray::number(i) + "!u@h PRIVMSG bench :hello number " + QByteArray::number(i) + "\r\n";
        clock.start();
        link.send(flood);
        const bool synced = link.sync();
        Report(qPrintable(QStringLiteral("%1 private senders").arg(senders)), clock.nsecsElapsed() / 1e9,
               QStringLiteral("%1 windows opened; %2 MB before").arg(client.messWins()->size()).arg(startMemory, 0, 'f', 1));
        return synced ? 0 : 2;
    }
    if (load == "joins") {
        const int channels = n > 0 ? n : 5000;
        QByteArray joins;
        for (int c = 0; c < channels; ++c)
            joins += ":bench!u@h JOIN :#many" + QByteArray::number(c) + "\r\n";
        clock.start();
        link.send(joins);
        const bool synced = link.sync();
        Report(qPrintable(QStringLiteral("self joins to %1 channels").arg(channels)), clock.nsecsElapsed() / 1e9,
               QStringLiteral("%1 windows; NAMES sent so far: %2; %3 MB before")
                   .arg(client.chanWins()->size()).arg(link.count("NAMES ")).arg(startMemory, 0, 'f', 1));
        return synced ? 0 : 2;
    }
    if (load == "joinkick") {
        const int cycles = n > 0 ? n : 3000;
        const QByteArray cycle = ":bench!u@h JOIN :#loop\r\n:fake 353 bench = #loop :bench @op a b c\r\n"
                                 ":op!o@h PRIVMSG #loop :a line in the window\r\n:op!o@h KICK #loop bench :again\r\n";
        auto run = [&](int count) {
            for (int done = 0; done < count; done += 100) {
                QByteArray chunk;
                for (int i = 0; i < 100; ++i)
                    chunk += cycle;
                link.send(chunk);
                if (!link.sync())
                    return false;
            }
            QTest::qWait(200);   // windows closed in the last chunk are deleted later
            return true;
        };
        clock.start();
        bool ok = run(100);
        const double afterFirst = ResidentMegabytes();
        ok = ok && run(cycles);
        const double afterAll = ResidentMegabytes();
        Report(qPrintable(QStringLiteral("%1 join/kick cycles").arg(cycles + 100)), clock.nsecsElapsed() / 1e9,
               QStringLiteral("resident %1 MB after 100 cycles, %2 MB after %3 (%4 KB per cycle)")
                   .arg(afterFirst, 0, 'f', 1).arg(afterAll, 0, 'f', 1).arg(cycles + 100)
                   .arg((afterAll - afterFirst) * 1024.0 / cycles, 0, 'f', 1));
        return ok ? 0 : 2;
    }
    std::fprintf(stderr, "unknown load %s\n", load.constData());
    return 1;
}
