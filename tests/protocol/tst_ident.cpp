#include "protocol/IdentEngine.h"
#include "protocol/SocketRouter.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <sys/socket.h>

class TestIdent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void answersQueries_data();
    void answersQueries();
    void answersEveryLineOfAConnection();
    void answersAQueryFollowedByAHalfClose();
    void readsNoFurtherWhileThePeerDoesNotRead();
    void closesIdleConnections();
    void capsConcurrentConnections();
    void slowConnectionsMakeRoomForARealQuery();
    void portInUseLeavesItOffOnce();
    void versionLine();

private:
    QString ask(const QByteArray &query);

    std::unique_ptr<SocketRouter> m_router;
    std::unique_ptr<IdentEngine> m_ident;
    // One of "our own" connections: a real TCP connection whose ports the lookup knows.
    std::unique_ptr<QTcpServer> m_ircServer;
    std::unique_ptr<QTcpSocket> m_ircConnection;
};

void TestIdent::init()
{
    m_router = std::make_unique<SocketRouter>();
    m_ident = std::make_unique<IdentEngine>();
    m_ident->setHWnd(3);
    m_router->Register(m_ident.get(), SocketRouter::SocketMessage);
    m_ident->setIdentdName(QStringLiteral("tarvex"));
    m_ident->setIdentdSystem(QStringLiteral("UNIX"));
    m_ident->setPort(0);
    m_ident->Listen();
    QVERIFY(m_ident->serverPort() != 0);
    QCOMPARE(m_ident->status(), QStringLiteral("Ident is listening on port %1 (all interfaces)").arg(m_ident->serverPort()));

    m_ircServer = std::make_unique<QTcpServer>();
    QVERIFY(m_ircServer->listen(QHostAddress::LocalHost));
    m_ircConnection = std::make_unique<QTcpSocket>();
    m_ircConnection->connectToHost(QHostAddress::LocalHost, m_ircServer->serverPort());
    QVERIFY(m_ircConnection->waitForConnected(5000));
    QTcpSocket *irc = m_ircConnection.get();
    m_ident->setConnectionLookup([irc](quint16 local, quint16 remote) {
        return local == irc->localPort() && remote == irc->peerPort();
    });
}

void TestIdent::cleanup()
{
    m_ircConnection.reset();
    m_ircServer.reset();
    m_ident.reset();
    m_router.reset();
}

QString TestIdent::ask(const QByteArray &query)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_ident->serverPort());
    if (!socket.waitForConnected(5000))
        return QStringLiteral("<no connection>");
    socket.write(query);
    QTest::qWaitFor([&] { return socket.canReadLine(); }, 5000);
    return QString::fromUtf8(socket.readLine());
}

void TestIdent::answersQueries_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("reply"); // %1 = our local port, %2 = the server's port
    QTest::newRow("own connection") << QByteArray("%1, %2\r\n") << QStringLiteral("%1 , %2 : USERID : UNIX : tarvex\r\n");
    QTest::newRow("own, loose blanks, bare LF") << QByteArray("  %1 ,%2  \n")
                                                << QStringLiteral("%1 , %2 : USERID : UNIX : tarvex\r\n");
    QTest::newRow("foreign pair") << QByteArray("%1, 6667\r\n") << QStringLiteral("%1 , 6667 : ERROR : NO-USER\r\n");
    QTest::newRow("ports swapped") << QByteArray("%2, %1\r\n") << QStringLiteral("%2 , %1 : ERROR : NO-USER\r\n");
    QTest::newRow("port zero") << QByteArray("0, 23\r\n") << QStringLiteral("0 , 23 : ERROR : INVALID-PORT\r\n");
    QTest::newRow("port too high") << QByteArray("70000 , 23\r\n")
                                   << QStringLiteral("70000 , 23 : ERROR : INVALID-PORT\r\n");
    QTest::newRow("not numbers") << QByteArray("abc, def\r\n") << QStringLiteral("abc , def : ERROR : INVALID-PORT\r\n");
    QTest::newRow("no comma") << QByteArray("hello\r\n") << QStringLiteral("hello : ERROR : INVALID-PORT\r\n");
    QTest::newRow("three ports") << QByteArray("1, 2, 3\r\n") << QStringLiteral("1_ 2_ 3 : ERROR : INVALID-PORT\r\n");
    QTest::newRow("signed") << QByteArray("+80, -1\r\n") << QStringLiteral("+80 , -1 : ERROR : INVALID-PORT\r\n");
    QTest::newRow("over-long line") << QByteArray(4000, '9') + "\r\n"
                                    << QString(64, QLatin1Char('9')) + QStringLiteral(" : ERROR : INVALID-PORT\r\n");
}

