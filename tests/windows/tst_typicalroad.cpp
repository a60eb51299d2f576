#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"
#include "protocol/SocketRouter.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RequireServer.h"
#include "windows/InputLine.h"
#include "windows/KeyedTabBar.h"
#include "windows/MainWindow.h"
#include "windows/NickList.h"
#include "windows/RichTextView.h"
#include "windows/ConsoleWindow.h"
#include "windows/ChannelWindow.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

// The everyday road through the real client against a real ngircd: connect, join a channel from
// the console, see the other member, read a message that names the user, answer it, leave.
class TestTypicalRoad : public QObject
{
    Q_OBJECT

    static void type(InputLine *input, const QString &text)
    {
        input->setFocus();
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
    }

private Q_SLOTS:
    void channelJoinedAndMessageReceived()
    {
        REQUIRE_SERVER(NgircdServer);
        NgircdServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));

        QTemporaryDir home;
        qputenv("TARVEX_HOME", home.path().toLocal8Bit());
        QFile ini(home.filePath(QStringLiteral("tarvex2.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[CLIENT]\r\nSERVERNAME=127.0.0.1\r\nNICKNAME=walker\r\nHIGHLIGHT=walker\r\nRETRIES=0\r\n[DISPLAY]\r\nTHEME=classic\r\n");
        ini.close();

        MainWindow frame;
        frame.resize(900, 620);
        frame.show();
        ClientManager &client = *frame.client();
        ConsoleWindow *console = frame.consoleWindow();

        // The other member, a session of its own.
        SocketRouter router;
        IrcEngine alice;
        alice.setHWnd(1);
        router.Register(&alice, SocketRouter::SocketMessage);
        alice.setServerName(server.host());
        alice.setServerPort(server.port());
        alice.setNickName(QStringLiteral("alice"));
        alice.setUsername(QStringLiteral("alice"));
        alice.setRealName(QStringLiteral("Alice"));
        QSignalSpy aliceReady(&alice, &IrcEngine::onEndMOTD);
        QSignalSpy aliceHears(&alice, &IrcEngine::onChanMsg);
        QSignalSpy aliceSeesPart(&alice, &IrcEngine::onNickPart);
        QSignalSpy aliceSeesQuit(&alice, &IrcEngine::onNickQuit);
        alice.Connect();
        QVERIFY(aliceReady.wait(10000));

        type(console->inputLine(), QStringLiteral("/server %1 %2").arg(server.host()).arg(server.port()));
        QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
        QTRY_COMPARE(frame.statusPanel(QStringLiteral("connected_status")),
                     QStringLiteral(" Connected to %1 ").arg(server.host()));
        QTRY_VERIFY_WITH_TIMEOUT(console->RTB()->allText().contains(QStringLiteral("IrcEngine")), 5000);

        // 1-3: "/join" typed in the console opens the channel window with its tab and nick list.
        type(console->inputLine(), QStringLiteral("/join #road"));
        QTRY_VERIFY_WITH_TIMEOUT(client.chanWins()->find(QStringLiteral("#road")), 10000);
        auto *window = qobject_cast<ChannelWindow *>(client.chanWins()->find(QStringLiteral("#road"))->windowObject());
        QVERIFY(window && window->isVisible());
        QCOMPARE(frame.tabs()->keys(), (QStringList{"Console", "#road"}));
        QTRY_COMPARE(window->nicklist()->text(QStringLiteral("walker")), QStringLiteral("@walker"));

        alice.SendData(QStringLiteral("JOIN #road\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(window->nicklist()->has(QStringLiteral("alice")), 10000);
        QCOMPARE(window->nicklist()->keys(), (QStringList{"walker", "alice"}));   // the operator first

        // 4: a member's message that names the user is shown highlighted and marks the tab.
        console->inputLine()->setFocus();
        alice.SendData(QStringLiteral("PRIVMSG #road :walker: good morning\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(window->chanrtb()->allText().contains(QStringLiteral("<alice>   walker: good morning")), 10000);
        const RichTextView *shown = window->chanrtb();
        QCOMPARE(shown->lineColour(shown->lineCount() - 1), QColor(255, 0, 0));   // CLR_HIGHLIGHT 12
        const int tab = frame.tabs()->indexOfKey(QStringLiteral("#road"));
        QVERIFY(frame.tabs()->isHighlighted(tab));

        // 5: the answer typed in the channel window is echoed and reaches the other member.
        type(window->sendrtb(), QStringLiteral("morning, alice"));
        QVERIFY(!frame.tabs()->isHighlighted(tab));
        QVERIFY(window->chanrtb()->allText().endsWith(QStringLiteral("[[walker]]   morning, alice")));
        QTRY_VERIFY_WITH_TIMEOUT(!aliceHears.isEmpty(), 10000);
        const auto heard = aliceHears.first().at(0).value<IrcMessageEvent>();
        QCOMPARE(heard.sender.nick, QStringLiteral("walker"));
        QCOMPARE(heard.target, QStringLiteral("#road"));
        QCOMPARE(heard.text, QStringLiteral("morning, alice"));

        // Leaving: closing the frame quits, and the channel's members see the quit and its reason.
        frame.close();
        QVERIFY(!frame.client());
        QTRY_COMPARE_WITH_TIMEOUT(aliceSeesQuit.size(), 1, 10000);
        QCOMPARE(aliceSeesQuit.first().at(0).value<IrcQuitEvent>().sender.nick, QStringLiteral("walker"));
        QVERIFY(aliceSeesPart.isEmpty());
        alice.Disconnect();
    }
};

QTEST_MAIN(TestTypicalRoad)
#include "tst_typicalroad.moc"
