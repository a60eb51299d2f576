// Connections through a proxy: SOCKS5 with and without a login, and HTTP CONNECT, played by a
// proxy in the test that checks the server's name reaches it unresolved.
#include "protocol/IrcEngine.h"
#include "tests/protocol/IrcEventLog.h"
#include "tests/support/FakeIrcServer.h"
#include "tests/support/TestProxy.h"

#include <QNetworkProxy>
#include <QTest>

namespace {
// A name no resolver knows: only a proxy that resolves nothing itself gets it through.
constexpr const char *Unresolvable = "irc.tarvex-proxied.invalid";

struct ProxiedSession {
    ProxiedSession()
    {
        router.Register(&engine, SocketRouter::SocketMessage);
        engine.setServerName(QLatin1String(Unresolvable));
        engine.setServerPort(6667);
        engine.setNickName(QStringLiteral("me"));
        engine.setUsername(QStringLiteral("user"));
    }
    FakeIrcServer fake;
    SocketRouter router;
    IrcEngine engine;
    IrcEventLog log{&engine};
};
} // namespace

class TestProxiedConnections : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void throughTheProxy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("login");
        QTest::newRow("SOCKS5") << int(IrcProxySettings::Kind::Socks5) << false;
        QTest::newRow("SOCKS5 with a login") << int(IrcProxySettings::Kind::Socks5) << true;
        QTest::newRow("HTTP CONNECT") << int(IrcProxySettings::Kind::Http) << false;
    }
    void throughTheProxy()
    {
        QFETCH(int, kind);
        QFETCH(bool, login);
        ProxiedSession s;
        const auto proxyKind = IrcProxySettings::Kind(kind);
        TestProxy proxy(proxyKind == IrcProxySettings::Kind::Http ? TestProxy::HttpConnect : TestProxy::Socks5,
                        quint16(s.fake.port()));
        if (login)
            proxy.requireLogin("tor", "s3cret");
        QVERIFY(proxy.listen());
        s.engine.setProxy({proxyKind, QStringLiteral("127.0.0.1"), proxy.port(), login ? QStringLiteral("tor") : QString(),
                           login ? QStringLiteral("s3cret") : QString()});
        s.engine.Connect();
        QVERIFY(s.fake.waitForReceived("USER user 0 * :user\r\n"));
        QCOMPARE(proxy.targets(), QStringList{QStringLiteral("%1:6667").arg(QLatin1String(Unresolvable))});
        s.fake.send(":srv 001 me :Welcome\r\n:srv PING :through\r\n");
        QVERIFY(s.fake.waitForReceived("PONG :through"));
        QVERIFY(!s.log.waitFor(QStringLiteral("onConnect|")).isEmpty());
    }

    // "Use the system's proxy": here the one the environment names (read through libproxy on
    // Debian, which takes http_proxy for every kind of connection).
    void systemProxy()
    {
        ProxiedSession s;
        TestProxy proxy(TestProxy::Socks5, quint16(s.fake.port()));
        QVERIFY(proxy.listen());
        const QByteArray saved = qgetenv("http_proxy");
        qputenv("http_proxy", "socks5://127.0.0.1:" + QByteArray::number(proxy.port()));
        IrcProxySettings system;
        system.kind = IrcProxySettings::Kind::System;
        const QNetworkProxy chosen = system.proxyFor(QLatin1String(Unresolvable), 6667);
        s.engine.setProxy(system);
        s.engine.Connect();
        const bool reached = s.fake.waitForReceived("USER user");
        saved.isNull() ? qunsetenv("http_proxy") : qputenv("http_proxy", saved);
        QCOMPARE(chosen.type(), QNetworkProxy::Socks5Proxy);
        QVERIFY(chosen.capabilities() & QNetworkProxy::HostNameLookupCapability);
        QVERIFY(reached);
        QCOMPARE(proxy.targets(), QStringList{QStringLiteral("%1:6667").arg(QLatin1String(Unresolvable))});
    }

    void refusedLogin()
    {
        ProxiedSession s;
        TestProxy proxy(TestProxy::Socks5, quint16(s.fake.port()));
        proxy.requireLogin("tor", "s3cret");
        QVERIFY(proxy.listen());
        s.engine.setProxy({IrcProxySettings::Kind::Socks5, QStringLiteral("127.0.0.1"), proxy.port(),
                           QStringLiteral("tor"), QStringLiteral("wrong")});
        s.engine.Connect();
        const QString failure = s.log.waitFor(QStringLiteral("onConnectFailed|"));
        QVERIFY2(failure.contains(QStringLiteral("refused the user name and password")), qPrintable(failure));
        QCOMPARE(proxy.refusedLogins(), 1);
        QVERIFY(!s.fake.hasClient());
    }

    void proxyDown()
    {
        ProxiedSession s;
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        s.engine.setProxy({IrcProxySettings::Kind::Socks5, QStringLiteral("127.0.0.1"), closedPort, {}, {}});
        s.engine.Connect();
        const QString failure = s.log.waitFor(QStringLiteral("onConnectFailed|"));
        QVERIFY2(failure.contains(QStringLiteral("Cannot reach the proxy 127.0.0.1:%1").arg(closedPort)),
                 qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(TestProxiedConnections)
#include "tst_proxy.moc"