void TestIdent::answersQueries()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, reply);
    const QString local = QString::number(m_ircConnection->localPort());
    const QString remote = QString::number(m_ircConnection->peerPort());
    const auto fill = [&](QString text) {
        return text.replace(QStringLiteral("%1"), local).replace(QStringLiteral("%2"), remote);
    };
    QCOMPARE(ask(fill(QString::fromUtf8(query)).toUtf8()), fill(reply));
}

void TestIdent::answersEveryLineOfAConnection()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_ident->serverPort());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("1, 2\r\n3, 4\r\n");
    QTRY_COMPARE(socket.bytesAvailable(), qint64(strlen("1 , 2 : ERROR : NO-USER\r\n3 , 4 : ERROR : NO-USER\r\n")));
    QCOMPARE(socket.readAll(), QByteArray("1 , 2 : ERROR : NO-USER\r\n3 , 4 : ERROR : NO-USER\r\n"));
}

void TestIdent::closesIdleConnections()
{
    QCOMPARE(m_ident->idleTimeout(), 5);
    m_ident->setIdleTimeout(1);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_ident->serverPort());
    QVERIFY(socket.waitForConnected(5000));
    // A trickle without a line end does not keep the connection open.
    socket.write("12");
    // Two writes apart in time: a trickle.
    QTest::qWait(300);
    socket.write("34");
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 4000);
}

void TestIdent::answersAQueryFollowedByAHalfClose()
{
    // What `printf 'q\r\n' | nc -q 2 host port` does: the query, then the end of its sending side.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_ident->serverPort());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("q\r\n1, 2\r\n");
    QVERIFY(socket.waitForBytesWritten(5000));
    QCOMPARE(::shutdown(int(socket.socketDescriptor()), SHUT_WR), 0);
    const QByteArray expected("q : ERROR : INVALID-PORT\r\n1 , 2 : ERROR : NO-USER\r\n");
    QByteArray received;
    QTest::qWaitFor([&] {
        received += socket.readAll();
        return received.size() >= expected.size();
    }, 5000);
    QCOMPARE(received, expected);
    // Then the responder closes its side too.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
}

void TestIdent::readsNoFurtherWhileThePeerDoesNotRead()
{
    // 1 MiB of queries, whose replies are four times as long, sent by a peer that reads nothing:
    // once the replies fill the connection the responder stops reading, so most of the queries
    // stay with the sender. When the peer reads at last, every reply comes, complete and in order.
    const QByteArray query("1, 2\r\n");
    const QByteArray reply("1 , 2 : ERROR : NO-USER\r\n");
    const qint64 count = 1024 * 1024 / query.size();
    QTcpSocket socket;
    socket.setReadBufferSize(16 * 1024);
    socket.connectToHost(QHostAddress::LocalHost, m_ident->serverPort());
    QVERIFY(socket.waitForConnected(5000));
    // Small buffers on this side too, so that the system holds little of either stream.
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
    socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16 * 1024);
    socket.write(query.repeated(count));
    // Time for the responder to read on if it did: it must not (nothing marks "stopped reading").
    QTest::qWait(1000);
    QVERIFY2(socket.bytesToWrite() > 512 * 1024, qPrintable(QString::number(socket.bytesToWrite())));

    socket.setReadBufferSize(0);
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1024 * 1024);
    // Every byte read matches the reply stream at its offset.
    const QByteArray pattern = reply.repeated(64 * 1024 / reply.size() + 2);
    qint64 received = 0;
    bool intact = true;
    QElapsedTimer timer;
    timer.start();
    while (received < count * reply.size() && intact && timer.elapsed() < 180000) {
        QCoreApplication::processEvents();
        const QByteArray chunk = socket.read(32 * 1024);
        intact = chunk == pattern.mid(received % reply.size(), chunk.size());
        received += chunk.size();
    }
    QVERIFY(intact);
    QCOMPARE(received, count * reply.size());
}

