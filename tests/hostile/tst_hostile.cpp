// A hostile server and hostile peers against the whole client: garbage, endless and split
// lines, invalid encodings, CTCP floods and DCC offers with dangerous names, sizes and ports.
// The client must stay up and responsive, answer within its rate limit, write nothing outside
// its save folder and ask no more questions than it allows.
#include "HostileClient.h"

#include "core/WindowRegistry.h"
#include "protocol/SocketRouter.h"
#include "windows/InputLine.h"
#include "windows/RichTextView.h"
#include "windows/ChannelWindow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray Ctcp("\x01");

// Every file below `root` with its size and modification time.
QMap<QString, QPair<qint64, QDateTime>> snapshot(const QString &root)
{
    QMap<QString, QPair<qint64, QDateTime>> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files.insert(info.absoluteFilePath(), {info.size(), info.lastModified()});
    }
    return files;
}

// Files that are new or changed under `root` since `before`.
QStringList changedFiles(const QString &root, const QMap<QString, QPair<qint64, QDateTime>> &before)
{
    QStringList changed;
    const auto after = snapshot(root);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            changed.append(it.key());
    }
    return changed;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// The sending side of a DCC file offer, by hand: accepts one connection, writes the content
// and reads the receiver's acknowledgements.
class RawDccSender : public QObject
{
public:
    explicit RawDccSender(const QByteArray &content) : m_content(content)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                socket->write(m_content);
            }
        });
    }
    int port() const { return m_server.serverPort(); }
    int connections = 0;

private:
    QTcpServer m_server;
    QByteArray m_content;
};

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

    // The client still reads and answers: a PING is answered and a channel line is shown.
    static bool responsive(E2eFixture &fixture, FakeIrcServer &fake, const QByteArray &token)
    {
        if (!Hostile::answersPing(fake, token, 10000))
            return false;
        if (!fixture.client().chanWins()->find(QStringLiteral("#h")))
            fake.send(":tester!u@h JOIN :#h\r\n");
        fake.send(":peer!u@h PRIVMSG #h :alive " + token + "\r\n");
        return QTest::qWaitFor([&] {
            ChannelWindow *window = fixture.channel(QStringLiteral("#h"));
            return window && window->chanrtb()->allText().contains(QStringLiteral("<peer>   alive ") + QString::fromLatin1(token));
        }, 10000);
    }

    static int countReceived(const FakeIrcServer &fake, const QByteArray &needle)
    {
        return int(fake.received().count(needle));
    }

