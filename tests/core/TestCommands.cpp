// Typed lines: the command table (lines sent to a loopback server, echoes), missing arguments,
// the notify list, and unknown commands for the scripts.

#include "FakeWindows.h"

#include "core/WindowRegistry.h"
#include "text/Palette.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString M = QString(QChar(1));
const QString DccChat = QStringLiteral("(dcc chat)");   // the target column's name for "no target"

QStringList Settings()
{
    return {"CLIENT/NICKNAME=tarvex", "CLIENT/RETRIES=0", IdentPortSetting(), "COLOR/MESSAGECOLOR=1",
            "COLOR/JOINCOLOR=2", "COLOR/ACTIONCOLOR=3", "COLOR/NOTICECOLOR=5", "COLOR/MODECOLOR=6",
            "COLOR/CTCPCOLOR=9"};
}

std::optional<QString> Target(const QString &column)
{
    return column == DccChat ? std::nullopt : std::optional<QString>(column);
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_fixture = std::make_unique<ClientFixture>(m_folder->path(), Settings());
        QVERIFY(m_fixture->connectTo(m_server));
    }
    void init() { m_fixture->scripts->setEnabled(true); }
    void cleanupTestCase() { m_fixture.reset(); }

    void typedLine_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("echo");   // empty: none
        QTest::addColumn<int>("colour");
        const int message = 1, join = 2, action = 3, usage = 5, mode = 6, ctcp = 9;
        QTest::newRow("join") << "" << "/join #a,#b" << QStringList{"JOIN :#a,#b"} << "**tarvex** ->JOIN #a,#b" << join;
        QTest::newRow("command word in capitals") << "#c" << "/JoIn #x" << QStringList{"JOIN :#x"}
                                                  << "**tarvex** ->JOIN #x" << join;
        QTest::newRow("msg keeps the blanks") << "" << "/msg bob hello   there " << QStringList{"PRIVMSG bob :hello   there "}
                                              << "[PRIVATE] **bob**   hello   there " << message;
        QTest::newRow("whois") << "" << "/whois alice" << QStringList{"WHOIS :alice"} << "" << 0;
        QTest::newRow("nick is trimmed") << "" << "/nick   newnick  " << QStringList{"NICK :newnick"} << "" << 0;
        QTest::newRow("away") << "" << "/away gone fishing" << QStringList{"AWAY :gone fishing"} << "" << 0;
        QTest::newRow("away alone comes back") << "" << "/away" << QStringList{"AWAY :"} << "" << 0;
        QTest::newRow("whowas") << "" << "/whowas bob" << QStringList{"WHOWAS :bob"} << "" << 0;
        QTest::newRow("who") << "" << "/who #c" << QStringList{"WHO :#c"} << "" << 0;
        QTest::newRow("mode") << "#c" << "/mode #c +o bob" << QStringList{"MODE #c +o bob"} << "[Mode]** #c +o bob"
                              << mode;
        QTest::newRow("topic echoes the text only") << "" << "/topic #c new  topic" << QStringList{"TOPIC #c :new  topic"}
                                                    << "[TOPIC]** new  topic" << mode;
        QTest::newRow("ctcp as typed") << "" << "/ctcp bob version" << QStringList{"PRIVMSG bob :" + M + "version" + M}
                                       << " **bob**   version" << ctcp;
        QTest::newRow("notice in the ctcp colour") << "" << "/notice bob hi there" << QStringList{"NOTICE bob :hi there"}
                                                   << "[NOTICE]**bob**   hi there" << ctcp;
        QTest::newRow("action in a channel") << "#c" << "/action waves  hello" << QStringList{"PRIVMSG #c :" + M + "ACTION waves  hello" + M}
                                             << "*tarvex waves  hello" << action;
        QTest::newRow("action in a private window") << "bob" << "/ACTION grins" << QStringList{"PRIVMSG bob :" + M + "ACTION grins" + M}
                                                    << "*tarvex grins" << action;
        QTest::newRow("invite") << "" << "/invite bob #c" << QStringList{"INVITE bob #c"} << "" << 0;
        QTest::newRow("text in a channel") << "#c" << "hello  world " << QStringList{"PRIVMSG #c :hello  world "} << "" << 0;
        QTest::newRow("one word in a private window") << "bob" << "hi" << QStringList{"PRIVMSG bob :hi"} << "" << 0;
        QTest::newRow("text in the console") << "" << "hello there" << QStringList{} << "" << 0;
        QTest::newRow("text without target") << DccChat << "hello" << QStringList{} << "" << 0;

        QTest::newRow("msg alone") << "" << "/msg" << QStringList{} << "Usage: /msg <nick> <text>" << usage;
        QTest::newRow("msg without text") << "" << "/msg bob" << QStringList{} << "Usage: /msg <nick> <text>" << usage;
        QTest::newRow("msg with empty text") << "" << "/msg bob " << QStringList{} << "Usage: /msg <nick> <text>" << usage;
        QTest::newRow("topic without text") << "#c" << "/topic #c" << QStringList{} << "Usage: /topic <channel> <text>"
                                            << usage;
        QTest::newRow("whois alone") << "" << "/whois" << QStringList{} << "Usage: /whois <nick>" << usage;
        QTest::newRow("join alone") << "" << "/join" << QStringList{} << "Usage: /join <channel>" << usage;
        QTest::newRow("nick of blanks") << "" << "/nick   " << QStringList{} << "Usage: /nick <new nick>" << usage;
        QTest::newRow("mode alone") << "" << "/MODE" << QStringList{} << "Usage: /mode <channel or nick> <modes> [parameters]"
                                    << usage;
        QTest::newRow("ctcp without query") << "" << "/ctcp bob" << QStringList{} << "Usage: /ctcp <nick> <query>" << usage;
        QTest::newRow("notice alone") << "" << "/notice" << QStringList{} << "Usage: /notice <nick> <text>" << usage;
        QTest::newRow("action in the console") << "" << "/action waves" << QStringList{}
                                               << "Usage: /action <text> (in a channel or private window)" << usage;
        QTest::newRow("action in a dcc chat") << DccChat << "/action waves" << QStringList{}
                                              << "Usage: /action <text> (in a channel or private window)" << usage;
        QTest::newRow("action without text") << "#c" << "/action" << QStringList{}
                                             << "Usage: /action <text> (in a channel or private window)" << usage;
        QTest::newRow("invite alone") << "" << "/invite" << QStringList{} << "Usage: /invite <nick> <channel>" << usage;
        QTest::newRow("dcc alone") << "" << "/dcc" << QStringList{} << "Usage: /dcc <nick>" << usage;
        QTest::newRow("chat alone") << "" << "/chat" << QStringList{} << "Usage: /chat <nick>" << usage;
        QTest::newRow("notify alone") << "" << "/notify" << QStringList{} << "Usage: /notify <nick> [nick ...]" << usage;
        QTest::newRow("server alone") << "" << "/server" << QStringList{} << "Usage: /server <host> [port]" << usage;
    }

    void typedLine()
    {
        QFETCH(QString, target);
        QFETCH(QString, typed);
        QFETCH(QStringList, sent);
        QFETCH(QString, echo);
        QFETCH(int, colour);
        ClientFixture &f = *m_fixture;
        FakeOutput box;
        const QStringList lines = f.sentBy(m_server, [&] { f.client->ProcessUserCommands(&box, typed, Target(target)); });
        QCOMPARE(lines, sent);
        QCOMPARE(box.lines, echo.isEmpty() ? QStringList() : QStringList{echo});
        if (!echo.isEmpty())
            QCOMPARE(box.styles.first().colour, PaletteColour(colour));
        QVERIFY(f.scripts->calls.isEmpty());
    }

    void notifyListGrowsWithoutRepeats()
    {
        ClientFixture &f = *m_fixture;
        f.client->NOTIFYNICKS.clear();
        FakeOutput box;
        const auto type = [&](const QString &line) {
            return f.sentBy(m_server, [&] { f.client->ProcessUserCommands(&box, line, QString()); });
        };
        QCOMPARE(type("/notify alice bob"), QStringList({"ISON  alice bob"}));
        QCOMPARE(f.client->NOTIFYNICKS, " alice bob");
        QCOMPARE(type("/notify ALICE"), QStringList({"ISON  alice bob"}));
        QCOMPARE(type("/notify carol Bob dave"), QStringList({"ISON  alice bob carol dave"}));
        QCOMPARE(type("/notify ali"), QStringList({"ISON  alice bob carol dave"}));   // part of a listed nick
        QCOMPARE(type("/notify erin erin"), QStringList({"ISON  alice bob carol dave erin"}));
        QVERIFY(box.lines.isEmpty());
    }

    void unknownCommandsGoToTheScriptsWithTheirWindow()
    {
        ClientFixture &f = *m_fixture;
        FakeChannel *channel = f.join("#Room");
        channel->setObjectName("chanRoom");
        f.client->handlePrivateMessage("Bob", "hi");
        f.message("Bob")->setObjectName("messgBob");
        f.join("&local")->setObjectName("chanLocal");   // a channel of another prefix
        f.scripts->calls.clear();
        FakeOutput box;
        const QStringList sent = f.sentBy(m_server, [&] {
            f.client->ProcessUserCommands(&box, "/Slap Bob with a trout", QString("#room"));
            f.client->ProcessUserCommands(&box, "/SLAP alice", QString("bob"));
            f.client->ProcessUserCommands(&box, "/hello", QString(""));
            f.client->ProcessUserCommands(&box, "/hello there", std::nullopt);   // a DCC chat: no window to hand over
            f.client->ProcessUserCommands(&box, "/hello there", QString("#nowhere"));
            f.client->ProcessUserCommands(&box, "/hello local", QString("&local"));
        });
        QVERIFY(sent.isEmpty());
        QVERIFY(box.lines.isEmpty());
        QCOMPARE(f.scripts->calls, QStringList({"onChanCommands(chanRoom|/Slap|Bob with a trout)",
                                                "onMsgCommands(messgBob|/SLAP|alice)",
                                                "onConsoleCommands(WConsole|/hello|)",
                                                "onChanCommands(chanLocal|/hello|local)"}));
        f.scripts->setEnabled(false);
        f.scripts->calls.clear();
        f.client->ProcessUserCommands(&box, "/slap x", QString("#room"));
        QVERIFY(f.scripts->calls.isEmpty());
    }

    void dccCommandAsksTheMainWindowForFiles()
    {
        ClientFixture &f = *m_fixture;
        QSignalSpy select(f.client.get(), &ClientManager::onSelectFileForDCCSend);
        FakeOutput box;
        f.client->ProcessUserCommands(&box, "/dcc bob", QString());
        QCOMPARE(select.size(), 1);
        QCOMPARE(select.first().at(0).toString(), "bob");
    }

    void chatCommandOpensAWindowAndOffersAChat()
    {
        ClientFixture &f = *m_fixture;
        FakeOutput box;
        const int before = int(f.windows.chats.size());
        f.client->ProcessUserCommands(&box, "/chat bob", QString());
        QCOMPARE(f.windows.chats.size(), before + 1);
        FakeChat *chat = f.windows.chats.last();
        QVERIFY(chat->shown);
        QCOMPARE(chat->caption(), "[bob] DCC Chat");
        QCOMPARE(f.client->dccWins()->find(QString::number(chat->handle())), chat);
        QVERIFY(!m_server.waitFor(QRegularExpression("^PRIVMSG bob :\\x01DCC CHAT chat \\d+ \\d+\\x01$")).isEmpty());
        chat->closeWindow();
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ClientFixture> m_fixture;
    LineServer m_server;
};

QTEST_GUILESS_MAIN(TestCommands)
#include "TestCommands.moc"
