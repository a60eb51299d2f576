// A flood while a question is open: 300,000 channel lines (with a join and a nick change every
// thousand) reach a session whose router holds events back, as during a script's modal box;
// then the box closes. Prints how long the flood took to read, how many events were held, how
// long their release took, and the peak memory of the process. "bench_held_events open" runs
// the same flood without holding, as while a (non-modal) DCC question is open.
#include "protocol/IrcEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool hold = !(argc > 1 && qstrcmp(argv[1], "open") == 0);
    const int lineCount = 300000;
    QByteArray flood;
    for (int i = 0; i < lineCount; ++i) {
        flood += ":peer!u@h PRIVMSG #busy :a line of ordinary length, number " + QByteArray::number(i) + "\r\n";
        if (i % 1000 == 999)
            flood += ":n" + QByteArray::number(i) + "!u@h JOIN :#busy\r\n:n" + QByteArray::number(i) + "!u@h NICK :m"
                     + QByteArray::number(i) + "\r\n";
    }
    flood += ":me!u@h JOIN :#done\r\nPING :end\r\n";

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const quint16 port = server.serverPort();
    const qintptr listener = server.socketDescriptor();
    server.pauseAccepting();
    std::atomic<bool> readAll{false};   // the session answered the PING after the flood
    std::thread flooder([&] {
        QTcpServer threadServer;
        threadServer.setSocketDescriptor(listener);
        if (!threadServer.waitForNewConnection(10000))
            return;
        QTcpSocket *client = threadServer.nextPendingConnection();
        client->waitForReadyRead(10000);
        client->readAll();
        for (qsizetype offset = 0; offset < flood.size(); offset += 64 * 1024) {
            client->write(flood.mid(offset, 64 * 1024));
            while (client->bytesToWrite() > 0 && client->waitForBytesWritten(10000)) {
            }
        }
        QByteArray answers;
        while (!answers.contains("PONG :end") && client->waitForReadyRead(30000))
            answers += client->readAll();
        readAll = true;
        client->waitForDisconnected(30000);
        delete client;
    });

    SocketRouter router;
    IrcEngine engine;
    router.Register(&engine, SocketRouter::SocketMessage);
    engine.setServerName(QStringLiteral("127.0.0.1"));
    engine.setServerPort(port);
    engine.setNickName(QStringLiteral("me"));
    qint64 events = 0;
    QObject::connect(&engine, &IrcEngine::onChanMsg, [&] { ++events; });
    QObject::connect(&engine, &IrcEngine::onNickChanged, [&] { ++events; });
    QElapsedTimer clock;
    double readSeconds = 0;
    int held = 0;
    int dropped = 0;
    QObject::connect(&router, &SocketRouter::heldEventsDropped, [&](int count) { dropped = count; });
    QObject::connect(&engine, &IrcEngine::onConnect, [&] {
        if (hold)
            router.HoldEvents();
        clock.start();
    });
    QObject::connect(&engine, &IrcEngine::onNickJoin, [&](const IrcJoinEvent &join) {
        ++events;
        if (join.target == QLatin1String("#done"))
            app.quit();
    });
    QTimer poll;
    poll.setInterval(1);
    QElapsedTimer releaseClock;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!readAll || !hold || !router.isHolding())
            return;
        readSeconds = clock.nsecsElapsed() / 1e9;
        held = router.heldCount();
        releaseClock.start();
        router.ReleaseEvents();
    });
    poll.start();
    engine.Connect();
    app.exec();
    const double releaseSeconds = hold ? releaseClock.nsecsElapsed() / 1e9 : 0;
    if (!hold)
        readSeconds = clock.nsecsElapsed() / 1e9;
    engine.Disconnect();
    flooder.join();
    std::printf("%s: %d lines read in %.2f s; %d events held, %d dropped, released in %.2f s; %lld events "
                "delivered; peak memory %.1f MB\n",
                hold ? "modal box open (events held)" : "DCC question open (nothing held)", lineCount, readSeconds,
                held, dropped, releaseSeconds, static_cast<long long>(events), peakKilobytes() / 1024.0);
    return 0;
}
