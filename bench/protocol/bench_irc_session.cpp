// Lines per second from a socket to IrcEngine events: a loopback server on its own thread floods
// a registered session with the line mix; the clock runs from the first byte to the last event.
// "flood" sends only channel messages from 40 senders instead, as bench_flood_window does.
//   bench_irc_session [lines=1000000] [mix|flood]
#include "bench/protocol/IrcLineMix.h"
#include "protocol/IrcEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lineCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const bool channelFlood = argc > 2 && qstrcmp(argv[2], "flood") == 0;
    QByteArray flood;
    if (channelFlood) {
        for (int i = 0; i < lineCount; ++i)
            flood += ":user" + QByteArray::number(i % 40) + "!u@host PRIVMSG #flood :flood line number "
                     + QByteArray::number(i) + " with a little text after it\r\n";
    } else {
        for (const QByteArray &line : ircLineMix(lineCount))
            flood += line;
    }
    flood += ":irc.example.net 999 me :done\r\n";

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const quint16 port = server.serverPort();
    const qintptr listener = server.socketDescriptor();
    server.pauseAccepting();

    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> floodStart{0};   // nanoseconds on clock when the first byte goes out
    std::thread flooder([&] {
        QTcpServer threadServer;
        threadServer.setSocketDescriptor(listener);
        if (!threadServer.waitForNewConnection(10000))
            return;
        QTcpSocket *client = threadServer.nextPendingConnection();
        client->waitForReadyRead(10000);   // the registration lines
        client->readAll();
        floodStart = clock.nsecsElapsed();
        for (qsizetype offset = 0; offset < flood.size(); offset += 64 * 1024) {
            client->write(flood.mid(offset, 64 * 1024));
            while (client->bytesToWrite() > 0 && client->waitForBytesWritten(10000)) {
            }
        }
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
    const auto count = [&events] { ++events; };
    QObject::connect(&engine, &IrcEngine::onChanMsg, count);
    QObject::connect(&engine, &IrcEngine::onPrivMsg, count);
    QObject::connect(&engine, &IrcEngine::onNickJoin, count);
    QObject::connect(&engine, &IrcEngine::onNickPart, count);
    QObject::connect(&engine, &IrcEngine::onNickQuit, count);
    QObject::connect(&engine, &IrcEngine::onBeginNickList, count);
    QObject::connect(&engine, &IrcEngine::onChanMode, count);
    QObject::connect(&engine, &IrcEngine::onNotice, count);
    QObject::connect(&engine, &IrcEngine::onServerMessage, [&](const QString &text) {
        ++events;
        if (text == QLatin1String("done"))
            app.quit();
    });
    engine.Connect();
    app.exec();
    const double seconds = (clock.nsecsElapsed() - floodStart) / 1e9;
    engine.Disconnect();
    flooder.join();
    std::printf("IrcEngine socket to events: %.0f lines/s, %.1f MB/s (%d lines, %lld events, %.2f s)\n",
                lineCount / seconds, flood.size() / seconds / 1e6, lineCount, static_cast<long long>(events), seconds);
    return 0;
}
