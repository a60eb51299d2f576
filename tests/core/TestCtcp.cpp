// CTCP queries: automatic answers and their rate, DCC offers (parsed, asked about one at a
// time, accepted into windows over real loopback sockets), bot logins, scripts for the rest.

#include "FakeWindows.h"

#include "core/DccOffer.h"
#include "core/WindowRegistry.h"
#include "protocol/BotEngine.h"
#include "protocol/IrcEngine.h"
#include "protocol/SocketRouter.h"
#include "text/Palette.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString M = QString(QChar(1));   // the CTCP marker
const QString Loopback = QString::number(0x7F000001);

QStringList Settings(const QString &saveDir)
{
    return {"CLIENT/NICKNAME=tarvex", "CLIENT/RETRIES=0", IdentPortSetting(), "CLIENT/PINGREPLY=pong!",
            "CLIENT/USERINFO=Just me", "CLIENT/FINGER=Go away", "COLOR/CTCPCOLOR=9", "DCC/DCCSAVEDIR=" + saveDir};
}

} // namespace

class TestCtcp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_saveDir = m_folder->filePath("downloads");
        m_fixture = std::make_unique<ClientFixture>(m_folder->path(), Settings(m_saveDir));
        m_fixture->scripts->setEnabled(true);
    }
    void cleanup() { m_fixture.reset(); }

    void answeredQueries_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("reply");
        QTest::newRow("VERSION") << "VERSION" + M << "VERSION" << "Tarvex II  (v1.3)";
        QTest::newRow("version in lower case") << "version" + M << "VERSION" << "Tarvex II  (v1.3)";
        QTest::newRow("PING") << "Ping" + M << "PING" << "pong!";
        QTest::newRow("CLIENTINFO lists the queries answered") << "clientInfo" + M << "CLIENTINFO"
                                                               << "ACTION CLIENTINFO DCC FINGER PING TIME USERINFO VERSION";
        QTest::newRow("USERINFO") << "USERINFO" + M << "USERINFO" << "Just me";
        QTest::newRow("FINGER") << "finger" + M << "FINGER" << "Go away";
    }

    void answeredQueries()
    {
        QFETCH(QString, command);
        QFETCH(QString, word);
        QFETCH(QString, reply);
        ClientFixture &f = *m_fixture;
        LineServer server;
        QVERIFY(f.connectTo(server));
        f.console().lines.clear();
        f.console().styles.clear();
        const QStringList sent = f.sentBy(server, [&] { f.client->handleCtcp("alice", command, ""); });
        QCOMPARE(sent, QStringList({"NOTICE alice :" + M + word + " " + reply + M}));
        QCOMPARE(f.console().lines, QStringList({"[" + word + "] alice"}));
        QCOMPARE(f.console().styles.first().colour, PaletteColour(9));
        QVERIFY(f.scripts->calls.isEmpty());
    }

    // "Tue Dec 22 08:02:16 2026": the year in full and the seconds.
    void timeIsAnsweredWithTheLocalTime()
    {
        ClientFixture &f = *m_fixture;
        LineServer server;
        QVERIFY(f.connectTo(server));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QStringList sent = f.sentBy(server, [&] { f.client->handleCtcp("bob", "TIME" + M, ""); });
        QCOMPARE(sent.size(), 1);
        const QRegularExpressionMatch match = QRegularExpression("^NOTICE bob :\\x01TIME (.*)\\x01$").match(sent.first());
        QVERIFY(match.hasMatch());
        const QDateTime answered = QLocale::c().toDateTime(match.captured(1), "ddd MMM d HH:mm:ss yyyy");
        QVERIFY2(answered.isValid(), qPrintable(match.captured(1)));
        QVERIFY(answered >= before && answered <= QDateTime::currentDateTime());
    }

    // With the scripts off the client answers a time-stamped PING itself, the stamp as it came.
    void timeStampedPingAnsweredWithoutScripts()
    {
        ClientFixture &f = *m_fixture;
        f.scripts->setEnabled(false);
        LineServer server;
        QVERIFY(f.connectTo(server));
        const QStringList sent = f.sentBy(server, [&] { f.client->handleCtcp("alice", "PING", "1234567 89" + M); });
        QCOMPARE(sent, QStringList({"NOTICE alice :" + M + "PING 1234567 89" + M}));
        QCOMPARE(f.console().last(), "[PING] alice");
    }

    // A private action shows in the sender's window; a new one opens behind.
    void privateActionShownInTheConversation()
    {
        ClientFixture &f = *m_fixture;
        f.client->handleCtcp("alice", "ACTION", "waves" + M);
        auto *window = dynamic_cast<FakeMessage *>(f.client->messWins()->find("alice"));
        QVERIFY(window);
        QVERIFY(window->inBackground);
        QCOMPARE(window->out.lines, QStringList({"*alice  waves"}));
        QCOMPARE(window->out.styles.first().colour, PaletteColour(f.client->CLR_ACTION));
        f.client->handleCtcp("ALICE", "ACTION" + M, "");
        QCOMPARE(window->out.last(), "*ALICE  ");
        QCOMPARE(f.scripts->calls.filter("onCTCPCommand").size(), 2);   // the scripts still hear of it
    }

    void otherQueriesGoToTheScripts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("extras");
        QTest::newRow("PING with a time stamp") << "PING" << "1234567" + M;
        QTest::newRow("unknown query keeps its case") << "Sound" << "ding.wav" + M;
        QTest::newRow("argument-less unknown query") << "SOURCE" + M << "";
    }

    void otherQueriesGoToTheScripts()
    {
        QFETCH(QString, command);
        QFETCH(QString, extras);
        ClientFixture &f = *m_fixture;
        LineServer server;
        QVERIFY(f.connectTo(server));
        f.console().lines.clear();
        const QStringList sent = f.sentBy(server, [&] { f.client->handleCtcp("alice", command, extras); });
        QVERIFY(sent.isEmpty());
        QVERIFY(f.console().lines.isEmpty());
        QCOMPARE(f.scripts->calls, QStringList({"onCTCPCommand(alice|" + command + "|" + extras + ")"}));
    }

    void floodOfQueriesIsAnsweredAtALimitedRate()
    {
        ClientFixture &f = *m_fixture;
        LineServer server;
        QVERIFY(f.connectTo(server));
        qint64 now = 0;
        f.client->ctcpReplyLimiter().setClock([&] { return now; });
        const auto flood = [&](int queries) {
            return f.sentBy(server, [&] {
                       for (int i = 0; i < queries; ++i)
                           f.client->handleCtcp("flooder", "VERSION" + M, "");
                   }).size();
        };
        QCOMPARE(flood(10), CtcpReplyLimiter::Burst);
        now += CtcpReplyLimiter::RefillMs - 1;
        QCOMPARE(flood(3), 0);
        now += 1;
        QCOMPARE(flood(3), 1);
        now += 60000;   // a long pause refills the burst, no more
        QCOMPARE(flood(10), CtcpReplyLimiter::Burst);
    }

    void offerParsing_data()
    {
        QTest::addColumn<QString>("extras");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("chat") << "CHAT chat 3232235777 5000" + M << true << "192.168.1.1" << 5000 << qint64(0) << "";
        QTest::newRow("chat, signed address") << "chat chat -1062731519 5000" + M << true << "192.168.1.1" << 5000
                                              << qint64(0) << "";
        QTest::newRow("send") << "SEND notes.txt 2130706433 4000 1234" + M << true << "127.0.0.1" << 4000
                              << qint64(1234) << "notes.txt";
        QTest::newRow("send, folders cut") << "send C:\\temp\\../x/evil.exe 2130706433 4000 1" + M << true
                                           << "127.0.0.1" << 4000 << qint64(1) << "evil.exe";
        QTest::newRow("highest port and size") << "SEND big.iso 2130706433 65535 9223372036854775807" + M << true
                                               << "127.0.0.1" << 65535 << qint64(9223372036854775807LL) << "big.iso";
        QTest::newRow("empty") << QString() << false << "" << 0 << qint64(0) << "";
        QTest::newRow("type only") << "CHAT" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("chat without port") << "CHAT chat 2130706433" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("address no number") << "CHAT chat localhost 5000" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("address too big") << "CHAT chat 4294967296 5000" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("port no number") << "CHAT chat 2130706433 port" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("port 0") << "CHAT chat 2130706433 0" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("port 65536") << "CHAT chat 2130706433 65536" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("chat with extra words") << "CHAT chat 2130706433 5000 x" + M << false << "" << 0 << qint64(0)
                                               << "";
        QTest::newRow("send without size") << "SEND f 2130706433 5000" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("negative size") << "SEND f 2130706433 5000 -1" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("size 2^63") << "SEND f 2130706433 5000 9223372036854775808" + M << false << "" << 0
                                   << qint64(0) << "";
        QTest::newRow("size no number") << "SEND f 2130706433 5000 big" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("unknown type") << "RESUME f 5000 0" + M << false << "" << 0 << qint64(0) << "";
    }

    void offerParsing()
    {
        QFETCH(QString, extras);
        QFETCH(bool, valid);
        const std::optional<DccOffer> offer = DccOffer::parse("alice", extras);
        QCOMPARE(offer.has_value(), valid);
        if (!valid)
            return;
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(qint64, size);
        QFETCH(QString, fileName);
        QCOMPARE(offer->address, address);
        QCOMPARE(offer->port, port);
        QCOMPARE(offer->size, size);
        QCOMPARE(offer->fileName, fileName);
        QCOMPARE(offer->nick, "alice");
    }

    void receivedNameSafety_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        QTest::newRow("dots inside") << "a..b" << "a..b";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("path ending in dot dot") << "x/.." << "";
        QTest::newRow("folder only") << "dir/" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("bell character") << "a\ab" << "";
        QTest::newRow("escape character") << "a\x1b[2Jb" << "";
        QTest::newRow("right-to-left override") << QString("txt") + QChar(0x202E) + "exe.doc" << "";
    }

    void receivedNameSafety()
    {
        QFETCH(QString, offered);
        QFETCH(QString, safe);
        QCOMPARE(SafeReceivedFileName(offered), safe);
    }

    void malformedAndUnknownOffersAskNothing()
    {
        ClientFixture &f = *m_fixture;
        for (const QString &extras : {"CHAT chat 2130706433" + M, "SEND f 2130706433 5000 -1" + M,
                                      "RESUME f 5000 0" + M, QString(), "CHAT chat x 1" + M})
            f.client->handleCtcp("alice", "DCC", extras);
        QVERIFY(f.windows.questions.isEmpty());
        QVERIFY(f.client->dccWins()->isEmpty());
        QVERIFY(f.scripts->calls.isEmpty());
        QVERIFY(f.console().lines.isEmpty());
    }

    void unsafeFileNameIsRefusedWithALine()
    {
        ClientFixture &f = *m_fixture;
        f.client->handleCtcp("mallory", "DCC", "SEND .. 2130706433 5000 10" + M);
        f.client->handleCtcp("mallory", "DCC", "SEND a\ab 2130706433 5000 10" + M);
        QVERIFY(f.windows.questions.isEmpty());
        QCOMPARE(f.console().lines.size(), 2);
        QVERIFY(f.console().lines.at(0).contains("mallory"));
        QVERIFY(f.console().lines.at(0).contains("\"..\""));
        QVERIFY(!f.console().lines.at(1).contains('\a'));   // shown without the control character
    }

    void declinedOfferLeavesNothing()
    {
        ClientFixture &f = *m_fixture;
        f.client->handleCtcp("alice", "dcc", "chat chat -1062731519 5000" + M);
        f.client->handleCtcp("alice", "DCC", "SEND big.iso 2130706433 65535 9223372036854775807" + M);
        QCOMPARE(f.windows.questions,
                 (QList<QPair<QString, QString>>{{"Accept DCC Chat From alice?", "Tarvex: DCC Chat"},
                                                 {"Accept big.iso (9223372036854775807 Bytes) From alice?", "Tarvex: DCC"}}));
        QVERIFY(f.client->dccWins()->isEmpty());
        QVERIFY(!f.client->router()->isHolding());
    }

    void acceptedChatRunsOverLoopback()
    {
        ClientFixture &f = *m_fixture;
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        bool heldWhileAsking = false;
        f.windows.answer = [&](const QString &) {
            heldWhileAsking = f.client->router()->isHolding();
            return true;
        };
        f.client->handleCtcp("alice", "DCC", QStringLiteral("CHAT chat %1 %2").arg(Loopback).arg(peer.serverPort()) + M);
        QVERIFY(heldWhileAsking);
        QCOMPARE(f.windows.chats.size(), 1);
        FakeChat *chat = f.windows.chats.first();
        QVERIFY(chat->shown);
        QCOMPARE(chat->caption(), "[alice] DCC Chat");
        QCOMPARE(f.client->dccWins()->find(QString::number(chat->handle())), chat);

        QVERIFY(peer.waitForNewConnection(5000));
        QTcpSocket *socket = peer.nextPendingConnection();
        socket->write("hello there\n");
        QVERIFY(QTest::qWaitFor([&] { return !chat->out.lines.filter("hello there").isEmpty(); }));
        socket->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return chat->locked; }));
        QVERIFY(chat->caption().endsWith(" [Session Closed]"));
        QCOMPARE(f.client->dccWins()->size(), 1);   // stays until the user closes it
    }

    void acceptedFileLandsInTheSaveFolder()
    {
        ClientFixture &f = *m_fixture;
        QTcpServer sender;
        QVERIFY(sender.listen(QHostAddress::LocalHost, 0));
        QVERIFY(QDir(m_saveDir).mkpath("."));
        QFile existing(QDir(m_saveDir).filePath("passwd"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
        existing.close();

        f.windows.answer = [](const QString &) { return true; };
        const QByteArray data = "eleven byte";
        f.client->handleCtcp("alice", "DCC", QStringLiteral("SEND ../../etc/passwd %1 %2 %3")
                                                    .arg(Loopback).arg(sender.serverPort()).arg(data.size()) + M);
        QCOMPARE(f.windows.questions.first().first, "Accept passwd (11 Bytes) From alice?");
        QCOMPARE(f.windows.transfers.size(), 1);
        FakeTransfer *transfer = f.windows.transfers.first();

        QVERIFY(sender.waitForNewConnection(5000));
        QTcpSocket *socket = sender.nextPendingConnection();
        socket->write(data);
        QVERIFY(QTest::qWaitFor([&] { return transfer->caption().endsWith(" [Completed]"); }, 5000));
        socket->disconnectFromHost();
        QCOMPARE(transfer->caption(), "[alice] DCC GET [Completed]");
        QCOMPARE(transfer->labels[1], "127.0.0.1");
        QCOMPARE(transfer->labels[3], "11 Bytes");
        QCOMPARE(transfer->value, qint64(data.size()));
        QVERIFY(!transfer->watchdogRunning);

        QFile kept(existing.fileName());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));   // never overwritten
        const QStringList files = QDir(m_saveDir).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        QVERIFY(QDir(m_folder->path()).entryList({"etc"}).isEmpty());   // nothing outside the folder
    }

    void emptySaveFolderMeansTheDownloadFolder()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(downloads).removeRecursively();
        ClientFixture &f = *m_fixture;
        f.client->DCC_SaveDir = "";
        QTcpServer sender;
        QVERIFY(sender.listen(QHostAddress::LocalHost, 0));
        f.windows.answer = [](const QString &) { return true; };
        f.client->handleCtcp("alice", "DCC", QStringLiteral("SEND song.ogg %1 %2 4").arg(Loopback).arg(sender.serverPort()) + M);
        QVERIFY(sender.waitForNewConnection(5000));
        sender.nextPendingConnection()->write("data");
        FakeTransfer *transfer = f.windows.transfers.first();
        QVERIFY(QTest::qWaitFor([&] { return transfer->caption().endsWith(" [Completed]"); }, 5000));
        QVERIFY(QFile::exists(QDir(downloads).filePath("song.ogg")));
        QDir(downloads).removeRecursively();
    }

    void offersWaitWhileAQuestionIsOpen()
    {
        ClientFixture &f = *m_fixture;
        LineServer server;
        QVERIFY(f.connectTo(server));
        const auto offerLine = [](int n) {
            return QStringLiteral(":nick%1!u@h PRIVMSG tarvex :\x01""DCC CHAT chat 2130706433 %2\x01").arg(n).arg(5000 + n);
        };
        bool first = true;
        bool heldBack = false;
        f.windows.answer = [&](const QString &) {
            if (first) {
                first = false;
                // Offers arrive while the question is open, as during a modal dialog.
                for (int n = 1; n <= 5; ++n)
                    server.send(offerLine(n).toUtf8());
                server.send(":alice!u@h PRIVMSG tarvex :after the offers");
                QTest::qWait(300);
                heldBack = f.client->messWins()->isEmpty();
            }
            return false;
        };
        server.send(offerLine(0).toUtf8());
        QVERIFY(QTest::qWaitFor([&] { return f.message("alice") != nullptr; }, 5000));
        QVERIFY(heldBack);   // the message after the offers waited for the answer
        QStringList asked;
        for (const auto &q : f.windows.questions)
            asked.append(q.first);
        QCOMPARE(asked, QStringList({"Accept DCC Chat From nick0?", "Accept DCC Chat From nick1?",
                                     "Accept DCC Chat From nick2?", "Accept DCC Chat From nick3?"}));
        QCOMPARE(f.console().lines.filter("too many offers").size(), 2);
        QVERIFY(!f.client->router()->isHolding());
    }

    void loginQueryStartsABotLogin()
    {
        ClientFixture &f = *m_fixture;
        LineServer server;
        QVERIFY(f.connectTo(server));
        f.client->bot()->setProperty("ChatTimeout", 99);
        f.client->bot()->setProperty("ChatPort", 1234);
        f.client->handleCtcp("alice", "login" + M, "");
        QCOMPARE(f.client->bot()->property("ChatTimeout").toInt(), 25);
        QCOMPARE(f.client->bot()->property("ChatPort").toInt(), 0);
        QCOMPARE(f.client->bot()->property("LocalAddress").toUInt(), quint32(0x7F000001));
        QVERIFY(!server.waitFor(QRegularExpression("^PRIVMSG alice :\\x01DCC CHAT chat 2130706433 \\d+\\x01$")).isEmpty());
        QVERIFY(f.console().lines.filter("LOGIN").isEmpty());
        QVERIFY(f.scripts->calls.isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_saveDir;
    std::unique_ptr<ClientFixture> m_fixture;
};

QTEST_GUILESS_MAIN(TestCtcp)
#include "TestCtcp.moc"
