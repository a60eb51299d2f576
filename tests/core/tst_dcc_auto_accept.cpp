// Files from senders on the auto-accept list: matched by nick or host mask, taken into the DCC
// folder without a question and never over a file that is there; off by default.

#include "FakeWindows.h"
#include "tests/support/FakeIrcServer.h"

#include "core/DccOffer.h"
#include "core/WindowRegistry.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The CTCP delimiter stands in its own constant and is joined with +, because a C++ hex escape
// takes as many hex digits as follow: written in one literal, the D, C and C of "DCC" would become
// part of the number.
const QByteArray M("\x01");
const QByteArray Content("the report, all of it");
}

// The mask matching is tested first as a plain function, then as one step of a whole offer. For
// the latter a fake IRC server delivers the DCC SEND line and a local TCP server plays the sending
// peer, so an accepted file really travels over loopback into a temporary folder.
class TestDccAutoAccept : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void senderMatching_data()
    {
        QTest::addColumn<QString>("masks");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("accepted");
        const QString alice = QStringLiteral("Alice!al@box.example.org");
        // A mask with neither ! nor @ is held against the nick alone, so "alice" matches although
        // the sender is the full nick!user@host.
        QTest::newRow("nick") << "alice" << alice << true;
        QTest::newRow("nick in another case") << "ALICE" << alice << true;
        QTest::newRow("another nick") << "bob" << alice << false;
        QTest::newRow("host mask") << "*!*@*.example.org" << alice << true;
        QTest::newRow("host mask of another host") << "alice!*@*.example.net" << alice << false;
        QTest::newRow("user mask") << "*!al@*" << alice << true;
        QTest::newRow("one of several, commas") << "bob, carol,*!*@box.example.org" << alice << true;
        // The nick part matches, but the host does not end in .example.org, and both parts have to
        // fit.
        QTest::newRow("nick taken by someone elsewhere") << "alice!*@*.example.org" << "alice!x@evil.example.net"
                                                        << false;
        QTest::newRow("empty list") << "" << alice << false;
        QTest::newRow("question mark") << "al?ce" << alice << true;
    }

    void senderMatching()
    {
        QFETCH(QString, masks);
        QFETCH(QString, sender);
        QFETCH(bool, accepted);
        QCOMPARE(IsAutoAcceptedSender(masks, sender), accepted);
    }

    void offerIsTakenOrAsked_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("prefix");     // the sender, as the server shows it
        QTest::addColumn<bool>("unasked");
        QTest::newRow("listed sender") << true << "alice!al@127.0.0.1" << true;
        // The mask list still names this sender, so only the missing switch can cause the
        // question.
        QTest::newRow("off by default") << false << "alice!al@127.0.0.1" << false;
        QTest::newRow("same nick, other host") << true << "alice!al@198.51.100.9" << false;
        QTest::newRow("sender not listed") << true << "bob!b@127.0.0.1" << false;
    }

    void offerIsTakenOrAsked()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, prefix);
        QFETCH(bool, unasked);
        QTemporaryDir folder;
        const QString saveDir = folder.filePath("downloads");
        QStringList settings = ClientSettings({"DCC/DCCSAVEDIR=" + saveDir,
                                               "DCC/DCCAUTOACCEPTMASKS=alice!*@127.0.0.*"});
        // The setting is left out rather than set to False, so the second row tests the built-in
        // default.
        if (enabled)
            settings << "DCC/DCCAUTOACCEPT=True";
        ClientFixture f(folder.path(), settings);
        // A file of that name is there already: it is never written over.
        QVERIFY(QDir().mkpath(saveDir));
        QFile existing(saveDir + "/report.txt");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        existing.close();

        QTcpServer sender;
        QVERIFY(sender.listen(QHostAddress::LocalHost));
        // The peer sends its bytes as soon as the client connects. This runs from the event loop,
        // which the QTRY macros below keep turning.
        connect(&sender, &QTcpServer::newConnection, this, [&sender] {
            QTcpSocket *peer = sender.nextPendingConnection();
            peer->write(Content);
        });
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        const QString nick = prefix.section('!', 0, 0);
        // DCC gives the address as one decimal number: 2130706433 is 127 * 2^24 + 1, that is
        // 127.0.0.1. The port is the one the system picked for the listener.
        server.sendLine(":" + prefix.toUtf8() + " PRIVMSG tarvex :" + M + "DCC SEND report.txt 2130706433 "
                    + QByteArray::number(sender.serverPort()) + " " + QByteArray::number(Content.size()) + M);
        // A refused match leads to one question, which the fake answers with No, so neither a
        // transfer window nor a second file may appear.
        if (!unasked) {
            QTRY_COMPARE(f.windows.questions.size(), 1);
            QVERIFY(f.client->dccWins()->isEmpty());   // answered No
            QCOMPARE(QDir(saveDir).entryList(QDir::Files), QStringList{"report.txt"});
            return;
        }
        QTRY_COMPARE(f.client->dccWins()->size(), 1);
        QVERIFY(f.windows.questions.isEmpty());
        // report.txt is taken, so the download gets the next free name.
        QTRY_VERIFY(QFile::exists(saveDir + "/report (1).txt"));
        QFile received(saveDir + "/report (1).txt");
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(received.readAll(), Content);
        QFile kept(saveDir + "/report.txt");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("mine"));
        // Taking a file unasked has to leave one console line that names the sender.
        QVERIFY(f.console().lines.filter("without asking").size() == 1);
        QVERIFY(f.console().lines.filter("without asking").first().contains(nick));
    }
};

QTEST_MAIN(TestDccAutoAccept)
#include "tst_dcc_auto_accept.moc"