private Q_SLOTS:
    void garbageLongLinesAndBadEncodings()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        QRandomGenerator random(1234);
        QByteArray garbage(64 * 1024, Qt::Uninitialized);
        for (char &c : garbage)
            c = char(random.bounded(256));
        fake.send(garbage + "\r\n");
        fake.send(":peer!u@h PRIVMSG #h :" + QByteArray(100 * 1024, 'A') + "\r\n");   // one 100 KB line
        fake.send(QByteArray(100 * 1024, 'B'));                                       // and one without end yet
        fake.send("\r\n");
        fake.send(":tester!u@h JOIN :#h\r\n");
        fake.send(":peer!u@h PRIVMSG #h :nul\0inside\r\n");
        fake.send(QByteArray("\0\0\0\r\n", 5));
        fake.send(":peer!u@h PRIVMSG #h :bad utf-8 \xff\xfe\xc3\x28 \xed\xa0\x80 end\r\n");
        fake.send(":peer!u@h PRIVMSG tester :" + Ctcp + "DCC SEND \xff\xfe 2130706433 1 1" + Ctcp + "\r\n");
        fake.send(":\r\n:x\r\n: : : :\r\n@@@ :a 001\r\n:a 353 tester = #h :@@@ + +@ @\r\n:a MODE #h +kkkkkkkkllll\r\n");
        fake.send(":peer!u@h KICK\r\n:peer!u@h NICK\r\n:peer!u@h TOPIC\r\n:a 303 tester\r\n:a 433\r\n");
        QVERIFY(responsive(fixture, fake, "after-garbage"));
        // The long line was dropped whole; the invalid UTF-8 line is shown (read as Latin-1).
        ChannelWindow *window = fixture.channel(QStringLiteral("#h"));
        QVERIFY(!window->chanrtb()->allText().contains(QStringLiteral("AAAAAAAAAA")));
        QVERIFY(window->chanrtb()->allText().contains(QStringLiteral("<peer>   bad utf-8 ")));
        QVERIFY(fixture.client().isConnected());
    }

    void linesSplitAtEveryByte()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        const QByteArray lines = ":tester!u@h JOIN :#h\r\n:peer!u@h PRIVMSG #h :one byte at a time, \xc3\xa9t\xc3\xa9\r\n"
                                 "PING :split\r\n";
        for (char byte : lines) {
            fake.send(QByteArray(1, byte));
            QTest::qWait(1);
        }
        QVERIFY(fake.waitForReceived("PONG :split\r\n"));
        ChannelWindow *window = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (window = fixture.channel(QStringLiteral("#h"))) != nullptr; }, 5000));
        QVERIFY(E2eFixture::waitForText(window->chanrtb(), QStringLiteral("<peer>   one byte at a time, \u00e9t\u00e9")));
    }

    void ctcpFloodIsAnsweredWithinTheRateLimit()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        QByteArray flood;
        for (int i = 0; i < 3000; ++i) {
            static const char *queries[] = {"VERSION", "PING", "TIME", "CLIENTINFO", "USERINFO", "FINGER", "LOGIN"};
            flood += ":flooder" + QByteArray::number(i % 5) + "!u@h PRIVMSG tester :" + Ctcp + queries[i % 7] + Ctcp + "\r\n";
        }
        QElapsedTimer clock;
        clock.start();
        fake.send(flood);
        QVERIFY(responsive(fixture, fake, "after-flood"));
        // The answers are rated over time: the count over these seconds is the point.
        QTest::qWait(3000);
        // Answers: a burst of four, then one every two seconds (plus one for rounding). Bot logins
        // (each offers a DCC chat) have an allowance of their own.
        const int replies = countReceived(fake, "NOTICE flooder");
        const int allowed = 4 + int(clock.elapsed() / 2000) + 1;
        QVERIFY2(replies >= 1 && replies <= allowed, qPrintable(QStringLiteral("%1 replies, %2 allowed").arg(replies).arg(allowed)));
        const int logins = countReceived(fake, ":\x01" "DCC CHAT ");
        const int loginsAllowed = ClientManager::LoginQueryBurst + int(clock.elapsed() / ClientManager::LoginQueryRefillMs) + 1;
        QVERIFY2(logins >= 1 && logins <= loginsAllowed,
                 qPrintable(QStringLiteral("%1 logins, %2 allowed").arg(logins).arg(loginsAllowed)));
        // The flood is one console line per allowance, not silence and not a line per query.
        QCOMPARE(fixture.consoleText()->allText().count(QStringLiteral("[CTCP] Too many queries at once")), 2);
    }

    void dccOfferNamesStayInTheSaveFolder_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("savedAs");   // empty: refused without a question
        QTest::newRow("parent traversal") << QByteArray("../../x") << "x";
        QTest::newRow("absolute path") << QByteArray("/etc/passwd") << "passwd";
        QTest::newRow("backslash") << QByteArray("a\\b") << "b";
        QTest::newRow("quoted traversal with a blank") << QByteArray("\"../../my file\"") << "my file";
        QTest::newRow("dot dot") << QByteArray("..") << QString();
        QTest::newRow("dot") << QByteArray(".") << QString();
        QTest::newRow("trailing slash") << QByteArray("dir/") << QString();
        QTest::newRow("control character") << QByteArray("bell\x07.txt") << QString();
        QTest::newRow("escape sequence") << QByteArray("\x1b[2Jclear") << QString();
        QTest::newRow("traversal to a control name") << QByteArray("../\x7f") << QString();
    }

    void dccOfferNamesStayInTheSaveFolder()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, savedAs);
        E2eFixture fixture;
        fixture.answer = [](const QString &) { return true; };
        FakeIrcServer fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        const QByteArray passwd = fileHash(QStringLiteral("/etc/passwd"));
        const auto before = snapshot(fixture.home());
        const QString outside = QDir::cleanPath(fixture.downloads() + QLatin1Char('/') + QString::fromUtf8(name));
        const bool existedOutside = QFileInfo::exists(outside);

        const QByteArray content("the file's content\n");
        RawDccSender sender(content);
        fake.send(":peer!u@h PRIVMSG tester :" + Ctcp + "DCC SEND " + name + " 2130706433 " + QByteArray::number(sender.port())
                  + " " + QByteArray::number(content.size()) + Ctcp + "\r\n");
        QVERIFY(responsive(fixture, fake, "after-offer"));

        if (savedAs.isEmpty()) {
            QCOMPARE(fixture.questions.size(), 0);
            QVERIFY(fixture.consoleText()->allText().contains(QStringLiteral("cannot be saved safely")));
            QCOMPARE(sender.connections, 0);
            QCOMPARE(changedFiles(fixture.home(), before), QStringList());
        } else {
            QCOMPARE(fixture.questions.size(), 1);
            QVERIFY(fixture.questions.first().first.startsWith(QStringLiteral("Accept ") + savedAs + QStringLiteral(" (")));
            const QString saved = QDir(fixture.downloads()).filePath(savedAs);
            QVERIFY(QTest::qWaitFor([&] { return QFileInfo(saved).size() == content.size(); }, 5000));
            for (const QString &path : changedFiles(fixture.home(), before))
                QVERIFY2(path.startsWith(fixture.downloads() + QLatin1Char('/')), qPrintable(path));
        }
        QCOMPARE(QFileInfo::exists(outside) && !outside.startsWith(fixture.downloads() + QLatin1Char('/')), existedOutside);
        QCOMPARE(fileHash(QStringLiteral("/etc/passwd")), passwd);
    }

    void senderOfMoreThanOfferedFillsOnlyTheOfferedSize()
    {
        E2eFixture fixture;
        fixture.answer = [](const QString &) { return true; };
        FakeIrcServer fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        const QByteArray offered(4096, 'o');
        RawDccSender sender(offered + QByteArray(1024 * 1024, 'x'));   // a megabyte beyond the offer
        fake.send(":peer!u@h PRIVMSG tester :" + Ctcp + "DCC SEND small.bin 2130706433 " + QByteArray::number(sender.port())
                  + " " + QByteArray::number(offered.size()) + Ctcp + "\r\n");
        const QString saved = QDir(fixture.downloads()).filePath(QStringLiteral("small.bin"));
        QVERIFY(QTest::qWaitFor([&] { return sender.connections == 1 && QFileInfo(saved).size() >= offered.size(); }, 5000));
        // After the offered size arrived: bytes beyond it would be written within this.
        QTest::qWait(500);
        QCOMPARE(QFileInfo(saved).size(), qint64(offered.size()));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), offered);
        QVERIFY(responsive(fixture, fake, "after-oversize"));
    }

    void malformedOffersAskNothing_data()
    {
        QTest::addColumn<QByteArray>("offer");
        QTest::newRow("port 0") << QByteArray("SEND f.txt 2130706433 0 10");
        QTest::newRow("port 99999") << QByteArray("SEND f.txt 2130706433 99999 10");
        QTest::newRow("negative port") << QByteArray("SEND f.txt 2130706433 -1 10");
        QTest::newRow("chat port 0") << QByteArray("CHAT chat 2130706433 0");
        QTest::newRow("chat port 99999") << QByteArray("CHAT chat 2130706433 99999");
        QTest::newRow("size beyond 64 bits") << QByteArray("SEND f.txt 2130706433 5000 99999999999999999999999");
        QTest::newRow("negative size") << QByteArray("SEND f.txt 2130706433 5000 -5");
        QTest::newRow("address beyond 32 bits") << QByteArray("SEND f.txt 99999999999 5000 10");
        QTest::newRow("no size") << QByteArray("SEND f.txt 2130706433 5000");
        QTest::newRow("unterminated quote") << QByteArray("SEND \"f g.txt 2130706433 5000 10");
        QTest::newRow("words missing") << QByteArray("SEND");
        QTest::newRow("unknown type") << QByteArray("RESUME f.txt 5000 0");
        QTest::newRow("empty") << QByteArray("");
    }

    void malformedOffersAskNothing()
    {
        QFETCH(QByteArray, offer);
        E2eFixture fixture;
        fixture.answer = [](const QString &) { return true; };
        FakeIrcServer fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        fake.send(":peer!u@h PRIVMSG tester :" + Ctcp + "DCC " + offer + Ctcp + "\r\n");
        QVERIFY(responsive(fixture, fake, "after-offer"));
        QCOMPARE(fixture.questions.size(), 0);
        QCOMPARE(fixture.client().dccWins()->size(), 0);
    }

    void hugeSizeIsAskedAboutAndRefusable()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        fake.send(":peer!u@h PRIVMSG tester :" + Ctcp + "DCC SEND big.iso 2130706433 5000 9223372036854775807" + Ctcp + "\r\n");
        QVERIFY(responsive(fixture, fake, "after-offer"));
        QCOMPARE(fixture.questions.size(), 1);
        const QString question = fixture.questions.first().first;
        QVERIFY2(question.startsWith(QStringLiteral("Accept big.iso (9223372036854775807 bytes) from peer (127.0.0.1:5000)?")),
                 qPrintable(question));
        // A sender from afar pointing at this machine, and a file no disk holds: both said.
        QVERIFY2(question.contains(QStringLiteral("is not on your network, but the offer points at 127.0.0.1")),
                 qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("larger than the free space")), qPrintable(question));
        QCOMPARE(fixture.client().dccWins()->size(), 0);   // answered No
    }

    void serverPingIsAnsweredWhileAQuestionIsOpen()
    {
        E2eFixture fixture;
        FakeIrcServer *server = nullptr;
        bool pongWhileAsking = false;
        fixture.answer = [&](const QString &) {
            pongWhileAsking = QTest::qWaitFor([&] { return server->received().contains("PONG :while-asking"); }, 3000);
            return false;
        };
        FakeIrcServer fake;
        server = &fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        // The PING comes in the same read as the offer, behind it.
        fake.send(":peer!u@h PRIVMSG tester :" + Ctcp + "DCC CHAT chat 2130706433 5000" + Ctcp + "\r\nPING :while-asking\r\n");
        QVERIFY(QTest::qWaitFor([&] { return !fixture.questions.isEmpty(); }, 5000));
        QVERIFY(pongWhileAsking);
        QVERIFY(responsive(fixture, fake, "after-question"));
    }

    // A flood of offers against the frame's real question boxes: they do not block, a few stay
    // open side by side, the rest are dropped with a console line.
    void offerFloodOpensFewQuestionBoxes()
    {
        E2eFixture::Settings settings;
        settings.realQuestions = true;
        E2eFixture fixture(settings);
        FakeIrcServer fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        QByteArray flood;
        for (int i = 0; i < 100; ++i)
            flood += ":peer!u@h PRIVMSG tester :" + Ctcp + "DCC SEND f" + QByteArray::number(i) + ".txt 2130706433 5000 10" + Ctcp + "\r\n";
        fake.send(flood);
        QVERIFY(responsive(fixture, fake, "after-box-flood"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        const auto openBoxes = [&] {
            QList<QMessageBox *> boxes;
            for (QMessageBox *box : fixture.frame().findChildren<QMessageBox *>(QStringLiteral("OfferQuestion"))) {
                if (box->isVisible())
                    boxes << box;
            }
            return boxes;
        };
        QCOMPARE(openBoxes().size(), ClientManager::MaxOpenOfferQuestions);
        QVERIFY(fixture.consoleText()->allText().contains(QStringLiteral("too many offers waiting")));
        for (QMessageBox *box : openBoxes())
            box->button(QMessageBox::No)->click();
        QTRY_COMPARE(openBoxes().size(), 0);
        QCOMPARE(fixture.client().dccWins()->size(), 0);
        // Answered, they make room for new offers.
        fake.send(":peer!u@h PRIVMSG tester :" + Ctcp + "DCC SEND late.txt 2130706433 5000 10" + Ctcp + "\r\n");
        QVERIFY(QTest::qWaitFor([&] { return openBoxes().size() == 1; }, 5000));
    }

    // Sends 300,000 channel lines in pieces, noting the most events the router held meanwhile.
    static int floodAndWatchHeld(E2eFixture &fixture, FakeIrcServer &fake, const QByteArray &channel)
    {
        int mostHeld = 0;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, &watch,
                         [&] { mostHeld = std::max(mostHeld, fixture.client().router()->heldCount()); });
        watch.start();
        constexpr int Lines = 300000, Piece = 10000;
        for (int sent = 0; sent < Lines; sent += Piece) {
            QByteArray piece;
            for (int i = sent; i < sent + Piece; ++i)
                piece += ":peer!u@h PRIVMSG " + channel + " :line " + QByteArray::number(i) + "\r\n";
            fake.send(piece);
            QTest::qWait(1);
        }
        fake.send("PING :after-flood\r\n");
        fake.waitForReceived("PONG :after-flood\r\n", 60000);
        mostHeld = std::max(mostHeld, fixture.client().router()->heldCount());
        return mostHeld;
    }

    // A DCC question left open while the server sends 300,000 lines: the question holds
    // nothing back, so nothing piles up.
    void openDccQuestionHoldsNothingUnderAFlood()
    {
        E2eFixture::Settings settings;
        settings.realQuestions = true;
        E2eFixture fixture(settings);
        FakeIrcServer fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        fake.send(":peer!u@h PRIVMSG tester :" + Ctcp + "DCC SEND f.txt 3221225991 5000 10" + Ctcp + "\r\n");
        QPointer<QMessageBox> box;
        QVERIFY(QTest::qWaitFor([&] {
            box = fixture.frame().findChild<QMessageBox *>(QStringLiteral("OfferQuestion"));
            return box && box->isVisible();
        }, 5000));
        QCOMPARE(floodAndWatchHeld(fixture, fake, "#nowhere"), 0);
        QVERIFY(responsive(fixture, fake, "after-flood"));
        QVERIFY(box && box->isVisible());   // still waiting for the user
    }

    // A script's modal box open under the same flood: the held events stay bounded, channel
    // text past the bound is dropped with one note, and state changes are still applied.
    void modalBoxHoldsBoundedEventsUnderAFlood()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(Hostile::connectClient(fixture, fake));
        fake.send(":tester!u@h JOIN :#h\r\n:fake.server 353 tester = #h :tester peer\r\n"
                  ":fake.server 366 tester #h :End of NAMES list.\r\n");
        QVERIFY(QTest::qWaitFor([&] { return fixture.channel(QStringLiteral("#h")) != nullptr; }, 5000));
        SocketRouter *router = fixture.client().router();
        router->HoldEvents();   // as a script's MsgBox does while it is open
        const int mostHeld = floodAndWatchHeld(fixture, fake, "#h");
        fake.send(":peer!u@h NICK :peer2\r\n:tester!u@h JOIN :#late\r\nPING :state-sent\r\n");
        QVERIFY(fake.waitForReceived("PONG :state-sent\r\n", 10000));
        QVERIFY2(mostHeld <= SocketRouter::MaxHeldEvents, qPrintable(QString::number(mostHeld)));
        QCOMPARE(router->heldCount(), SocketRouter::MaxHeldEvents + 2);   // the text bound, then the two changes
        QVERIFY(!fixture.channel(QStringLiteral("#late")));
        router->ReleaseEvents();
        QVERIFY(router->heldCount() > 0);   // released in slices, not in one go
        QVERIFY(QTest::qWaitFor([&] { return fixture.channel(QStringLiteral("#late")) != nullptr; }, 30000));
        QVERIFY(fixture.channel(QStringLiteral("#h"))->nickList()->has(QStringLiteral("peer2")));
        // The text past the bound is dropped; so may be the two PINGs that arrive while held.
        static const QRegularExpression note(QStringLiteral("(\\d+) lines dropped while a question was open"));
        QRegularExpressionMatch told;
        QVERIFY(QTest::qWaitFor([&] { return (told = note.match(fixture.consoleText()->allText())).hasMatch(); }, 5000));
        const int dropped = told.captured(1).toInt();
        QVERIFY2(dropped >= 300000 - SocketRouter::MaxHeldEvents && dropped <= 300000 - SocketRouter::MaxHeldEvents + 2,
                 qPrintable(told.captured(0)));
        QVERIFY(responsive(fixture, fake, "after-release"));
    }
};

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