void TestIdent::capsConcurrentConnections()
{
    // Sixteen open at once are served; the seventeenth takes the place of the one that has gone
    // longest without a query; a freed slot serves again.
    QCOMPARE(m_ident->maxConnections(), 16);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    const auto open = [&] {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, m_ident->serverPort());
        return sockets.back()->waitForConnected(5000);
    };
    const auto answered = [](QTcpSocket &socket) {
        socket.write("5, 6\r\n");
        QTest::qWaitFor([&] { return socket.canReadLine(); }, 5000);
        return socket.readLine() == QByteArray("5 , 6 : ERROR : NO-USER\r\n");
    };
    for (int i = 0; i < 16; ++i) {
        QVERIFY(open());
        // Opened one after another, so that their ages differ.
        QTest::qWait(20);
    }
    // The first has been answered since: the second is now the longest without a query.
    QVERIFY(answered(*sockets[0]));
    QVERIFY(open());
    QTRY_COMPARE(sockets[1]->state(), QAbstractSocket::UnconnectedState);
    for (int i : {0, 2, 3, 15, 16})
        QVERIFY2(answered(*sockets[i]), qPrintable(QString::number(i)));
    for (int i = 2; i < 17; ++i)
        QCOMPARE(sockets[i]->state(), QAbstractSocket::ConnectedState);

    sockets[3]->disconnectFromHost();
    // The responder hears of the close on its own time: nothing on this side marks it.
    QTest::qWait(200);
    QVERIFY(open());
    QVERIFY(answered(*sockets.back()));
    QCOMPARE(sockets[4]->state(), QAbstractSocket::ConnectedState);
}

void TestIdent::slowConnectionsMakeRoomForARealQuery()
{
    // Sixteen peers trickle a byte at a time and never end a line. A real query still gets its
    // answer: it takes the place of the oldest of them. The slow ones are closed once the idle
    // time has passed, and the console hears of it once for all of them.
    QSignalSpy notes(m_ident.get(), &IdentEngine::onNote);
    m_ident->setIdleTimeout(2);
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<QTcpSocket>());
        slow.back()->connectToHost(QHostAddress::LocalHost, m_ident->serverPort());
        QVERIFY(slow.back()->waitForConnected(5000));
    }
    QTimer trickle;
    connect(&trickle, &QTimer::timeout, this, [&slow] {
        for (const auto &socket : slow) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write("1");
        }
    });
    trickle.start(100);
    // A few rounds of the trickle before the real query.
    QTest::qWait(300);

    const QString pair = QStringLiteral("%1 , %2").arg(m_ircConnection->localPort()).arg(m_ircConnection->peerPort());
    QCOMPARE(ask(pair.toLatin1() + "\r\n"), pair + QStringLiteral(" : USERID : UNIX : tarvex\r\n"));
    QTRY_COMPARE(slow[0]->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(slow[1]->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes[0][0].toString(), QStringLiteral("Ident closed a connection that sent no query in time"));

    // The trickle does not keep the others open; their closing is not noted again within the minute.
    for (const auto &socket : slow)
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 5000);
    // After the last close: a second note would have come with it.
    QTest::qWait(100);
    QCOMPARE(notes.size(), 1);
}

void TestIdent::portInUseLeavesItOffOnce()
{
    QTcpServer occupant;
    QVERIFY(occupant.listen(QHostAddress::Any));
    IdentEngine ident;
    m_router->Register(&ident, SocketRouter::SocketMessage);
    QSignalSpy status(&ident, &IdentEngine::onStatusChanged);
    ident.setPort(occupant.serverPort());
    ident.Listen();
    ident.Listen();
    const QString expected = QStringLiteral("Ident is off: port %1 is in use").arg(occupant.serverPort());
    QCOMPARE(ident.status(), expected);
    QCOMPARE(ident.serverPort(), quint16(0));
    QCOMPARE(status.size(), 1);
    QCOMPARE(status[0][0].toString(), expected);
}

void TestIdent::versionLine()
{
    QCOMPARE(m_ident->property("Version").toString(), QStringLiteral("IdentEngine (Tarvex II v1.3.82)"));
}

QTEST_GUILESS_MAIN(TestIdent)
#include "tst_ident.moc"
