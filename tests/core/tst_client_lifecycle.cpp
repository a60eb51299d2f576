// Creation, the connection states, connect and disconnect in their order, and the operations
// that scripts and windows call.

#include "FakeWindows.h"
#include "TestEvents.h"

#include "core/WindowRegistry.h"
#include "protocol/BotEngine.h"
#include "protocol/DccEngine.h"
#include "protocol/IdentEngine.h"
#include "protocol/IrcEngine.h"
#include "protocol/SocketRouter.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RequireServer.h"
#include "tests/support/RawIrcClient.h"
#include "text/Palette.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList BaseSettings()
{
    return ClientSettings({"CLIENT/ALTNICKNAME=tarvex_", "CLIENT/USERNAME=tv", "CLIENT/REALNAME=Tarvex Test",
                           "CLIENT/QUIT=See you", "CLIENT/SERVERNAME=irc.example.invalid", "IDENTD/IDENTNAME=tvident",
                           "IDENTD/IDENTSYS=UNIX"});
}

} // namespace

class TestClientLifecycle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void createsComponentsInOrder()
    {
        ClientFixture f(m_folder->path(), BaseSettings());
        QCOMPARE(f.windows.calls, QStringList({"loadBotSetupWindow", "loadIdentWindow", "createScriptHost"}));
        ClientManager &c = *f.client;
        QCOMPARE(c.bot()->property("hWnd").toUInt(), f.windows.botSetupHandle);
        QCOMPARE(c.ident()->property("hWnd").toUInt(), f.windows.identHandle);
        QVERIFY(c.router()->IsRegistered(c.bot()));
        QVERIFY(c.router()->IsRegistered(c.ident()));
        QCOMPARE(c.ident()->property("IdentdName").toString(), "tvident");
        QCOMPARE(c.ident()->property("IdentdSystem").toString(), "UNIX");
        QCOMPARE(f.scripts->objects.size(), 1);
        QCOMPARE(f.scripts->objects.first().first, "BOT");
        QCOMPARE(f.scripts->objects.first().second, &c);
        QVERIFY(!f.scripts->isEnabled());
        QCOMPARE(c.irc(), nullptr);
        QVERIFY(!c.isConnected());
        QCOMPARE(c.nickName(), "tarvex");
        QCOMPARE(c.serverPort(), 6667);
        QCOMPARE(c.property("NickName").toString(), "tarvex");   // scripts see the settings by name
    }

    void identPortDefaultsTo113()
    {
        QStringList settings = BaseSettings();
        settings.removeIf([](const QString &s) { return s.startsWith("IDENTD/PORT"); });
        ClientFixture f(m_folder->path(), settings);
        QCOMPARE(f.client->ident()->property("Port").toInt(), 113);
    }

    void refusedIdentPortIsShownOnce()
    {
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::Any, 0));
        QStringList settings = BaseSettings();
        settings.append(QStringLiteral("IDENTD/PORT=%1").arg(occupant.serverPort()));
        ClientFixture f(m_folder->path(), settings);
        const QString status = f.client->ident()->property("Status").toString();
        QCOMPARE(status, QStringLiteral("Ident is off: port %1 is in use").arg(occupant.serverPort()));
        // Start-up notes come once the loop runs: a second one would be in by now.
        QTest::qWait(50);
        QCOMPARE(f.startLines, QStringList({status}));
        QCOMPARE(f.console().lines, QStringList());
    }

    void listeningIdentIsShownWithItsPort()
    {
        ClientFixture f(m_folder->path(), BaseSettings());
        const quint16 port = f.client->ident()->serverPort();
        QVERIFY(port != 0);
        // Start-up notes come once the loop runs: a second one would be in by now.
        QTest::qWait(50);
        QCOMPARE(f.startLines, QStringList({QStringLiteral("Ident is listening on port %1 (all interfaces)").arg(port)}));
        QCOMPARE(f.console().lines, QStringList());
    }

    void identAnswersOnlyForTheClientsOwnConnection()
    {
        FakeIrcServer server;
        ClientFixture f(m_folder->path(), BaseSettings());
        QVERIFY(f.connectTo(server));
        const quint16 ident = f.client->ident()->serverPort();
        QVERIFY(ident != 0);
        const auto ask = [&](const QString &query) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, ident);
            if (!socket.waitForConnected(3000))
                return QString();
            socket.write(query.toLatin1() + "\r\n");
            if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, 3000))
                return QString();
            return QString::fromLatin1(socket.readLine()).trimmed();
        };
        const quint16 local = f.client->irc()->localPort();
        const QString own = ask(QStringLiteral("%1, %2").arg(local).arg(server.port()));
        QVERIFY2(own.contains("USERID") && own.contains("UNIX") && own.contains("tvident"), qPrintable(own));
        const QString other = ask(QStringLiteral("%1, %2").arg(local).arg(server.port() + 1));
        QVERIFY2(other.contains("NO-USER"), qPrintable(other));
    }

    void firstStartWritesSettingsFile()
    {
        ClientFixture f(m_folder->path());
        QVERIFY(QFile::exists(m_folder->filePath("tarvex2.ini")));
        QVERIFY(!f.client->nickName().isEmpty());
    }

    void twoQuickConnectsShowVersionsTwiceAndOnlyTheSecondConnects()
    {
        FakeIrcServer server;
        ClientFixture f(m_folder->path(), BaseSettings());
        QSignalSpy versions(f.client.get(), &ClientManager::onQueryAppVersion);
        const QString connect = QStringLiteral("/server 127.0.0.1 %1").arg(server.port());
        f.client->ProcessUserCommands(&f.console(), connect, QString());
        QPointer<IrcEngine> first = f.client->irc();
        f.client->ProcessUserCommands(&f.console(), connect, QString());
        QVERIFY(first.isNull());   // released at the second attempt
        QVERIFY(f.client->router()->IsRegistered(f.client->irc()));

        QCOMPARE(versions.size(), 12);
        QStringList lines;
        for (const auto &args : versions)
            lines.append(args.at(0).toString());
        QCOMPARE(lines.mid(0, 6), lines.mid(6, 6));
        QCOMPARE(lines.at(0), "[Tarvex II] 1.3.82");
        QCOMPARE(lines.at(1), f.client->irc()->version());
        QCOMPARE(lines.at(2), f.client->bot()->property("Version").toString());
        QCOMPARE(lines.at(3), f.client->dcc()->property("Version").toString());
        QCOMPARE(lines.at(4), f.client->ident()->property("Version").toString());
        QCOMPARE(lines.at(5), f.client->router()->Version());

        QVERIFY(QTest::qWaitFor([&] { return f.client->isConnected(); }));
        QVERIFY(!server.waitFor(QRegularExpression("^NICK :?tarvex$")).isEmpty());
        // After the first NICK: a second would follow at once.
        QTest::qWait(100);
        QCOMPARE(server.lines().filter(QRegularExpression("^NICK ")).size(), 1);
    }

    void connectWhileConnectedDoesNothing()
    {
        FakeIrcServer server;
        ClientFixture f(m_folder->path(), BaseSettings());
        QVERIFY(f.connectTo(server));
        QVERIFY(QTest::qWaitFor([&] { return f.client->isConnected(); }));
        IrcEngine *session = f.client->irc();
        QSignalSpy versions(f.client.get(), &ClientManager::onQueryAppVersion);
        f.client->ConnectToIrc();
        QCOMPARE(versions.size(), 0);
        QCOMPARE(f.client->irc(), session);
        QCOMPARE(server.connections(), 1);
    }

    void disconnectPartsThenQuitsWhileStillConnected()
    {
        REQUIRE_SERVER(NgircdServer);
        NgircdServer ircd;
        QVERIFY2(ircd.start(), qPrintable(ircd.errorString()));
        RawIrcClient peer;
        QVERIFY(peer.connectAndRegister(ircd.host(), ircd.port(), "peer"));
        peer.send("JOIN #one,#two");
        QVERIFY(!peer.waitFor(QRegularExpression(" 366 peer #two ")).isEmpty());

        ClientFixture f(m_folder->path(), BaseSettings());
        f.client->ProcessUserCommands(&f.console(), QStringLiteral("/server %1 %2").arg(ircd.host()).arg(ircd.port()),
                                      QString());
        QVERIFY(QTest::qWaitFor([&] { return f.client->isConnected(); }));
        f.client->irc()->setFloodControl(100, 1);
        f.client->ProcessUserCommands(&f.console(), "/join #one,#two", QString());
        QVERIFY(QTest::qWaitFor([&] { return f.client->chanWins()->size() == 2; }, 5000));

        QList<bool> connectedAtDisconnect;
        connect(f.client.get(), &ClientManager::onDisconnect, this,
                [&](const QString &host) {
                    QCOMPARE(host, ircd.host());
                    connectedAtDisconnect.append(f.client->isConnected());
                });
        f.client->DisconnectFromIrc();
        QCOMPARE(connectedAtDisconnect, QList<bool>({true}));   // the main window does not reconnect
        QVERIFY(!f.client->isConnected());
        QCOMPARE(f.client->irc(), nullptr);
        QCOMPARE(f.client->chanWins()->size(), 2);   // the windows stay until the user closes them

        // The peer sees the quit with its reason in both channels, and no part before it.
        const QString quit = peer.waitFor(QRegularExpression("^:tarvex!\\S+ QUIT"));
        QVERIFY2(quit.contains("See you"), qPrintable(quit));
        QVERIFY(peer.received().filter(QRegularExpression("^:tarvex!\\S+ PART")).isEmpty());
        // After the QUIT arrived: a second report would have come by now.
        QTest::qWait(100);
        QCOMPARE(connectedAtDisconnect.size(), 1);   // no second report from the released session
        f.client->DisconnectFromIrc();               // not connected: nothing happens
        QCOMPARE(connectedAtDisconnect.size(), 1);
    }

    void disconnectSendsQuitAloneAndKeepsTheWindows()
    {
        FakeIrcServer server;
        ClientFixture f(m_folder->path(), BaseSettings());
        QVERIFY(f.connectTo(server));
        server.sendLine(":tarvex!tv@localhost JOIN :#one");
        server.sendLine(":tarvex!tv@localhost JOIN :#two");
        QVERIFY(QTest::qWaitFor([&] { return f.client->chanWins()->size() == 2; }));
        f.client->DisconnectFromIrc();
        QVERIFY(!server.waitFor(QRegularExpression("^QUIT")).isEmpty());
        QCOMPARE(server.lines().filter(QRegularExpression("^(PART|QUIT)")), QStringList({"QUIT :See you"}));
        QCOMPARE(f.client->chanWins()->keys(), QStringList({"#one", "#two"}));
    }

    void lostConnectionKeepsChannelWindowsAndRejoinsThem()
    {
        FakeIrcServer server;
        ClientFixture f(m_folder->path(), BaseSettings());
        QVERIFY(f.connectTo(server));
        server.sendLine(":tarvex!tv@localhost JOIN :#kept");
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#kept") != nullptr; }));
        QList<bool> connectedAtDisconnect;
        connect(f.client.get(), &ClientManager::onDisconnect, this,
                [&] { connectedAtDisconnect.append(f.client->isConnected()); });

        server.closeClient();
        QVERIFY(QTest::qWaitFor([&] { return !connectedAtDisconnect.isEmpty(); }));
        QCOMPARE(connectedAtDisconnect, QList<bool>({false}));   // the main window may reconnect
        QVERIFY(f.client->irc() != nullptr);                       // kept until the next attempt
        QVERIFY(f.channel("#kept") != nullptr);
        QCOMPARE(f.scripts->calls, QStringList());                  // host disabled: no calls

        QVERIFY(f.channel("#kept")->output() != nullptr);
        QVERIFY(f.console().last().startsWith("Disconnected from"));

        QPointer<IrcEngine> lost = f.client->irc();
        f.client->Reconnect();   // what the reconnect timer does: the last attempt's server again
        QVERIFY(f.channel("#kept") != nullptr);   // the window and its history survive
        QVERIFY(lost.isNull());
        QVERIFY(f.client->irc() != nullptr);
        QVERIFY(server.waitForClient());
        server.sendLine(":srv 001 tarvex :Welcome");
        server.sendLine(":srv 376 tarvex :End of MOTD");
        QVERIFY(!server.waitFor(QRegularExpression("^JOIN #kept$")).isEmpty());
    }

    void serverCommandOverridesTheFileForOneAttempt()
    {
        FakeIrcServer server;
        QStringList settings = BaseSettings();
        ClientFixture f(m_folder->path(), settings);
        f.client->hWnd = 4242;   // the main window's handle, given to every session
        QVERIFY(f.connectTo(server));
        QCOMPARE(f.client->irc()->serverName(), "127.0.0.1");
        QCOMPARE(f.client->irc()->serverPort(), server.port());
        QCOMPARE(f.client->serverName(), "127.0.0.1");

        // The Setup dialog changed the nick meanwhile: the next attempt reads the file again.
        WriteSettings(m_folder->filePath("tarvex2.ini"), {"CLIENT/NICKNAME=renamed"});
        server.closeClient();
        QVERIFY(QTest::qWaitFor([&] { return !f.client->isConnected(); }));
        f.client->ConnectToIrc();
        IrcEngine *session = f.client->irc();
        QCOMPARE(session->serverName(), "irc.example.invalid");
        QCOMPARE(session->serverPort(), 6667);
        QCOMPARE(session->nickName(), "renamed");
        QCOMPARE(session->username(), "tv");
        QCOMPARE(session->realName(), "Tarvex Test");
        QCOMPARE(session->retries(), 0);
        QCOMPARE(session->localAddress(), quint32(0));
        QCOMPARE(session->hWnd(), quint32(4242));
    }

    void serverCommandWhileConnectedDisconnectsFirst()
    {
        FakeIrcServer first, second;
        ClientFixture f(m_folder->path(), BaseSettings());
        QVERIFY(f.connectTo(first));
        QVERIFY(QTest::qWaitFor([&] { return f.client->isConnected(); }));
        QVERIFY(f.connectTo(second));
        QVERIFY(!first.waitFor(QRegularExpression("^QUIT :See you$")).isEmpty());
        QCOMPARE(f.client->irc()->serverPort(), second.port());
    }

    void failedConnectionIsReportedInRed()
    {
        ClientFixture f(m_folder->path(), BaseSettings());
        f.client->ProcessUserCommands(&f.console(), QStringLiteral("/server 127.0.0.1 %1").arg(FreeLoopbackPort()), QString());
        QVERIFY(QTest::qWaitFor([&] { return !f.console().lines.filter("Could not connect").isEmpty(); }, 10000));
        const int line = int(f.console().lines.indexOf(f.console().lines.filter("Could not connect").first()));
        QVERIFY2(f.console().lines.at(line).contains("127.0.0.1"), qPrintable(f.console().lines.at(line)));
        QCOMPARE(f.console().styles.at(line).colour, PaletteColour(4));
        QVERIFY(!f.client->isConnected());
    }

    void cleanHouseClosesEveryWindow()
    {
        ClientFixture f(m_folder->path(), BaseSettings());
        f.join("#a");
        f.join("#b");
        f.client->handlePrivateMessage(TestEvents::privateMessage("alice", "hi"));
        f.client->StartDccChat("bob");
        QFile file(m_folder->filePath("send.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
        file.close();
        f.client->SendFilesTo("bob", {file.fileName()});
        QCOMPARE(f.client->chanWins()->size(), 2);
        QCOMPARE(f.client->messWins()->size(), 1);
        QCOMPARE(f.client->dccWins()->size(), 2);
        f.client->CleanHouse();
        QVERIFY(f.client->chanWins()->isEmpty());
        QVERIFY(f.client->messWins()->isEmpty());
        QVERIFY(f.client->dccWins()->isEmpty());
    }

    void dccWindowsAreKeyedByHandle()
    {
        ClientFixture f(m_folder->path(), BaseSettings());
        f.client->StartDccChat("");   // a cancelled prompt opens nothing
        QVERIFY(f.client->dccWins()->isEmpty());
        f.client->StartDccChat("bob");
        QCOMPARE(f.windows.chats.size(), 1);
        FakeChat *chat = f.windows.chats.first();
        QVERIFY(chat->shown);
        QCOMPARE(f.client->dccWins()->find(QString::number(chat->handle())), chat);
    }

    void scriptsWriteIntoWindowsByKey()
    {
        ClientFixture f(m_folder->path(), BaseSettings());
        FakeChannel *channel = f.join("#Chan");
        f.client->handlePrivateMessage(TestEvents::privateMessage("Bob", "hello"));
        f.client->CLR_CTCP = 6;

        QVERIFY(f.client->SendFromScriptToWindow("#chan", "to the channel"));
        QCOMPARE(channel->out.last(), "to the channel");
        QCOMPARE(channel->out.styles.last().colour, PaletteColour(6));
        QVERIFY(f.client->SendFromScriptToWindow("bob", "to bob"));
        QCOMPARE(f.message("Bob")->out.last(), "to bob");

        QVERIFY(!f.client->SendFromScriptToWindow("#nowhere", "lost"));
        QCOMPARE(channel->out.last(), "to the channel");
        bool result = true;
        QVERIFY(QMetaObject::invokeMethod(f.client.get(), "SendFromScriptToWindow", Q_RETURN_ARG(bool, result),
                                          Q_ARG(QString, "nobody"), Q_ARG(QString, "lost")));
        QVERIFY(!result);
    }

    void toggleAndResetTheScriptHost()
    {
        ClientFixture f(m_folder->path(), BaseSettings());
        QVERIFY(f.client->ToggleScriptStatus());
        QVERIFY(!f.client->ToggleScriptStatus());
        QVERIFY(f.client->ResetScriptEngine());
        QCOMPARE(f.scripts->resets, 1);
        QVERIFY(f.scripts->isEnabled());

        ClientFixture noHost(m_folder->path(), BaseSettings(), false);
        QVERIFY(!noHost.client->ToggleScriptStatus());
        QVERIFY(!noHost.client->ResetScriptEngine());
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

QTEST_GUILESS_MAIN(TestClientLifecycle)
#include "tst_client_lifecycle.moc"
