// A network's proxy: how networks.ini keeps it (the password with the other secrets), and a
// connection that goes through it with the server's name unresolved, while DCC does not.
#include "FakeWindows.h"
#include "TestEvents.h"
#include "tests/support/FakeIrcServer.h"
#include "MemorySecrets.h"

#include "core/NetworkList.h"
#include "core/NetworkProxy.h"
#include "protocol/IrcEngine.h"
#include "tests/support/TestProxy.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using Kind = IrcProxySettings::Kind;
// The data table of a test keeps its values by meta-type, so the enum is declared as one before
// addColumn<Kind> and QFETCH(Kind, ...) use it.
Q_DECLARE_METATYPE(IrcProxySettings::Kind)

class TestNetworkProxy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a proxy text with the parts it must yield. In rows marked invalid the last
    // three values are only fillers, since proxyText returns before it compares them.
    void proxyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // An empty text is valid and means no proxy: the parser returns a value of Kind::None. A
        // refused text returns no value at all.
        QTest::newRow("none") << "" << true << Kind::None << "" << 0;
        QTest::newRow("system") << "system" << true << Kind::System << "" << 0;
        QTest::newRow("socks5") << "socks5 127.0.0.1:9050" << true << Kind::Socks5 << "127.0.0.1" << 9050;
        // The kind is read without regard to case. The brackets keep the colons of the address
        // apart from the one before the port, and they are dropped: the host is "::1", the port
        // 3128.
        QTest::newRow("http, IPv6") << "HTTP [::1]:3128" << true << Kind::Http << "::1" << 3128;
        QTest::newRow("no address") << "socks5" << false << Kind::None << "" << 0;
        QTest::newRow("no port") << "socks5 proxy.test" << false << Kind::None << "" << 0;
        // A port has 16 bits, so 65535 is the highest. Cut down to that size, 70000 would pass as
        // 4464, so the range must be checked before the number is narrowed.
        QTest::newRow("port out of range") << "http proxy.test:70000" << false << Kind::None << "" << 0;
        QTest::newRow("unknown kind") << "ftp proxy.test:21" << false << Kind::None << "" << 0;
    }
    void proxyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(Kind, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString problem;
        const std::optional<IrcProxySettings> proxy = ParseProxyText(text, &problem);
        QCOMPARE(proxy.has_value(), valid);
        // A refused text must be quoted in the message. The return also keeps the lines below from
        // reading a proxy that is not there.
        if (!valid) {
            QVERIFY(problem.contains(text));
            return;
        }
        QCOMPARE(proxy->kind, kind);
        QCOMPARE(proxy->host, host);
        QCOMPARE(int(proxy->port), port);
        // The IPv6 row asks the most of this: the host is held as "::1" without brackets, and must
        // still come back as "::1" after being written next to port 3128.
        QCOMPARE(ParseProxyText(ProxyText(*proxy))->host, host);   // written as it is read
    }

    // The password goes to the secret service like the network's other passwords, never into
    // the file while the service takes it.
    void theProxyPasswordIsASecret()
    {
        QTemporaryDir folder;
        // Declared before both lists, which are given its address, so it outlives them. The second
        // list finds here the password that the first one stored.
        MemorySecrets secrets;
        NetworkList list(&secrets);
        Network network;
        network.name = "Onion";
        network.servers = {{"irc.example.onion", 6697, true}};
        network.proxy = {Kind::Socks5, "127.0.0.1", 9050, "tor-user", "s3cret-proxy"};
        QVERIFY(list.add(network));
        QVERIFY(list.save(folder.path()));
        QFile file(folder.filePath(NetworkList::fileName()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // Kind, host and port share one line and the user name has a key of its own, both readable
        // in the file. Only the password is kept out.
        QVERIFY(saved.contains("PROXY=socks5 127.0.0.1:9050"));
        QVERIFY(saved.contains("PROXYUSER=tor-user"));
        QVERIFY(!saved.contains("s3cret-proxy"));
        QCOMPARE(secrets.entries.at(NetworkList::secretSection("Onion") + "/PROXYPASSWORD"), QString("s3cret-proxy"));

        // A new list holds nothing from the first one, so all that is compared below has come from
        // the file and the secrets. An empty result from load means that no problem was found.
        NetworkList loaded(&secrets);
        QVERIFY(loaded.load(folder.path()).isEmpty());
        const IrcProxySettings proxy = loaded.find("Onion")->proxy;
        QCOMPARE(proxy.kind, Kind::Socks5);
        QCOMPARE(proxy.port, quint16(9050));
        QCOMPARE(proxy.user, QString("tor-user"));
        QCOMPARE(proxy.password, QString("s3cret-proxy"));
    }

    // A line that cannot be parsed costs the network its proxy, not its place in the list. Here
    // "nowhere" has no port, as in the "no port" row above.
    void aBadProxyLineIsReportedAndTheNetworkConnectsDirectly()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(NetworkList::fileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[NETWORK Local]\nSERVERS=127.0.0.1 6667\nPROXY=socks5 nowhere\n");
        // Closing writes out the buffered text, which load needs because it opens the file on its
        // own.
        file.close();
        MemorySecrets secrets;
        NetworkList list(&secrets);
        const QStringList problems = list.load(folder.path());
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems.constFirst().contains("connects directly"));
        QCOMPARE(list.find("Local")->proxy.kind, Kind::None);
    }

    // The network's proxy (SOCKS5 with its login, or HTTP CONNECT) carries the connection; the
    // server's name reaches it unresolved. A DCC offer then says that DCC goes around the proxy.
    void aNetworkConnectsThroughItsProxy_data()
    {
        QTest::addColumn<Kind>("kind");
        // The words the console uses for this kind of proxy, put into the expected "Connecting to"
        // line.
        QTest::addColumn<QString>("described");
        QTest::newRow("SOCKS5 with a login") << Kind::Socks5 << "SOCKS5 proxy";
        QTest::newRow("HTTP CONNECT") << Kind::Http << "HTTP proxy";
    }
    void aNetworkConnectsThroughItsProxy()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, described);
        QTemporaryDir folder;
        ClientFixture f(folder.path(), {"CLIENT/NICKNAME=tarvex", "CLIENT/RETRIES=0", IdentPortSetting(),
                                        "DCC/DCCSAVEDIR=" + folder.filePath("downloads")});
        FakeIrcServer server;
        // The proxy is told the fake server's port, because ordinary name lookup does not resolve
        // a .onion name and so could not lead the client there.
        TestProxy proxy(kind == Kind::Socks5 ? TestProxy::Socks5 : TestProxy::HttpConnect, quint16(server.port()));
        if (kind == Kind::Socks5)
            proxy.requireLogin("tor-user", "s3cret-proxy");
        // The proxy listens before the network is filled in, since proxy.port() goes into its
        // settings and later into the expected console line.
        QVERIFY(proxy.listen());
        Network network;
        network.name = "Onion";
        network.servers = {{"irc.example.onion", server.port(), false}};
        network.proxy = {kind, "127.0.0.1", proxy.port(), "tor-user", "s3cret-proxy"};
        if (kind == Kind::Http)
            network.proxy.user = network.proxy.password = QString();
        f.client->connectNetwork(network);
        // A client at the server and its NICK line show that the proxy passes on data after the
        // connection is made, not just the request for it.
        QVERIFY(server.waitForClient());
        QVERIFY(!server.waitFor(QRegularExpression("^NICK tarvex")).isEmpty());
        // Exactly one request, holding the name as text. Had the client looked the name up itself,
        // an address would stand here.
        QCOMPARE(proxy.targets(), QStringList{QStringLiteral("irc.example.onion:%1").arg(server.port())});
        QCOMPARE(proxy.refusedLogins(), 0);
        // On the list, contains compares whole lines, so the wording must match exactly. The
        // password check below joins the lines first, to find it inside any of them.
        QVERIFY(f.console().lines.contains(
            QStringLiteral("Connecting to irc.example.onion through %1 127.0.0.1:%2").arg(described).arg(proxy.port())));
        QVERIFY(!f.console().lines.join('\n').contains("s3cret-proxy"));

        // 001 is the reply that completes a registration. The wait lets the client take it in
        // before the DCC offer is handed over.
        server.sendLine(":srv 001 tarvex :Welcome");
        QVERIFY(QTest::qWaitFor([&] { return f.client->irc()->isRegistered(); }));
        // DCC writes an IPv4 address as one decimal number: 127 * 16777216 + 1 = 2130706433 is
        // 127.0.0.1. The offer goes straight to the client, without passing through the server.
        f.client->handleCtcp(TestEvents::ctcpQuery("bob", "DCC", "CHAT chat 2130706433 5000\x01"));
        QCOMPARE(f.windows.questions.size(), 1);
        QVERIFY(f.windows.questions.constFirst().first.contains("DCC does not go through this network's proxy"));
    }
};

QTEST_MAIN(TestNetworkProxy)
#include "tst_network_proxy.moc"
